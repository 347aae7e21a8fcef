// Balances and category paths on a generated file of 100,000 transactions over
// 30 accounts, beside the bare SQL that reads the same rows.

#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Times the program's account balances, current and as of a date, and its category names, each
// beside plain SQL on the same generated database. Every benchmark takes the shared fixture before
// its loop and covers the whole list of accounts or categories in one iteration, so a reported
// time is for the full list, not for one item. Before the runs main compares the current balances
// from both sides and prints the ones that differ, without stopping.
constexpr int kAccounts = 30;
constexpr int kTransactions = 100000;

// folder is declared first so that it is destroyed last, after db has dropped its hold on the file
// inside it.
struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    std::vector<int> accounts;
    std::vector<int> categories;
};

// The transactions are generated inside SQLite by BenchData::AddTransactions.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        // The first account has type 6 and the others run through 0 to 4. Opening balances rise by
        // 100, from 0 to 2900, so a side that left them out would be caught by the comparison in
        // main. All accounts share currency 1.
        for (int i = 0; i < kAccounts; ++i) {
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) "
                                                 "VALUES (?, ?, ?, 1)"),
                                  {QStringLiteral("Account %1").arg(i), i == 0 ? 6 : i % 5, 100.0 * i}, false);
            made->accounts.push_back(static_cast<int>(db.LastRowId()));
        }
        // Categories are rows of the Accounts table with type 10, so this select passes over the
        // accounts just added. It must run before AddTransactions, which needs the first category.
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type = 10"));
        for (; !rs->eof(); rs->moveNext())
            made->categories.push_back(rs->field(QStringLiteral("ID")).integerValue());
        BenchData::AddTransactions(db, kTransactions, made->accounts.front(), kAccounts, made->categories.front());
        db.CommitTransactionFailsafe();
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
        return made;
    }();
    return *f;
}

// Adds four parts: the opening balance, the account's own transactions, and the transactions and
// split lines elsewhere that name this account as their category, which are transfers. Transfers
// have the opposite sign: a withdrawal of 40 in another account with a Rate of 1.5 adds 60 here,
// and a null Rate counts as 1. Split lines take their date from the parent transaction. TOTAL
// returns 0 where no row matches; SUM would return null.
Money bareBalanceAsOf(AppDatabase &db, int account, const QString &date)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT (SELECT InitialBalance FROM Accounts WHERE ID = ?1) AS i, "
                       "(SELECT TOTAL(Deposit) - TOTAL(Withdrawal) FROM Transactions "
                       " WHERE AccountID = ?1 AND DATE(TransactionDate) <= ?2) AS o, "
                       "(SELECT TOTAL(Withdrawal * IFNULL(Rate, 1)) - TOTAL(Deposit * IFNULL(Rate, 1)) "
                       " FROM Transactions WHERE CategoryID = ?1 AND DATE(TransactionDate) <= ?2) AS t, "
                       "(SELECT TOTAL(s.Withdrawal * IFNULL(s.Rate, 1)) - TOTAL(s.Deposit * IFNULL(s.Rate, 1)) "
                       " FROM Splits s JOIN Transactions x ON x.ID = s.TransactionID "
                       " WHERE s.CategoryID = ?1 AND DATE(x.TransactionDate) <= ?2) AS s"),
        {account, date});
    // The parts are added as doubles and converted to Money once, at the end. The opening balance
    // is included whatever the date.
    return Money::fromDouble(rs->field(QStringLiteral("i")).doubleValue() + rs->field(QStringLiteral("o")).doubleValue() +
                             rs->field(QStringLiteral("t")).doubleValue() + rs->field(QStringLiteral("s")).doubleValue());
}

void AllBalances_GetAccountBalance(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // The false asks for the balance without a date limit; the dated benchmark passes true and
        // a day.
        for (int account : f.accounts)
            benchmark::DoNotOptimize(f.db->GetAccountBalance(account, false));
    }
}

void AllBalances_BareSqlSums(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // BareBalance is also what main checks against, so the figures timed here are the ones
        // compared there.
        for (int account : f.accounts)
            benchmark::DoNotOptimize(BenchData::BareBalance(*f.db, account));
    }
}

void AllBalances_AsOfDate_GetAccountBalance(benchmark::State &state)
{
    Fixture &f = fixture();
    // Must stay the same day as the text in the bare counterpart below, or the two would sum
    // different rows.
    const QDate asOf(2022, 6, 30);
    for (auto _ : state) {
        for (int account : f.accounts)
            benchmark::DoNotOptimize(f.db->GetAccountBalance(account, true, asOf));
    }
}

void AllBalances_AsOfDate_BareSqlSums(benchmark::State &state)
{
    Fixture &f = fixture();
    // Written as year, month, day with leading zeros, the form SQLite's DATE() returns, so that
    // comparing the texts compares the dates.
    const QString asOf = QStringLiteral("2022-06-30");
    for (auto _ : state) {
        for (int account : f.accounts)
            benchmark::DoNotOptimize(bareBalanceAsOf(*f.db, account, asOf));
    }
}

void AllCategoryPaths_GenerateCategoryName(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Asks for each category on its own, as the bare counterpart does, so both make the same
        // number of requests per iteration.
        for (int category : f.categories)
            benchmark::DoNotOptimize(f.db->GenerateCategoryName(category));
    }
}

// The floor for paths: one bare name select per category, no walk up.
void AllCategoryPaths_BareNameSelect(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        for (int category : f.categories) {
            RecordSetPtr rs =
                f.db->SqlSelectFailsafe(QStringLiteral("SELECT Name FROM Accounts WHERE ID = ?"), {category});
            benchmark::DoNotOptimize(rs->field(QStringLiteral("Name")).stringValue());
        }
    }
}

} // namespace

BENCHMARK(AllBalances_GetAccountBalance)->Unit(benchmark::kMillisecond);
BENCHMARK(AllBalances_BareSqlSums)->Unit(benchmark::kMillisecond);
BENCHMARK(AllBalances_AsOfDate_GetAccountBalance)->Unit(benchmark::kMillisecond);
BENCHMARK(AllBalances_AsOfDate_BareSqlSums)->Unit(benchmark::kMillisecond);
// The two path benchmarks report in microseconds, the balances above in milliseconds; keep a pair
// in one unit so that its results can be read side by side.
BENCHMARK(AllCategoryPaths_GenerateCategoryName)->Unit(benchmark::kMicrosecond);
BENCHMARK(AllCategoryPaths_BareNameSelect)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    // The generated data is a fair sample only if both sides agree on it.
    for (int account : fixture().accounts) {
        // Only current balances are compared; the dated ones and the category names are timed
        // without a check.
        const Money exact = fixture().db->GetAccountBalance(account, false);
        const Money bare = BenchData::BareBalance(*fixture().db, account);
        // The bare side may be off by a little because it adds doubles, hence a tolerance and not
        // a test for equality. A difference is printed and the benchmarks still run.
        if ((exact - bare).abs() > Money::fromRaw(100)) {
            std::fprintf(stderr, "balance of %d differs: %s vs %s\n", account, qPrintable(exact.toString(4)),
                         qPrintable(bare.toString(4)));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Comes after the last use of the fixture and before app goes out of scope.
    BenchData::DeleteFixtures();
    return 0;
}
