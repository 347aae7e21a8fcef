// A sidebar refresh (rebuild of all rows with every folder open, then the
// balance column as the selection redraws it) on a generated file of 100,000
// transactions over 30 accounts of all kinds, beside bare SQL sums of the same
// 30 balances.

#include "app/core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/ContentsList.h"
#include "ui/mainwindow/Sidebar.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kAccounts = 30;
constexpr int kTransactions = 100000;

struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    std::vector<int> accounts;
};

// A fifth of the rows are transfers between accounts (some at a rate), a
// tenth are split into a category line and a transfer line.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = new Fixture;
        made->db = AppDatabase::CreateNewDatabase(made->folder.filePath(QStringLiteral("bench.cqd")));
        if (!made->db) {
            std::fprintf(stderr, "could not create the benchmark file\n");
            std::exit(1);
        }
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET Rate = 0.8 WHERE Code = 'EUR'"), false);
        RecordSetPtr euro = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE Code = 'EUR'"));
        const int euroId = euro->field(QStringLiteral("ID")).integerValue();
        euro.reset();
        for (int i = 0; i < kAccounts; ++i) {
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID, Closed) "
                                                 "VALUES (?, ?, ?, ?, ?)"),
                                  {QStringLiteral("Account %1").arg(i), i % 7, 100.0 * i, i % 6 == 5 ? euroId : 1,
                                   i % 9 == 8},
                                  false);
            made->accounts.push_back(static_cast<int>(db.LastRowId()));
        }
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT MIN(ID) AS first FROM Accounts WHERE Type = 10"));
        const int firstCategory = rs->field(QStringLiteral("first")).integerValue();
        rs.reset();
        const int firstAccount = made->accounts.front();
        db.SqlExecuteFailsafe(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
                "INSERT INTO Transactions (AccountID, TransactionDate, CategoryID, Withdrawal, Deposit, Status, "
                "Status2, Rate) "
                "SELECT ?2 + (i % ?3), DATE('2020-01-01', '+' || (i % 1800) || ' days'), "
                "CASE WHEN i % 10 = 0 THEN NULL WHEN i % 5 = 1 THEN ?2 + ((i * 7) % ?3) ELSE ?4 + (i % 52) END, "
                "CASE WHEN i % 2 = 0 THEN (i % 10000) / 100.0 END, "
                "CASE WHEN i % 2 = 1 THEN (i % 7000) / 100.0 END, "
                "i % 3, (i + 1) % 3, CASE WHEN i % 15 = 1 THEN 1.1 END FROM n"),
            {kTransactions, firstAccount, kAccounts, firstCategory}, false);
        db.SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Status) "
                           "SELECT ID, ?1 + (ID % 52), Withdrawal / 2, Deposit / 2, ID % 3 "
                           "FROM Transactions WHERE CategoryID IS NULL"),
            {firstCategory}, false);
        db.SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Status) "
                           "SELECT ID, ?1 + ((ID * 11) % ?2), Withdrawal / 2, Deposit / 2, (ID + 2) % 3 "
                           "FROM Transactions WHERE CategoryID IS NULL"),
            {firstAccount, kAccounts}, false);
        for (int i = 0; i < 5; ++i) {
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO SavedReports (Name, Type) VALUES (?, 0)"),
                                  {QStringLiteral("Report %1").arg(i)}, false);
        }
        db.CommitTransactionFailsafe();
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
        App::MainDatabase = made->db;
        return made;
    }();
    return *f;
}

// The floor: the same 30 balances as plain sums, with no rounding, rules,
// conversions, names or rows.
void bareSums(AppDatabase &db, const std::vector<int> &accounts)
{
    for (int account : accounts) {
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT (SELECT InitialBalance FROM Accounts WHERE ID = ?1) AS i, "
                           "(SELECT TOTAL(Deposit) - TOTAL(Withdrawal) FROM Transactions WHERE AccountID = ?1) AS o, "
                           "(SELECT TOTAL(Withdrawal * IFNULL(Rate, 1)) - TOTAL(Deposit * IFNULL(Rate, 1)) "
                           " FROM Transactions WHERE CategoryID = ?1) AS t, "
                           "(SELECT TOTAL(Withdrawal * IFNULL(Rate, 1)) - TOTAL(Deposit * IFNULL(Rate, 1)) "
                           " FROM Splits WHERE CategoryID = ?1 AND TransactionID IS NOT NULL) AS s"),
            {account});
        benchmark::DoNotOptimize(rs->field(QStringLiteral("o")).doubleValue());
    }
}

class NoPages final : public SidebarHost
{
public:
    bool NoRefreshRight() const override { return false; }
    void CloseInlineWindows() override {}
    void HideSearchField(bool) override {}
    void UpdateOverviewPage() override {}
    void PopulateReportLists() override {}
    void LoadSavedReport(int) override {}
    void RefreshPage() override {}
    void ShowRegisterButtons(bool, bool) override {}
    void PopulateConfigurationLists() override {}
    void UpdateWindowTitle(const QString &) override {}
    void RefreshBalances(bool, bool) override {}
    void ShowPage(int) override {}
    void ResetSearchField() override {}
    void FocusRegisterList() override {}
};

void SidebarRefresh_AllFoldersOpen(benchmark::State &state)
{
    fixture();
    Preferences::ClosedExpanded = true;
    ContentsList list;
    list.resize(260, 900);
    list.show();
    AccountBalanceDict balances;
    NoPages pages;
    Sidebar sidebar(list, balances, pages);
    for (auto _ : state) {
        sidebar.PopulateContentsList();
        sidebar.PopulateContentsListBalances();
        benchmark::DoNotOptimize(list.RowCount());
    }
}

void SidebarRefresh_BareSqlSums(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        bareSums(*f.db, f.accounts);
}

} // namespace

BENCHMARK(SidebarRefresh_AllFoldersOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(SidebarRefresh_BareSqlSums)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    App::MainDatabase.reset();
    return 0;
}
