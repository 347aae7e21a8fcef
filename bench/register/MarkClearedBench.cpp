// Edit > Mark Items as Cleared, then Mark Items as Uncleared, on selected
// rows of the register of the first account (about two thirds of a file of
// 100,000 and of 1,000,000 transactions, with the transfers and split lines
// into it), newest first, while the main window shows the sidebar with every
// account's balance: 1,600 and 24,942 rows taken by Shift and a click below
// the top, and every row (Select All). Timed: the command as the menu runs
// it, the statuses stored and the one refresh of every figure on screen,
// until the list is painted. Beside it, its floor: the same statuses stored
// on the bare engine in one transaction, the rows' ids through a temporary
// table and one UPDATE of each side's rows, and the same cleared balances
// walked alone over the same rows, from the oldest changed row to the newest.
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
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kAccounts = 2;
// The selection: a range the user takes by Shift and a click, below the
// top, of so many rows; kEveryRow for Select All.
constexpr int kFirstSelected = 400;
constexpr int kSelected = 1600;
constexpr int kEveryRow = -1;

QString &home()
{
    static QString path;
    return path;
}

QString makeFile(int count)
{
    return BenchData::MakeRegisterFile(QDir(home()).filePath(QStringLiteral("Cleared%1.cqd").arg(count)), count,
                                       kAccounts);
}

RegisterScreen &screen(int count)
{
    return registerScreenOf(count, makeFile);
}

QList<int> selection(const RegisterListBox &list, int count = kSelected)
{
    const int first = count == kEveryRow ? 0 : kFirstSelected;
    const int end = count == kEveryRow ? list.RowCount() : std::min(list.RowCount(), first + count);
    QList<int> rows;
    rows.reserve(std::max(0, end - first));
    for (int row = first; row < end; ++row)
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
    const QList<int> rows = selection(s.list(), int(state.range(1)));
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
// transaction of the bare engine (the ids through a temporary table, one
// UPDATE for each side's rows), and the cleared balances of the rows from
// the oldest changed one to the newest walked as plain sums.
void BM_FloorStoreStatusesAndWalk(benchmark::State &state)
{
    RegisterScreen &s = screen(int(state.range(0)));
    AppDatabase &db = *App::MainDatabase;
    RegisterListBox &list = s.list();
    const QList<int> rows = selection(list, int(state.range(1)));
    // The rows' ids, by side: the account's own rows, the other sides of
    // transfers into it and split lines into it.
    std::vector<qint64> ids[3];
    const RegisterRowStore &store = *RegisterRowStore::Find(*list.Model());
    for (int row : rows) {
        const RegisterRecord &r = store.Record(list.Model()->Row(row).record);
        ids[r.splitId >= 0 ? 2 : (r.otherSide ? 1 : 0)].push_back(r.splitId >= 0 ? r.splitId : r.id);
    }
    // The rows walked: from the newest down to the oldest changed one.
    struct Walked
    {
        qint64 movement;
        bool cleared;
    };
    std::vector<Walked> walked;
    for (int row = 0; row <= rows.last(); ++row) {
        const RegisterRecord &r = store.Record(list.Model()->Row(row).record);
        walked.push_back({r.movement, r.status != 0});
    }
    std::vector<qint64> balances(walked.size());
    // Each side's ids ascending into a table keyed by them: appended, read by its key.
    const QString tables[] = {QStringLiteral("FloorOwn"), QStringLiteral("FloorOther"), QStringLiteral("FloorLines")};
    for (int side = 0; side < 3; ++side) {
        std::sort(ids[side].begin(), ids[side].end());
        ids[side].erase(std::unique(ids[side].begin(), ids[side].end()), ids[side].end());
        db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY)").arg(tables[side]));
    }
    QString insert = QStringLiteral("INSERT INTO temp.%1 (ID) VALUES (?)");
    for (int i = 1; i < 900; ++i)
        insert += QStringLiteral(",(?)");
    const QString statements[] = {
        QStringLiteral("UPDATE Transactions SET Status = ? WHERE ID IN (SELECT ID FROM temp.FloorOwn)"),
        QStringLiteral("UPDATE Transactions SET Status2 = ? WHERE ID IN (SELECT ID FROM temp.FloorOther)"),
        QStringLiteral("UPDATE Splits SET Status = ? WHERE ID IN (SELECT ID FROM temp.FloorLines)")};
    auto write = [&](int status) {
        db.execute(QStringLiteral("BEGIN"));
        for (int side = 0; side < 3; ++side) {
            db.execute(QStringLiteral("DELETE FROM temp.%1").arg(tables[side]));
            sqldb::Params values;
            for (qint64 id : ids[side]) {
                values << id;
                if (values.size() == 900) {
                    db.execute(insert.arg(tables[side]), values);
                    values.clear();
                }
            }
            for (const QVariant &id : std::as_const(values))
                db.execute(QStringLiteral("INSERT INTO temp.%1 (ID) VALUES (?)").arg(tables[side]), {id});
        }
        for (const QString &statement : statements)
            db.execute(statement, {status});
        db.execute(QStringLiteral("COMMIT"));
    };
    int status = 1;
    for (auto _ : state) {
        write(status);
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
    if (status == 0)
        write(0);
    state.counters["stored"] = double(ids[0].size() + ids[1].size() + ids[2].size());
    state.counters["walked"] = double(walked.size());
}

} // namespace

// Each file size with 1,600 rows, 24,942 rows and every row (-1) marked.
void selections(benchmark::internal::Benchmark *b)
{
    for (const int count : {100000, 1000000}) {
        for (const int marked : {kSelected, 24942, kEveryRow})
            b->Args({count, marked});
    }
}

BENCHMARK(BM_MarkClearedThenUncleared)
    ->Apply(selections)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_FloorStoreStatusesAndWalk)->Apply(selections)->Unit(benchmark::kMillisecond);

// Besides the benchmarks, as a user meets it, in a process of its own:
//   --make-file=<count>:<path>  writes the bench file of count transactions to path;
//   --mark-register=<path>      opens it in the main window on the first
//                               account's register, marks the 1,600 selected
//                               rows (CQ_MARK_ROWS: so many, or "all" for
//                               Select All) cleared, uncleared and cleared
//                               again, and prints the CPU and clock time of
//                               each gesture.
int main(int argc, char **argv)
{
    return BenchData::RunRegisterBenchmarks(argc, argv, QStringLiteral("--mark-register"), home(), makeFile,
                                            [](const QString &path) {
        std::unique_ptr<RegisterScreen> shown = openRegisterScreen(path);
        const QByteArray asked = qgetenv("CQ_MARK_ROWS");
        const int count = asked.isEmpty() ? kSelected : (asked == "all" ? kEveryRow : asked.toInt());
        shown->list().SetSelectedRows(selection(shown->list(), count));
        std::printf("register rows: %d, marked: %d\n", shown->list().RowCount(),
                    int(shown->list().SelectedRows().size()));
        double total = 0;
        for (const bool cleared : {true, false, true}) {
            QElapsedTimer clock;
            clock.start();
            const double started = BenchData::CpuSeconds();
            mark(*shown, cleared);
            const double took = BenchData::CpuSeconds() - started;
            total += took;
            std::printf("marked %s: %.3f s CPU, %.3f s\n", cleared ? "cleared" : "uncleared", took,
                        double(clock.nsecsElapsed()) / 1e9);
        }
        std::printf("three gestures: %.3f s CPU\n", total);
        return 0;
    });
}
