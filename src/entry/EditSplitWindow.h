#pragma once

#include "core/Money.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QString>

class AmountField;
class CategoryComboBox;
class ColonLabel;
class OkCancelButtonsContainer;
class QLineEdit;

// "Edit Split": one line of the split editor, in memory only. The opener sets
// the properties, calls Initialize and shows the dialog; after OK (ButtonResult
// 0) the properties hold the edited line, after Cancel they are unchanged.
class EditSplitWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditSplitWindow)

public:
    explicit EditSplitWindow(QWidget *parent = nullptr);
    ~EditSplitWindow() override;

    int AccountID = 0;
    Money Amount;
    int CategoryID = -1;
    bool IgnoreRate = false;
    QString Memo;
    double Rate = 0.0;

    // Fills the controls from the properties. May throw DatabaseException.
    void Initialize();

    CategoryComboBox *SCategoryCombo() const { return m_categoryCombo; }
    AmountField *SWithdrawalField() const { return m_withdrawalField; }
    AmountField *SDepositField() const { return m_depositField; }
    QLineEdit *SMemoField() const { return m_memoField; }
    ColonLabel *SMemoText() const { return m_memoText; }
    QLineEdit *RateField() const { return m_rateField; }
    ColonLabel *RateText() const { return m_rateText; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }
    bool RateShown() const { return m_rateShown; }

    void SCategoryCombo_LostFocus();
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

private:
    void CheckShowRate();
    // Whether a line to this category is a transfer to an account of another currency.
    void ShowRateField(bool show, const QString &first, const QString &second);

    bool m_rateShown = false;
    CategoryComboBox *m_categoryCombo;
    AmountField *m_withdrawalField;
    AmountField *m_depositField;
    ColonLabel *m_memoText;
    QLineEdit *m_memoField;
    ColonLabel *m_rateText;
    QLineEdit *m_rateField;
    OkCancelButtonsContainer *m_buttons;
};
