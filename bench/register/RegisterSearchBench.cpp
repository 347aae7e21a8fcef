// One keystroke of the register search over 50,000 rows (rows hidden or shown
// again and the list repainted), beside the bare floor: a plain loop testing
// the same cells. And the spreadsheet text of 50,000 selected rows.

#include "support/WidgetBenchMain.h"
#include "ui/toolkit/ListBoxExtensions.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersSpreadsheet.h"

#include <benchmark/benchmark.h>

#include <QDate>

#include <numeric>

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

// The floor: every cell of every row tested once for the text, as a plain loop.
void RegisterSearch50k_BarePlainLoopOverTheCells(benchmark::State &state)
{
    RegisterListBox &list = shownList();
    ListBoxExtensions::ShowRowsContaining(list, QString());
    const ListBoxModel &model = *list.Model();
    const QString texts[] = {QStringLiteral("groc"), QStringLiteral("gro")};
    int k = 0;
    for (auto _ : state) {
        const QString &text = texts[k++ % 2];
        int matches = 0;
        for (int r = 0; r < model.AllRowCount(); ++r) {
            for (const ListCell &cell : model.AllRow(r).cells) {
                if (cell.text.contains(text, Qt::CaseInsensitive)) {
                    ++matches;
                    break;
                }
            }
        }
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

} // namespace

BENCHMARK(RegisterSearch50k_BarePlainLoopOverTheCells)->Unit(benchmark::kMillisecond);
BENCHMARK(RegisterSearch50k_OneKeystrokeShown)->Unit(benchmark::kMillisecond);
BENCHMARK(CopyToSpreadsheet50k_SelectedRows)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv);
}
