// An OFX file of 10,000 to 500,000 bank transactions imported into one
// account (the kit's read, the walk through the bridge, the FITID check,
// import rules, payees and storing), beside the floor: bare prepared inserts
// of the same rows in one transaction, with the same indexes built after them.

#include "bridge/ReRIrar.h"
#include "importexport/engines/OfxImport.h"
#include "platform/sql/LargeWriteCache.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "store/DeferredIndexes.h"
#include "support/BenchData.h"

#include "ImportBenchRows.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <optional>
#include <vector>

namespace {

constexpr int kPayees = 500;

QString statementPath(int count)
{
    static QTemporaryDir folder;
    static QHash<int, QString> paths;
    if (paths.contains(count))
        return paths.value(count);
    const QString path = [&] {
        const QString file = folder.filePath(QStringLiteral("statement%1.ofx").arg(count));
        QByteArray text = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
                          "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS>"
                          "<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><STMTRS><CURDEF>USD<BANKACCTFROM>"
                          "<BANKID>021000021<ACCTID>555000111<ACCTTYPE>CHECKING</BANKACCTFROM><BANKTRANLIST>"
                          "<DTSTART>20200101<DTEND>20241231\n";
        text.reserve(count * 160);
        for (int i = 0; i < count; ++i) {
            const QDate date = QDate(2020, 1, 1).addDays(i % 1800);
            const qint64 cents = (i % 2 ? 1 : -1) * static_cast<qint64>(100 + (i * 37) % 500000);
            text += "<STMTTRN><TRNTYPE>" + QByteArray(i % 2 ? "CREDIT" : "DEBIT") + "<DTPOSTED>" +
                    date.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "<TRNAMT>" +
                    QByteArray::number(static_cast<double>(cents) / 100.0, 'f', 2) + "<FITID>F" +
                    QByteArray::number(i) + (i % 4 == 0 ? "<CHECKNUM>" + QByteArray::number(1000 + i) : "") +
                    "<NAME>Payee " + QByteArray::number(i % kPayees) +
                    (i % 3 == 0 ? "<MEMO>card payment " + QByteArray::number(i % 97) : "") + "</STMTTRN>\n";
        }
        text += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        out.write(text);
        return file;
    }();
    paths.insert(count, path);
    return path;
}

struct Target
{
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
};

std::unique_ptr<Target> newTarget()
{
    auto target = std::make_unique<Target>();
    target->db = BenchData::CreateFile(target->folder.filePath(QStringLiteral("bench.cqd")));
    target->db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, LastFourDigits, InitialBalance, "
                                                  "CurrencyID) VALUES ('Checking', 0, '555000111', 0, 1)"),
                                   true);
    target->account = static_cast<int>(target->db->LastRowId());
    for (int i = 0; i < 10; ++i)
        target->db->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES (?, -1, -1)"),
            {QStringLiteral("no match %1").arg(i)}, true);
    return target;
}

class Answers final : public OfxImport::OfxImportQuestions
{
public:
    std::optional<int> ChooseOfxAccount(const OfxImport::StatementSummary &) override { return std::nullopt; }
    std::optional<int> ChooseInvestmentTransferAccount() override { return std::nullopt; }
};

void ImportOfx_Transactions(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    const QString path = statementPath(count);
    for (auto _ : state) {
        state.PauseTiming();
        auto target = newTarget();
        Answers answers;
        QList<int> ids;
        OfxImport::WalkContext context;
        context.newTransactionIds = &ids;
        state.ResumeTiming();
        const OfxImport::FileResult result = OfxImport::ImportOfx(path, *target->db, answers, context);
        state.PauseTiming();
        if (result.accountId != target->account || ids.size() != count)
            state.SkipWithError("the import did not store every transaction");
        target.reset();
        state.ResumeTiming();
    }
    ImportBenchRows::perRow(state);
}

QString copy(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// The rows of the statement as the floor inserts them, read once through the
// bridge (outside the measured time): every column bound, the payee ids
// already known.
const std::vector<sqldb::Params> &floorRows(int count, int account)
{
    static QHash<int, std::vector<sqldb::Params>> made;
    if (made.contains(count))
        return made[count];
    const QByteArray path = statementPath(count).toUtf8();
    Initialize();
    if (BankStatement_ReadOFXDataFile(path.constData()) != 0)
        std::abort();
    std::vector<sqldb::Params> rows;
    rows.reserve(static_cast<size_t>(count));
    const int held = BankStatement_AllTxCount();
    for (int i = 0; i < held; ++i) {
        QString number = copy(BankStatement_AllTxCheckNumber(i));
        if (number.isEmpty())
            number = copy(BankStatement_AllTxTypeDescription(i));
        const QString date = copy(BankStatement_AllTxDatePosted(i));
        const double amount = copy(BankStatement_AllTxAmount(i)).toDouble();
        const QDate day(date.mid(6, 4).toInt(), date.left(2).toInt(), date.mid(3, 2).toInt());
        const bool deposit = amount > 0;
        rows.push_back({QVariant(day), number, 1 + i % kPayees, -1, deposit ? QVariant() : QVariant(-amount),
                        deposit ? QVariant(amount) : QVariant(), QVariant(), copy(BankStatement_AllTxMemo(i)), 1, 0,
                        account, copy(BankStatement_AllTxFITID(i))});
    }
    Initialize();
    return made[count] = std::move(rows);
}

// The floor: the same rows inserted bare through one prepared statement in
// one transaction, the table's indexes built once after them, as the import
// builds them. The file is not read in the measured time.
void BareInsert_Transactions(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto target = newTarget();
        AppDatabase &db = *target->db;
        const std::vector<sqldb::Params> &rows = floorRows(static_cast<int>(state.range(0)), target->account);
        if (rows.empty() || rows.front().at(10).toInt() != target->account)
            state.SkipWithError("the rows belong to another account");
        state.ResumeTiming();
        // The page cache the import widens for its write, so the floor is the
        // cost of the rows and their indexes alone; given back before the
        // file goes.
        std::optional<sqldb::LargeWriteCache> cache(std::in_place, db);
        db.BeginTransactionFailsafe();
        {
            DeferredIndexes indexes(db, QStringLiteral("Transactions"), static_cast<qint64>(rows.size()));
            sqldb::Statement insert(db, QStringLiteral("INSERT INTO Transactions (TransactionDate, Number, PayeeID, "
                                                       "CategoryID, Withdrawal, Deposit, Rate, Memo, Status, "
                                                       "Status2, AccountID, FiTId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                                       "?, ?, ?, ?)"));
            for (const sqldb::Params &row : rows) {
                if (!insert.execute(row))
                    state.SkipWithError("insert failed");
            }
            indexes.BuildFailsafe();
        }
        db.CommitTransactionFailsafe();
        cache.reset();
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    ImportBenchRows::perRow(state);
}

} // namespace

IMPORT_BENCH_SIZES(ImportOfx_Transactions);
IMPORT_BENCH_SIZES(BareInsert_Transactions);
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
