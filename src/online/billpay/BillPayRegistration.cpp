#include "online/billpay/BillPayRegistration.h"

#include "online/billpay/OnlineBillPayPaymentWindow.h"
#include "ui/toolkit/UIHelpersWindows.h"

namespace BillPay {

bool ChooseReminderPayee(QWidget *, int accountId, QString &payeeListId, QString &payeeAccountNumber,
                         QString &paymentMemo)
{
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
