// The duplicate search after an import of 40,000 rows into an account that
// holds 2,000 rows, once with every new row on one date and once with the new
// rows spread over many dates. The two should take about as long: a date
// that many imported rows share must not make the search look at every one
// of them for every row. Beside each, its floor: one bare select of the
// account's rows with the columns the search compares, which the search
// must read at least once.

#include "importexport/engines/DuplicateCheck.h"
#include "store/AppDatabase.h"
#include "support/BenchData.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kNewRows = 40000;
constexpr int kStoredRows = 2000;

struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
    QList<int> newIds;
};

// Stored rows over the year before; new rows on one date (days 1) or over
// 1,000 dates (days 1000), a few of them copies of stored rows.
std::unique_ptr<Fixture> makeFixture(int days)
{
    auto f = std::make_unique<Fixture>();
    f->db = BenchData::CreateFile(f->folder.filePath(QStringLiteral("bench.cqd")));
    AppDatabase &db = *f->db;
    db.SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Checking', 0, 0, 1)"),
        true);
    f->account = static_cast<int>(db.LastRowId());
    db.BeginTransactionFailsafe();
    db.SqlExecuteFailsafe(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
                       "INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, Status) "
                       "SELECT ?1, DATE('2021-01-01', '+' || (i % 365) || ' days'), (i % 500) + 0.25, 1 FROM n"),
        {f->account, kStoredRows}, false);
    const int lastStored =
        db.SqlSelectFailsafe(QStringLiteral("SELECT MAX(ID) FROM Transactions"))->fieldAt(0).integerValue();
    db.SqlExecuteFailsafe(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
                       "INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, Status) "
                       "SELECT ?1, DATE('2021-12-31', '+' || (i % ?3) || ' days'), (i % 3000) + 0.25, 1 FROM n"),
        {f->account, kNewRows, days}, false);
    db.CommitTransactionFailsafe();
    RecordSetPtr rs =
        db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Transactions WHERE ID > ? ORDER BY ID"), {lastStored});
    for (; !rs->eof(); rs->moveNext())
        f->newIds << rs->fieldAt(0).integerValue();
    return f;
}

void run(benchmark::State &state, int days)
{
    const std::unique_ptr<Fixture> f = makeFixture(days);
    if (f->newIds.size() != kNewRows)
        state.SkipWithError("the fixture holds the wrong number of new rows");
    qsizetype pairs = 0;
    for (auto _ : state) {
        QList<int> ids = f->newIds;
        QList<int> originals;
        OfxImport::CheckForDuplicates(ids, originals, f->account, *f->db);
        pairs = originals.size();
    }
    state.counters["pairs"] = static_cast<double>(pairs);
}

// The floor: the account's rows read once, with the date, number and amounts
// the search compares, through the engine's own interface.
void readRowsFloor(benchmark::State &state, int days)
{
    const std::unique_ptr<Fixture> f = makeFixture(days);
    sqlite3 *db = f->db->handle();
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT ID, DATE(TransactionDate), ltrim(Number, '0'), Withdrawal, Deposit "
                           "FROM Transactions WHERE AccountID = ?",
                           -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError("the floor's select failed");
        return;
    }
    qint64 rows = 0;
    for (auto _ : state) {
        sqlite3_bind_int(stmt, 1, f->account);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
            benchmark::DoNotOptimize(sqlite3_column_double(stmt, 3));
            ++rows;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    state.counters["rows"] = static_cast<double>(rows);
}

void DuplicateCheck_40000New_OneDate(benchmark::State &state)
{
    run(state, 1);
}

void DuplicateCheck_40000New_ManyDates(benchmark::State &state)
{
    run(state, 1000);
}

void DuplicateFloor_40000New_OneDate_ReadRows(benchmark::State &state)
{
    readRowsFloor(state, 1);
}

void DuplicateFloor_40000New_ManyDates_ReadRows(benchmark::State &state)
{
    readRowsFloor(state, 1000);
}

} // namespace

BENCHMARK(DuplicateCheck_40000New_OneDate)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplicateFloor_40000New_OneDate_ReadRows)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplicateCheck_40000New_ManyDates)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplicateFloor_40000New_ManyDates_ReadRows)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
