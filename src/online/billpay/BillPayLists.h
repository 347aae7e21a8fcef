#pragma once

#include "online/billpay/BillPay.h"

#include <QList>
#include <QString>

namespace OfxImport {

// The display text of an OFX payment processing code: "Processed",
// "In Process", "No Funds", "Failed" or "Canceled"; empty for any other code.
QString OnlinePaymentStatusText(const QString &code);

// One row of the payment list: the newest state of one payment id.
struct OnlinePaymentRow
{
    QString paymentId;
    QString payeeName;
    QString amount;
    QString date; // the due date without its time of day
    QString status;
};

// Merges the records of a payment synchronisation into one row per payment id,
// newest record first. Each record's empty due date, payee list id, memo,
// payee account number and amount are completed in place from the nearest
// older record of the same payment, so the newest record of a payment holds
// its whole current state. The payee name is that of the last payee with the
// payment's list id.
QList<OnlinePaymentRow> MergePaymentRecords(BillPayPayments &payments, const BillPayPayees &payees);

// The newest record of a payment id (searched from the last), -1 when none.
int NewestPaymentRecord(const BillPayPayments &payments, const QString &paymentId);

} // namespace OfxImport
