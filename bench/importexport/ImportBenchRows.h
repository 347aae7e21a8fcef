#pragma once

// The statement rows the import benchmarks read, made the same way each time:
// 500 payees, 20 categories below 5 parents, a check number on every fourth
// row and a memo on every third. Every size is the start of the same list.

#include "core/Money.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <QDate>
#include <QString>

#include <span>
#include <vector>

namespace ImportBenchRows {

constexpr int kRows = 100000;
constexpr int kMostRows = 500000;
constexpr int kPayees = 500;

struct Row
{
    QDate date;
    QString number;
    QString payee;
    Money amount;
    QString memo;
    QString category;
};

inline Row row(int i)
{
    Row row;
    row.date = QDate(2020, 1, 1).addDays(i % 1800);
    row.number = i % 4 == 0 ? QString::number(1000 + i) : QString();
    row.payee = QStringLiteral("Payee %1").arg(i % kPayees);
    row.amount = Money::fromRaw((i % 2 ? 1 : -1) * static_cast<qint64>(100 + (i * 37) % 500000) * 100);
    row.memo = i % 3 == 0 ? QStringLiteral("card payment %1").arg(i % 97) : QString();
    row.category = QStringLiteral("Group %1:Item %2").arg(i % 5).arg(i % 20);
    return row;
}

// The first count rows, count at most kMostRows.
inline std::span<const Row> rows(int count = kRows)
{
    static std::vector<Row> made;
    while (static_cast<int>(made.size()) < count)
        made.push_back(row(static_cast<int>(made.size())));
    return {made.data(), static_cast<size_t>(count)};
}

// Reports the time of one row beside the time of the whole import.
// Hands the memory earlier iterations freed back to the system, so every
// measured import meets fresh memory, as the first import after the program
// starts does. Without it the allocator keeps the freed buffers of a small
// import for the next iteration, but never those of a large one, and the
// sizes would not be measured alike.
inline void freshMemory()
{
    malloc_trim(0);
}

inline void perRow(benchmark::State &state)
{
    state.counters["per_row"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

} // namespace ImportBenchRows

// Registers an import benchmark, or its floor, at 10,000, 100,000 and 500,000
// rows; the largest runs once, as it takes long.
#define IMPORT_BENCH_SIZES(fn)                                                                                    \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(ImportBenchRows::kRows)->Iterations(3);        \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->Arg(ImportBenchRows::kMostRows)->Iterations(1)
