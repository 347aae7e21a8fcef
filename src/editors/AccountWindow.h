#pragma once

#include "core/Money.h"
#include "editors/DirectConnectSetup.h"
#include "ui/toolkit/RecordEditorWindow.h"

class AccountAmountField;
class ColonLabel;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SafePopupMenu;

// The account editor: adds an account (id -1) or edits one row of Accounts
// other than a category. The form follows the chosen account type (labels,
// routing number, the interest row and with it the window's height). Record
// writes the one row with a single committed insert or update; a refused or
// failed attempt keeps the window open with the user's input.
class AccountWindow final : public RecordEditorWindow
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

    // The Direct Connect settings the form holds (never shown in it), with the
    // password as clear text (empty when it cannot be read).
    DirectConnectSettings OfxSettings();

    void TypePopup_Change();
    void InitialBalanceField_LostFocus();
    void InterestField_LostFocus();
    void AmountField_ValidationError(AccountAmountField *field, const QString &refusedText);
    void ConfigureOfxButton_Action();
    void RecordButtonsContainer1_RecordAction() override;

protected:
    void Event_Open() override;

private:
    void BuildControls();
    void LayoutBottomControls();
    int SelectedType() const;
    int SelectedCurrency() const;
    void PopulateAccountFields();
    bool ValidateAccountInput();
    // The password as clear text, read from the stored value on first need:
    // the keyring is asked only when the password is wanted, never just
    // because the account was opened.
    QString ClearOfxPassword();
    // The OfxPassword column's value for this write; empty when a password
    // cannot be kept (no keyring: the user has been told).
    QString StoredOfxPassword();

    const int mItemId;
    int mOldAccountType = -1;
    int mOldCurrencyID = -1;
    Money mOldBalance;
    bool mOldClosed = false;
    DirectConnectSettings m_ofx;
    // The OfxPassword column as loaded. Until the Direct Connect set-up
    // replaces the password it is written back as loaded (protected first when
    // an older file kept it in clear), so a value that cannot be read now
    // (keyring locked or absent) is never lost by an unrelated edit.
    QString m_loadedStoredPassword;
    bool m_passwordReplaced = false;
    bool m_passwordRead = false;
};
