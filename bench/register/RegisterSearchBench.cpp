// One keystroke of the register search over 50,000 rows (rows hidden or shown
// again and the list repainted), beside the bare floor: a plain loop testing
// the cells of the rows the keystroke can change. And the spreadsheet text of
// 50,000 selected rows, beside the same cells joined by a plain loop.

#include "support/WidgetBenchMain.h"
#include "ui/toolkit/ListBoxExtensions.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersSpreadsheet.h"

#include <benchmark/benchmark.h>

#include <QDate>

#include <numeric>
#include <vector>

namespace {

constexpr int kRows = 50000;

// Ten columns of register texts: date, number, payee, category, debit,
// credit, cleared, memo, balance, cleared balance.
RegisterListBox &shownList()
{
    static RegisterListBox *list = [] {
        auto *made = new RegisterListBox;
        made->SetColumnCount(10);
        made->resize(1200, 700);
        const QStringList payees = {QStringLiteral("Grocery Mart"), QStringLiteral("Rent Company"),
                                    QStringLiteral("Gross Pay"),    QStringLiteral("Fuel Stop"),
                                    QStringLiteral("Cafe Luna"),    QStringLiteral("Phone Co")};
        const QStringList categories = {QStringLiteral("Food:Groceries"), QStringLiteral("Housing"),
                                        QStringLiteral("Income:Salary"), QStringLiteral("Auto:Fuel"),
                                        QStringLiteral("Dining"), QStringLiteral("Utilities:Phone")};
        made->BeginUpdate();
        for (int i = 0; i < kRows; ++i) {
            const bool deposit = i % 6 == 2;
            const int row = made->AddRow(
                {QDate(2015, 1, 1).addDays(i % 3000).toString(QStringLiteral("MM/dd/yyyy")),
                 i % 3 == 0 ? QString::number(1000 + i) : QStringLiteral("ATM"), payees[i % payees.size()],
                 categories[i % categories.size()], deposit ? QString() : QStringLiteral("-%1.%2").arg(i % 900).arg(i % 90 + 10),
                 deposit ? QStringLiteral("1,%1.00").arg(i % 900 + 100) : QString(), i % 5 == 0 ? QStringLiteral("R") : QString(),
                 QStringLiteral("memo %1").arg(i), QStringLiteral("12,%1.%2").arg(i % 900 + 100).arg(i % 90 + 10),
                 QStringLiteral("11,%1.%2").arg(i % 900 + 100).arg(i % 90 + 10)});
            if (i % 5 != 0)
                made->SetCellCheck(row, 6, i % 2 ? Qt::Checked : Qt::Unchecked);
        }
        made->EndUpdate();
        made->show();
        made->SetListIndex(0);
        return made;
    }();
    return *list;
}

// Whether any cell of the row holds the text, as a plain loop.
bool rowHolds(const ListRow &row, const QString &text)
{
    for (const ListCell &cell : row.cells) {
        if (cell.text.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The floor: a keystroke that narrows the search ("gro" to "groc") can change
// only the rows shown, one that widens it ("groc" to "gro") only the rows
// hidden; each of those rows tested once for the new text with a plain loop
// over its cells, the rows to test found outside the measured time.
void RegisterSearch50k_BarePlainLoopOverTheRowsThatCanChange(benchmark::State &state)
{
    RegisterListBox &list = shownList();
    ListBoxExtensions::ShowRowsContaining(list, QString());
    const ListBoxModel &model = *list.Model();
    const QString texts[] = {QStringLiteral("groc"), QStringLiteral("gro")};
    std::vector<int> shownByGro;
    std::vector<int> hiddenByGroc;
    for (int r = 0; r < model.AllRowCount(); ++r) {
        if (rowHolds(model.AllRow(r), texts[1]))
            shownByGro.push_back(r);
        if (!rowHolds(model.AllRow(r), texts[0]))
            hiddenByGroc.push_back(r);
    }
    int k = 0;
    for (auto _ : state) {
        const bool narrowing = k++ % 2 == 0;
        const QString &text = texts[narrowing ? 0 : 1];
        int matches = 0;
        for (int r : narrowing ? shownByGro : hiddenByGroc)
            matches += rowHolds(model.AllRow(r), text) ? 1 : 0;
        benchmark::DoNotOptimize(matches);
    }
}

// One keystroke: "gro" to "groc" or back, the rows hidden or shown again, the
// list repainted with the result.
void RegisterSearch50k_OneKeystrokeShown(benchmark::State &state)
{
    RegisterListBox &list = shownList();
    const QString texts[] = {QStringLiteral("groc"), QStringLiteral("gro")};
    ListBoxExtensions::ShowRowsContaining(list, texts[1]);
    int k = 0;
    for (auto _ : state) {
        ListBoxExtensions::ShowRowsContaining(list, texts[k++ % 2]);
        list.repaint();
    }
    state.counters["shown"] = list.RowCount();
    ListBoxExtensions::ShowRowsContaining(list, QString());
}

void CopyToSpreadsheet50k_SelectedRows(benchmark::State &state)
{
    RegisterListBox &list = shownList();
    ListBoxExtensions::ShowRowsContaining(list, QString());
    QList<int> all(list.RowCount());
    std::iota(all.begin(), all.end(), 0);
    list.SetSelectedRows(all);
    qsizetype size = 0;
    for (auto _ : state) {
        QString text = UIHelpers::SpreadsheetText(list, true);
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["chars"] = double(size);
}

// The floor of the copy: every cell's text of the rows joined with tabs and
// line ends, as a plain loop.
void CopyToSpreadsheetFloor_JoinTheCells(benchmark::State &state)
{
    RegisterListBox &list = shownList();
    ListBoxExtensions::ShowRowsContaining(list, QString());
    const ListBoxModel &model = *list.Model();
    qsizetype size = 0;
    for (auto _ : state) {
        QString text;
        for (int r = 0; r < model.AllRowCount(); ++r) {
            const ListRow &row = model.AllRow(r);
            for (qsizetype c = 0; c < row.cells.size(); ++c) {
                if (c > 0)
                    text += QLatin1Char('\t');
                text += row.cells[c].text;
            }
            text += QLatin1Char('\n');
        }
        size = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.counters["chars"] = double(size);
}

} // namespace

BENCHMARK(RegisterSearch50k_BarePlainLoopOverTheRowsThatCanChange)->Unit(benchmark::kMillisecond);
BENCHMARK(RegisterSearch50k_OneKeystrokeShown)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyToSpreadsheet50k_SelectedRows)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyToSpreadsheetFloor_JoinTheCells)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv);
}
