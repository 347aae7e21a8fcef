#include "online/billpay/BillPayLists.h"

#include <QHash>
#include <QSet>

namespace OfxImport {

QString OnlinePaymentStatusText(const QString &code)
{
    static const struct
    {
        const char *first;
        const char *second;
        const char *text;
    } kStatuses[] = {{"PROCESSEDON", "PROCESSED", "Processed"},
                     {"WILLPROCESSON", "WILLPROCESS", "In Process"},
                     {"NOFUNDSON", "NOFUNDS", "No Funds"},
                     {"FAILEDON", "FAILED", "Failed"},
                     {"CANCELEDON", "CANCELLED", "Canceled"}};
    for (const auto &status : kStatuses) {
        if (code == QLatin1String(status.first) || code == QLatin1String(status.second))
            return QString::fromLatin1(status.text);
    }
    return QString();
}

QList<OnlinePaymentRow> MergePaymentRecords(BillPayPayments &p, const BillPayPayees &payees)
{
    // A list id the institution gives twice names the payee of its last entry.
    QHash<QString, QString> payeeNames;
    for (int k = 0; k < payees.count(); ++k)
        payeeNames.insert(payees.listIds[k], payees.names.value(k));
    QList<OnlinePaymentRow> rows;
    QSet<QString> seen;
    QStringList *completed[] = {&p.dueDates, &p.payeeListIds, &p.memos, &p.accountNumbers, &p.amounts};
    for (int i = p.count() - 1; i >= 0; --i) {
        const QString id = p.paymentIds.value(i);
        for (QStringList *field : completed) {
            if (i >= field->size() || !(*field)[i].isEmpty())
                continue;
            for (int older = i - 1; older >= 0; --older) {
                if (p.paymentIds.value(older) == id && !field->value(older).isEmpty()) {
                    (*field)[i] = (*field)[older];
                    break;
                }
            }
        }
        if (seen.contains(id))
            continue;
        seen.insert(id);
        OnlinePaymentRow row;
        row.paymentId = id;
        row.payeeName = payeeNames.value(p.payeeListIds.value(i));
        row.amount = p.amounts.value(i);
        const QString due = p.dueDates.value(i);
        const qsizetype blank = due.indexOf(u' ');
        row.date = blank < 0 ? QString() : due.left(blank);
        row.status = OnlinePaymentStatusText(p.statuses.value(i));
        rows << row;
    }
    return rows;
}

int NewestPaymentRecord(const BillPayPayments &payments, const QString &paymentId)
{
    return int(payments.paymentIds.lastIndexOf(paymentId));
}

} // namespace OfxImport
