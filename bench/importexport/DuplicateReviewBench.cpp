// The duplicate review after a re-import of 100,000 rows: filling the review
// of 100,000 pairs (one select over the pairs, the list built off screen),
// beside the floor, one read of those rows: the same imported and existing
// rows read by one plain select through the engine's own interface, each
// column the review shows fetched once, nothing formatted or listed. Every
// measured run meets fresh memory, as the import benchmarks do.

#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "core/App.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "ui/toolkit/ThemedListBox.h"

#include "ImportBenchRows.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QTemporaryDir>

namespace {

struct ReviewFixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
    QList<int> copies;
    QList<int> originals;
};

// The account's 100,000 rows (500 payees, a check number on every fourth),
// then the same rows imported again a day later, each paired with its
// original.
ReviewFixture &reviewFixture()
{
    static ReviewFixture *made = [] {
        auto *f = BenchData::DeleteAtEnd(new ReviewFixture);
        f->db = BenchData::CreateFile(f->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *f->db;
        db.SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Checking', 0, 0, 1)"),
            true);
        f->account = static_cast<int>(db.LastRowId());
        db.BeginTransactionFailsafe();
        db.SqlExecuteFailsafe(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                             "INSERT INTO Payees (Name) SELECT 'Payee ' || i FROM n"),
                              {ImportBenchRows::kPayees}, false);
        const QString rows = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
            "INSERT INTO Transactions (AccountID, CategoryID, PayeeID, TransactionDate, Number, Withdrawal, Deposit, "
            "Status) SELECT ?1, -1, 1 + i % ?3, DATE('2020-01-01', '+' || (i % 1800 + ?4) || ' days'), "
            "CASE WHEN i % 4 = 0 THEN CAST(1000 + i AS TEXT) END, "
            "CASE WHEN i % 2 = 0 THEN (100 + i * 37 % 500000) / 100.0 END, "
            "CASE WHEN i % 2 = 1 THEN (100 + i * 37 % 500000) / 100.0 END, ?5 FROM n");
        db.SqlExecuteFailsafe(rows, {f->account, ImportBenchRows::kRows, ImportBenchRows::kPayees, 0, 0}, false);
        const int firstCopy = static_cast<int>(db.LastRowId()) + 1;
        db.SqlExecuteFailsafe(rows, {f->account, ImportBenchRows::kRows, ImportBenchRows::kPayees, 1, 1}, false);
        db.CommitTransactionFailsafe();
        for (int i = 0; i < ImportBenchRows::kRows; ++i) {
            f->copies << firstCopy + i;
            f->originals << firstCopy - ImportBenchRows::kRows + i;
        }
        App::MainDatabase = f->db;
        return f;
    }();
    return *made;
}

void DuplicateReview_Fill(benchmark::State &state)
{
    ReviewFixture &f = reviewFixture();
    const int pairs = static_cast<int>(state.range(0));
    const QList<int> copies = f.copies.first(pairs);
    const QList<int> originals = f.originals.first(pairs);
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ImportBenchRows::freshMemory();
        state.ResumeTiming();
        {
            DuplicateTransactionsWindow window(f.account, copies, originals);
            listed = window.TxList()->RowCount();
            benchmark::DoNotOptimize(listed);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    if (listed != pairs)
        state.SkipWithError("the review does not list every pair");
    ImportBenchRows::perRow(state);
}

// The floor: the imported and the existing rows of the pairs in one select,
// every column the review shows read once through the engine.
void DuplicateReviewFloor_ReadRows(benchmark::State &state)
{
    ReviewFixture &f = reviewFixture();
    const int pairs = static_cast<int>(state.range(0));
    sqlite3 *db = f.db->handle();
    const char *sql = "SELECT ID, Number, TransactionDate, Withdrawal, Deposit, PayeeID FROM Transactions "
                      "WHERE ID BETWEEN ?1 AND ?2 OR ID BETWEEN ?3 AND ?4";
    int read = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ImportBenchRows::freshMemory();
        state.ResumeTiming();
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            state.SkipWithError("the floor's select failed");
            break;
        }
        sqlite3_bind_int(stmt, 1, f.originals.front());
        sqlite3_bind_int(stmt, 2, f.originals.at(pairs - 1));
        sqlite3_bind_int(stmt, 3, f.copies.front());
        sqlite3_bind_int(stmt, 4, f.copies.at(pairs - 1));
        read = 0;
        qint64 sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int(stmt, 0);
            sum += sqlite3_column_bytes(stmt, 1);
            sum += sqlite3_column_bytes(stmt, 2);
            sum += static_cast<qint64>(sqlite3_column_double(stmt, 3) + sqlite3_column_double(stmt, 4));
            sum += sqlite3_column_int(stmt, 5);
            ++read;
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(sum);
    }
    if (read != 2 * pairs)
        state.SkipWithError("the floor did not read every row");
    ImportBenchRows::perRow(state);
}

} // namespace

BENCHMARK(DuplicateReview_Fill)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(ImportBenchRows::kRows)->Iterations(5);
BENCHMARK(DuplicateReviewFloor_ReadRows)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(ImportBenchRows::kRows)
    ->Iterations(5);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv);
}
