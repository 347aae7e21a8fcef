#include "online/billpay/BillPayLists.h"

#include <QHash>

#include <array>
#include <iterator>
#include <vector>

namespace OfxImport {

QString OnlinePaymentStatusText(const QString &code)
{
    static const struct
    {
        const char *first;
        const char *second;
        QString text;
    } kStatuses[] = {{"PROCESSEDON", "PROCESSED", QStringLiteral("Processed")},
                     {"WILLPROCESSON", "WILLPROCESS", QStringLiteral("In Process")},
                     {"NOFUNDSON", "NOFUNDS", QStringLiteral("No Funds")},
                     {"FAILEDON", "FAILED", QStringLiteral("Failed")},
                     {"CANCELEDON", "CANCELLED", QStringLiteral("Canceled")}};
    for (const auto &status : kStatuses) {
        if (code == QLatin1String(status.first) || code == QLatin1String(status.second))
            return status.text;
    }
    return QString();
}

QList<OnlinePaymentRow> MergePaymentRecords(BillPayPayments &p, const BillPayPayees &payees)
{
    // A list id the institution gives twice names the payee of its last entry.
    QHash<QString, QString> payeeNames;
    for (int k = 0; k < payees.count(); ++k)
        payeeNames.insert(payees.listIds[k], payees.names.value(k));

    // One pass from the oldest record on: each payment id keeps, for every
    // completed field, the last record that carried a value, which is what an
    // empty field of its next record takes. Each record is looked up once,
    // so the merge grows with the number of records, not with its square.
    QStringList *completed[] = {&p.dueDates, &p.payeeListIds, &p.memos, &p.accountNumbers, &p.amounts};
    constexpr size_t kFields = std::size(completed);
    struct Payment
    {
        std::array<int, kFields> lastFilled;
        int newest = -1;
    };
    const int count = p.count();
    std::vector<Payment> payments;
    payments.reserve(static_cast<size_t>(count));
    std::vector<int> paymentOf(static_cast<size_t>(count));
    // Payment id to its place in payments, plus one (0: not seen yet). The
    // ids are not changed here, so the keys can view them.
    QHash<QStringView, int> slots;
    slots.reserve(count);
    for (int i = 0; i < count; ++i) {
        int &slot = slots[QStringView(p.paymentIds.at(i))];
        if (slot == 0) {
            Payment fresh;
            fresh.lastFilled.fill(-1);
            payments.push_back(fresh);
            slot = int(payments.size());
        }
        Payment &payment = payments[static_cast<size_t>(slot - 1)];
        paymentOf[static_cast<size_t>(i)] = slot - 1;
        payment.newest = i;
        for (size_t f = 0; f < kFields; ++f) {
            QStringList &field = *completed[f];
            if (i >= field.size())
                continue;
            if (!field.at(i).isEmpty())
                payment.lastFilled[f] = i;
            else if (payment.lastFilled[f] >= 0)
                field[i] = field.at(payment.lastFilled[f]);
        }
    }

    QList<OnlinePaymentRow> rows;
    rows.reserve(qsizetype(payments.size()));
    for (int i = count - 1; i >= 0; --i) {
        if (payments[static_cast<size_t>(paymentOf[static_cast<size_t>(i)])].newest != i)
            continue;
        OnlinePaymentRow row;
        row.paymentId = p.paymentIds.at(i);
        row.payeeName = payeeNames.value(p.payeeListIds.value(i));
        row.amount = p.amounts.value(i);
        const QString due = p.dueDates.value(i);
        const qsizetype blank = due.indexOf(u' ');
        row.date = blank < 0 ? QString() : due.left(blank);
        row.status = OnlinePaymentStatusText(p.statuses.value(i));
        rows.append(std::move(row));
    }
    return rows;
}

int NewestPaymentRecord(const BillPayPayments &payments, const QString &paymentId)
{
    return int(payments.paymentIds.lastIndexOf(paymentId));
}

} // namespace OfxImport
