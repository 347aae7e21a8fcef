// A CSV import of 10,000 to 500,000 rows into one account (reading, import
// rules, payees, categories and storing), beside the floor: the cheapest
// store of the same rows with the same indexes; and
// the duplicate search of 2,000 new rows against 100,000 stored ones, beside
// the one select that reads those stored rows.

#include "importexport/engines/CsvImport.h"
#include "importexport/engines/DuplicateCheck.h"
#include "importexport/engines/ImportQuestions.h"
#include "platform/sql/LargeWriteCache.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"

#include "ImportBenchRows.h"
#include "ImportFloor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using ImportBenchRows::kPayees;
using ImportBenchRows::kRows;
using ImportBenchRows::Row;
using ImportBenchRows::rows;

// Builds the whole file in memory and writes it in one go. Only payee and amount are quoted, and
// quotes inside a value are not doubled, so the generated rows must keep commas, quotes and line
// breaks out of their texts.
QString writeCsv(const QString &path, int count)
{
    QFile file(path);
    // There is no benchmark state here to report a failure through, so the program stops.
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray text = "Date,Number,Payee,Amount,Memo,Category\r\n";
    for (const Row &row : rows(count)) {
        text += row.date.toString(QStringLiteral("MM/dd/yyyy")).toUtf8() + ',' + row.number.toUtf8() + ",\"" +
                row.payee.toUtf8() + "\",\"" + row.amount.toString(2).toUtf8() + "\"," + row.memo.toUtf8() + ',' +
                row.category.toUtf8() + "\r\n";
    }
    file.write(text);
    return path;
}

// Stands in for the user's replies, so the import runs without a window. The account must be set
// before the import starts, as 0 is only the initial value.
class Answers final : public ImportQuestions
{
public:
    int account = 0;
    std::optional<int> ChooseAccount(bool) override { return account; }
    // Matches the MM/dd/yyyy that writeCsv writes; a date such as 01/02/2020 does not show its
    // order by itself.
    QString AskDateFormat(const DateSample &) override { return ImportValues::kTagMonthDayYear; }
};

struct ImportTarget
{
    // Declared before db so that it is destroyed after it: the database reference goes first, then
    // the folder with the file.
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
};

// Also passed to ImportFloor::Measure, which uses the result's db and account and calls reset() on
// it, so those names and the pointer type must stay.
std::unique_ptr<ImportTarget> newTarget()
{
    auto target = std::make_unique<ImportTarget>();
    target->db = BenchData::CreateFile(target->folder.filePath(QStringLiteral("bench.cqd")));
    target->db->SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Checking', 0, 0, 1)"),
        true);
    // Read before the rule inserts below, which add rows of their own.
    target->account = static_cast<int>(target->db->LastRowId());
    // A few rules, so the bank file's rows pass the rule lookup.
    for (int i = 0; i < 10; ++i)
        target->db->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES (?, -1, -1)"),
            {QStringLiteral("no match %1").arg(i)}, true);
    return target;
}

// Writes one file per row count and reuses it, so repeated runs of a size read the same file. The
// static folder keeps the files until the program ends.
QString csvPath(int count)
{
    static QTemporaryDir folder;
    static QHash<int, QString> paths;
    if (!paths.contains(count))
        paths.insert(count, writeCsv(folder.filePath(QStringLiteral("rows%1.csv").arg(count)), count));
    return paths.value(count);
}

void ImportCsv_Rows(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = csvPath(count);
    CsvImport::Settings settings;
    settings.bank = true;
    // Row 1 is the heading line from writeCsv.
    settings.startingRow = 2;
    settings.oneAmountColumn = true;
    CsvImport::ColumnMap map;
    map.date = QStringLiteral("Column 1");
    map.number = QStringLiteral("Column 2");
    map.payee = QStringLiteral("Column 3");
    // One signed amount column serves both directions, together with oneAmountColumn. The column
    // numbers follow the order in writeCsv.
    map.withdrawal = map.deposit = QStringLiteral("Column 4");
    map.memo = QStringLiteral("Column 5");
    map.category = QStringLiteral("Column 6");
    // Taken once every column is set, since later changes to map would not reach the settings.
    settings.columnRoles = map.Roles();
    for (auto _ : state) {
        state.PauseTiming();
        // A new file for each iteration, so that no import meets the rows or payees of the one
        // before.
        auto target = newTarget();
        Answers answers;
        answers.account = target->account;
        // Comes after the target is made, so memory freed by that setup is handed back too.
        ImportBenchRows::freshMemory();
        state.ResumeTiming();
        const CsvImport::Result result = CsvImport::ImportCsv(path, *target->db, answers, settings);
        state.PauseTiming();
        if (result.outcome != CsvImport::Result::Outcome::Imported || result.newTransactionIds.size() != count)
            state.SkipWithError("the import did not store every row");
        target.reset();
        // The clock must run again at the end of the body: the next iteration starts with
        // PauseTiming, and the library stops the clock itself after the last.
        state.ResumeTiming();
    }
    ImportBenchRows::perRow(state);
}

// The floor: the same rows stored the cheapest way with the same indexes
// (see ImportFloor.h).
void BareInsert_Rows(benchmark::State &state)
{
    // This overload takes the row count from the state and converts the rows before its loop,
    // outside the measured time.
    ImportFloor::Measure(state, newTarget);
}

// 100,000 stored rows in the account over five years, and 2,000 new ones in
// its last month, half of them copies of stored rows.
struct DuplicateFixture
{
    std::unique_ptr<ImportTarget> target;
    QList<int> newIds;
};

// Made on the first call and shared by the search and its floor, so both work on the same file.
DuplicateFixture &duplicates()
{
    static DuplicateFixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new DuplicateFixture);
        made->target = newTarget();
        AppDatabase &db = *made->target->db;
        const int account = made->target->account;
        db.BeginTransactionFailsafe();
        BenchData::AddTransactions(db, kRows, account, 1, BenchData::FirstCategoryId(db));
        RecordSetPtr last = db.SqlSelectFailsafe(QStringLiteral("SELECT MAX(ID) FROM Transactions"));
        // Taken between the two inserts, so that the later select by ID > lastStored finds just
        // the new rows.
        const int lastStored = last->fieldAt(0).integerValue();
        // Row i = 10 gets 2024-11-11, number 1030 and a withdrawal of 0.10; row i = 7 gets
        // 2024-11-08, no number and a deposit of 0.49 + 0.01 = 0.50. The 2,000 rows share 30
        // dates, 66 or 67 on each.
        db.SqlExecuteFailsafe(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO Transactions (AccountID, TransactionDate, Number, Withdrawal, Deposit, Status) "
                           "SELECT ?1, DATE('2024-11-01', '+' || (i % 30) || ' days'), "
                           "CASE WHEN i % 5 = 0 THEN CAST(1000 + i * 3 AS TEXT) END, "
                           "CASE WHEN i % 2 = 0 THEN (i % 10000) / 100.0 END, "
                           "CASE WHEN i % 2 = 1 THEN (i * 7 % 7000) / 100.0 + 0.01 END, 1 FROM n"),
            {account}, false);
        db.CommitTransactionFailsafe();
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Transactions WHERE ID > ? ORDER BY ID"),
                                               {lastStored});
        for (; !rs->eof(); rs->moveNext())
            made->newIds << rs->fieldAt(0).integerValue();
        // Run after the commit, so the query planner's statistics reflect the filled tables.
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
        return made;
    }();
    return *f;
}

void DuplicateCheck_2000New_100000Stored(benchmark::State &state)
{
    DuplicateFixture &f = duplicates();
    qsizetype found = 0;
    for (auto _ : state) {
        // Both lists are made anew each time, so every search starts from all the new ids,
        // whatever the call does to its lists.
        QList<int> ids = f.newIds;
        QList<int> originals;
        OfxImport::CheckForDuplicates(ids, originals, f.target->account, *f.target->db);
        found = originals.size();
    }
    state.counters["pairs"] = static_cast<double>(found);
}

// The floor: one select of the account's stored rows with the columns the
// search compares.
void DuplicateFloor_SelectStoredRows(benchmark::State &state)
{
    DuplicateFixture &f = duplicates();
    for (auto _ : state) {
        // The select is bounded by account alone, so it returns the new rows as well.
        RecordSetPtr rs = f.target->db->SqlSelectFailsafe(
            QStringLiteral("SELECT ID, DATE(TransactionDate), ltrim(Number, '0'), Withdrawal, Deposit FROM Transactions "
                           "WHERE AccountID = ?"),
            {f.target->account});
        int n = 0;
        // Adding only the lowest bit uses each id while keeping the sum far from overflow.
        for (; !rs->eof(); rs->moveNext())
            n += rs->fieldAt(0).integerValue() & 1;
        benchmark::DoNotOptimize(n);
    }
}

} // namespace

// Both get the same sizes, so each import time has a floor of equal row count.
IMPORT_BENCH_SIZES(ImportCsv_Rows);
IMPORT_BENCH_SIZES(BareInsert_Rows);
BENCHMARK(DuplicateCheck_2000New_100000Stored)->Unit(benchmark::kMillisecond);
BENCHMARK(DuplicateFloor_SelectStoredRows)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs while app still exists, as app is destroyed only when main returns.
    BenchData::DeleteFixtures();
    return 0;
}
