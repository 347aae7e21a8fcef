// The payment history of a bill-pay account: 20,000 records of 8,000
// payments (a payment, then changes and cancellations that carry only what
// changed), merged into one row per payment, beside the bare floor: reading
// the same records into the seven lists as the synchronisation does, each
// text converted from the bridge's UTF-8. Memos and the account numbers at
// the payees are empty in every record, as they mostly are: a field that no
// record of a payment fills must not send the merge through every older
// record.
//
// The merge's timing holds the merge alone: its input lists are read, and
// the previous iteration's rows released, with the clock stopped. Measured
// so, the merge takes about as long as the floor (0.9 to 1.0 times its CPU
// time, five repetitions on a busy eight-core machine); a merge that walked
// older records for every empty field would take many times more.
//
// Both runs keep the heap's freed memory for their next iteration: glibc
// would otherwise hand the merge's larger blocks back to the system after
// each run and fault their pages in again, a cost of the allocator that
// neither the merge nor the reading has in the window, which loads once.

#include "online/billpay/BillPayLists.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>

#include <malloc.h>

#include <vector>

namespace {

constexpr int kRecords = 20000;
constexpr int kPayments = 8000;

struct RawRecord
{
    QByteArray payeeListId, memo, amount, dateDue, status, id, payeeAccount;
};

const std::vector<RawRecord> &history()
{
    static const std::vector<RawRecord> records = [] {
        std::vector<RawRecord> made;
        made.reserve(kRecords);
        for (int i = 0; i < kRecords; ++i) {
            const int payment = i < kPayments ? i : (i * 7919) % kPayments;
            RawRecord r;
            r.id = "PMT-" + QByteArray::number(payment);
            r.status = i < kPayments ? "WILLPROCESSON" : (i % 3 == 0 ? "CANCELEDON" : "");
            if (i < kPayments || i % 3 == 1) {
                r.payeeListId = "P-" + QByteArray::number(payment % 40);
                r.amount = QByteArray::number(10 + payment % 900) + ".25";
                r.dateDue = "03/" + QByteArray::number(1 + payment % 28) + "/2024 12:00:00 PM";
            }
            made.push_back(r);
        }
        return made;
    }();
    return records;
}

// What the synchronisation does with every record the bridge hands out.
OfxImport::BillPayPayments readRecords()
{
    OfxImport::BillPayPayments p;
    for (const RawRecord &r : history()) {
        p.payeeListIds << QString::fromUtf8(r.payeeListId);
        p.memos << QString::fromUtf8(r.memo);
        p.amounts << QString::fromUtf8(r.amount);
        p.dueDates << QString::fromUtf8(r.dateDue);
        p.statuses << QString::fromUtf8(r.status);
        p.paymentIds << QString::fromUtf8(r.id);
        p.accountNumbers << QString::fromUtf8(r.payeeAccount);
    }
    return p;
}

OfxImport::BillPayPayees payees()
{
    OfxImport::BillPayPayees list;
    for (int k = 0; k < 40; ++k) {
        list.listIds << QStringLiteral("P-%1").arg(k);
        list.names << QStringLiteral("Payee %1").arg(k);
    }
    return list;
}

void BillPay_Merge20000Records(benchmark::State &state)
{
    const OfxImport::BillPayPayees list = payees();
    OfxImport::BillPayPayments p;
    QList<OfxImport::OnlinePaymentRow> merged;
    qsizetype rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        merged = {};
        p = readRecords();
        state.ResumeTiming();
        merged = OfxImport::MergePaymentRecords(p, list);
        rows = merged.size();
        benchmark::DoNotOptimize(rows);
    }
    if (rows != kPayments)
        state.SkipWithError("the merge did not give one row per payment");
    state.counters["rows"] = static_cast<double>(rows);
}

void BillPay_Floor_Read20000Records(benchmark::State &state)
{
    for (auto _ : state) {
        OfxImport::BillPayPayments p = readRecords();
        benchmark::DoNotOptimize(p.count());
    }
}

} // namespace

BENCHMARK(BillPay_Merge20000Records)->Unit(benchmark::kMillisecond);
BENCHMARK(BillPay_Floor_Read20000Records)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
