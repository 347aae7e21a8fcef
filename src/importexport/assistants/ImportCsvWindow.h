#pragma once

#include "importexport/engines/CsvImport.h"
#include "importexport/assistants/ImportAssistantParts.h"

class QCheckBox;
class QComboBox;
class SafePopupMenu;

// "CSV Import": the assistant that imports a delimited text file of
// transactions into one account. Its pages, in the order Continue visits
// them: the file (its path, its source, delimiter and starting row), the
// structure (the column of each field), the import rules (bank files only)
// and the progress of the import. ButtonResult is OK once an import has run,
// whatever its outcome.
class ImportCsvWindow final : public ImportAssistantWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportCsvWindow)

public:
    // The pages as MainPanel numbers them.
    enum Page { FilePage = 0, ProgressPage = 1, FilterPage = 2, StructurePage = 3 };

    explicit ImportCsvWindow(QWidget *parent = nullptr);
    ~ImportCsvWindow() override;

    QStackedWidget *MainPanel() const { return m_panel; }
    QLineEdit *FilenameField() const { return m_filename; }
    QPushButton *BrowseButton() const { return m_browse; }
    QRadioButton *BankRadio() const { return m_bank; }
    QRadioButton *PackageRadio() const { return m_package; }
    SafePopupMenu *DelimiterPopup() const { return m_delimiter; }
    QComboBox *StartingRowCombo() const { return m_startingRow; }
    SafePopupMenu *DatePopup() const { return m_date; }
    SafePopupMenu *NumberPopup() const { return m_number; }
    SafePopupMenu *PayeePopup() const { return m_payee; }
    SafePopupMenu *MemoPopup() const { return m_memo; }
    SafePopupMenu *CategoryPopup() const { return m_category; }
    SafePopupMenu *WithdrawalPopup() const { return m_withdrawal; }
    SafePopupMenu *DepositPopup() const { return m_deposit; }
    QLabel *CategoryText() const { return m_categoryText; }
    QCheckBox *AmountCheck() const { return m_amountCheck; }
    QComboBox *Number2Combo() const { return m_creditWord; }
    QLabel *StatusText() const { return m_status; }
    QProgressBar *ProgressWheel1() const { return m_wheel; }
    QPushButton *PushButton1() const { return m_preview; }
    OkCancelButtonsContainer *Buttons() const { return m_buttons; }

    // The Continue button.
    void OkCancelButtonsContainer1_OkAction() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildFilePage(QWidget *page);
    void BuildStructurePage(QWidget *page);
    void PlaceOwnParts(int height) override;

    void BrowseButton_Action();
    void StartingRowCombo_LostFocus();
    void AmountCheck_Action();
    void PushButton1_Action();

    // The structure page's popups as the engine reads them.
    CsvImport::ColumnMap ColumnMap() const;
    bool CheckCommon();
    void RunImport();

    QLineEdit *m_filename = nullptr;
    QPushButton *m_browse = nullptr;
    QRadioButton *m_bank = nullptr;
    QRadioButton *m_package = nullptr;
    SafePopupMenu *m_delimiter = nullptr;
    QComboBox *m_startingRow = nullptr;
    SafePopupMenu *m_date = nullptr;
    SafePopupMenu *m_number = nullptr;
    SafePopupMenu *m_payee = nullptr;
    SafePopupMenu *m_memo = nullptr;
    SafePopupMenu *m_category = nullptr;
    SafePopupMenu *m_withdrawal = nullptr;
    SafePopupMenu *m_deposit = nullptr;
    QLabel *m_categoryText = nullptr;
    QCheckBox *m_amountCheck = nullptr;
    QComboBox *m_creditWord = nullptr;
    QProgressBar *m_wheel = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_preview = nullptr;
};

namespace UIHelpers {

// File > Import CSV and the register's Import popup: the CSV import
// assistant, modal; a second request while one is open brings it forward.
// The main window is refreshed when an import has run.
void OpenImportCsvWindow(bool bank);

} // namespace UIHelpers
