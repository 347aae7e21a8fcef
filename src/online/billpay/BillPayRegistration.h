#pragma once

#include <QString>

class QWidget;

namespace BillPay {

// The reminder editor's "Configure Online Bill Pay...": the payment dialog in
// its reminder mode for the reminder's source account. True, with the chosen
// payee's list id, the account number at the payee and the memo, on OK.
bool ChooseReminderPayee(QWidget *parent, int accountId, QString &payeeListId, QString &payeeAccountNumber,
                         QString &paymentMemo);

} // namespace BillPay
