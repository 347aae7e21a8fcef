// Recording one transaction while the main window shows the register of the
// first account (about half the rows of the file), the sidebar with every
// account's balance and a find window with the transactions of one payee: in
// a file of 100,000 transactions and in one of 1,000,000. What is timed is
// what follows Record in the transaction form: the write, then the one
// refresh of every figure on screen; also a Record at the bottom of the
// register (oldest first) and a tick of a row's C box. Beside them, their
// floor: the same insert and commit on the bare engine and the changed row
// read back.
//
// Each recorded transaction is deleted again, untimed, through the same
// refresh, so that every run meets the same file and windows.
#include "core/App.h"
#include "entry/TransactionStore.h"
#include "prefs/Preferences.h"
#include "search/FindWindow.h"
#include "store/AppDatabase.h"
#include "store/RecordMaintenance.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kAccounts = 2;
constexpr int kPayeeRows = 20;

QString &home()
{
    static QString path;
    return path;
}

// A file of count transactions over two accounts (transfers, split lines,
// rates as BenchData generates them) with 500 payees, its indexes made as a
// new file has them, and a payee of its own for kPayeeRows transactions of
// the first account.
QString makeFile(int count)
{
    return BenchData::MakeRegisterFile(
        QDir(home()).filePath(QStringLiteral("Record%1.cqd").arg(count)), count, kAccounts,
        [](AppDatabase &db, const std::vector<int> &accounts) {
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Bench Payee')"), false);
            db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET PayeeID = ?1 WHERE ID IN (SELECT ID FROM "
                                                 "Transactions WHERE AccountID = ?2 ORDER BY ID DESC LIMIT ?3)"),
                                  {int(db.LastRowId()), accounts.front(), kPayeeRows}, false);
        });
}

struct Screen
{
    MainWindow *window = nullptr;
    FindWindow *find = nullptr;
    int account = 0;
    int payee = 0;
    int category = 0;
    ~Screen()
    {
        delete find;
        App::MainDatabase.reset();
        App::MainWindowPointer = nullptr;
        delete window;
    }
};

// The main window on the file of count transactions, showing the first
// account's register (newest first, or oldest first), and a find window
// listing the bench payee's transactions; under Hide Reconciled, a third of
// the account's rows left out. One file and window at a time.
Screen &screen(int count, bool hideReconciled = false, bool oldestFirst = false)
{
    static std::map<int, QString> files;
    // The windows go with the other fixtures at the end of the runs, while
    // the application they belong to still stands.
    static std::unique_ptr<Screen> *shownAt = [] {
        auto *held = new std::unique_ptr<Screen>();
        BenchData::DeleteAtEnd(held);
        return held;
    }();
    std::unique_ptr<Screen> &shown = *shownAt;
    static int shownCount = 0;
    static bool shownHiding = false;
    static bool shownOldestFirst = false;
    if (shown && shownCount == count && shownHiding == hideReconciled && shownOldestFirst == oldestFirst)
        return *shown;
    shown.reset();
    if (!files.count(count))
        files[count] = makeFile(count);
    App::ResetState();
    App::LastFile = files[count];
    shown = std::make_unique<Screen>();
    shownCount = count;
    shownHiding = hideReconciled;
    shownOldestFirst = oldestFirst;
    Preferences::HideReconciled = hideReconciled;
    Screen &s = *shown;
    s.window = new MainWindow();
    App::MainWindowPointer = s.window;
    s.window->resize(1200, 800);
    s.window->show();
    s.window->InitiateWindow();
    AppDatabase &db = *App::MainDatabase;
    s.account = db.select(QStringLiteral("SELECT MIN(ID) FROM Accounts WHERE Type = 0"))->fieldAt(0).integerValue();
    s.payee = db.select(QStringLiteral("SELECT ID FROM Payees WHERE Name = 'Bench Payee'"))->fieldAt(0).integerValue();
    s.category = BenchData::FirstCategoryId(db);
    Preferences::SortColumn = 1;
    Preferences::SortBackwards = !oldestFirst;
    s.window->SwitchPage(MainWindow::PageRegister, s.account);
    s.find = new FindWindow(nullptr);
    s.find->show();
    s.find->PayeeCheck()->setChecked(true);
    s.find->PayeeCombo()->setCurrentIndex(s.find->PayeeCombo()->findText(QStringLiteral("Bench Payee")));
    s.find->OkCancelButtonsContainer1()->OkButton()->click();
    QApplication::processEvents();
    return s;
}

// What the transaction form does after Record: the entry written, then the
// one refresh of the figures on screen with the accounts it touches.
int recordThroughTheRefresh(AppDatabase &db, const Screen &s, int iteration)
{
    TransactionStore::Entry entry;
    entry.accountId = s.account;
    entry.date = QDate::currentDate();
    entry.payeeId = s.payee;
    entry.categoryId = s.category;
    entry.withdrawal = 10.0 + iteration % 100;
    const int id = TransactionStore::Store(db, entry);
    db.NoteNewTransactions({id});
    UIHelpers::TransactionsChanged({id}, DataHelpers::AccountsOfTransactions(db, {id}));
    return id;
}

void deleteThroughTheRefresh(AppDatabase &db, int id)
{
    const QList<int> accounts = DataHelpers::AccountsOfTransactions(db, {id});
    db.NoteSharesBefore({id});
    db.BeginTransactionFailsafe();
    DataHelpers::DeleteTransactionFromDB(db, id);
    db.CommitTransactionFailsafe();
    UIHelpers::TransactionsChanged({id}, accounts);
}

void recordAndDelete(benchmark::State &state, bool hideReconciled, bool oldestFirst = false)
{
    Screen &s = screen(int(state.range(0)), hideReconciled, oldestFirst);
    AppDatabase &db = *App::MainDatabase;
    int iteration = 0;
    for (auto _ : state) {
        const int id = recordThroughTheRefresh(db, s, iteration++);
        QApplication::processEvents();
        state.PauseTiming();
        // The newest row, at the top of the register sorted newest first
        // (at the bottom oldest first), and among the found ones.
        RegisterListBox &list = *s.window->RegisterList();
        const int newest = oldestFirst ? list.RowCount() - 1 : 0;
        if (list.RowTag(newest).toInt() != id || s.find->TxList()->RowCount() != kPayeeRows + 1) {
            std::fprintf(stderr, "newest row %d, recorded %d, found %d\n", list.RowTag(newest).toInt(), id,
                         s.find->TxList()->RowCount());
            state.SkipWithError("the recorded transaction did not reach the register and the find window");
            break;
        }
        deleteThroughTheRefresh(db, id);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["register_rows"] = s.window->RegisterList()->RowCount();
    state.counters["found"] = s.find->TxList()->RowCount();
}

void BM_RecordWithRegisterSidebarAndFind(benchmark::State &state)
{
    recordAndDelete(state, false);
}

// The same with the register leaving its reconciled rows out: its balances
// still move by what the write changed.
void BM_RecordUnderHideReconciled(benchmark::State &state)
{
    recordAndDelete(state, true);
}

// The same with the register oldest first: the recorded row and the view
// kept (the selected, current and top rows) stand at the bottom of the list.
void BM_RecordAtTheBottomOldestFirst(benchmark::State &state)
{
    recordAndDelete(state, false, true);
}

// A tick of the C box of the register's newest row, the selected one at the
// top, then of the same box again at the next run: each stores the mark
// and goes through the one refresh of every figure on screen.
void BM_TickClearedBox(benchmark::State &state)
{
    Screen &s = screen(int(state.range(0)));
    RegisterListBox &list = *s.window->RegisterList();
    const int column = RegisterColumns::FromPreferences().cleared;
    AppDatabase &db = *App::MainDatabase;
    for (auto _ : state) {
        const bool cleared = list.CellCheck(0, column) != Qt::Checked;
        const int id = list.RowTag(0).toInt();
        // As the user's click does: the box turned, then the list's event.
        list.SetCellCheck(0, column, cleared ? Qt::Checked : Qt::Unchecked);
        Q_EMIT list.CellAction(0, column);
        QApplication::processEvents();
        state.PauseTiming();
        const int stored =
            db.select(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {id})->fieldAt(0).integerValue();
        if (stored != (cleared ? 1 : 0) || list.RowTag(0).toInt() != id) {
            state.SkipWithError("the tick was not stored, or its row left the top");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["register_rows"] = list.RowCount();
}

// The floor: the same row inserted and committed on the bare engine, and read back.
void BM_FloorInsertCommitReadBack(benchmark::State &state)
{
    Screen &s = screen(int(state.range(0)));
    AppDatabase &db = *App::MainDatabase;
    int iteration = 0;
    for (auto _ : state) {
        db.execute(QStringLiteral("BEGIN"));
        db.execute(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, CategoryID, "
                                  "Withdrawal, Status, Status2) VALUES (?, ?, ?, ?, ?, 0, 0)"),
                   {s.account, QDate::currentDate().toString(Qt::ISODate), s.payee, s.category,
                    10.0 + iteration++ % 100});
        db.execute(QStringLiteral("COMMIT"));
        const qint64 id = db.LastRowId();
        auto rs = db.select(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"), {id});
        for (int i = 0; i < rs->fieldCount(); ++i)
            benchmark::DoNotOptimize(rs->fieldAt(i).value());
        rs.reset();
        state.PauseTiming();
        db.execute(QStringLiteral("DELETE FROM Transactions WHERE ID = ?"), {id});
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_RecordWithRegisterSidebarAndFind)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordUnderHideReconciled)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordAtTheBottomOldestFirst)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TickClearedBox)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorInsertCommitReadBack)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Besides the benchmarks, the memory a user meets, each in a process of its own:
//   --make-file=<count>:<path>  writes the bench file of count transactions to path;
//   --open-register=<path>      opens it in the main window, shows the first
//                               account's register and prints the peak memory,
//                               then records three transactions (CQ_RECORDS:
//                               so many) into it through the refresh and prints
//                               the CPU time of each: the first after the
//                               opening against the later ones.
int main(int argc, char **argv)
{
    return BenchData::RunRegisterBenchmarks(argc, argv, QStringLiteral("--open-register"), home(), makeFile,
                                            [](const QString &path) {
        App::ResetState();
        App::LastFile = path;
        auto *window = new MainWindow();
        App::MainWindowPointer = window;
        window->resize(1200, 800);
        window->show();
        window->InitiateWindow();
        const int account =
            App::MainDatabase->select(QStringLiteral("SELECT MIN(ID) FROM Accounts WHERE Type = 0"))->fieldAt(0).integerValue();
        window->SwitchPage(MainWindow::PageRegister, account);
        QApplication::processEvents();
        std::printf("register rows: %d, peak: %.1f MB\n", window->RegisterList()->RowCount(), BenchData::PeakMegabytes());
        AppDatabase &db = *App::MainDatabase;
        Screen s;
        s.account = account;
        s.payee = db.select(QStringLiteral("SELECT ID FROM Payees WHERE Name = 'Bench Payee'"))->fieldAt(0).integerValue();
        s.category = BenchData::FirstCategoryId(db);
        const int records = qEnvironmentVariableIsSet("CQ_RECORDS") ? qEnvironmentVariableIntValue("CQ_RECORDS") : 3;
        for (int record = 0; record < records; ++record) {
            const double started = BenchData::CpuSeconds();
            recordThroughTheRefresh(db, s, record);
            QApplication::processEvents();
            window->RegisterList()->viewport()->repaint();
            std::printf("record %d: %.4f s CPU\n", record + 1, BenchData::CpuSeconds() - started);
        }
        App::MainDatabase.reset();
        App::MainWindowPointer = nullptr;
        delete window;
        return 0;
    });
}
