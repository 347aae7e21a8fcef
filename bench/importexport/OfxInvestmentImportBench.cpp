// An OFX investment statement of 16,000 trades in 16,000 securities imported
// into one brokerage account: the kit's read, the security list looked up
// for every trade, each security found or added, and storing.

#include "importexport/engines/OfxImport.h"
#include "store/AppDatabase.h"
#include "support/BenchData.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kSecurities = 16000;
constexpr int kTrades = 16000;

QByteArray cusip(int i)
{
    return QByteArray::number(100000000 + i);
}

QString statementPath()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("investments.ofx"));
        QByteArray text = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\nCHARSET:1252\n"
                          "COMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n<OFX>\n<INVSTMTMSGSRSV1><INVSTMTTRNRS>"
                          "<TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><INVSTMTRS><DTASOF>20241231<CURDEF>USD"
                          "<INVACCTFROM><BROKERID>broker.example.com<ACCTID>160001600</INVACCTFROM><INVTRANLIST>"
                          "<DTSTART>20200101<DTEND>20241231\n";
        text.reserve((kTrades + kSecurities) * 260);
        for (int i = 0; i < kTrades; ++i) {
            const QDate date = QDate(2020, 1, 1).addDays(i % 1800);
            // Each trade names a security of the list, met in an order unlike the list's.
            const int security = static_cast<int>((static_cast<qint64>(i) * 7919) % kSecurities);
            text += "<BUYSTOCK><INVBUY><INVTRAN><FITID>T" + QByteArray::number(i) + "<DTTRADE>" +
                    date.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "</INVTRAN><SECID><UNIQUEID>" +
                    cusip(security) + "<UNIQUEIDTYPE>CUSIP</SECID><UNITS>" + QByteArray::number(1 + i % 50) +
                    "<UNITPRICE>10.00<TOTAL>-" + QByteArray::number(10 * (1 + i % 50)) +
                    ".00<SUBACCTSEC>CASH<SUBACCTFUND>CASH</INVBUY><BUYTYPE>BUY</BUYSTOCK>\n";
        }
        text += "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1>\n<SECLISTMSGSRSV1><SECLIST>\n";
        for (int i = 0; i < kSecurities; ++i)
            text += "<STOCKINFO><SECINFO><SECID><UNIQUEID>" + cusip(i) + "<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Company " +
                    QByteArray::number(i) + "<TICKER>TK" + QByteArray::number(i) + "</SECINFO></STOCKINFO>\n";
        text += "</SECLIST></SECLISTMSGSRSV1></OFX>\n";
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly))
            std::abort();
        out.write(text);
        return file;
    }();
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
                                                  "CurrencyID) VALUES ('Brokerage', 6, '160001600', 0, 1)"),
                                   true);
    target->account = static_cast<int>(target->db->LastRowId());
    return target;
}

class Answers final : public OfxImport::OfxImportQuestions
{
public:
    std::optional<int> ChooseOfxAccount(const OfxImport::StatementSummary &) override { return std::nullopt; }
    std::optional<int> ChooseInvestmentTransferAccount() override { return std::nullopt; }
};

void ImportOfx_16000Securities16000Trades(benchmark::State &state)
{
    const QString path = statementPath();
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
        const bool stored = result.accountId == target->account && ids.size() == kTrades;
        target.reset();
        if (!stored) {
            std::fprintf(stderr, "outcome %d, account %d, %lld stored: %s\n", static_cast<int>(result.outcome),
                         result.accountId, static_cast<long long>(ids.size()), qPrintable(result.message));
            state.SkipWithError("the import did not store every trade");
            break;
        }
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(ImportOfx_16000Securities16000Trades)->Unit(benchmark::kMillisecond)->Iterations(3);
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
