// Set Category on 10,000 selected rows of a 50,000-row register, through the
// register's command with its dialog answered and the register refreshed,
// beside a bare UPDATE of the same rows and a bare read of those rows.

#include "core/App.h"
#include "editors/BulkWindow.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/ScriptedInteraction.h"
#include "support/WidgetBenchMain.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/RegisterListBox.h"

#include <benchmark/benchmark.h>

#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int kSelected = 10000;

struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
    int firstCategory = 0;
    int lastSelectedId = 0; // the selected rows: own categorised rows up to this id
    QSet<int> selected;
};

// Two accounts share 76,000 generated transactions, so the first one's
// register (own rows, transfers and split lines into it) has about 50,000 rows.
Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        db.SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Checking', 0, 0, 1), "
                           "('Savings', 0, 0, 1)"),
            false);
        made->account = int(db.LastRowId()) - 1;
        made->firstCategory = BenchData::FirstCategoryId(db);
        BenchData::AddTransactions(db, 76000, made->account, 2, made->firstCategory);
        db.CommitTransactionFailsafe();
        db.CreateIndexesFailsafe(true);
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
        RecordSetPtr rows = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID FROM Transactions WHERE AccountID = ?1 AND CategoryID BETWEEN ?2 AND ?2 + 51 "
                           "ORDER BY ID LIMIT ?3"),
            {made->account, made->firstCategory, kSelected});
        for (; !rows->eof(); rows->moveNext()) {
            made->lastSelectedId = rows->field(QStringLiteral("ID")).integerValue();
            made->selected.insert(made->lastSelectedId);
        }
        App::MainDatabase = made->db;
        return made;
    }();
    return *f;
}

class BenchHost final : public RegisterPageHost
{
public:
    BenchHost()
    {
        list.resize(1200, 700);
        list.show();
    }
    QWidget *PageWindow() override { return &window; }
    RegisterListBox *RegisterList() override { return &list; }
    void StoreAccountBalance(int, Money) override {}
    void PopulateContentsListBalances() override {}
    void PushEditTxBtn() override {}
    QMenu *EditMenu() override { return nullptr; }
    QAction *ViewPayeeInfoItem() override { return nullptr; }
    void UpdateMenus() override {}
    void RunMenuItem(const QString &) override {}
    void OpenPortfolio() override {}

    QWidget window;
    RegisterListBox list;
};

// The two category names the runs alternate between, so every run changes the rows.
QString categoryName(AppDatabase &db, int id)
{
    return db.GenerateCategoryName(id);
}

// The floor: the same rows changed by one bare UPDATE, and only those rows
// read back with the columns the register shows, since a refresh costs what
// the change touched (the whole register read again would be more work than
// the command does).
void BulkSetCategory10kOf50k_BareUpdateAndReadChanged(benchmark::State &state)
{
    Fixture &f = fixture();
    int round = 0;
    qint64 read = 0;
    for (auto _ : state) {
        const int category = f.firstCategory + 1 + (round++ % 2);
        f.db->SqlExecuteFailsafe(QStringLiteral("UPDATE Transactions SET CategoryID = ? WHERE AccountID = ? AND "
                                                "ID <= ? AND CategoryID BETWEEN ? AND ? + 51"),
                                 {category, f.account, f.lastSelectedId, f.firstCategory, f.firstCategory}, false);
        RecordSetPtr rs = f.db->SqlSelectFailsafe(
            QStringLiteral("SELECT ID, TransactionDate, Number, PayeeID, CategoryID, Withdrawal, Deposit, Memo, Status "
                           "FROM Transactions WHERE AccountID = ? AND ID <= ? AND CategoryID = ?"),
            {f.account, f.lastSelectedId, category});
        read = 0;
        for (; !rs->eof(); rs->moveNext())
            ++read;
        benchmark::DoNotOptimize(read);
    }
    state.counters["rows"] = static_cast<double>(read);
}

void BulkSetCategory10kOf50k_CommandWithRefresh(benchmark::State &state)
{
    Fixture &f = fixture();
    Preferences::SortColumn = 1;
    Preferences::SortBackwards = true;
    Preferences::TxRange = 0; // all dates
    BenchHost host;
    RegisterPage page(host);
    // The user's part in the dialog: the category typed, OK pressed.
    QString category;
    ScriptedInteraction user;
    user.onModal = [&category](QWidget *window) {
        auto *bulk = static_cast<BulkWindow *>(window);
        bulk->Combo()->setEditText(category);
        bulk->Combo_LostFocus();
        bulk->OkCancelButtonsContainer1()->OkButton()->click();
    };
    Interaction::install(&user);
    App::CurrentPage = 4;
    App::CurrentAccountID = f.account;
    page.RefreshPage();
    RegisterListBox &list = host.list;
    int selected = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QList<int> rows;
        for (int row = 0; row < list.RowCount(); ++row) {
            const QVariant tag = list.RowTag(row);
            if (tag.typeId() == QMetaType::Int && f.selected.contains(tag.toInt()))
                rows << row;
        }
        list.SetSelectedRows(rows);
        selected = int(rows.size());
        category = categoryName(*f.db, f.firstCategory + 1 + (round++ % 2));
        state.ResumeTiming();
        page.OpenSetBulkWindow(RegisterPage::BulkKind::Category);
        list.repaint();
    }
    state.counters["rows"] = list.RowCount();
    state.counters["selected"] = selected;
    Interaction::install(nullptr);
}

} // namespace

BENCHMARK(BulkSetCategory10kOf50k_BareUpdateAndReadChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BulkSetCategory10kOf50k_CommandWithRefresh)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &) { fixture(); });
}
