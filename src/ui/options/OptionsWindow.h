#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QDate>

class ColonLabel;
class ColourSwatch;
class HelpButton;
class MainWindow;
class OkCancelButtonsContainer;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class SafePopupMenu;
class ThemedListBox;

// "Coinquill Preferences": the list colours and type styles, font sizes,
// register column order, entry switches, data and backup folders, and the
// cash-flow settings. Nothing is stored while it is open. OK stores every
// value at once: the accounts' cash-flow flags in one database transaction,
// then the preferences file; when either fails, nothing has changed and the
// dialog stays open. Cancel discards every change.
class OptionsWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionsWindow)

public:
    explicit OptionsWindow(QWidget *parent = nullptr);
    ~OptionsWindow() override;

    // The cash-flow period popup's row tags: the period kinds, and the row
    // that shows the custom dates the dialog holds.
    static constexpr int kDatesRowTag = 999;
    // The tag of the column-order row that the register is sorted by.
    static inline const char *const kSortColumnTag = "sortcolumn";

    struct Controls
    {
        QTabWidget *TabPanel1 = nullptr;
        ColourSwatch *TextColorRect = nullptr;
        ColourSwatch *BGColorRect = nullptr;
        ColourSwatch *BGColor2Rect = nullptr;
        ColourSwatch *DepositColorRect = nullptr;
        ColourSwatch *WithdrawalColorRect = nullptr;
        ColourSwatch *CheckNumberColorRect = nullptr;
        QCheckBox *CreditsBoldCheck = nullptr;
        QCheckBox *CreditsItalicCheck = nullptr;
        QCheckBox *DebitsBoldCheck = nullptr;
        QCheckBox *DebitsItalicCheck = nullptr;
        QCheckBox *CheckNumberBold = nullptr;
        QCheckBox *CheckNumberItalic = nullptr;
        QComboBox *GridFontSizeCombo = nullptr;
        QComboBox *CheckFontSizeCombo = nullptr;
        QCheckBox *ShowBalancesCheck = nullptr;
        QGroupBox *GroupBox1 = nullptr;
        ThemedListBox *ColumnList = nullptr;
        QPushButton *UpButton = nullptr;
        QPushButton *DownButton = nullptr;
        QCheckBox *RememberLastTransactionDateCheck = nullptr;
        QCheckBox *TransactionFormCheck = nullptr;
        QLineEdit *DataFolderField = nullptr;
        QPushButton *DataBrowseButton = nullptr;
        QLineEdit *BackupFolderField = nullptr;
        QPushButton *BackupBrowseButton = nullptr;
        HelpButton *Help = nullptr; // the round help button
        OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;
        QGroupBox *CashFlowBox = nullptr;
        QCheckBox *CashFlowCheck = nullptr;
        SafePopupMenu *CashFlowTxRangePopup = nullptr;
        ThemedListBox *BudgetAcctList = nullptr;
        QCheckBox *ShowNetworthCheck = nullptr;
    };
    const Controls &controls() const { return m_c; }

    // The working cash-flow period: the code chosen last and the custom dates.
    int CashFlowTxRange() const { return mCashFlowTxRange; }
    QDate CashFlowStartDate() const { return mCashFlowTxRangeStartDate; }
    QDate CashFlowEndDate() const { return mCashFlowTxRangeEndDate; }
    int OldCashFlowTxRangeListIndex() const { return mOldCashFlowTxRangeListIndex; }

    // The Tools menu's Preferences command: runs the dialog and, after OK,
    // gives the main window's lists the new look. Answers true (handled).
    static bool RunOptionsCommand();
    // The lists of the main window take the stored colours, text size and
    // row height; an open register is built again in the stored column order.
    static void ApplyToMainWindow(MainWindow &window);

    // What OK tells the user when the column list cannot give an order.
    static QString ColumnOrderNotStoredMessage();
    static QString ColumnOrderNotStoredExplanation();

protected:
    void Event_Open() override;

private:
    void BuildAppearanceTab(QWidget *tab);
    void BuildRegisterTab(QWidget *tab);
    void BuildDataTab(QWidget *tab);
    void BuildCashFlowBox();

    void ChooseColour(ColourSwatch *swatch, const QString &prompt);
    void ChooseFolder(QLineEdit *field);

    void ColumnList_Open();
    void MoveColumnRow(int step);
    void CashFlowTxRangePopup_Open();
    void CashFlowTxRangePopup_Change();
    void AppendDatesRow();
    void BudgetAcctList_Open();

    void OkCancelButtonsContainer1_OkAction();
    // Writes each listed account's flag in one transaction, left open for the
    // caller to commit; false after a failure, shown and rolled back.
    bool WriteCashFlowAccounts();
    // Refills every open reconciliation window in the stored column order;
    // false after a database failure, already shown.
    bool RebuildReconcileWindows();

    Controls m_c;
    int mCashFlowTxRange = 0;
    QDate mCashFlowTxRangeStartDate;
    QDate mCashFlowTxRangeEndDate;
    int mOldCashFlowTxRangeListIndex = -1;
    bool mSortOnCredit = false;
};
