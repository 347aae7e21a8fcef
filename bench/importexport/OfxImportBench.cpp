// An OFX file of 10,000 to 500,000 bank transactions imported into one
// account (the kit's read, the walk through the bridge, the FITID check,
// import rules, payees and storing), beside the floor: bare prepared inserts
// of the same rows in one transaction, with the same indexes built after them.

#include "bridge/ReRIrar.h"
#include "importexport/engines/OfxImport.h"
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

// Used for both sides: the statement cycles through Payee 0 to Payee 499, and floorRows gives the
// ids 1 to 500 in the same cycle.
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
            // The dates repeat after 1,800 days, the last being 4 December 2024, which keeps them
            // inside the DTSTART and DTEND written above.
            const QDate date = QDate(2020, 1, 1).addDays(i % 1800);
            // Odd rows are positive and even rows negative, agreeing with CREDIT and DEBIT below.
            // Row 0 gives -1.00 and row 1 gives 1.37; sizes stay between 1.00 and 5000.99, so no
            // amount is zero and floorRows can tell the two kinds apart by sign.
            const qint64 cents = (i % 2 ? 1 : -1) * static_cast<qint64>(100 + (i * 37) % 500000);
            // The FITID is F and the row number, unique within the file, so the FITID check has no
            // repeats to find. Every fourth row has a check number and every third a memo, so both
            // present and absent fields occur.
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
    // Declared before db so that it is destroyed after it: the directory must outlast the open
    // database.
    QTemporaryDir folder;
    std::shared_ptr<AppDatabase> db;
    int account = 0;
};

std::unique_ptr<Target> newTarget()
{
    auto target = std::make_unique<Target>();
    target->db = BenchData::CreateFile(target->folder.filePath(QStringLiteral("bench.cqd")));
    // LastFourDigits holds the statement's whole ACCTID. Answers never picks an account, so the
    // import has to reach this one without help, and the benchmark checks that it did.
    target->db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, LastFourDigits, InitialBalance, "
                                                  "CurrencyID) VALUES ('Checking', 0, '555000111', 0, 1)"),
                                   true);
    target->account = static_cast<int>(target->db->LastRowId());
    // The search texts, no match 0 to no match 9, occur in none of the generated names or memos,
    // so the rules are there to be tried without fitting a row.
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
        ImportBenchRows::freshMemory();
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
    // A null pointer becomes an empty string. Otherwise the text is copied, so the result no
    // longer depends on the bridge's memory.
    return text ? QString::fromUtf8(text) : QString();
}

// The rows of the statement as the floor inserts them, read once through the
// bridge (outside the measured time), with the payee ids taken as known.
const std::vector<ImportFloor::StoredRow> &floorRows(int count)
{
    static QHash<int, std::vector<ImportFloor::StoredRow>> made;
    // The reference returned points into the hash, and adding another count may move the values,
    // so finish with one before asking for the next.
    if (made.contains(count))
        return made[count];
    const QByteArray path = statementPath(count).toUtf8();
    Initialize();
    if (BankStatement_ReadOFXDataFile(path.constData()) != 0)
        std::abort();
    std::vector<ImportFloor::StoredRow> rows;
    rows.reserve(static_cast<size_t>(count));
    const int held = BankStatement_AllTxCount();
    for (int i = 0; i < held; ++i) {
        // Rows without a check number, three of every four here, take the transaction type's
        // description instead.
        QString number = copy(BankStatement_AllTxCheckNumber(i));
        if (number.isEmpty())
            number = copy(BankStatement_AllTxTypeDescription(i));
        const QString date = copy(BankStatement_AllTxDatePosted(i));
        const double amount = copy(BankStatement_AllTxAmount(i)).toDouble();
        // The bridge's date is cut by position as MM/dd/yyyy: 01/02/2020 gives month 1, day 2 and
        // year 2020.
        const QDate day(date.mid(6, 4).toInt(), date.left(2).toInt(), date.mid(3, 2).toInt());
        const bool deposit = amount > 0;
        // The amount goes into one of two neighbouring fields and the other gets -1.0: an amount
        // of -1.00 is stored as 1.0 and -1.0, while 1.37 is stored as -1.0 and 1.37.
        rows.push_back(ImportFloor::StoredRow{day.toString(QStringLiteral("yyyy-MM-dd")).toUtf8(), number.toUtf8(),
                                              1 + i % kPayees, -1, deposit ? -1.0 : -amount, deposit ? amount : -1.0,
                                              copy(BankStatement_AllTxMemo(i)).toUtf8(),
                                              copy(BankStatement_AllTxFITID(i)).toUtf8()});
    }
    // The texts have been copied by now, so the rows stay valid whatever the bridge does next.
    Initialize();
    return made[count] = std::move(rows);
}

// The floor: the same rows stored the cheapest way with the same indexes
// (see ImportFloor.h). The file is not read in the measured time.
void BareInsert_Transactions(benchmark::State &state)
{
    // The rows are an argument, so they are ready before Measure starts, and reading the statement
    // can't fall into its timed loop.
    ImportFloor::Measure(state, newTarget, floorRows(static_cast<int>(state.range(0))));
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
