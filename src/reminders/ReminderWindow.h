#pragma once

#include "core/Money.h"
#include "entry/PayeeCategorySuggestion.h"
#include "ui/toolkit/RecordEditorWindow.h"

#include <QList>
#include <QString>

#include <functional>

class AmountField;
class CategoryComboBox;
class ColonCheckBox;
class CustomDateControl;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class SafePopupMenu;
namespace sqldb {
class DatabaseRecord;
class RecordSet;
} // namespace sqldb

// The reminder editor: adds or edits one reminder, general (a dated note) or
// transaction (a scheduled bill or deposit of a source account, with payee,
// number, category or split lines and optionally an online payment), either
// of which may repeat until an end date and be recorded automatically. Split
// lines and the online-payment details are edited in memory and written only
// by Record, in one database transaction with the reminder's row.
class ReminderWindow final : public RecordEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderWindow)

public:
    // reminderId -1 for a new reminder; transactionId the transaction a new
    // reminder copies, -1 for none. A failing read throws DatabaseException
    // (already shown).
    ReminderWindow(int reminderId, int transactionId, bool hideAddMore, QWidget *parent = nullptr);
    ~ReminderWindow() override;

    // The online-payment dialog of bill pay: given the source account and the
    // three values, lets the user change them; true when confirmed. Until bill
    // pay registers one, the button explains that it is not available.
    using BillPayDialog = std::function<bool(QWidget *parent, int accountId, QString &payeeListId,
                                             QString &payeeAccountNumber, QString &paymentMemo)>;
    static void SetBillPayDialog(BillPayDialog dialog);

    QLineEdit *DescriptionField = nullptr;
    QRadioButton *TransactionRadio = nullptr;
    QRadioButton *GeneralRadio = nullptr;
    QStackedWidget *RPanel = nullptr;
    SafePopupMenu *SourceAccountPopup = nullptr;
    QComboBox *NumberCombo = nullptr;
    QComboBox *PayeeCombo = nullptr;
    CategoryComboBox *CategoryCombo = nullptr;
    AmountField *DebitField = nullptr;
    AmountField *CreditField = nullptr;
    QPushButton *SplitButton = nullptr;
    QLineEdit *MemoField = nullptr;
    QPlainTextEdit *MemoField2 = nullptr;
    CustomDateControl *NextDateField = nullptr;
    ColonCheckBox *RepeatCheckBox = nullptr;
    QLineEdit *RepeatField = nullptr;
    QToolButton *RepeatUp = nullptr;
    QToolButton *RepeatDown = nullptr;
    SafePopupMenu *RepeatPopup = nullptr;
    ColonCheckBox *RepeatUntilCheckBox = nullptr;
    CustomDateControl *RepeatUntilDateField = nullptr;
    QCheckBox *AutoRecordCheckBox = nullptr;
    QPushButton *ConfigureBillPayButton = nullptr;

    // The online-payment details carried with the reminder.
    QString mOfxPayeeListId;
    QString mOfxPayeeAccountNumber;
    QString mOfxPaymentMemo;

    // Split lines being edited (parallel lists), and the stored lines removed.
    const QList<int> &SplitIds() const { return mSplitId; }
    const QList<int> &DeletedSplitIds() const { return m_DeletedItemIDs; }
    int NewItemId() const { return m_NewItemID; }

    void SourceAccountPopup_Change();
    void SplitButton_Action();
    void PayeeCombo_LostFocus();
    void PayeeCombo_Change();
    void ConfigureBillPayButton_Action();
    void RepeatField_TextChange();
    void RepeatCheckBox_Action();
    void RepeatUntilCheckBox_Action();
    void RecordButtonsContainer1_RecordAction() override;

    // Replaces the split lines as a confirmed split editor does (tests and
    // the split button).
    void TakeSplitLines(const QList<int> &ids, const QList<int> &categoryIds, const QList<Money> &amounts,
                        const QList<QString> &memos, const QList<int> &deleted);

protected:
    void Event_Open() override;

private:
    static void PopulatePeriodPopup(QComboBox &popup);
    void PopulateNumberCombo();
    void PopulateReminderFields();
    void PopulateSplitFields();
    void FillTransactionPage(const sqldb::RecordSet &row);
    bool ValidateReminderInput();
    void FillReminderColumns(sqldb::DatabaseRecord &record, bool isNew);
    void SaveSplitToDB(int categoryId, Money amount, const QString &memo, int splitId);
    bool IsTransactionReminder() const;
    int SelectedTag(const QComboBox &combo) const;

    int mItemId = -1;
    int mTransactionId = -1;
    int m_NewItemID = 0;
    QList<int> m_DeletedItemIDs;
    QList<int> mSplitId;
    QList<int> mSplitCatId;
    QList<Money> mSplitAmount;
    QList<QString> mSplitMemo;
    // The category suggested from the payee, by the transaction form's rule.
    PayeeCategorySuggestion m_categorySuggestion;
};
