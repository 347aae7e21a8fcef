#pragma once

#include "app/core/Money.h"
#include "editors/DirectConnectSetup.h"
#include "ui/toolkit/ButtonResultWindow.h"

class AccountAmountField;
class ColonLabel;
class HelpButton;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class RecordButtonsContainer;
class SafePopupMenu;

// The account editor: adds an account (id -1) or edits one row of Accounts
// other than a category. The form follows the chosen account type (labels,
// routing number, the interest row and with it the window's height). Record
// writes the one row with a single committed insert or update; a refused or
// failed attempt keeps the window open with the user's input.
class AccountWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountWindow)

public:
    explicit AccountWindow(int itemId, QWidget *parent = nullptr);
    ~AccountWindow() override;

    static constexpr int kHeightWithInterest = 407;
    static constexpr int kHeightWithoutInterest = 373;

    // The controls, for the window's openers and tests.
    QLineEdit *NameField = nullptr;
    QLineEdit *NumberField = nullptr;
    ColonLabel *RoutingNumberLabel = nullptr;
    QLineEdit *RoutingNumberField = nullptr;
    SafePopupMenu *TypePopup = nullptr;
    SafePopupMenu *CurrencyPopup = nullptr;
    ColonLabel *InitialBalanceLabel = nullptr;
    AccountAmountField *InitialBalanceField = nullptr;
    ColonLabel *InterestLabel = nullptr;
    AccountAmountField *InterestField = nullptr;
    QPlainTextEdit *NotesField = nullptr;
    QCheckBox *AccountClosedCheck = nullptr;
    QPushButton *ConfigureOfxButton = nullptr;
    HelpButton *HelpButtonControl = nullptr;
    RecordButtonsContainer *RecordButtonsContainer1 = nullptr;

    // The Direct Connect settings the form holds (never shown in it).
    const DirectConnectSettings &OfxSettings() const { return m_ofx; }

    void TypePopup_Change();
    void InitialBalanceField_LostFocus();
    void InterestField_LostFocus();
    void AmountField_ValidationError(AccountAmountField *field, const QString &refusedText);
    void ConfigureOfxButton_Action();
    void RecordButtonsContainer1_CancelAction();
    void RecordButtonsContainer1_AddMoreAction();
    void RecordButtonsContainer1_RecordAction();

protected:
    void Event_Open() override;

private:
    void BuildControls();
    void LayoutBottomControls();
    int SelectedType() const;
    int SelectedCurrency() const;
    void PopulateAccountFields();
    bool ValidateAccountInput();
    // The OfxPassword column's value for this write, or nothing when the
    // password cannot be kept (the user has been told; nothing is kept then).
    QString StoredOfxPassword();

    const int mItemId;
    int mOldAccountType = -1;
    int mOldCurrencyID = -1;
    Money mOldBalance;
    bool mOldClosed = false;
    DirectConnectSettings m_ofx;
    // The OfxPassword column as loaded, and the clear text it was read as. An
    // unchanged password is written back as loaded, so a value that cannot be
    // read now (keyring locked or absent) is never lost by an unrelated edit.
    QString m_loadedStoredPassword;
    QString m_loadedClearPassword;
};
