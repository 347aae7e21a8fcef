// Building and showing a register of 50,000 transactions, and refreshing one
// transaction's rows in it, beside a bare SQL read of the same rows with
// their payee names. A click on the Payee heading, a keystroke of the search
// and the refresh of one transaction each stand beside a floor of their own:
// the same keys sorted as a plain array, the same texts tested in one pass,
// the transaction's rows read back on the bare engine.

#include "core/App.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"
#include "support/WidgetBenchMain.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ListBoxExtensions.h"
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/RegisterListBox.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace {

constexpr int kTransactions = 50000;
const QDate kFirstDay(1800, 1, 1);
const QDate kLastDay(3000, 12, 31);

struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
    int other = 0;
    int sampleTransaction = 0;
};

// Account 1 holds 50,000 rows: its own transactions (a tenth split, a fifth
// transfers), transfers into it from account 2 and split lines of account 2's
// transactions, with 500 payees and the default categories. Without indexes
// the file is as an older version or another program wrote it.
Fixture *makeFixture(bool withIndexes)
{
    auto *made = BenchData::DeleteAtEnd(new Fixture);
    made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
    AppDatabase &db = *made->db;
    db.BeginTransactionFailsafe();
    db.AddDefaultCategories();
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID, "
                                         "LastFourDigits) VALUES ('Checking', 0, 1000, 1, '1234')"),
                          false);
    made->account = int(db.LastRowId());
    db.SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Savings', 0, 0, 1)"),
        false);
    made->other = int(db.LastRowId());
    const int firstCategory = BenchData::FirstCategoryId(db);
    db.SqlExecuteFailsafe(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                                         "INSERT INTO Payees (Name) SELECT 'Payee ' || i FROM n"),
                          false);
    // Own rows (80%), transfers into the account (10%), split lines into it (10%).
    db.SqlExecuteFailsafe(
        QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
            "INSERT INTO Transactions (AccountID, TransactionDate, Number, PayeeID, CategoryID, Withdrawal, "
            "Deposit, Memo, Status, Status2, Rate) "
            "SELECT CASE WHEN i % 10 IN (1, 2) THEN ?3 ELSE ?2 END, DATE('2015-01-01', '+' || (i % 3000) || ' days'), "
            "CASE WHEN i % 3 = 0 THEN CAST(1000 + i AS TEXT) ELSE 'ATM' END, 1 + (i % 500), "
            "CASE WHEN i % 10 = 2 THEN NULL WHEN i % 10 IN (1, 5) THEN (CASE WHEN i % 10 = 1 THEN ?2 ELSE ?3 END) "
            "     ELSE ?4 + (i % 50) END, "
            "CASE WHEN i % 2 = 0 THEN (i % 10000) / 100.0 END, CASE WHEN i % 2 = 1 THEN (i % 7000) / 100.0 END, "
            "'memo ' || i, i % 3, (i + 1) % 3, CASE WHEN i % 15 = 1 THEN 1.1 END FROM n"),
        {kTransactions, made->account, made->other, firstCategory}, false);
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Status) "
                                         "SELECT ID, ?1, Withdrawal / 2, Deposit / 2, ID % 3 FROM Transactions "
                                         "WHERE CategoryID IS NULL"),
                          {made->account}, false);
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Status) "
                                         "SELECT ID, ?1, Withdrawal / 2, Deposit / 2, 0 FROM Transactions "
                                         "WHERE CategoryID IS NULL"),
                          {firstCategory}, false);
    db.CommitTransactionFailsafe();
    if (withIndexes) {
        db.CreateIndexesFailsafe(true);
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
    } else {
        RecordSetPtr names = db.SqlSelectFailsafe(QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_autoindex%'"));
        QStringList indexes;
        for (; !names->eof(); names->moveNext())
            indexes << names->fieldAt(0).stringValue();
        names.reset();
        for (const QString &index : indexes)
            db.SqlExecuteFailsafe(QStringLiteral("DROP INDEX \"%1\"").arg(index), false);
    }
    RecordSetPtr sample = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID FROM Transactions WHERE AccountID = ? ORDER BY ID LIMIT 1 OFFSET 20000"),
        {made->account});
    made->sampleTransaction = sample->field(QStringLiteral("ID")).integerValue();
    return made;
}

Fixture &fixture()
{
    static Fixture *f = makeFixture(true);
    App::MainDatabase = f->db;
    return *f;
}

Fixture &fixtureWithoutIndexes()
{
    static Fixture *f = makeFixture(false);
    App::MainDatabase = f->db;
    return *f;
}

RegisterListBox &shownList()
{
    static RegisterListBox *list = [] {
        auto *made = new RegisterListBox;
        made->resize(1200, 700);
        made->show();
        made->SortByColumn(0, Qt::DescendingOrder);
        return made;
    }();
    return *list;
}

// What the register page does after the user sorted by a heading: the
// balances walked again from what the list keeps, no query.
void balancesAfterSort(RegisterListBox &list, int account)
{
    if (!UIHelpers::RewalkRegisterListBalances(list))
        UIHelpers::PopulateRegisterListBalances(account, list);
}

// What the register page does: build, sort by the preferred column, write the
// balances, and paint the visible rows.
void buildAndShow(RegisterListBox &list, int account)
{
    // The preferred order is set on the emptied list before the build, so the
    // build's one sort is the last.
    list.DeleteAllRows();
    list.SortByColumn(0, Qt::DescendingOrder);
    UIHelpers::PopulateRegisterList(account, -1, -1, list, kFirstDay, kLastDay, true, false, true, true, false, false,
                                    true, false);
    // The balances the build summed, as the page walks them.
    if (!UIHelpers::WriteBuiltRegisterBalances(account, list))
        UIHelpers::PopulateRegisterListBalances(account, list);
    list.SetListIndex(0);
    list.repaint();
}

// Bytes the program holds from the heap now.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The first opening of the register in a new list on fresh memory: the list
// of the iteration before is gone and its memory handed back to the system,
// so the rows land on pages that were never touched, as in a program that has
// just opened its file. Reports what the open register holds per row.
void Register50k_FirstOpeningOnFreshMemory(benchmark::State &state)
{
    Fixture &f = fixture();
    double bytesPerRow = 0;
    int rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const std::size_t before = heapInUse();
        auto list = std::make_unique<RegisterListBox>();
        list->resize(1200, 700);
        list->show();
        state.ResumeTiming();
        buildAndShow(*list, f.account);
        state.PauseTiming();
        rows = list->RowCount();
        bytesPerRow = double(heapInUse() - before) / std::max(rows, 1);
        list.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["bytes_per_row"] = bytesPerRow;
}

// A click on the Payee heading of the open register: the sort, then the
// balance columns brought up to the new order.
void Register50k_SortByPayee(benchmark::State &state)
{
    Fixture &f = fixture();
    RegisterListBox &list = shownList();
    buildAndShow(list, f.account);
    const int payee = 2;
    bool ascending = true;
    for (auto _ : state) {
        list.SortByColumn(payee, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        balancesAfterSort(list, f.account);
        list.repaint();
        ascending = !ascending;
    }
    list.SortByColumn(0, Qt::DescendingOrder);
}

// One keystroke of the register search in the open register ("payee 1" to
// "payee 12" or back): its rows hold compact records, tested by their values.
void Register50k_SearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    RegisterListBox &list = shownList();
    buildAndShow(list, f.account);
    const QString texts[] = {QStringLiteral("payee 12"), QStringLiteral("payee 1")};
    int k = 0;
    for (auto _ : state) {
        ListBoxExtensions::ShowRowsContaining(list, texts[k++ % 2]);
        list.repaint();
    }
    state.counters["shown"] = list.RowCount();
    ListBoxExtensions::ShowRowsContaining(list, QString());
}

void Register50k_BareSqlReadWithPayeeNames(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchData::BareRegisterRead(*f.db, f.account));
}

void Register50kNoIndexes_BareSqlReadWithPayeeNames(benchmark::State &state)
{
    Fixture &f = fixtureWithoutIndexes();
    for (auto _ : state)
        benchmark::DoNotOptimize(BenchData::BareRegisterRead(*f.db, f.account));
}

void Register50kNoIndexes_BuildAndShow(benchmark::State &state)
{
    Fixture &f = fixtureWithoutIndexes();
    RegisterListBox &list = shownList();
    for (auto _ : state)
        buildAndShow(list, f.account);
    state.counters["rows"] = list.RowCount();
}

void Register50k_BuildAndShow(benchmark::State &state)
{
    Fixture &f = fixture();
    RegisterListBox &list = shownList();
    for (auto _ : state)
        buildAndShow(list, f.account);
    state.counters["rows"] = list.RowCount();
}

void Register50k_RefreshOneTransaction(benchmark::State &state)
{
    Fixture &f = fixture();
    RegisterListBox &list = shownList();
    buildAndShow(list, f.account);
    int row = -1;
    for (int i = 0; i < list.RowCount(); ++i) {
        if (RegisterRowTag::TransactionId(list.RowTag(i)) == f.sampleTransaction)
            row = i;
    }
    for (auto _ : state) {
        row = UIHelpers::PopulateRegisterList(f.account, f.sampleTransaction, row, list, kFirstDay, kLastDay, false,
                                              false, true, true, false, false, true, false);
        list.repaint();
    }
}

void Register50k_RefreshOneTransactionAndBalances(benchmark::State &state)
{
    Fixture &f = fixture();
    RegisterListBox &list = shownList();
    buildAndShow(list, f.account);
    int row = -1;
    for (auto _ : state) {
        row = UIHelpers::PopulateRegisterList(f.account, f.sampleTransaction, row, list, kFirstDay, kLastDay, false,
                                              false, true, true, false, false, true, false);
        UIHelpers::PopulateRegisterListBalances(f.account, list);
        list.repaint();
    }
}

void Register50k_BalancesOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    RegisterListBox &list = shownList();
    buildAndShow(list, f.account);
    for (auto _ : state)
        UIHelpers::PopulateRegisterListBalances(f.account, list);
}

// The floor of the click on Payee: each row's payee as its rank among the
// payees (ranked untimed) and its place in the register as it stands, newest
// first, sorted as one plain array.
void Register50k_FloorSortByPayee(benchmark::State &state)
{
    Fixture &f = fixture();
    RegisterListBox &list = shownList();
    buildAndShow(list, f.account);
    const int payee = 2;
    struct Key
    {
        quint32 rank;
        quint32 at;
    };
    std::map<QString, quint32> ranks;
    for (int row = 0; row < list.RowCount(); ++row)
        ranks.emplace(list.Model()->Cell(row, payee).text, 0);
    quint32 rank = 0;
    for (auto &[text, at] : ranks)
        at = rank++;
    std::vector<Key> keys;
    keys.reserve(std::size_t(list.RowCount()));
    for (int row = 0; row < list.RowCount(); ++row)
        keys.push_back({ranks[list.Model()->Cell(row, payee).text], quint32(row)});
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Key> sorted = keys;
        state.ResumeTiming();
        std::sort(sorted.begin(), sorted.end(),
                  [](const Key &a, const Key &b) { return std::tie(a.rank, a.at) < std::tie(b.rank, b.at); });
        benchmark::DoNotOptimize(sorted.data());
    }
    state.counters["rows"] = double(keys.size());
}

// The floor of a keystroke of the search: every distinct text of the rows
// (gathered untimed, each cell naming its text by number) tested once for the
// typed text, then one pass over the rows' cells.
void Register50k_FloorSearchKeystroke(benchmark::State &state)
{
    Fixture &f = fixture();
    RegisterListBox &list = shownList();
    buildAndShow(list, f.account);
    const int columns = list.ColumnCount();
    std::map<QString, quint32> numbers;
    std::vector<quint32> cells;
    cells.reserve(std::size_t(list.RowCount() * columns));
    for (int row = 0; row < list.RowCount(); ++row) {
        for (int column = 0; column < columns; ++column)
            cells.push_back(numbers.emplace(list.Model()->Cell(row, column).text, quint32(numbers.size())).first->second);
    }
    std::vector<QString> texts(numbers.size());
    for (const auto &[text, number] : numbers)
        texts[number] = text;
    const QString typed[] = {QStringLiteral("payee 12"), QStringLiteral("payee 1")};
    int k = 0;
    int shown = 0;
    std::vector<char> holds(texts.size());
    for (auto _ : state) {
        const QString &text = typed[k++ % 2];
        for (std::size_t t = 0; t < texts.size(); ++t)
            holds[t] = texts[t].contains(text, Qt::CaseInsensitive);
        shown = 0;
        for (std::size_t row = 0; row < cells.size(); row += std::size_t(columns)) {
            shown += std::any_of(cells.begin() + qsizetype(row), cells.begin() + qsizetype(row) + columns,
                                 [&holds](quint32 cell) { return holds[cell] != 0; });
        }
        benchmark::DoNotOptimize(shown);
    }
    state.counters["shown"] = shown;
}

// The floor of the refresh of one transaction: its row with its payee's name
// and its split lines read back on the bare engine.
void Register50k_FloorRefreshOneTransaction(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        for (const QString &sql :
             {QStringLiteral("SELECT t.*, p.Name FROM Transactions t LEFT JOIN Payees p ON p.ID = t.PayeeID "
                             "WHERE t.ID = ?"),
              QStringLiteral("SELECT * FROM Splits WHERE TransactionID = ?")}) {
            RecordSetPtr rs = f.db->SqlSelectFailsafe(sql, {f.sampleTransaction});
            for (; !rs->eof(); rs->moveNext()) {
                for (int i = 0; i < rs->fieldCount(); ++i)
                    benchmark::DoNotOptimize(rs->fieldAt(i).value());
            }
        }
    }
}
} // namespace

BENCHMARK(Register50k_BalancesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_BareSqlReadWithPayeeNames)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_BuildAndShow)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_FirstOpeningOnFreshMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_SortByPayee)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_FloorSortByPayee)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_FloorSearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_RefreshOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_FloorRefreshOneTransaction)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50k_RefreshOneTransactionAndBalances)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50kNoIndexes_BareSqlReadWithPayeeNames)->Unit(benchmark::kMillisecond);
BENCHMARK(Register50kNoIndexes_BuildAndShow)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return BenchData::RunWidgetBenchmarks(argc, argv, [](const QString &) {
        fixtureWithoutIndexes();
        fixture();
    });
}
