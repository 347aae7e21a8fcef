#include "entry/TransactionContainer.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "online/OnlineProgress.h"
#include "online/billpay/BillPay.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

void TransactionContainer::PayOnlineButton_Action()
{
    if (!ValidateTransactionInput())
        return;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // Recording closes the host while this handler runs; the form itself
    // lives until the host's opener lets it go, after this returns.
    const QPointer<TransactionContainer> self(this);
    m_progressWheel->show();
    UIHelpers::ShowWaitCursor(true);
    m_payOnlineButton->setEnabled(false);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    bool paid = false;
    try {
        OfxImport::BillPayment payment;
        payment.payeeListId = m_ofxPayeeListId;
        payment.payeeAccountNumber = m_ofxPayeeAccountNumber;
        payment.memo = m_ofxPaymentMemo;
        payment.amount = EntryAmounts::ReadAmount(m_debitField->text());
        payment.dueDate = m_transactionDate->DateValue();
        {
            // Cancel ends the request at once; the payment then counts as one
            // whose answer was lost.
            OfxImport::OnlineRequestProgress progress(QStringLiteral("Connecting to your financial institution..."),
                                                      this);
            paid = OfxImport::PayBillOnline(*db, m_accountID, payment);
        }
        if (paid) {
            UIHelpers::ShowWaitCursor(false);
            Interaction::current().message(this, tr("Your payment has been successfully scheduled online."));
            if (self && !Record(false))
                Interaction::current().message(
                    this, tr("The transaction could not be recorded."),
                    tr("Your financial institution has scheduled the payment. Please record the transaction "
                       "yourself (Record), so that it is not paid a second time."));
        } else if (OfxImport::LastRequestCanceled() && OfxImport::LastRequestMayHaveArrived()) {
            // The user's Cancel, told without an error window.
            Interaction::current().message(
                this, tr("The payment was cancelled."),
                tr("It may have reached your financial institution. Please look at the Online Bill Pay window "
                   "before you pay this bill again."));
        }
    } catch (const DatabaseException &) {
        // Already shown.
    }
    if (!self)
        return;
    // Once paid, only Record stays: another press would pay the bill again. So
    // too when the answer was lost: the payment may be at the bank, and the
    // Online Bill Pay window's list says whether it is.
    m_payOnlineButton->setEnabled(!paid && !OfxImport::LastRequestMayHaveArrived());
    m_progressWheel->hide();
    UIHelpers::ShowWaitCursor(false);
}
