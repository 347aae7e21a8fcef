#pragma once

#include "entry/TransactionFormBase.h"

#include <QString>

class AmountField;
class ButtonResultWindow;
class ColonLabel;
class QComboBox;
class ThemedListBox;

// The entry form of one transaction of an investment account, embedded in its
// own window (InvestmentTransactionWindow) or laid over a register row
// (InlineInvestmentTransactionWindow). Item id "-1" enters a new transaction.
class InvestmentTransactionContainer final : public TransactionFormBase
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

    // The controls of this form; the shared ones come with TransactionFormBase.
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

    // Fills the lists and the fields; the host calls it once after embedding.
    void Event_Open();

    // What openers and tests read.
    int SelectedAction() const;

private:
    void CreateControls();
    void BindEvents();
    void PopulateTransactionFields();
    void EnableFields();
    void CalculateTotal();
    void CheckShowRate();
    QString RateFieldText(double rate) const override;
    void FitAroundRate(bool rateShown) override;
    void PlaceInlineFields(const ThemedListBox &list) override;
    // Runs the focus-loss handler of the field that has the keyboard, if any.
    void SettleFocusedField();
    bool ValidateTransactionInput();
    bool Record();
    int ItemNumber() const;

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

    // The entries give a total beyond the amount range; said once until put right.
    bool m_totalTooLarge = false;
};
