// How fast a register-sized list fills, shows, scrolls and sorts: 50,000 rows
// of ten columns, each beside its floor: the same rows built in memory, the
// same page of texts painted by a bare painter, the same keys sorted in a
// plain vector.
#include "ui/toolkit/RegisterListBox.h"
#include "support/WidgetBenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <vector>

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

// The floor of a page: the texts of as many rows as the list shows, drawn
// into a pixmap of its viewport's size by a bare painter, one cell a column.
void BM_FloorPaintOnePage(benchmark::State &state)
{
    RegisterListBox list;
    setUp(list);
    list.show();
    const QSize size = list.viewport()->size();
    const int rowHeight = std::max(1, list.fontMetrics().height() + 4);
    const int shown = size.height() / rowHeight + 1;
    const int columnWidth = size.width() / 10;
    int position = 0;
    for (auto _ : state) {
        position = (position + 30) % (kRows - 40);
        QPixmap page(size);
        page.fill(Qt::white);
        QPainter painter(&page);
        for (int i = 0; i < shown; ++i) {
            const QStringList texts = rowTexts(position + i);
            for (qsizetype c = 0; c < texts.size(); ++c)
                painter.drawText(QRect(int(c) * columnWidth, i * rowHeight, columnWidth, rowHeight),
                                 Qt::AlignLeft | Qt::AlignVCenter, texts[c]);
        }
        painter.end();
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_FloorPaintOnePage)->Unit(benchmark::kMicrosecond);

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

// The floor of the sort: the same order (the day, deposits first on a day,
// then the row) of compact keys held side by side in a plain vector, made
// outside the measured time, sorted each way in turn.
void BM_FloorSortDateKeys(benchmark::State &state)
{
    struct Key
    {
        int day;
        int depositLast;
        int row;
    };
    std::vector<Key> keys;
    keys.reserve(kRows);
    for (int row = 0; row < kRows; ++row)
        keys.push_back({(row % 12 + 1) * 100 + row % 28 + 1, row % 3 ? 1 : 0, row});
    bool ascending = true;
    for (auto _ : state) {
        const auto before = [](const Key &a, const Key &b) {
            if (a.day != b.day)
                return a.day < b.day;
            if (a.depositLast != b.depositLast)
                return a.depositLast < b.depositLast;
            return a.row < b.row;
        };
        if (ascending)
            std::sort(keys.begin(), keys.end(), before);
        else
            std::sort(keys.begin(), keys.end(), [&](const Key &a, const Key &b) { return before(b, a); });
        ascending = !ascending;
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_FloorSortDateKeys)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv);
}
