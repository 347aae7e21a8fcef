#pragma once

#include "online/InstitutionRequests.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QList>
#include <QString>

class ColonLabel;
class OkCancelButtonsContainer;
class QCheckBox;
class QLineEdit;
class SafePopupMenu;

// The three questions of the Direct Connect set-up, each a small modal dialog
// titled "Direct Connect Setup" that only checks the user's input and hands
// it back in public properties (read when ButtonResult is ButtonResultOk).

// The institution wants a new password before anything else.
class OfxSetupChangePasswordWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfxSetupChangePasswordWindow)

public:
    explicit OfxSetupChangePasswordWindow(const QString &currentPassword, QWidget *parent = nullptr);

    QString NewPassword;
    bool AlreadyChangedPassword = false;

    QLineEdit *NewPasswordField = nullptr;
    QLineEdit *VerifyPasswordField = nullptr;
    QCheckBox *AlreadyChangedCheck = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void AlreadyChangedCheck_Action();
    void OkCancelButtonsContainer1_OkAction();

private:
    QString mCurrentPassword;
    ColonLabel *NewPasswordText = nullptr;
    ColonLabel *VerifyPasswordText = nullptr;
};

// Picks one of the accounts the institution listed. With an empty list it
// says so and only Cancel is offered.
class OfxSetupPickAccountWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfxSetupPickAccountWindow)

public:
    explicit OfxSetupPickAccountWindow(const QList<OfxImport::OfxAccount> &accounts, QWidget *parent = nullptr);

    int AccountIndex = 0;

    ColonLabel *SelectAccountLabel = nullptr;
    SafePopupMenu *AccountPopup = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void OkCancelButtonsContainer1_OkAction();
};

// The account's number, routing number and type typed by hand.
class OfxSetupAccountWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfxSetupAccountWindow)

public:
    explicit OfxSetupAccountWindow(QWidget *parent = nullptr);

    QString AccountNumber;
    QString RoutingNumber;
    QString BankAccountType;

    QLineEdit *AccountNumberField = nullptr;
    ColonLabel *RoutingNumberLabel = nullptr;
    QLineEdit *RoutingNumberField = nullptr;
    ColonLabel *AccountTypeLabel = nullptr;
    SafePopupMenu *AccountTypePopup = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void OkCancelButtonsContainer1_OkAction();
};
