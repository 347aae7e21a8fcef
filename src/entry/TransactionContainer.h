#pragma once

#include "core/Money.h"
#include "entry/InlineFormHost.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class AmountField;
class ButtonResultWindow;
class CategoryComboBox;
class ColonLabel;
class CustomDateControl;
class HelpButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class RecordButtonsContainer;
class SafePopupMenu;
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
class TransactionContainer final : public QWidget, public InlineForm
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

    // The controls.
    ::HelpButton *HelpButton() const { return m_helpButton; }
    QLineEdit *MemoField() const { return m_memoField; }
    QLineEdit *RateField() const { return m_rateField; }
    AmountField *CreditField() const { return m_creditField; }
    AmountField *DebitField() const { return m_debitField; }
    CategoryComboBox *CategoryCombo() const { return m_categoryCombo; }
    QComboBox *PayeeCombo() const { return m_payeeCombo; }
    QComboBox *NumberField() const { return m_numberField; }
    CustomDateControl *TransactionDate() const { return m_transactionDate; }
    SafePopupMenu *AccountPopup() const { return m_accountPopup; }
    QLabel *BalanceLabel() const { return m_balanceLabel; }
    QLabel *ClrBalanceLabel() const { return m_clrBalanceLabel; }
    QCheckBox *ClearedBox() const { return m_clearedBox; }
    QPushButton *TSplitButton() const { return m_splitButton; }
    QTimer *InitialFocusTimer() const { return m_initialFocusTimer; }
    ColonLabel *AccountLabel() const { return m_accountLabel; }
    ColonLabel *RateLabel() const { return m_rateLabel; }
    QLabel *ReconciledLabel() const { return m_reconciledLabel; }
    ColonLabel *MemoLabel() const { return m_memoLabel; }
    ColonLabel *CreditLabel() const { return m_creditLabel; }
    ColonLabel *DebitLabel() const { return m_debitLabel; }
    ColonLabel *CategoryLabel() const { return m_categoryLabel; }
    ColonLabel *PayeeLabel() const { return m_payeeLabel; }
    ColonLabel *NumberLabel() const { return m_numberLabel; }
    ColonLabel *DateLabel() const { return m_dateLabel; }
    QPushButton *PayOnlineButton() const { return m_payOnlineButton; }
    ::RecordButtonsContainer *RecordButtonsContainer1() const { return m_recordButtons; }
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
    void RecordButtonsContainer1_CancelAction();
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
    bool GetInline() const { return m_inline; }
    QWidget *GetParent() const override { return m_parent; }
    // Lays the host over its register row and the fields over the columns.
    void SizeInlineWindow() override;

    // What the openers and tests read.
    QString ItemId() const { return m_itemId; }
    int AccountID() const { return m_accountID; }
    int ReminderID() const { return m_reminderID; }
    int NewItemID() const { return m_newItemID; }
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
    // Whether Record runs as Add More while the Add More button shows; the
    // Control key's state by default.
    static void SetControlKeyProbe(bool (*probe)());
    // A control's place in the keyboard order; the inline placement gives
    // each column's control its register column. -1 for other widgets.
    int TabIndex(QWidget *control) const;
    bool RateShown() const { return m_rateShown; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateControls();
    void ApplyTabOrder();
    void BindEvents();
    void CheckShowRate();
    void ShowRateField(bool show, const QString &first, const QString &second);
    void PopulateSplitFields();
    void PopulateTransactionFields();
    bool ValidateTransactionInput();
    // The rate field, when shown, must hold a usable rate.
    bool ValidateRate();
    // Record's steps 2 to 12; true when the host was closed after a commit.
    bool Record(bool addMore);
    void SuggestCategoryFromPayee();
    void ApplyNumberRules();
    int TransactionIdOfItem() const;
    int AccountDecimals() const;
    QString FormatFieldAmount(Money amount) const;
    void SetHostTitle(const QString &title);
    void CloseHost(int result);
    void PlaceBottomControls();

    // Controls, in creation order.
    ::HelpButton *m_helpButton = nullptr;
    QLineEdit *m_memoField = nullptr;
    QLineEdit *m_rateField = nullptr;
    AmountField *m_creditField = nullptr;
    AmountField *m_debitField = nullptr;
    CategoryComboBox *m_categoryCombo = nullptr;
    QComboBox *m_payeeCombo = nullptr;
    QComboBox *m_numberField = nullptr;
    CustomDateControl *m_transactionDate = nullptr;
    SafePopupMenu *m_accountPopup = nullptr;
    QLabel *m_balanceLabel = nullptr;
    QLabel *m_clrBalanceLabel = nullptr;
    QCheckBox *m_clearedBox = nullptr;
    QPushButton *m_splitButton = nullptr;
    QTimer *m_initialFocusTimer = nullptr;
    ColonLabel *m_accountLabel = nullptr;
    ColonLabel *m_rateLabel = nullptr;
    QLabel *m_reconciledLabel = nullptr;
    ColonLabel *m_memoLabel = nullptr;
    ColonLabel *m_creditLabel = nullptr;
    ColonLabel *m_debitLabel = nullptr;
    ColonLabel *m_categoryLabel = nullptr;
    ColonLabel *m_payeeLabel = nullptr;
    ColonLabel *m_numberLabel = nullptr;
    ColonLabel *m_dateLabel = nullptr;
    QPushButton *m_payOnlineButton = nullptr;
    ::RecordButtonsContainer *m_recordButtons = nullptr;
    QProgressBar *m_progressWheel = nullptr;

    // The form's data.
    int m_accountID = 0;
    bool m_cleared = false;
    QPointer<ThemedListBox> m_list;
    bool m_inline = false;
    QString m_itemId;
    QPointer<QWidget> m_parent;
    int m_reminderID = -1;
    int m_scrollRow = -1;
    QList<Money> m_splitAmount;
    QList<int> m_splitCatId;
    QList<int> m_splitId;
    QList<QString> m_splitMemo;
    QList<double> m_splitRate;
    QList<int> m_deletedItemIDs;
    int m_newItemID = 0;
    ButtonResultWindow *m_containerParent = nullptr;
    bool m_skipReminder = false;
    bool m_payOnline = false;
    QString m_ofxPayeeListId;
    QString m_ofxPayeeAccountNumber;
    QString m_ofxPaymentMemo;
    int m_column = -1;

    // Guards the payee and number handlers against their own changes.
    bool m_inPayeeChange = false;
    bool m_inNumberChange = false;
    // The stored payee whose last category the form filled in, and that
    // category's text as filled in; -1 when the category is the user's own.
    int m_suggestedForPayee = -1;
    QString m_suggestedCategory;
    // Tab indexes: design order, replaced by the register's column order inline.
    QHash<QWidget *, int> m_tabIndex;
    // Distance of the bottom-anchored controls from the form's bottom edge.
    QHash<QWidget *, int> m_bottomDistance;
    // Whether the rate field is meant to show (also in a host never shown).
    bool m_rateShown = false;

};
