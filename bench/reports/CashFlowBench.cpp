// A 12-month cash-flow report over a generated file of 100,000 transactions
// with every account, category and payee chosen, beside the bare SQL GROUP BY
// that gives the same sums.

#include "platform/sql/SqlRecordSet.h"
#include "reports/engine/CashFlowEngine.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <memory>

namespace {

// Times two ways of getting cash-flow totals per month and category from one generated database:
// the report engine, called once per period, and a single grouped SELECT. Both reach the data
// through fixture(), which builds the database on its first call and returns the same one
// afterwards. Both fill a map under the same (period, category) keys, so main can compare them
// entry by entry before any timing starts. The fixture has to outlive the last benchmark, and main
// deletes it only then.
constexpr int kAccounts = 30;
constexpr int kTransactions = 100000;
constexpr int kPayees = 300;

// Members are destroyed in reverse order, so db drops its hold on the file before folder removes
// the directory around it. Keep folder first.
struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    QList<int> accounts;
    QList<int> categories;
    QList<int> payees;
    QStringList ranges;
};

Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Currencies (Name, Code, Rate, Decimals) "
                                             "VALUES ('Bench', 'BNC', 1.25, 2)"),
                              false);
        // Read straight after the insert, because the next insert on this connection replaces the
        // last row id.
        const int foreign = static_cast<int>(db.LastRowId());
        // Types run from 0 to 5, clear of 10, the type the category selects look for. Accounts 3,
        // 10, 17 and 24 get the second currency.
        for (int i = 0; i < kAccounts; ++i) {
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES (?, ?, ?)"),
                                  {QStringLiteral("Account %1").arg(i), i % 6, i % 7 == 3 ? foreign : 1}, false);
            made->accounts.append(static_cast<int>(db.LastRowId()));
        }
        made->payees.append(Reporting::kAllRowId); // "<All>" ticked
        // The payees are added back to back because the update below reaches them by arithmetic,
        // not through this list: transaction 302 gets payees[1] + 2, as 302 % 300 is 2.
        for (int i = 0; i < kPayees; ++i)
            made->payees.append(db.AddPayeeToDb(QStringLiteral("Payee %1").arg(i), false));
        // Index 0 holds the "all" entry here too, so categories[1] further down is the first real
        // category.
        made->categories.append(Reporting::kAllRowId);
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10"));
        for (; !rs->eof(); rs->moveNext())
            made->categories.append(rs->fieldAt(0).integerValue());
        rs.reset();
        BenchData::AddTransactions(db, kTransactions, made->accounts.front(), kAccounts, made->categories[1]);
        // Most transactions get a payee; every seventh has none.
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET PayeeID = CASE WHEN ID % 7 = 0 THEN NULL "
                                             "ELSE ? + ID % ? END"),
                              {made->payees[1], kPayees}, false);
        db.CommitTransactionFailsafe();
        // Run once the rows are in place, so that the statistics the query planner works from
        // describe the full tables.
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
        // The reference date is fixed, not today's, because bareSums spells out the year 2023 in
        // its conditions. Change one and the other must follow.
        made->ranges = Reporting::ReportDateRanges(Reporting::PeriodLast12Months, QDate(2024, 1, 15), {}, {});
        return made;
    }();
    return *f;
}

using Sums = std::map<std::pair<int, int>, Money>; // (period, category) -> total

Sums engineSums()
{
    Fixture &f = fixture();
    Sums sums;
    QList<Reporting::CashFlowEntry> entries;
    Money income;
    Money expense;
    // The period's index becomes the first half of the key. The entries are emptied after each
    // period so that no rows carry over into the next one; income and expense are passed along but
    // not read here.
    for (int k = 0; k < f.ranges.size(); ++k) {
        const Reporting::CashFlowTotals totals =
            Reporting::DetermineCashFlow(*f.db, f.ranges[k], Reporting::SubtotalCategory, f.accounts, f.payees,
                                         f.categories, entries, income, expense);
        entries.clear();
        for (int key : totals.keys())
            sums[{k, key}] = totals.value(key);
    }
    return sums;
}

// The floor: one statement, the engine's rows summed per month and category,
// converted by the account's currency, with no rules, names or entries.
Sums bareSums()
{
    Fixture &f = fixture();
    // The minus sign keeps a null null, so COALESCE takes the deposit only where Withdrawal is
    // null: a withdrawal of 50 at a rate of 1.25 in a non-base currency adds -40. UNION ALL keeps
    // equal rows, which UNION would merge and so lose from the sums. The end date is exclusive.
    RecordSetPtr rs = f.db->SqlSelectFailsafe(QStringLiteral(
        "SELECT m, c, SUM(x) FROM ("
        " SELECT strftime('%m', T.TransactionDate) AS m, T.CategoryID AS c,"
        "  COALESCE(-T.Withdrawal, T.Deposit) / (CASE WHEN C.BaseCurrency = 1 THEN 1 ELSE C.Rate END) AS x"
        " FROM Transactions T JOIN Accounts A ON A.ID = T.AccountID JOIN Currencies C ON C.ID = A.CurrencyID"
        " WHERE T.TransactionDate >= '2023-01-01' AND T.TransactionDate < '2024-01-01'"
        "  AND T.CategoryID IN (SELECT ID FROM Accounts WHERE Type = 10)"
        " UNION ALL"
        " SELECT strftime('%m', T.TransactionDate), S.CategoryID,"
        "  COALESCE(-S.Withdrawal, S.Deposit) / (CASE WHEN C.BaseCurrency = 1 THEN 1 ELSE C.Rate END)"
        " FROM Splits S JOIN Transactions T ON T.ID = S.TransactionID JOIN Accounts A ON A.ID = T.AccountID"
        " JOIN Currencies C ON C.ID = A.CurrencyID"
        " WHERE T.TransactionDate >= '2023-01-01' AND T.TransactionDate < '2024-01-01'"
        "  AND S.CategoryID IN (SELECT ID FROM Accounts WHERE Type = 10)"
        ") GROUP BY m, c"));
    Sums sums;
    // Turns the calendar month into the engine's period index, which counts back from December:
    // month 12 becomes 0, March 9 and January 11.
    for (; !rs->eof(); rs->moveNext())
        sums[{12 - rs->fieldAt(0).integerValue(), rs->fieldAt(1).integerValue()}] =
            Money::fromDouble(rs->fieldAt(2).doubleValue());
    return sums;
}

void CashFlow12Months_Engine(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(engineSums());
}

void CashFlow12Months_BareSqlGroupBy(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareSums());
}

} // namespace

BENCHMARK(CashFlow12Months_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(CashFlow12Months_BareSqlGroupBy)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Both sides must agree on the sums for the comparison to mean anything.
    const Sums engine = engineSums();
    const Sums bare = bareSums();
    int differences = 0;
    for (const auto &[key, total] : bare) {
        // A key the engine lacks counts as zero, so it is a difference only if the bare total
        // exceeds the tolerance. The tolerance is there because the bare sums are added up as
        // doubles. A key only the engine has shows in the two printed sizes, not in this count.
        const auto it = engine.find(key);
        const Money other = it == engine.end() ? Money() : it->second;
        if ((other - total).abs() > Money::fromRaw(10000))
            ++differences;
    }
    std::fprintf(stderr, "%zu engine totals, %zu bare totals, %d differ\n", engine.size(), bare.size(), differences);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Called while app still exists and after the last benchmark has used the fixture.
    BenchData::DeleteFixtures();
    return 0;
}
