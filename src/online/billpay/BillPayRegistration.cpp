#include "online/billpay/BillPayRegistration.h"

#include "online/OfxPassword.h"
#include "online/billpay/OnlineBillPayPaymentWindow.h"
#include "ui/toolkit/UIHelpersWindows.h"

namespace BillPay {

bool ChooseReminderPayee(QWidget *, int accountId, QString &payeeListId, QString &payeeAccountNumber,
                         QString &paymentMemo)
{
    // A password typed for the payee list serves the dialog's later requests
    // too (a payee added, the list loaded again) and is forgotten with it.
    const OfxImport::OfxPasswordSession session;
    OnlineBillPayPaymentWindow dialog(accountId, payeeListId, payeeAccountNumber, paymentMemo, QDate(), QString(),
                                      true, false);
    if (UIHelpers::OpenWindow(&dialog, true, false, nullptr) != ButtonResultOk)
        return false;
    payeeListId = dialog.PayeeListId;
    payeeAccountNumber = dialog.PayeeAccountNumber;
    paymentMemo = dialog.PaymentMemo;
    return true;
}

} // namespace BillPay
