#pragma once

#include "importexport/assistants/ImportAssistantParts.h"

// "QIF Import Assistant": imports a QIF file from the user's bank or from
// another finance program. Its pages: the file and its source, the import
// rules (bank files only) and the progress of the import. ButtonResult is OK
// once an import has run, whatever its outcome.
class ImportQifWindow final : public ImportAssistantWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportQifWindow)

public:
    // The pages as MainPanel numbers them.
    enum Page { FilePage = 0, ProgressPage = 1, FilterPage = 2 };

    explicit ImportQifWindow(QWidget *parent = nullptr);
    ~ImportQifWindow() override;

    QStackedWidget *MainPanel() const { return m_panel; }
    QLineEdit *FilenameField() const { return m_filename; }
    QPushButton *BrowseButton() const { return m_browse; }
    QRadioButton *BankRadio() const { return m_bank; }
    QRadioButton *PackageRadio() const { return m_package; }
    QLabel *StatusText() const { return m_status; }
    QProgressBar *ProgressWheel1() const { return m_wheel; }
    OkCancelButtonsContainer *Buttons() const { return m_buttons; }

    // The Continue button.
    void OkCancelButtonsContainer1_OkAction() override;

private:
    void BrowseButton_Action();
    void RunImport();

    QLineEdit *m_filename = nullptr;
    QPushButton *m_browse = nullptr;
    QRadioButton *m_bank = nullptr;
    QRadioButton *m_package = nullptr;
    QProgressBar *m_wheel = nullptr;
    QLabel *m_status = nullptr;
};

namespace UIHelpers {

// File > Import QIF and the register's Import popup: the QIF import
// assistant, modal; a second request while one is open brings it forward.
// The main window is refreshed when an import has run.
void OpenImportQifWindow(bool bank);

// The set-up assistant's "Import accounts from QIF": the assistant for a file
// from another finance program, modal over `parent` (the set-up assistant,
// itself modal) so that it opens in front of it and takes the input.
void OpenImportQifWindowForSetup(QWidget *parent);

} // namespace UIHelpers
