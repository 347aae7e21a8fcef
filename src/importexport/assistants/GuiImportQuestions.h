#pragma once

#include "importexport/assistants/SelectImportAccountWindow.h"
#include "importexport/engines/ImportQuestions.h"

class QWidget;

// The engine's questions as the user sees them: the account chooser of the
// importer's kind and the date-format question as a sheet on the assistant.
class GuiImportQuestions final : public ImportQuestions
{
public:
    // owner: the assistant the date question is shown on; use: which
    // importer's account chooser asks for the account.
    explicit GuiImportQuestions(QWidget *owner,
                                SelectImportAccountWindow::Use use = SelectImportAccountWindow::Use::Csv);

    std::optional<int> ChooseAccount(bool bank) override;
    QString AskDateFormat(const DateSample &sample) override;

private:
    QWidget *m_owner;
    SelectImportAccountWindow::Use m_use;
};
