// How fast a register-sized list fills, shows, scrolls and sorts: 50,000 rows
// of ten columns, next to the bare cost of building the same rows in memory.
#include "ui/toolkit/RegisterListBox.h"
#include "support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

namespace {

constexpr int kRows = 50000;

QStringList rowTexts(int row)
{
    return {QStringLiteral("%1/%2/2024").arg(row % 12 + 1).arg(row % 28 + 1),
            QString::number(1000 + row),
            QStringLiteral("Payee %1").arg(row % 300),
            row % 3 ? QStringLiteral("-%1.00").arg(row % 977) : QString(),
            row % 3 ? QString() : QStringLiteral("%1.00").arg(row % 1999),
            QStringLiteral("Groceries:Food"),
            QStringLiteral("memo"),
            QStringLiteral("1,234.56"),
            QString(),
            QStringLiteral("1,000.00")};
}

void fill(RegisterListBox &list)
{
    list.BeginUpdate();
    list.DeleteAllRows();
    for (int row = 0; row < kRows; ++row) {
        const int at = list.AddRow(rowTexts(row));
        list.SetCellTag(at, 0, QStringLiteral("2024-%1-%2").arg(row % 12 + 1, 2, 10, QLatin1Char('0')).arg(row % 28 + 1, 2, 10, QLatin1Char('0')));
        list.SetCellTag(at, 3, row % 3 ? -double(row % 977) : 0.0);
        list.SetCellTag(at, 4, row % 3 ? 0.0 : double(row % 1999));
        list.SetCellTag(at, 8, row % 5 ? QStringLiteral("C") : QString());
    }
    list.EndUpdate();
}

void setUp(RegisterListBox &list)
{
    list.SetColumnCount(10);
    list.ApplyPreferenceLook();
    list.ShadeSelection = true;
    list.SelectionBold = true;
    list.HasCustomVerticalGridLines = true;
    list.resize(1000, 700);
}

// The floor: the same rows built in a plain vector, no model, no view.
void BM_BuildRowsOnly(benchmark::State &state)
{
    for (auto _ : state) {
        QVector<ListRow> rows;
        rows.reserve(kRows);
        for (int row = 0; row < kRows; ++row) {
            ListRow r;
            const QStringList texts = rowTexts(row);
            r.cells.resize(texts.size());
            for (qsizetype i = 0; i < texts.size(); ++i)
                r.cells[i].text = texts[i];
            r.cells[0].tag = QStringLiteral("2024-01-01");
            r.cells[3].tag = -1.0;
            r.cells[4].tag = 0.0;
            r.cells[8].tag = QStringLiteral("C");
            rows.push_back(std::move(r));
        }
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_BuildRowsOnly)->Unit(benchmark::kMillisecond);

// Fill 50,000 rows into a shown list and paint it once.
void BM_FillAndShow50k(benchmark::State &state)
{
    RegisterListBox list;
    setUp(list);
    list.show();
    for (auto _ : state) {
        fill(list);
        list.SetListIndex(3);
        benchmark::DoNotOptimize(list.viewport()->grab());
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FillAndShow50k)->Unit(benchmark::kMillisecond);

// One page of scrolling: move by a screenful and paint the visible rows (into
// a pixmap, which the offscreen platform paints for real).
void BM_ScrollOnePage(benchmark::State &state)
{
    RegisterListBox list;
    setUp(list);
    list.show();
    fill(list);
    list.SetListIndex(10);
    int position = 0;
    for (auto _ : state) {
        position = (position + 30) % (kRows - 40);
        list.verticalScrollBar()->setValue(position);
        benchmark::DoNotOptimize(list.viewport()->grab());
    }
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMicrosecond);

// Sort 50,000 rows by date (tags, deposits first on a day) and by debit.
void BM_SortByDate50k(benchmark::State &state)
{
    RegisterListBox list;
    setUp(list);
    fill(list);
    bool ascending = true;
    for (auto _ : state) {
        list.SortByColumn(0, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = !ascending;
    }
}
BENCHMARK(BM_SortByDate50k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv);
}
