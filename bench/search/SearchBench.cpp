// A transaction search by payee and a one-year date range over a generated
// file of 100,000 transactions, beside the bare SQL with the same conditions.

#include "search/TransactionSearch.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

// Times a TransactionSearch run against two hand-written SELECTs that use the same payee and
// dates, both on one generated database. fixture() builds the database and the search criteria
// once, and both benchmarks read their conditions from those shared criteria, so a change there
// reaches both sides. Each benchmark also reports a row counter beside its time. main builds the
// fixture before the runs and deletes it after them.
constexpr int kAccounts = 10;
constexpr int kTransactions = 100000;
constexpr int kPayees = 100;

// The order matters on destruction, which runs backwards: db lets go of its file before folder
// deletes the directory.
struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    TransactionSearch::Criteria criteria;
};

Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        int firstAccount = 0;
        for (int i = 0; i < kAccounts; ++i) {
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) "
                                                 "VALUES (?, 0, 0, 1)"),
                                  {QStringLiteral("Account %1").arg(i)}, false);
            // Only the first id is kept, since the accounts are inserted one after another and
            // AddTransactions takes a first id and a count.
            if (i == 0)
                firstAccount = int(db.LastRowId());
        }
        int firstPayee = 0;
        for (int i = 0; i < kPayees; ++i) {
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"),
                                  {QStringLiteral("Payee %1").arg(i)}, false);
            if (i == 0)
                firstPayee = int(db.LastRowId());
        }
        // Leaves the payees to the update that follows. As 7 and 100 share no factor, (ID * 7) %
        // 100 passes through all 100 remainders in every 100 consecutive ids, so the payees get
        // equal shares. Remainder 42, for instance, comes from ids 6, 106, 206 and so on.
        BenchData::AddTransactions(db, kTransactions, firstAccount, kAccounts, BenchData::FirstCategoryId(db));
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET PayeeID = ? + (ID * 7) % ?"),
                              {firstPayee, kPayees}, false);
        db.CommitTransactionFailsafe();
        // The indexes come before ANALYZE, which gathers its statistics per index as well as per
        // table; the other way round, the planner would know nothing of the new ones.
        db.CreateIndexesFailsafe(true);
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);

        // The payee as the window gives it: chosen by its name.
        made->criteria.usePayee = true;
        made->criteria.payeeId = db.GetPayeeID(QStringLiteral("Payee 42"));
        made->criteria.useDate = true;
        // Both ends belong to the range: the bare statements compare with >= and <=, and their
        // DATE() drops a time of day, so the whole of 31 December counts.
        made->criteria.startDate = QDate(2021, 1, 1);
        made->criteria.endDate = QDate(2021, 12, 31);
        return made;
    }();
    return *f;
}

void Search_PayeeAndDateRange(benchmark::State &state)
{
    // Fetched ahead of the loop, so that building the database could not fall into the measured
    // time.
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state) {
        TransactionSearch::Result r = TransactionSearch::Run(*f.db, f.criteria);
        // Overwritten at each pass, so the counter gives the rows of one search, not the sum over
        // all iterations.
        rows = int(r.rows.size());
        benchmark::DoNotOptimize(r.total);
    }
    state.counters["rows"] = rows;
}

// The floor: the same two selects with the same conditions, each row's
// columns read and nothing else done.
void Search_BareSql(benchmark::State &state)
{
    Fixture &f = fixture();
    // Bound by position to both statements below, so the order must stay start date, end date,
    // payee.
    const sqldb::Params values{sqldb::toSqlDate(f.criteria.startDate), sqldb::toSqlDate(f.criteria.endDate),
                               f.criteria.payeeId};
    int rows = 0;
    for (auto _ : state) {
        // Starts again at each pass for the same reason: the counter is for one pass. It counts
        // transactions only; the split lines are read but not added.
        rows = 0;
        RecordSetPtr t = f.db->SqlSelectFailsafe(
            QStringLiteral("SELECT ID, AccountID, TransactionDate, Number, PayeeID, CategoryID, Withdrawal, Deposit, "
                           "Memo FROM Transactions WHERE DATE(TransactionDate) >= ? AND DATE(TransactionDate) <= ? "
                           "AND PayeeID = ?"),
            values);
        for (; !t->eof(); t->moveNext()) {
            // Reads each column's value, because stepping through the rows alone would leave out
            // the cost of fetching the data.
            for (int i = 0; i < t->fieldCount(); ++i)
                benchmark::DoNotOptimize(t->fieldAt(i).value());
            ++rows;
        }
        // The date and payee conditions are put on the owning transaction, joined in through
        // TransactionID, so a split line is found through its parent.
        RecordSetPtr s = f.db->SqlSelectFailsafe(
            QStringLiteral("SELECT s.TransactionID, s.CategoryID, s.Withdrawal, s.Deposit, s.Memo, t.AccountID, "
                           "t.TransactionDate, t.Number, t.PayeeID FROM Splits s JOIN Transactions t ON t.ID = "
                           "s.TransactionID WHERE DATE(t.TransactionDate) >= ? AND DATE(t.TransactionDate) <= ? "
                           "AND t.PayeeID = ?"),
            values);
        for (; !s->eof(); s->moveNext()) {
            for (int i = 0; i < s->fieldCount(); ++i)
                benchmark::DoNotOptimize(s->fieldAt(i).value());
        }
    }
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(Search_PayeeAndDateRange)->Unit(benchmark::kMillisecond);
BENCHMARK(Search_BareSql)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed.
    // With the offscreen plugin the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the file up front, so that the first benchmark does not have to do it in its setup.
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchData::DeleteFixtures();
    return 0;
}
