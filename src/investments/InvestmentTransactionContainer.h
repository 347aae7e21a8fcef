#pragma once

#include "entry/InlineFormHost.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

class AmountField;
class ButtonResultWindow;
class ColonLabel;
class CustomDateControl;
class HelpButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class RecordButtonsContainer;
class SafePopupMenu;
class ThemedListBox;

// The entry form of one transaction of an investment account, embedded in its
// own window (InvestmentTransactionWindow) or laid over a register row
// (InlineInvestmentTransactionWindow). Item id "-1" enters a new transaction.
class InvestmentTransactionContainer final : public QWidget, public InlineForm
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InvestmentTransactionContainer)

public:
    static constexpr int kDesignWidth = 636;
    static constexpr int kDesignHeight = 360;

    // Reading the data file may throw DatabaseException (already shown).
    InvestmentTransactionContainer(const QString &itemId, int accountId, bool cleared, ThemedListBox *list,
                                   QWidget *parentWindow, int scrollRow, bool isInline, ButtonResultWindow *host,
                                   int column);
    ~InvestmentTransactionContainer() override;

    // The controls.
    ColonLabel *DateLabel() const { return m_dateLabel; }
    CustomDateControl *TransactionDate() const { return m_transactionDate; }
    ColonLabel *ActionLabel() const { return m_actionLabel; }
    QComboBox *ActionCombo() const { return m_actionCombo; }
    ColonLabel *InvestmentLabel() const { return m_investmentLabel; }
    QComboBox *InvestmentCombo() const { return m_investmentCombo; }
    ColonLabel *DividendLabel() const { return m_dividendLabel; }
    AmountField *DividendField() const { return m_dividendField; }
    ColonLabel *QuantityLabel() const { return m_quantityLabel; }
    AmountField *QuantityField() const { return m_quantityField; }
    ColonLabel *PriceLabel() const { return m_priceLabel; }
    AmountField *PriceField() const { return m_priceField; }
    ColonLabel *FeeLabel() const { return m_feeLabel; }
    AmountField *FeeField() const { return m_feeField; }
    ColonLabel *TransferLabel() const { return m_transferLabel; }
    QComboBox *TransferCombo() const { return m_transferCombo; }
    ColonLabel *TotalLabel() const { return m_totalLabel; }
    AmountField *TotalField() const { return m_totalField; }
    ColonLabel *RateLabel() const { return m_rateLabel; }
    QLineEdit *RateField() const { return m_rateField; }
    ColonLabel *MemoLabel() const { return m_memoLabel; }
    QLineEdit *MemoField() const { return m_memoField; }
    ColonLabel *AccountLabel() const { return m_accountLabel; }
    SafePopupMenu *AccountPopup() const { return m_accountPopup; }
    ::HelpButton *HelpButton() const { return m_helpButton; }
    ::RecordButtonsContainer *RecordButtonsContainer1() const { return m_recordButtons; }
    QCheckBox *ClearedBox() const { return m_clearedBox; }
    QLabel *ReconciledLabel() const { return m_reconciledLabel; }
    QLabel *ClrBalanceLabel() const { return m_clrBalanceLabel; }
    QTimer *InitialFocusTimer() const { return m_initialFocusTimer; }

    // Control events.
    void ActionCombo_Change();
    void ActionCombo_LostFocus();
    void InvestmentCombo_Change();
    void InvestmentCombo_LostFocus();
    void TransferCombo_Change();
    void TransferCombo_LostFocus();
    void AccountPopup_Change();
    void NumberField_LostFocus(AmountField *field);
    void TotalField_LostFocus();
    void InitialFocusTimer_Action();
    void RecordButtonsContainer1_RecordAction();
    void RecordButtonsContainer1_AddMoreAction();
    void RecordButtonsContainer1_CancelAction();

    // Fills the lists and the fields; the host calls it once after embedding.
    void Event_Open();
    bool GetInline() const { return m_inline; }
    QWidget *GetParent() const override { return m_parent; }
    void SizeInlineWindow() override;

    // What openers and tests read.
    int AccountID() const { return m_accountID; }
    int NewItemID() const { return m_newItemID; }
    int SelectedAction() const;
    bool RateShown() const { return m_rateShown; }
    int TabIndex(QWidget *control) const { return m_tabIndex.value(control, -1); }
    // Whether Record runs as Add More while the Add More button shows; the
    // Control key's state by default.
    static void SetControlKeyProbe(bool (*probe)());

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateControls();
    void ApplyTabOrder();
    void BindEvents();
    void PlaceBottomControls();
    void PopulateTransactionFields();
    void EnableFields();
    void CalculateTotal();
    void CheckShowRate();
    void ShowRateField(bool show, const QString &first, const QString &second);
    bool ValidateTransactionInput();
    bool Record();
    void CloseHost(int result);
    int ItemNumber() const;

    ColonLabel *m_dateLabel = nullptr;
    CustomDateControl *m_transactionDate = nullptr;
    ColonLabel *m_actionLabel = nullptr;
    QComboBox *m_actionCombo = nullptr;
    ColonLabel *m_investmentLabel = nullptr;
    QComboBox *m_investmentCombo = nullptr;
    ColonLabel *m_dividendLabel = nullptr;
    AmountField *m_dividendField = nullptr;
    ColonLabel *m_quantityLabel = nullptr;
    AmountField *m_quantityField = nullptr;
    ColonLabel *m_priceLabel = nullptr;
    AmountField *m_priceField = nullptr;
    ColonLabel *m_feeLabel = nullptr;
    AmountField *m_feeField = nullptr;
    ColonLabel *m_transferLabel = nullptr;
    QComboBox *m_transferCombo = nullptr;
    ColonLabel *m_totalLabel = nullptr;
    AmountField *m_totalField = nullptr;
    ColonLabel *m_rateLabel = nullptr;
    QLineEdit *m_rateField = nullptr;
    ColonLabel *m_memoLabel = nullptr;
    QLineEdit *m_memoField = nullptr;
    ColonLabel *m_accountLabel = nullptr;
    SafePopupMenu *m_accountPopup = nullptr;
    ::HelpButton *m_helpButton = nullptr;
    ::RecordButtonsContainer *m_recordButtons = nullptr;
    QCheckBox *m_clearedBox = nullptr;
    QLabel *m_reconciledLabel = nullptr;
    QLabel *m_clrBalanceLabel = nullptr;
    QTimer *m_initialFocusTimer = nullptr;

    int m_accountID = 0;
    bool m_cleared = false;
    QPointer<ThemedListBox> m_list;
    bool m_inline = false;
    QString m_itemId;
    QPointer<QWidget> m_parent;
    int m_scrollRow = -1;
    int m_newItemID = 0;
    ButtonResultWindow *m_containerParent = nullptr;
    int m_column = -1;

    QHash<QWidget *, int> m_tabIndex;
    QHash<QWidget *, int> m_bottomDistance;
    bool m_rateShown = false;
    // The entries give a total beyond the amount range; said once until put right.
    bool m_totalTooLarge = false;
};
