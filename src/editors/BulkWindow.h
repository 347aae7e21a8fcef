#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QString>

class CategoryComboBox;
class ColonLabel;
class OkCancelButtonsContainer;
class QLineEdit;

// Asks for the one value a bulk change sets on every selected transaction of
// the register: a category (or an account, making transfers), a payee, a memo
// or a number. It changes no transaction itself: after OK its opener reads ID
// or Text (and Rate) and writes them. A typed payee that does not exist is
// added at once; a typed category that does not exist is offered to be added.
class BulkWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BulkWindow)

public:
    enum Mode { ModeMemo = 0, ModePayee = 1, ModeCategory = 2, ModeNumber = 3 };

    explicit BulkWindow(QWidget *parent = nullptr);
    ~BulkWindow() override;

    // Set before Initialize.
    int Type = ModeMemo;
    // The register's account: not offered as a category, and the currency a
    // transfer's rate converts from.
    int ViewedAccountID = -1;
    // Results after OK: ID for category and payee, Text (trimmed) for memo and
    // number; Rate (> 0) when the chosen account keeps another currency, else 0.
    int ID = -1;
    QString Text;
    double Rate = 0.0;

    // Label, title, the input of the mode and its rows. May throw
    // DatabaseException (already shown).
    void Initialize();

    ColonLabel *FieldLabel() const { return m_fieldLabel; }
    QLineEdit *Field() const { return m_field; }
    CategoryComboBox *Combo() const { return m_combo; }
    ColonLabel *RateLabel() const { return m_rateLabel; }
    QLineEdit *RateField() const { return m_rateField; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }

    void Combo_LostFocus();
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shows the rate row when the chosen row is an account of another
    // currency than the viewed account's, with a suggested rate.
    void UpdateRateRow();
    void PlaceButtons();

    ColonLabel *m_fieldLabel;
    QLineEdit *m_field;
    CategoryComboBox *m_combo;
    ColonLabel *m_rateLabel;
    QLineEdit *m_rateField;
    OkCancelButtonsContainer *m_buttons;
    bool m_rateShown = false;
    int m_rateFor = -1; // the account the rate field was filled for
};
