/*
 * Puts the import engine's two questions to the user, each in a window that is filled first and
 * read once it has closed.
 */
#include "importexport/assistants/GuiImportQuestions.h"

#include "importexport/assistants/SelectImportAccountWindow.h"
#include "importexport/assistants/WebImportDateWindow.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

GuiImportQuestions::GuiImportQuestions(QWidget *owner, SelectImportAccountWindow::Use use)
    : m_owner(owner)
    , m_use(use)
{
}

// No account comes back unless the chooser closed with OK; its AccountID is read only then.
std::optional<int> GuiImportQuestions::ChooseAccount(bool bank)
{
    SelectImportAccountWindow window(m_use);
    window.Bank = bank;
    window.Initialize();
    if (UIHelpers::OpenWindow(&window, true, false, nullptr) != ButtonResultOk)
        return std::nullopt;
    return window.AccountID;
}

QString GuiImportQuestions::AskDateFormat(const DateSample &sample)
{
    WebImportDateWindow window(m_owner);
    window.Fill(sample);
    UIHelpers::OpenWindow(&window, true, false, m_owner);
    // Closed without an answer counts as Cancel.
    return window.DateFormat.isEmpty() ? ImportValues::kTagCancel : window.DateFormat;
}
