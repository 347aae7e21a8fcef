// A sidebar refresh (rebuild of all rows with every folder open, then the
// balance column as the selection redraws it) on a generated file of 100,000
// transactions over 30 accounts of all kinds, beside the floor: the same rows
// summed in one pass of each table by the bare engine.

#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "ui/mainwindow/ContentsList.h"
#include "ui/mainwindow/Sidebar.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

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

// Accounts of every kind, some in euros and some closed, with the
// transactions BenchData::AddTransactions generates.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        made->accounts = BenchData::AddAccountsOfEveryKind(db, kAccounts);
        BenchData::AddTransactions(db, kTransactions, made->accounts.front(), kAccounts,
                                   BenchData::FirstCategoryId(db));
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

// The floor: the rows the balances are summed from, each table read once by
// the bare engine as the program's one statement reads them (every own row,
// the transfers and split lines into the listed accounts), summed with no
// grouping by account, and no names or rows of the list.
void SidebarRefresh_BareOnePassSums(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString listed = QStringLiteral("SELECT ID FROM Accounts WHERE Type >= 0 AND Type <= 6");
    const QString statement =
        QStringLiteral("SELECT (SELECT TOTAL(Deposit) - TOTAL(Withdrawal) FROM Transactions), "
                       "(SELECT TOTAL(Withdrawal) - TOTAL(Deposit) FROM Transactions WHERE +CategoryID IN (%1)), "
                       "(SELECT TOTAL(Withdrawal) - TOTAL(Deposit) FROM Splits "
                       "WHERE +CategoryID IN (%1) AND TransactionID IS NOT NULL)")
            .arg(listed);
    for (auto _ : state) {
        RecordSetPtr rs = f.db->SqlSelectFailsafe(statement);
        benchmark::DoNotOptimize(rs->fieldAt(0).doubleValue() + rs->fieldAt(1).doubleValue() +
                                 rs->fieldAt(2).doubleValue());
    }
}

} // namespace

BENCHMARK(SidebarRefresh_AllFoldersOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(SidebarRefresh_BareOnePassSums)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &) { fixture(); });
}
