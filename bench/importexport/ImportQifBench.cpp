// A QIF import of 10,000 to 500,000 transactions into one account (reading,
// checking every amount and date, payees, categories and storing), beside the
// floor: the cheapest store of the same rows with the same indexes.

#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/QifImport.h"
#include "platform/sql/LargeWriteCache.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "support/BenchData.h"

#include "ImportBenchRows.h"
#include "ImportFloor.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using ImportBenchRows::kPayees;
using ImportBenchRows::Row;
using ImportBenchRows::rows;

// Gives each row one QIF record and returns the path it was given. A file that can't be opened
// stops the program, so no import is timed against a missing file.
QString writeQif(const QString &path, int count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray text = "!Account\r\nNChecking\r\nTBank\r\n^\r\n!Type:Bank\r\n";
    for (const Row &row : rows(count)) {
        // Dates leave out leading zeros and carry a two-digit year, so 5 March 2021 becomes
        // D3/5/21. AskDateFormat below must name the same order, or day and month could be
        // swapped.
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
    // Members are destroyed in reverse order, so db lets go of the database before folder deletes
    // the directory that holds it. Keep folder first.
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
    // The row id belongs to the latest insert on the connection, so it has to be read before
    // anything else is inserted.
    target->account = static_cast<int>(target->db->LastRowId());
    return target;
}

QString qifPath(int count)
{
    // Both statics last until the program ends. A count's file is written at its first request and
    // reused by later runs, and the folder goes at exit.
    static QTemporaryDir folder;
    static QHash<int, QString> paths;
    if (!paths.contains(count))
        paths.insert(count, writeQif(folder.filePath(QStringLiteral("rows%1.qif").arg(count)), count));
    return paths.value(count);
}

void ImportQif_Transactions(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = qifPath(count);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass needs an empty account, since rows left by an earlier pass would change the
        // work being timed. Building the target stays outside the clock.
        auto target = newTarget();
        Answers answers;
        ImportBenchRows::freshMemory();
        state.ResumeTiming();
        const QifImport::Result result = QifImport::ImportQif(path, *target->db, answers, QifImport::Settings{});
        state.PauseTiming();
        // A pass counts only if the import reports success and returns one new id for each row; an
        // import that stored less would look faster.
        if (result.outcome != QifImport::Result::Outcome::Imported || result.newTransactionIds.size() != count)
            state.SkipWithError("the import did not store every row");
        target.reset();
        state.ResumeTiming();
    }
    ImportBenchRows::perRow(state);
}

// The floor: the same rows stored the cheapest way with the same indexes
// (see ImportFloor.h).
void BareInsert_QifRows(benchmark::State &state)
{
    ImportFloor::Measure(state, newTarget);
}

} // namespace

IMPORT_BENCH_SIZES(ImportQif_Transactions);
IMPORT_BENCH_SIZES(BareInsert_QifRows);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
