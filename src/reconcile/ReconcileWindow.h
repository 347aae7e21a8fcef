#pragma once

#include "core/Money.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QDate>
#include <QList>

#include <functional>

class AccountAmountField;
class ColonLabel;
class CustomDateControl;
class HelpButton;
class OkCancelButtonsContainer;
class ReconcileWindow2;

// The statement dialog before a reconciliation: the statement's end date and
// its closing balance (the balance owed, for a credit card, loan or other
// liability). Every reconciliation starts on 1 January 1800, so the start
// date is kept but never shown. Nothing is remembered between two runs.
class ReconcileWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReconcileWindow)

public:
    explicit ReconcileWindow(QWidget *parent = nullptr);
    ~ReconcileWindow() override;

    // Set by Continue (ButtonResult 0): an end not before the start, a balance
    // typed by the user (zero too).
    QDate StartD;
    QDate EndD;
    Money Balance;

    ColonLabel *Label2 = nullptr;
    ColonLabel *StatementDate = nullptr;
    CustomDateControl *StartDate = nullptr;
    CustomDateControl *EndDate = nullptr;
    ColonLabel *BalanceText = nullptr;
    AccountAmountField *BalanceField = nullptr;
    HelpButton *HelpButtonControl = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void BalanceField_LostFocus();
    void BalanceField_ValidationError(const QString &refusedText);
    void OkCancelButtonsContainer1_OkAction();

protected:
    void Event_Open() override;
};

namespace Reconciliation {

// The kinds of account whose statement shows a balance owed.
bool IsOwedAccountType(int accountType);

// The Reconcile button of the register: asks for the statement of the account,
// then shows the reconciliation window until the user finishes. True when the
// reconciliation window was shown (the register then has new marks to show),
// false when the statement dialog was cancelled or already open.
// otherAccounts receives the other accounts whose balances the window's adds,
// edits and deletes may have changed. A DatabaseException (already shown)
// reading the account's kind passes on.
bool Start(int accountId, QList<int> *otherAccounts = nullptr);

// Runs for every reconciliation window before it is shown (the application
// binds its menu items to it there).
void SetWindowOpenedHook(std::function<void(ReconcileWindow2 *window)> hook);

} // namespace Reconciliation
