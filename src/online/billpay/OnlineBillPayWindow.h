#pragma once

#include "core/Interaction.h"
#include "online/OfxPassword.h"
#include "online/billpay/BillPay.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <functional>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QProgressBar;
class QTimer;
class RecordButtonsContainer;
class SafePopupMenu;
namespace BillPayUi {
class StatusLabel;
}
class ThemedListBox;

// "Online Bill Pay": for one bill-pay account at a time, the payments and the
// payees the institution holds, fetched anew on every load and kept nowhere
// else. Payments are paid, changed and cancelled and payees added, changed and
// deleted at the institution; every command ends with a reload.
class OnlineBillPayWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnlineBillPayWindow)

public:
    explicit OnlineBillPayWindow(QWidget *parent = nullptr);
    ~OnlineBillPayWindow() override;

    // Tools > Online Bill Pay: one window, brought forward when it is open.
    static void OpenFromMenu();

    SafePopupMenu *AccountPopup = nullptr;
    QProgressBar *ProgressWheel1 = nullptr;
    BillPayUi::StatusLabel *LoadStatusLabel = nullptr;
    QGroupBox *PaymentsBox = nullptr;
    ThemedListBox *PaymentList = nullptr;
    QProgressBar *ProgressWheel2 = nullptr;
    RecordButtonsContainer *PaymentsRecordButtons = nullptr;
    QGroupBox *PayeesBox = nullptr;
    ThemedListBox *PayeeList = nullptr;
    QProgressBar *ProgressWheel3 = nullptr;
    RecordButtonsContainer *PayeesRecordButtons = nullptr;
    QTimer *Timer1 = nullptr;

    // The load of the selected account (also when it is selected again).
    void AccountPopup_Change();
    void Timer1_Action();
    void PaymentsRecordButtons_RecordAction();   // pay a new bill
    void PaymentsRecordButtons_CancelAction();   // cancel the selected payment
    void PaymentsRecordButtons_AddMoreAction();  // change the selected payment
    void PayeesRecordButtons_RecordAction();     // add a payee
    void PayeesRecordButtons_CancelAction();     // delete the selected payees
    void PayeesRecordButtons_AddMoreAction();    // change the selected payee

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    int SelectedAccountId() const;
    void Reload();
    void ClearLists();
    // After a payment request whose answer was lost, the account's payments
    // must be read again before another payment request may go out: the lost
    // one may have been carried out. True when that account's list is current.
    bool PaymentsKnown(int account);
    void AfterPaymentRequest(int account, bool succeeded);
    // After a command's reload: a Cancel of the user's is said in the status.
    void SayCancelled(bool cancelled, bool mayHaveArrived);

    // A command on the selected rows of a list: what it asks before it sends.
    struct RowQuestion
    {
        QString noSelection; // said when no row is selected
        QString text;
        QString title;
        Interaction::QuestionIcon icon;
    };
    // How the requests went: they stop at the first that fails.
    struct RowRequests
    {
        bool databaseFailed = false; // shown already
        bool cancelled = false;
        bool mayHaveArrived = false;
    };
    // After the user said Yes, request with the tag of every selected row of
    // list, one after another, with wheel turning; nothing when no row was
    // selected or the user said No.
    std::optional<RowRequests> SendForSelectedRows(ThemedListBox *list, QProgressBar *wheel,
                                                   const RowQuestion &question,
                                                   const std::function<bool(const QString &tag)> &request);

    OfxImport::BillPayPayments m_payments;
    OfxImport::BillPayPayees m_payees;
    // Up while the lists load or a command runs: no other bill-pay request may
    // start meanwhile, the bridge's component being shared.
    bool m_busy = false;
    int m_uncertainAccount = -1; // an account whose payments may have changed unseen
    // A password typed for an account without a stored one is asked once while
    // the window is open (the load, the payment form and the payment share it)
    // and forgotten when it closes.
    std::unique_ptr<OfxImport::OfxPasswordSession> m_passwordSession;
};
