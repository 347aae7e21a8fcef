// An OFX investment statement of 16,000 trades in 16,000 securities imported
// into one brokerage account: the kit's read, the security list looked up
// for every trade, each security found or added, and storing; beside it the
// floor: the same securities and trades stored the cheapest way.

#include "importexport/engines/OfxImport.h"
#include "store/AppDatabase.h"
#include "support/BenchData.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSecurities = 16000;
constexpr int kTrades = 16000;

QByteArray cusip(int i)
{
    // Ids keep nine digits because counting starts at 100000000: security 42 becomes 100000042.
    // The trades and the security list both get their ids here, so they match.
    return QByteArray::number(100000000 + i);
}

QString statementPath()
{
    // Being static, folder can be used by the lambda without a capture, and it comes first because
    // path's initializer writes into it.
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
            // 7919 and 16,000 share no factor, so the 16,000 trades name each security exactly
            // once: trade 1 takes 7919, trade 2 takes 15838 and trade 3 wraps round to 7757. Units
            // cycle from 1 to 50 at a price of 10.00, and the total is their product with a minus
            // sign; trade 3 buys 4 for -40.00.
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
    // LastFourDigits equals the ACCTID in the statement. Answers picks no account, so the import
    // must find this one by itself to pass the check on accountId.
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
        // Compared before the target is released, because the account id is read from it.
        const bool stored = result.accountId == target->account && ids.size() == kTrades;
        target.reset();
        if (!stored) {
            std::fprintf(stderr, "outcome %d, account %d, %lld stored: %s\n", static_cast<int>(result.outcome),
                         result.accountId, static_cast<long long>(ids.size()), qPrintable(result.message));
            // The break below is needed because SkipWithError does not leave a range-based loop by
            // itself.
            state.SkipWithError("the import did not store every trade");
            break;
        }
        state.ResumeTiming();
    }
}

bool exec(sqlite3 *db, const char *sql)
{
    // The callback and error text are both left out: returned rows are ignored and the caller
    // learns only whether the SQL succeeded.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// The securities and the trades as the import stores them, bound through one
// prepared insert each of the engine's own interface in one transaction,
// with the transactions' indexes dropped first and built again before the
// commit (as the import floors of CSV, QIF and OFX statements store theirs).
// The file is not read in the measured time.
bool storeBare(sqlite3 *db, int account)
{
    if (!exec(db, "BEGIN"))
        return false;
    std::vector<QByteArray> names;
    std::vector<QByteArray> indexes;
    sqlite3_stmt *stmt = nullptr;
    // Indexes SQLite makes by itself for UNIQUE and PRIMARY KEY constraints have no SQL text and
    // can't be dropped, so they are left out here and stay in force during the inserts.
    if (sqlite3_prepare_v2(db,
                           "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'Transactions' "
                           "AND sql IS NOT NULL",
                           -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        names.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        indexes.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1)));
    }
    // The query must be finished before the drops below: SQLite refuses to drop an index while a
    // statement is still reading. This is why the names are gathered first.
    sqlite3_finalize(stmt);
    for (const QByteArray &name : names) {
        if (!exec(db, ("DROP INDEX \"" + name + "\"").constData()))
            return false;
    }
    bool ok = sqlite3_prepare_v2(db, "INSERT INTO Investments (Name, Symbol, CurrencyID) VALUES (?, ?, 1)", -1, &stmt,
                                 nullptr) == SQLITE_OK;
    const sqlite3_int64 firstSecurity = sqlite3_last_insert_rowid(db) + 1;
    for (int i = 0; ok && i < kSecurities; ++i) {
        const QByteArray name = "Company " + QByteArray::number(i);
        const QByteArray symbol = "TK" + QByteArray::number(i);
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because name and symbol end with
        // this pass while bindings survive the reset.
        sqlite3_bind_text(stmt, 1, name.constData(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(stmt, 2, symbol.constData(), static_cast<int>(symbol.size()), SQLITE_TRANSIENT);
        // The outcome is taken before the reset, which readies the statement for new values;
        // binding to a stepped statement without a reset is an error. A failed step ends the loop
        // through ok.
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // Only the six question marks are bound, numbered in their own order and not by column: the
    // memo is the literal NULL, so parameter 4 is FiTId. Price 10.0 and fee 0 are fixed in the
    // text.
    ok = ok && sqlite3_prepare_v2(db,
                                  "INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, Memo, Status, "
                                  "Status2, FiTId, InvestmentTransaction, InvestmentID, InvestmentAction, "
                                  "InvestmentQuantity, InvestmentPrice, InvestmentFee) "
                                  "VALUES (?, ?, ?, NULL, 1, 0, ?, 1, ?, 0, ?, 10.0, 0)",
                                  -1, &stmt, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < kTrades; ++i) {
        const QByteArray date = QDate(2020, 1, 1).addDays(i % 1800).toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        const QByteArray fitId = "T" + QByteArray::number(i);
        // The same formula as in the statement, so trade i picks the same place in the security
        // list; change both together.
        const int security = static_cast<int>((static_cast<qint64>(i) * 7919) % kSecurities);
        sqlite3_bind_int(stmt, 1, account);
        sqlite3_bind_text(stmt, 2, date.constData(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
        // The statement's negative total is stored as a positive withdrawal: trade 3 gives 40.0
        // here and a quantity of 4 below.
        sqlite3_bind_double(stmt, 3, 10.0 * (1 + i % 50));
        sqlite3_bind_text(stmt, 4, fitId.constData(), static_cast<int>(fitId.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(stmt, 5, firstSecurity + security);
        sqlite3_bind_int(stmt, 6, 1 + i % 50);
        ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    // Rebuilt from the SQL saved before the drop, so the table ends with the indexes it started
    // with. Once one fails, ok stops the rest from being tried.
    for (const QByteArray &sql : indexes)
        ok = ok && exec(db, sql.constData());
    // The exec call comes first so that the COMMIT or ROLLBACK runs either way. ok is tested again
    // because a successful ROLLBACK must still report failure.
    return exec(db, ok ? "COMMIT" : "ROLLBACK") && ok;
}

void BareInsert_16000Securities16000Trades(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto target = newTarget();
        state.ResumeTiming();
        if (!storeBare(target->db->handle(), target->account)) {
            state.SkipWithError("the floor's insert failed");
            break;
        }
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
}

} // namespace

// The number of passes is fixed at three for both benchmarks, so the library does not repeat the
// untimed setup until it has measured enough time.
BENCHMARK(ImportOfx_16000Securities16000Trades)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BareInsert_16000Securities16000Trades)->Unit(benchmark::kMillisecond)->Iterations(3);
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
