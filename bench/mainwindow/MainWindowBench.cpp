// From start to the first page: a main window opens the last file, a data
// file of 100,000 transactions in 30 accounts with its indexes, and shows its
// overview. The floors beside it: opening the same file and reading its schema
// version, nothing else; and that plus the sidebar's sums in one grouped
// statement. The same start and floor again with the file encrypted, where
// every page read from the file is decrypted.
//
// CQ_BENCH_KEEP=<path> leaves a copy of the generated file there (a sample
// file to look at the window with).
#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "ui/mainwindow/MainWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr int kTransactions = 100000;
constexpr int kAccounts = 30;

QString &benchFile()
{
    static QString path;
    return path;
}

// A copy of the bench file encrypted with this password.
QString &encryptedFile()
{
    static QString path;
    return path;
}
const QByteArray kPassword = QByteArrayLiteral("bench password");

// Accounts of every kind (some in euros, some closed) and the transactions
// BenchData::AddTransactions generates: transfers, split lines, rates. The new
// file has the indexes.
void makeFile(const QString &path)
{
    auto db = BenchData::CreateFile(path);
    BenchData::AddEveryKindOfContent(*db, kTransactions, kAccounts);
    db->close();
}

void encryptCopy(const QString &from, const QString &to)
{
    QFile::remove(to);
    QFile::copy(from, to);
    AppDatabase db;
    db.setDatabaseFile(to);
    if (!db.connect() || !db.encrypt(kPassword)) {
        std::fprintf(stderr, "could not encrypt the benchmark file\n");
        std::exit(1);
    }
    db.close();
}

// The window opens the last file, asking for its password when it has one.
void firstPage(benchmark::State &state, const QString &file)
{
    OpeningHooks::SetPasswordPrompt(
        [](const QString &, QWidget *) { return std::optional<QString>(QString::fromUtf8(kPassword)); });
    for (auto _ : state) {
        App::ResetState();
        App::LastFile = file;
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
    OpeningHooks::SetPasswordPrompt({});
}

void BM_MainWindowFirstPage(benchmark::State &state)
{
    firstPage(state, benchFile());
}
BENCHMARK(BM_MainWindowFirstPage)->Unit(benchmark::kMillisecond);

// Opens the bench file (or its encrypted copy, with its key) and reads its
// schema version, as every start does first.
void openAndReadVersion(AppDatabase &db, benchmark::State &state, bool encrypted = false)
{
    db.setDatabaseFile(encrypted ? encryptedFile() : benchFile());
    if (encrypted)
        db.setEncryptionKey(kPassword);
    if (!db.connect())
        state.SkipWithError("could not open");
    auto rows = db.select(QStringLiteral("SELECT SchemaVersion FROM VantrelCoinquill WHERE ID = ?"), {1});
    benchmark::DoNotOptimize(rows->field(QStringLiteral("SchemaVersion")).integerValue());
}

void BM_FloorOpenAndReadVersion(benchmark::State &state)
{
    for (auto _ : state) {
        AppDatabase db;
        openAndReadVersion(db, state);
        db.close();
    }
}
BENCHMARK(BM_FloorOpenAndReadVersion)->Unit(benchmark::kMillisecond);

// The floor of the start: opening the file and reading the sidebar's sums,
// every account's balance as plain sums in one grouped statement.
void BM_FloorOpenAndGroupedSums(benchmark::State &state)
{
    for (auto _ : state) {
        AppDatabase db;
        openAndReadVersion(db, state);
        if (BenchData::BareGroupedBalances(db) != kAccounts)
            state.SkipWithError("the sums did not cover every account");
        db.close();
    }
}
BENCHMARK(BM_FloorOpenAndGroupedSums)->Unit(benchmark::kMillisecond);

void BM_MainWindowFirstPageEncrypted(benchmark::State &state)
{
    firstPage(state, encryptedFile());
}
BENCHMARK(BM_MainWindowFirstPageEncrypted)->Unit(benchmark::kMillisecond);

void BM_FloorOpenAndGroupedSumsEncrypted(benchmark::State &state)
{
    for (auto _ : state) {
        AppDatabase db;
        openAndReadVersion(db, state, true);
        if (BenchData::BareGroupedBalances(db) != kAccounts)
            state.SkipWithError("the sums did not cover every account");
        db.close();
    }
}
BENCHMARK(BM_FloorOpenAndGroupedSumsEncrypted)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &home) {
        benchFile() = QDir(home).filePath(QStringLiteral("Bench.cqd"));
        makeFile(benchFile());
        encryptedFile() = QDir(home).filePath(QStringLiteral("Encrypted.cqd"));
        encryptCopy(benchFile(), encryptedFile());
        if (const QByteArray keep = qgetenv("CQ_BENCH_KEEP"); !keep.isEmpty()) {
            QFile::remove(QString::fromLocal8Bit(keep));
            QFile::copy(benchFile(), QString::fromLocal8Bit(keep));
        }
    });
}
