// An overview refresh (reminder calendar and list, budget against actual,
// totals and the net-worth chart) in the main window on a generated file of
// 100,000 transactions over 30 accounts, beside the bare SQL that computes the
// same figures: the movements per account after the first month end in seven
// sums (the current balances are the sidebar's in both), the period's sums per
// category, the budget lines and the reminders.

#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "platform/sql/SqlRecordSet.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/OverviewPage.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr int kAccounts = 30;
constexpr int kTransactions = 100000;
constexpr int kReminders = 40;

struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    std::vector<int> accounts;
    int budget = -1;
};

// Accounts of every kind, some in euros and some closed; a budget with twenty
// lines and an allowance for the rest; reminders around today.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        made->accounts = BenchData::AddAccountsOfEveryKind(db, kAccounts);
        const int firstCategory = BenchData::FirstCategoryId(db);
        BenchData::AddTransactions(db, kTransactions, made->accounts.front(), kAccounts, firstCategory);
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Budgets (Name, UnbudgetedExpenses) VALUES ('Plan', 400)"),
                              false);
        made->budget = static_cast<int>(db.LastRowId());
        for (int i = 0; i < 20; ++i)
            db.SqlExecuteFailsafe(
                QStringLiteral("INSERT INTO BudgetItems (BudgetID, CategoryID, Amount) VALUES (?, ?, ?)"),
                {made->budget, firstCategory + i * 2, 50.0 + i * 10}, false);
        for (int i = 0; i < kReminders; ++i)
            db.SqlExecuteFailsafe(
                QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, AccountID, "
                               "Withdrawal) VALUES (?, DATE('2024-11-01', '+' || ? || ' days'), ?, ?, ?)"),
                {QStringLiteral("Reminder %1").arg(i), i, i % 2, made->accounts[i % kAccounts], 10.0 + i}, false);
        db.CommitTransactionFailsafe();
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
        App::MainDatabase = made->db;
        App::CurrentBudgetId = made->budget;
        Preferences::BudgetTxRange = 1;
        // Inside the generated five years, so every point of the chart has data.
        Clock::setFixed(QDateTime(QDate(2024, 11, 15), QTime(12, 0)));
        return made;
    }();
    return *f;
}

void OverviewRefresh_MainWindow(benchmark::State &state)
{
    Fixture &f = fixture();
    MainWindow window;
    window.show();
    // As the sidebar leaves them when the overview is shown (after the
    // window has opened, which starts with an empty cache).
    for (const int account : f.accounts)
        window.mAccountBalanceDict->insert(account, f.db->GetAccountBalance(account, false));
    for (auto _ : state)
        window.Overview().UpdateOverviewPage();
}

// The floor: the rows the page needs read once by the bare engine, through
// the same indexes the page's statements go along (an account's or a
// category's rows from a date on), summed with no grouping by point: the
// reminders, the budget's items, the month's rows of every category and the
// movements of every account after the first point of the chart.
void OverviewRefresh_BareSql(benchmark::State &state)
{
    Fixture &f = fixture();
    AppDatabase &db = *f.db;
    const QString firstPoint = QStringLiteral("2024-06-01");
    const QString monthStart = QStringLiteral("2024-11-01");
    const QString monthEnd = QStringLiteral("2024-11-30");
    const QString own = QStringLiteral(
        "SELECT TOTAL(t.Deposit) - TOTAL(t.Withdrawal) FROM Accounts a CROSS JOIN Transactions t "
        "ON t.AccountID = a.ID AND t.TransactionDate >= ?1 WHERE a.Type BETWEEN 0 AND 6");
    const QString in = QStringLiteral(
        "SELECT TOTAL(t.Withdrawal) - TOTAL(t.Deposit) FROM Accounts a CROSS JOIN Transactions t "
        "ON t.CategoryID = a.ID AND t.TransactionDate >= ?1 WHERE a.Type BETWEEN 0 AND 6");
    const QString split = QStringLiteral(
        "SELECT TOTAL(s.Withdrawal) - TOTAL(s.Deposit) FROM Accounts a CROSS JOIN Splits s ON s.CategoryID = a.ID "
        "CROSS JOIN Transactions t ON t.ID = s.TransactionID AND t.TransactionDate >= ?1 "
        "WHERE a.Type BETWEEN 0 AND 6");
    const QString actuals = QStringLiteral(
        "SELECT TOTAL(t.Deposit) - TOTAL(t.Withdrawal) FROM Accounts k CROSS JOIN Transactions t "
        "ON t.CategoryID = k.ID AND t.TransactionDate BETWEEN ?1 AND ?2 WHERE k.Type = 10");
    const QString splitActuals = QStringLiteral(
        "SELECT TOTAL(s.Deposit) - TOTAL(s.Withdrawal) FROM Accounts k CROSS JOIN Splits s ON s.CategoryID = k.ID "
        "CROSS JOIN Transactions t ON t.ID = s.TransactionID AND t.TransactionDate BETWEEN ?1 AND ?2 "
        "WHERE k.Type = 10");
    auto drain = [](RecordSetPtr rs) {
        int rows = 0;
        for (; !rs->eof(); rs->moveNext())
            ++rows;
        benchmark::DoNotOptimize(rows);
    };
    for (auto _ : state) {
        drain(db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Reminders ORDER BY ReminderDate")));
        drain(db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM BudgetItems WHERE BudgetID = ?"), {f.budget}));
        drain(db.SqlSelectFailsafe(actuals, {monthStart, monthEnd}));
        drain(db.SqlSelectFailsafe(splitActuals, {monthStart, monthEnd}));
        drain(db.SqlSelectFailsafe(own, {firstPoint}));
        drain(db.SqlSelectFailsafe(in, {firstPoint}));
        drain(db.SqlSelectFailsafe(split, {firstPoint}));
    }
}

} // namespace

BENCHMARK(OverviewRefresh_MainWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(OverviewRefresh_BareSql)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &) { fixture(); });
}
