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

void OverviewRefresh_BareSql(benchmark::State &state)
{
    Fixture &f = fixture();
    AppDatabase &db = *f.db;
    QVariantList points;
    for (const char *day : {"2024-05-31", "2024-06-30", "2024-07-31", "2024-08-31", "2024-09-30", "2024-10-31",
                            "2024-11-30"})
        points << QString::fromLatin1(day);
    QString columns;
    for (int i = 1; i <= 7; ++i)
        columns += QStringLiteral(", TOTAL(CASE WHEN TransactionDate <= ?%1 THEN %2 END)").arg(i);
    // As the page does, the points are worked back from the current balances
    // through the movements after the first point.
    points << QStringLiteral("2024-06-01");
    const QString own = QStringLiteral("SELECT AccountID") + columns.arg(QStringLiteral("Deposit - Withdrawal")) +
                        QStringLiteral(" FROM Transactions WHERE TransactionDate >= ?8 GROUP BY AccountID");
    const QString in = QStringLiteral("SELECT CategoryID") + columns.arg(QStringLiteral("Withdrawal - Deposit")) +
                       QStringLiteral(" FROM Transactions WHERE TransactionDate >= ?8 GROUP BY CategoryID");
    const QString split = QStringLiteral("SELECT s.CategoryID") +
                          columns.arg(QStringLiteral("s.Withdrawal - s.Deposit")) +
                          QStringLiteral(" FROM Splits s JOIN Transactions t ON t.ID = s.TransactionID "
                                         "WHERE t.TransactionDate >= ?8 GROUP BY s.CategoryID");
    auto drain = [](RecordSetPtr rs) {
        int rows = 0;
        for (; !rs->eof(); rs->moveNext())
            ++rows;
        benchmark::DoNotOptimize(rows);
    };
    for (auto _ : state) {
        drain(db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Reminders ORDER BY ReminderDate")));
        drain(db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM BudgetItems WHERE BudgetID = ?"), {f.budget}));
        drain(db.SqlSelectFailsafe(
            QStringLiteral("SELECT CategoryID, TOTAL(Deposit) - TOTAL(Withdrawal) FROM Transactions "
                           "WHERE TransactionDate BETWEEN ? AND ? GROUP BY CategoryID"),
            {QStringLiteral("2024-11-01"), QStringLiteral("2024-11-30")}));
        drain(db.SqlSelectFailsafe(
            QStringLiteral("SELECT s.CategoryID, TOTAL(s.Deposit) - TOTAL(s.Withdrawal) FROM Splits s "
                           "JOIN Transactions t ON t.ID = s.TransactionID "
                           "WHERE t.TransactionDate BETWEEN ? AND ? GROUP BY s.CategoryID"),
            {QStringLiteral("2024-11-01"), QStringLiteral("2024-11-30")}));
        drain(db.SqlSelectFailsafe(own, points));
        drain(db.SqlSelectFailsafe(in, points));
        drain(db.SqlSelectFailsafe(split, points));
    }
}

} // namespace

BENCHMARK(OverviewRefresh_MainWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(OverviewRefresh_BareSql)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &) { fixture(); });
}
