// A QIF import of 100,000 transactions into one account (reading, checking
// every amount and date, payees, categories and storing), beside a bare insert
// of the same rows.

#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/QifImport.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "support/BenchData.h"

#include "ImportBenchRows.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

using ImportBenchRows::kPayees;
using ImportBenchRows::kRows;
using ImportBenchRows::Row;
using ImportBenchRows::rows;

QString writeQif(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray text = "!Account\r\nNChecking\r\nTBank\r\n^\r\n!Type:Bank\r\n";
    for (const Row &row : rows()) {
        text += "D" + row.date.toString(QStringLiteral("M/d/yy")).toUtf8() + "\r\nT" + row.amount.toString(2).toUtf8() +
                "\r\nP" + row.payee.toUtf8() + "\r\nL" + row.category.toUtf8() + "\r\n";
        if (!row.number.isEmpty())
            text += "N" + row.number.toUtf8() + "\r\n";
        if (!row.memo.isEmpty())
            text += "M" + row.memo.toUtf8() + "\r\n";
        text += "CX\r\n^\r\n";
    }
    file.write(text);
    return path;
}

class Answers final : public ImportQuestions
{
public:
    std::optional<int> ChooseAccount(bool) override { return std::nullopt; }
    QString AskDateFormat(const DateSample &) override { return ImportValues::kTagMonthDayYear; }
};

struct ImportTarget
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
};

std::unique_ptr<ImportTarget> newTarget()
{
    auto target = std::make_unique<ImportTarget>();
    target->db = BenchData::CreateFile(target->folder.filePath(QStringLiteral("bench.cqd")));
    target->db->SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Checking', 0, 0, 1)"),
        true);
    target->account = static_cast<int>(target->db->LastRowId());
    return target;
}

QString qifPath()
{
    static QTemporaryDir folder;
    static const QString path = writeQif(folder.filePath(QStringLiteral("rows.qif")));
    return path;
}

void ImportQif_100000Transactions(benchmark::State &state)
{
    const QString path = qifPath();
    for (auto _ : state) {
        state.PauseTiming();
        auto target = newTarget();
        Answers answers;
        state.ResumeTiming();
        const QifImport::Result result = QifImport::ImportQif(path, *target->db, answers, QifImport::Settings{});
        state.PauseTiming();
        if (result.outcome != QifImport::Result::Outcome::Imported || result.newTransactionIds.size() != kRows)
            state.SkipWithError("the import did not store every row");
        target.reset();
        state.ResumeTiming();
    }
}

// The floor: the same rows, with the payee and category ids the import gives
// them already known, inserted in one transaction through one prepared insert.
void BareInsert_100000QifRows(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto target = newTarget();
        AppDatabase &db = *target->db;
        state.ResumeTiming();
        db.BeginTransactionFailsafe();
        sqldb::Statement insert(db, QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Number, "
                                                   "PayeeID, CategoryID, Withdrawal, Deposit, Memo, Status, Status2) "
                                                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        int i = 0;
        for (const Row &row : rows()) {
            const bool deposit = row.amount.raw() > 0;
            const int payeeId = 1 + i % kPayees;
            const int categoryId = 100 + (i % 5) * 5 + i % 20;
            ++i;
            if (!insert.execute({target->account, QVariant(row.date),
                                 row.number.isEmpty() ? QVariant() : QVariant(row.number), payeeId, categoryId,
                                 deposit ? QVariant() : QVariant((-row.amount).toDouble()),
                                 deposit ? QVariant(row.amount.toDouble()) : QVariant(),
                                 row.memo.isEmpty() ? QVariant() : QVariant(row.memo), 1, 0}))
                state.SkipWithError("insert failed");
        }
        db.CommitTransactionFailsafe();
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(ImportQif_100000Transactions)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareInsert_100000QifRows)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
