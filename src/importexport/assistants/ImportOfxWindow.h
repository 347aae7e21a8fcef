#pragma once

#include "importexport/engines/OfxImport.h"
#include "importexport/assistants/ImportAssistantParts.h"

// "OFX/QFX Import Assistant": imports a statement file from the user's bank.
// Its pages, in the order Continue visits them: the file, the import rules,
// and the progress of the import. After the import the duplicate review runs
// for the account that received the transactions.
class ImportOfxWindow final : public ImportAssistantWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportOfxWindow)

public:
    // The pages as MainPanel numbers them.
    enum Page { FilePage = 0, ProgressPage = 1, FilterPage = 2 };

    explicit ImportOfxWindow(QWidget *parent = nullptr);
    ~ImportOfxWindow() override;

    QStackedWidget *MainPanel() const { return m_panel; }
    QLineEdit *FilenameField() const { return m_filename; }
    QPushButton *BrowseButton() const { return m_browse; }
    OkCancelButtonsContainer *Buttons() const { return m_buttons; }
    QLabel *StatusText() const { return m_status; }

    // The status after an import that stored this many transactions.
    static QString FinishedText(int stored);

private:
    void BuildFilePage(QWidget *page);
    void BrowseButton_Action();
    void OkCancelButtonsContainer1_OkAction() override;
    void RunImport();

    QLineEdit *m_filename = nullptr;
    QPushButton *m_browse = nullptr;
    QProgressBar *m_wheel = nullptr;
    QLabel *m_status = nullptr;
};

// The OFX import's questions as the user sees them: the account choosers.
class GuiOfxQuestions final : public OfxImport::OfxImportQuestions
{
public:
    std::optional<int> ChooseOfxAccount(const OfxImport::StatementSummary &statement) override;
    std::optional<int> ChooseInvestmentTransferAccount() override;
};

namespace UIHelpers {

// Shows the assistant modally and refreshes the main window after an import.
void OpenImportOfxWindow();

} // namespace UIHelpers
