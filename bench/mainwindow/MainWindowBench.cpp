// From start to the first page: a main window opens the last file, a data
// file of 100,000 transactions, and shows its overview. The floor beside it
// is opening the same file and reading its schema version, nothing else.
//
// CQ_BENCH_KEEP=<path> leaves a copy of the generated file there (a sample
// file to look at the window with).
#include "app/core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "ui/mainwindow/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>


namespace {

constexpr int kTransactions = 100000;
constexpr int kAccounts = 40;

QString &benchFile()
{
    static QString path;
    return path;
}

void makeFile(const QString &path)
{
    auto db = BenchData::CreateFile(path);
    db->BeginTransactionFailsafe();
    db->AddDefaultCategories();
    for (int i = 0; i < kAccounts; ++i)
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) "
                                              "VALUES (?, ?, ?, 1)"),
                               {QStringLiteral("Account %1").arg(i, 2, 10, QLatin1Char('0')), i % 5, 100.0 * i},
                               false);
    auto first = db->SqlSelectFailsafe(QStringLiteral("SELECT MIN(ID) AS First FROM Accounts WHERE Type <> 10"));
    const int firstAccount = first->field(QStringLiteral("First")).integerValue();
    first.reset();
    db->SqlExecuteFailsafe(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                       "INSERT INTO Transactions (AccountID, TransactionDate, Number, Withdrawal, Deposit, Status) "
                       "SELECT ?2 + (i % ?3), DATE('2020-01-01', '+' || (i % 1800) || ' days'), "
                       "CAST(1000 + i AS TEXT), CASE WHEN i % 2 = 0 THEN (i % 10000) / 100.0 END, "
                       "CASE WHEN i % 2 = 1 THEN (i % 7000) / 100.0 END, i % 3 FROM n"),
        {kTransactions, firstAccount, kAccounts}, false);
    db->CommitTransactionFailsafe();
    db->close();
}

void BM_MainWindowFirstPage(benchmark::State &state)
{
    for (auto _ : state) {
        App::ResetState();
        App::LastFile = benchFile();
        auto *window = new MainWindow();
        window->show();
        window->InitiateWindow();
        QApplication::processEvents();
        if (App::CurrentPage != MainWindow::PageOverview)
            state.SkipWithError("the overview page was not shown");
        state.PauseTiming();
        App::MainDatabase.reset();
        delete window;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainWindowFirstPage)->Unit(benchmark::kMillisecond);

void BM_FloorOpenAndReadVersion(benchmark::State &state)
{
    for (auto _ : state) {
        AppDatabase db;
        db.setDatabaseFile(benchFile());
        if (!db.connect())
            state.SkipWithError("could not open");
        auto rows = db.select(QStringLiteral("SELECT SchemaVersion FROM VantrelCoinquill WHERE ID = ?"), {1});
        benchmark::DoNotOptimize(rows->field(QStringLiteral("SchemaVersion")).integerValue());
        rows.reset();
        db.close();
    }
}
BENCHMARK(BM_FloorOpenAndReadVersion)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &home) {
        benchFile() = QDir(home).filePath(QStringLiteral("Bench.cqd"));
        makeFile(benchFile());
        if (const QByteArray keep = qgetenv("CQ_BENCH_KEEP"); !keep.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(benchFile(), QString::fromLocal8Bit(keep));
        }
    });
}
