#pragma once

#include "core/Money.h"
#include "entry/PayeeCategorySuggestion.h"
#include "entry/TransactionFormBase.h"

#include <QList>
#include <QString>

class AmountField;
class ButtonResultWindow;
class CategoryComboBox;
class ColonLabel;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class ThemedListBox;

// The entry form of one transaction, embedded in its own window
// (TransactionWindow) or laid over a register row (InlineTransactionWindow).
// Its mode is fixed when it is built: a new transaction (item id "-1"), a
// stored one (a Transactions id), the transaction behind a split line
// ("transactionId;splitId": the whole transaction is edited, only the cleared
// mark belongs to the line), or a due reminder's transaction (item id "-1"
// with a reminder id; window only).
//
// Split lines live in five parallel lists until Record writes them; the split
// editor works on these very lists.
class TransactionContainer final : public TransactionFormBase
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransactionContainer)

public:
    static constexpr int kDesignWidth = 651;
    static constexpr int kDesignHeight = 397;

    // Loads the split lines and prepares the presentation for the host; the
    // fields are filled by Event_Open, which the host calls after embedding.
    // Reading the data file may throw DatabaseException (already shown).
    TransactionContainer(const QString &itemId, int reminderId, int accountId, bool cleared, ThemedListBox *list,
                         QWidget *parentWindow, int listRow, bool isInline, ButtonResultWindow *host, int column);
    ~TransactionContainer() override;

    // The controls of this form; the shared ones come with TransactionFormBase.
    AmountField *CreditField() const { return m_creditField; }
    AmountField *DebitField() const { return m_debitField; }
    CategoryComboBox *CategoryCombo() const { return m_categoryCombo; }
    QComboBox *PayeeCombo() const { return m_payeeCombo; }
    QComboBox *NumberField() const { return m_numberField; }
    QLabel *BalanceLabel() const { return m_balanceLabel; }
    QPushButton *TSplitButton() const { return m_splitButton; }
    ColonLabel *CreditLabel() const { return m_creditLabel; }
    ColonLabel *DebitLabel() const { return m_debitLabel; }
    ColonLabel *CategoryLabel() const { return m_categoryLabel; }
    ColonLabel *PayeeLabel() const { return m_payeeLabel; }
    ColonLabel *NumberLabel() const { return m_numberLabel; }
    QPushButton *PayOnlineButton() const { return m_payOnlineButton; }
    QProgressBar *ProgressWheel1() const { return m_progressWheel; }

    // Control events.
    void HelpButton_Action();
    void CreditField_TextChange();
    void CreditField_LostFocus();
    void CreditField_ValidationError(const QString &invalidText, int position);
    void DebitField_TextChange();
    void DebitField_ValidationError(const QString &invalidText, int position);
    void DebitField_LostFocus();
    void CategoryCombo_Change();
    void CategoryCombo_LostFocus();
    void PayeeCombo_LostFocus();
    void PayeeCombo_Change();
    void NumberField_Open();
    void NumberField_Change();
    void NumberField_LostFocus();
    void AccountPopup_Change();
    void TSplitButton_Action();
    void InitialFocusTimer_Action();
    void RecordButtonsContainer1_AddMoreAction();
    void RecordButtonsContainer1_RecordAction();
    // Pays the reminder's bill through the institution's bill-pay service,
    // then records the transaction. The button stays disabled once the
    // institution has taken the payment, so it is never sent twice.
    void PayOnlineButton_Action();
    // The reminder behind the form carries online bill-pay details.
    bool PaysOnline() const { return m_payOnline; }

    // Fills the fields from the data file and sets captions and title by
    // mode. May throw DatabaseException (already shown).
    void Event_Open();

    // What the openers and tests read.
    QString ItemId() const { return m_itemId; }
    int ReminderID() const { return m_reminderID; }
    const QList<int> &SplitIds() const { return m_splitId; }
    const QList<int> &SplitCatIds() const { return m_splitCatId; }
    const QList<Money> &SplitAmounts() const { return m_splitAmount; }
    const QList<QString> &SplitMemos() const { return m_splitMemo; }
    const QList<double> &SplitRates() const { return m_splitRate; }
    const QList<int> &DeletedItemIDs() const { return m_deletedItemIDs; }
    // Replaces the split lines and shows the split state, as the split editor's
    // OK does (deleted ids are added to those of earlier openings).
    void SetSplitLines(const QList<int> &ids, const QList<int> &catIds, const QList<Money> &amounts,
                       const QList<QString> &memos, const QList<double> &rates, const QList<int> &deletedIds);

private:
    void CreateControls();
    void BindEvents();
    void CheckShowRate();
    QString RateFieldText(double rate) const override;
    void FitAroundRate(bool rateShown) override;
    void PlaceInlineFields(const ThemedListBox &list) override;
    void PopulateSplitFields();
    void PopulateTransactionFields();
    bool ValidateTransactionInput();
    // The rate field, when shown, must hold a usable rate.
    bool ValidateRate();
    // Record's steps 2 to 12; true when the host was closed after a commit.
    bool Record(bool addMore);
    void SuggestCategoryFromPayee();
    // "Next Check Number" becomes the number only when chosen or left with
    // (takeNextCheckNumber); the debit and credit rules follow every text.
    void ApplyNumberRules(bool takeNextCheckNumber);
    int TransactionIdOfItem() const;
    int AccountDecimals() const;
    QString FormatFieldAmount(Money amount) const;
    void SetHostTitle(const QString &title);

    // Controls of this form, in creation order.
    AmountField *m_creditField = nullptr;
    AmountField *m_debitField = nullptr;
    CategoryComboBox *m_categoryCombo = nullptr;
    QComboBox *m_payeeCombo = nullptr;
    QComboBox *m_numberField = nullptr;
    QLabel *m_balanceLabel = nullptr;
    QPushButton *m_splitButton = nullptr;
    ColonLabel *m_creditLabel = nullptr;
    ColonLabel *m_debitLabel = nullptr;
    ColonLabel *m_categoryLabel = nullptr;
    ColonLabel *m_payeeLabel = nullptr;
    ColonLabel *m_numberLabel = nullptr;
    QPushButton *m_payOnlineButton = nullptr;
    QProgressBar *m_progressWheel = nullptr;

    // The form's data.
    int m_reminderID = -1;
    QList<Money> m_splitAmount;
    QList<int> m_splitCatId;
    QList<int> m_splitId;
    QList<QString> m_splitMemo;
    QList<double> m_splitRate;
    QList<int> m_deletedItemIDs;
    bool m_skipReminder = false;
    bool m_payOnline = false;
    QString m_ofxPayeeListId;
    QString m_ofxPayeeAccountNumber;
    QString m_ofxPaymentMemo;

    // Guards the number handlers against their own changes.
    bool m_inNumberChange = false;
    // The category suggested from the payee, and whether the one shown is
    // the suggestion's own.
    PayeeCategorySuggestion m_categorySuggestion;
};
