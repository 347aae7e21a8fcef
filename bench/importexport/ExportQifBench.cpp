// The QIF export of a file of 100,000 transactions over four accounts
// (transfers, rates and split lines as BenchData makes them), beside a bare
// read of the rows the export writes: every account's own rows, transfers in
// and split lines in (with payee names) and its own split lines.

#include "importexport/engines/QifExport.h"
#include "store/AppDatabase.h"
#include "support/BenchCleanup.h"
#include "support/BenchData.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

constexpr int kRows = 100000;
constexpr int kAccounts = 4;

struct Fixture
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int firstAccount = 0;
};

Fixture &fixture()
{
    static Fixture *f = [] {
        auto *made = BenchData::DeleteAtEnd(new Fixture);
        made->db = BenchData::CreateFile(made->folder.filePath(QStringLiteral("bench.cqd")));
        AppDatabase &db = *made->db;
        db.BeginTransactionFailsafe();
        db.AddDefaultCategories();
        for (int i = 0; i < kAccounts; ++i) {
            db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) "
                                                 "VALUES (?, 0, 100, 1)"),
                                  {QStringLiteral("Account %1").arg(i)}, false);
            if (i == 0)
                made->firstAccount = static_cast<int>(db.LastRowId());
        }
        BenchData::AddTransactions(db, kRows, made->firstAccount, kAccounts, BenchData::FirstCategoryId(db));
        db.CommitTransactionFailsafe();
        db.SqlExecuteFailsafe(QStringLiteral("ANALYZE"), false);
        return made;
    }();
    return *f;
}

void ExportQif_100000Transactions(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = f.folder.filePath(QStringLiteral("out.qif"));
    for (auto _ : state) {
        if (!QifExport::ExportQif(target, *f.db))
            state.SkipWithError("the export failed");
    }
    state.counters["bytes"] = static_cast<double>(QFileInfo(target).size());
}

// The floor: the same rows read with every column fetched once, nothing
// formatted or written.
void BareRead_SameRows(benchmark::State &state)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (int account = f.firstAccount; account < f.firstAccount + kAccounts; ++account) {
            rows += BenchData::BareRegisterRead(*f.db, account);
            RecordSetPtr rs = f.db->SqlSelectFailsafe(
                QStringLiteral("SELECT s.* FROM Splits s JOIN Transactions t ON t.ID = s.TransactionID "
                               "WHERE t.AccountID = ?"),
                {account});
            const int fields = rs->fieldCount();
            for (; !rs->eof(); rs->moveNext()) {
                for (int i = 0; i < fields; ++i)
                    benchmark::DoNotOptimize(rs->fieldAt(i).value());
                ++rows;
            }
        }
    }
    state.counters["rows"] = rows;
}

} // namespace

BENCHMARK(ExportQif_100000Transactions)->Unit(benchmark::kMillisecond);
BENCHMARK(BareRead_SameRows)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    BenchData::DeleteFixtures();
    return 0;
}
