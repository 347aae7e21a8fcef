// A click on a heading of the register of a file of 100,000 and of 1,000,000
// transactions (the first account's, about half of them and the transfers
// and split lines into it): #, Payee, Memo and Date. The
// register is opened as the program opens it, in the main window, on fresh
// memory: its rows stand in memory in the order the file gave them, not laid
// out in the order sorted. Before each click the register goes back, untimed,
// to the order it opened in (newest first). Beside each, its floor: a plain
// array of the same keys (the column's value as a number, the text's rank
// among the texts, then the day, deposits first and the transaction) sorted.
#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "RegisterScreen.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterRowOrder.h"
#include "ui/toolkit/RegisterListLayout.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kAccounts = 2;

QString &home()
{
    static QString path;
    return path;
}

// count transactions over two accounts as BenchData makes them (check numbers
// and "ATM" in #), 500 payees, and memos that many rows share and some rows
// hold alone, in either case.
QString makeSortFile(int count)
{
    return BenchData::MakeRegisterFile(
        QDir(home()).filePath(QStringLiteral("Sort%1.cqd").arg(count)), count, kAccounts,
        [](AppDatabase &db, const std::vector<int> &) {
            db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET "
                                                 "Memo = CASE ID % 4 WHEN 0 THEN 'Groceries week ' || (ID % 52) "
                                                 "WHEN 1 THEN 'invoice ' || (ID * 7919 % 1000003) "
                                                 "WHEN 2 THEN '' ELSE 'Rent' END"),
                                  false);
        });
}

RegisterScreen &screen(int count)
{
    return registerScreenOf(count, makeSortFile);
}

// A click on the heading as the user's: through the header, with everything
// the page does after it, until the list is painted.
void clickHeading(RegisterListBox &list, int column, Qt::SortOrder order)
{
    list.horizontalHeader()->setSortIndicator(column, order);
    QApplication::processEvents();
    list.viewport()->repaint();
}

void sortByHeading(benchmark::State &state, int column)
{
    RegisterScreen &s = screen(int(state.range(0)));
    RegisterListBox &list = s.list();
    const int date = RegisterColumns::FromPreferences().date;
    bool ascending = true;
    for (auto _ : state) {
        state.PauseTiming();
        clickHeading(list, date, Qt::DescendingOrder);
        state.ResumeTiming();
        clickHeading(list, column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        ascending = column == date || !ascending;
    }
    state.counters["rows"] = list.RowCount();
}

// The same keys as plain numbers in one array, as the register stands newest
// first: texts by their rank among the distinct texts (ranked untimed, by
// their code units: the order of the ranks costs the sort nothing), amounts
// and numbers by value.
struct PlainKey
{
    quint64 value;
    quint64 walk;
    qint64 split;
    quint32 at;
};

quint64 sortableReal(double value)
{
    const auto bits = std::bit_cast<quint64>(value == 0 ? 0.0 : value);
    return (bits >> 63) != 0 ? ~bits : bits | (quint64(1) << 63);
}

std::vector<PlainKey> plainKeys(RegisterListBox &list, int column)
{
    const RegisterListLayout layout = list.Layout();
    const RegisterRowOrder order(*list.Model(), column, layout);
    const int rows = list.Model()->AllRowCount();
    std::vector<RegisterRowKey> keys;
    keys.reserve(std::size_t(rows));
    std::map<QString, quint64> ranks;
    for (int i = 0; i < rows; ++i) {
        keys.push_back(order.KeyOfRow(i));
        if (!keys.back().text.isEmpty())
            ranks.emplace(keys.back().text, 0);
    }
    quint64 rank = 0;
    for (auto &[text, at] : ranks)
        at = rank++;
    std::vector<PlainKey> plain;
    plain.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const RegisterRowKey &k = keys[i];
        quint64 value = 0;
        switch (k.kind) {
        case RegisterRowKey::Whole:
            value = quint64(k.whole);
            break;
        case RegisterRowKey::Real:
            value = sortableReal(k.real);
            break;
        case RegisterRowKey::NumberOrText:
            value = k.text.isEmpty() ? 0
                    : k.isNumber     ? sortableReal(k.real)
                                     : quint64(0xFFF8000000000000) + ranks[k.text];
            break;
        case RegisterRowKey::Text:
            value = ranks[k.text];
            break;
        }
        plain.push_back({value, (quint64(k.day) << 37) | (quint64(k.withdrawal) << 36) | quint64(k.id), k.split,
                         quint32(i)});
    }
    return plain;
}

void floorOfSort(benchmark::State &state, int column)
{
    RegisterScreen &s = screen(int(state.range(0)));
    RegisterListBox &list = s.list();
    clickHeading(list, RegisterColumns::FromPreferences().date, Qt::DescendingOrder);
    const std::vector<PlainKey> keys = plainKeys(list, column);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PlainKey> sorted = keys;
        state.ResumeTiming();
        std::sort(sorted.begin(), sorted.end(), [](const PlainKey &a, const PlainKey &b) {
            return std::tie(a.value, a.walk, a.split, a.at) < std::tie(b.value, b.walk, b.split, b.at);
        });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.counters["rows"] = double(keys.size());
}

void BM_SortByNumber(benchmark::State &state)
{
    sortByHeading(state, RegisterColumns::FromPreferences().number);
}
void BM_SortByPayee(benchmark::State &state)
{
    sortByHeading(state, RegisterColumns::FromPreferences().payee);
}
void BM_SortByMemo(benchmark::State &state)
{
    sortByHeading(state, RegisterColumns::FromPreferences().memo);
}
void BM_SortByDate(benchmark::State &state)
{
    sortByHeading(state, RegisterColumns::FromPreferences().date);
}
void BM_FloorNumber(benchmark::State &state)
{
    floorOfSort(state, RegisterColumns::FromPreferences().number);
}
void BM_FloorPayee(benchmark::State &state)
{
    floorOfSort(state, RegisterColumns::FromPreferences().payee);
}
void BM_FloorMemo(benchmark::State &state)
{
    floorOfSort(state, RegisterColumns::FromPreferences().memo);
}
void BM_FloorDate(benchmark::State &state)
{
    floorOfSort(state, RegisterColumns::FromPreferences().date);
}

} // namespace

BENCHMARK(BM_SortByNumber)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FloorNumber)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByPayee)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FloorPayee)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByMemo)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FloorMemo)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByDate)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FloorDate)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Besides the benchmarks, the memory a user meets, each in a process of its own:
//   --make-file=<count>:<path>  writes the bench file of count transactions to path;
//   --sort-register=<path>      opens it in the main window on the first
//                               account's register, clicks #, Payee, Memo and
//                               Date, and prints the CPU time of the opening and
//                               of each click and the peak memory after each.
int main(int argc, char **argv)
{
    return BenchData::RunRegisterBenchmarks(argc, argv, QStringLiteral("--sort-register"), home(), makeSortFile,
                                            [](const QString &path) {
        const double openingStarted = BenchData::CpuSeconds();
        std::unique_ptr<RegisterScreen> shown = openRegisterScreen(path);
        const double opening = BenchData::CpuSeconds() - openingStarted;
        std::printf("register rows: %d, opening %.3f s CPU, peak after the opening: %.1f MB\n",
                    shown->list().RowCount(), opening, BenchData::PeakMegabytes());
        const RegisterColumns c = RegisterColumns::FromPreferences();
        const std::pair<int, const char *> clicks[] = {{c.number, "#"}, {c.payee, "Payee"}, {c.memo, "Memo"},
                                                       {c.date, "Date"}};
        for (const auto &[column, name] : clicks) {
            const double clickStarted = BenchData::CpuSeconds();
            clickHeading(shown->list(), column, Qt::AscendingOrder);
            const double click = BenchData::CpuSeconds() - clickStarted;
            std::printf("click on %s %.3f s CPU (%.2f of the opening), peak after it: %.1f MB\n", name, click,
                        click / opening, BenchData::PeakMegabytes());
        }
        return 0;
    });
}
