// Edit > Mark Items as Cleared, then Mark Items as Uncleared, on 1,600
// selected rows of the register of the first account (about half of a file
// of 100,000 and of 1,000,000 transactions, with the transfers and split
// lines into it), newest first, while the main window shows the sidebar with
// every account's balance. Timed: the command as the menu runs it, the
// statuses stored and the one refresh of every figure on screen, until the
// list is painted. Beside it, its floor: the same statuses stored in one
// transaction on the bare engine and the same cleared balances walked alone
// over the same rows, from the oldest changed row to the newest.
//
// The register is opened as the user meets it, on fresh memory: its rows
// stand in memory in the order the file gave them.
#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "RegisterScreen.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterRowStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kAccounts = 2;
// The selection: a range the user takes by Shift and a click, below the top.
constexpr int kFirstSelected = 400;
constexpr int kSelected = 1600;

QString &home()
{
    static QString path;
    return path;
}

QString makeFile(int count)
{
    const QString path = QDir(home()).filePath(QStringLiteral("Cleared%1.cqd").arg(count));
    auto db = BenchData::CreateFile(path);
    db->BeginTransactionFailsafe();
    BenchData::AddRegisterContent(*db, count, kAccounts);
    db->CommitTransactionFailsafe();
    db->SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
    db->close();
    return path;
}

RegisterScreen &screen(int count)
{
    return registerScreenOf(count, makeFile);
}

QList<int> selection()
{
    QList<int> rows;
    for (int row = kFirstSelected; row < kFirstSelected + kSelected; ++row)
        rows << row;
    return rows;
}

// The command as Edit > Mark Items as Cleared (or Uncleared) runs it, until the list is painted.
void mark(RegisterScreen &s, bool cleared)
{
    s.window->Register()->MarkCleared(cleared);
    QApplication::processEvents();
    s.list().viewport()->repaint();
}

// The bench file's transfers go from an account into itself: such a
// transaction shows two rows of one tag, and a mark of either lands on its
// own side, so the other row keeps its mark. Those rows are not checked.
bool storedAs(RegisterScreen &s, const QList<int> &rows, int status)
{
    const RegisterColumns c = RegisterColumns::FromPreferences();
    QHash<QString, int> tags;
    for (int row = 0; row < s.list().RowCount(); ++row)
        ++tags[s.list().RowTag(row).toString()];
    for (int row : rows) {
        if (s.list().CellTag(row, c.cleared).toString() == QLatin1String("R") ||
            tags.value(s.list().RowTag(row).toString()) > 1)
            continue;
        if ((s.list().CellCheck(row, c.cleared) == Qt::Checked) != (status == 1)) {
            std::fprintf(stderr, "row %d shows %d\n", row, s.list().CellCheck(row, c.cleared));
            return false;
        }
    }
    return true;
}

void BM_MarkClearedThenUncleared(benchmark::State &state)
{
    RegisterScreen &s = screen(int(state.range(0)));
    const QList<int> rows = selection();
    s.list().SetSelectedRows(rows);
    for (auto _ : state) {
        mark(s, true);
        mark(s, false);
        state.PauseTiming();
        if (!storedAs(s, rows, 0) || s.list().SelectedRows() != rows) {
            std::fprintf(stderr, "selected %d rows from %d\n", int(s.list().SelectedRows().size()),
                         s.list().SelectedRows().isEmpty() ? -1 : s.list().SelectedRows().first());
            state.SkipWithError("the marks were not shown on the selected rows, or the selection moved");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["register_rows"] = s.list().RowCount();
    state.counters["marked"] = double(rows.size());
}

// The floor: each selected row's status written on its own side in one
// transaction of the bare engine, and the cleared balances of the rows from
// the oldest changed one to the newest walked as plain sums.
struct Side
{
    int table; // 0 Status, 1 Status2, 2 the split line's Status
    qint64 id;
};

void BM_FloorStoreStatusesAndWalk(benchmark::State &state)
{
    RegisterScreen &s = screen(int(state.range(0)));
    AppDatabase &db = *App::MainDatabase;
    RegisterListBox &list = s.list();
    std::vector<Side> sides;
    for (int row : selection()) {
        const QString tag = list.RowTag(row).toString();
        if (tag.contains(QLatin1Char(';'))) {
            sides.push_back({2, tag.section(QLatin1Char(';'), 1).toLongLong()});
            continue;
        }
        const int owner = db.select(QStringLiteral("SELECT AccountID FROM Transactions WHERE ID = ?"), {tag.toInt()})
                              ->fieldAt(0)
                              .integerValue();
        sides.push_back({owner == s.account ? 0 : 1, tag.toLongLong()});
    }
    // The rows walked: from the newest down to the oldest changed one.
    const RegisterRowStore &store = *RegisterRowStore::Find(*list.Model());
    struct Walked
    {
        qint64 movement;
        bool cleared;
    };
    std::vector<Walked> walked;
    for (int row = 0; row < kFirstSelected + kSelected; ++row) {
        const RegisterRecord &r = store.Record(list.Model()->Row(row).record);
        walked.push_back({r.movement, r.status != 0});
    }
    std::vector<qint64> balances(walked.size());
    const QString statements[] = {QStringLiteral("UPDATE Transactions SET Status = ? WHERE ID = ?"),
                                  QStringLiteral("UPDATE Transactions SET Status2 = ? WHERE ID = ?"),
                                  QStringLiteral("UPDATE Splits SET Status = ? WHERE ID = ?")};
    int status = 1;
    for (auto _ : state) {
        db.execute(QStringLiteral("BEGIN"));
        for (const Side &side : sides)
            db.execute(statements[side.table], {status, side.id});
        db.execute(QStringLiteral("COMMIT"));
        qint64 cleared = 0;
        for (std::size_t i = 0; i < walked.size(); ++i) {
            balances[i] = cleared;
            if (walked[i].cleared)
                cleared -= walked[i].movement;
        }
        benchmark::DoNotOptimize(balances.data());
        status = 1 - status;
    }
    // The file as the register shows it again, for the runs after.
    if (status == 0) {
        db.execute(QStringLiteral("BEGIN"));
        for (const Side &side : sides)
            db.execute(statements[side.table], {0, side.id});
        db.execute(QStringLiteral("COMMIT"));
    }
    state.counters["stored"] = double(sides.size());
    state.counters["walked"] = double(walked.size());
}

} // namespace

BENCHMARK(BM_MarkClearedThenUncleared)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FloorStoreStatusesAndWalk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Besides the benchmarks, as a user meets it, in a process of its own:
//   --make-file=<count>:<path>  writes the bench file of count transactions to path;
//   --mark-register=<path>      opens it in the main window on the first
//                               account's register, marks the 1,600 selected
//                               rows cleared, uncleared and cleared again, and
//                               prints the CPU time of each gesture.
int main(int argc, char **argv)
{
    return BenchData::RunRegisterBenchmarks(argc, argv, QStringLiteral("--mark-register"), home(), makeFile,
                                            [](const QString &path) {
        std::unique_ptr<RegisterScreen> shown = openRegisterScreen(path);
        shown->list().SetSelectedRows(selection());
        std::printf("register rows: %d\n", shown->list().RowCount());
        double total = 0;
        for (const bool cleared : {true, false, true}) {
            const double started = BenchData::CpuSeconds();
            mark(*shown, cleared);
            const double took = BenchData::CpuSeconds() - started;
            total += took;
            std::printf("marked %s: %.3f s CPU\n", cleared ? "cleared" : "uncleared", took);
        }
        std::printf("three gestures: %.3f s CPU\n", total);
        return 0;
    });
}
