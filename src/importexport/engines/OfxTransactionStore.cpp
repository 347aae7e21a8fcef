#include "importexport/engines/OfxTransactionStore.h"

#include "importexport/engines/OfxImport.h"

#include "core/Clock.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"

#include <cstdlib>
#include <utility>


namespace OfxImport {

namespace {

const QString kInsertBank =
    QStringLiteral("INSERT INTO Transactions (TransactionDate, Number, PayeeID, CategoryID, Withdrawal, Deposit, "
                   "Rate, Memo, Status, Status2, AccountID, FiTId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kInsertInvestment = QStringLiteral(
    "INSERT INTO Transactions (TransactionDate, InvestmentID, InvestmentAction, InvestmentDividend, "
    "InvestmentQuantity, InvestmentPrice, InvestmentFee, Deposit, Withdrawal, CategoryID, InvestmentTransaction, "
    "Memo, Status, Status2, AccountID, FiTId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)");

enum Action
{
    Buy = 0,
    Sell = 1,
    Dividend = 2,
    ReinvestDividend = 3,
    Withdrawal = 6,
    Deposit = 7,
};

// The action of an investment record, or -1 for a record that is not stored.
int actionOf(int typeCode, Money total)
{
    switch (typeCode) {
    case 0: case 1: case 2: case 3: case 4:
        return Buy;
    case 6: case 12:
        return Dividend;
    case 7: case 10:
        return Withdrawal;
    case 11:
        return ReinvestDividend;
    case 13: case 14: case 15: case 16: case 17:
        return Sell;
    case TransactionStore::kInvBankTran:
        return total.raw() > 0 ? Deposit : Withdrawal;
    default:
        return -1;
    }
}

QVariant money(Money value)
{
    return QVariant(value.toDouble());
}

Money abs(Money value)
{
    return value.raw() < 0 ? -value : value;
}

// Number text: a numeric reference loses its leading zeros ("000123" is 123);
// anything else stays as it is.
QString normalisedNumber(const QString &number)
{
    // Only digits, with one optional sign and one decimal point, count as a number.
    qsizetype i = 0;
    if (i < number.size() && (number.at(i) == u'+' || number.at(i) == u'-'))
        ++i;
    bool digits = false;
    bool point = false;
    for (; i < number.size(); ++i) {
        const QChar c = number.at(i);
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point && digits)
            point = true;
        else
            return number;
    }
    if (!digits)
        return number;
    bool ok = false;
    const Money value = Money::fromString(number, &ok);
    if (!ok)
        return number;
    QString text = QString::number(value.raw() / Money::kScale);
    if (value.raw() < 0 && value.raw() / Money::kScale == 0)
        text.prepend(u'-');
    const qint64 fraction = std::abs(value.raw() % Money::kScale);
    if (fraction != 0) {
        QString decimals = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (decimals.endsWith(u'0'))
            decimals.chop(1);
        text += u'.' + decimals;
    }
    return text;
}

// The data file's base currency, NULL when it has none.
QVariant baseCurrency(AppDatabase &db)
{
    RecordSetPtr base =
        db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency <> 0 ORDER BY ID LIMIT 1"));
    return base->eof() ? QVariant() : QVariant(base->fieldAt(0).integerValue());
}

// A new security named and symbolled after the text, price 0 today.
int insertSecurity(AppDatabase &db, const QString &symbol, const QVariant &currency)
{
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Investments (Name, Symbol, CurrencyID, Price, PriceDate) "
                                         "VALUES (?, ?, ?, 0, ?)"),
                          {symbol, symbol, currency, QVariant(Clock::today())}, false);
    return static_cast<int>(db.LastRowId());
}

// The security of an investment record as FindOrAddSecurity describes it,
// found in the lookup, which learns of the security when one is added.
int findOrAddSecurity(AppDatabase &db, SecurityLookup &securities, const QString &ticker, const QString &securityId,
                      const QVariant &currency)
{
    int id = securities.BySymbol(ticker);
    if (id == -1)
        id = securities.BySymbol(securityId);
    if (id == -1 && !ticker.isEmpty())
        id = securities.ByName(ticker);
    if (id != -1)
        return id;
    const QString symbol = ticker.isEmpty() ? securityId : ticker;
    id = insertSecurity(db, symbol, currency);
    securities.Added(id, symbol, symbol);
    return id;
}

} // namespace

TransactionStore::TransactionStore(AppDatabase &db, int accountId, QList<int> &newIds)
    : m_db(db)
    , m_accountId(accountId)
    , m_newIds(newIds)
    , m_insertBank(db, kInsertBank)
    , m_insertInvestment(db, kInsertInvestment)
    , m_lookups(db)
{
    if (!m_insertBank.isPrepared())
        FailSafe::ReportAndThrow(db, QStringLiteral("Error inserting record:"), QStringLiteral("InsertRecordFailsafe"),
                                 kInsertBank, true);
    if (!m_insertInvestment.isPrepared())
        FailSafe::ReportAndThrow(db, QStringLiteral("Error inserting record:"), QStringLiteral("InsertRecordFailsafe"),
                                 kInsertInvestment, true);
    // Through the index of accounts and dates each row is one more look-up
    // in the table; the rows of an account that holds a good part of the
    // file are read faster by one pass over the table in its own order.
    // Counting them stops at that part: the count costs no more than the
    // reading it decides.
    qint64 part = 0;
    {
        RecordSetPtr last = db.SqlSelectFailsafe(QStringLiteral("SELECT max(rowid) FROM Transactions"));
        part = last->fieldAt(0).int64Value() / 4;
    }
    RecordSetPtr counted = db.SqlSelectFailsafe(
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM Transactions WHERE AccountID = ? LIMIT ?)"),
        {accountId, part + 1});
    const qint64 rows = counted->fieldAt(0).int64Value();
    counted.reset();
    const bool scan = rows > part;
    m_fitIds.Reserve(static_cast<std::size_t>(scan ? 4 * part : rows));
    RecordSetPtr rs = db.SqlSelectFailsafe(
        scan ? QStringLiteral("SELECT FiTId FROM Transactions NOT INDEXED WHERE AccountID = ? AND FiTId IS NOT NULL")
             : QStringLiteral("SELECT FiTId FROM Transactions WHERE AccountID = ? AND FiTId IS NOT NULL"),
        {accountId});
    for (; !rs->eof(); rs->moveNext())
        m_fitIds.Insert(rs->textAt(0));
}

bool TransactionStore::knownFitId(const QString &fitId) const
{
    return m_fitIds.Contains(fitId);
}

bool TransactionStore::knownFitId(const char *fitId) const
{
    if (!fitId)
        return false;
    QByteArrayView bytes(fitId);
    for (const char c : bytes) {
        // Blanks beyond ASCII are trimmed as text trims them.
        if (static_cast<unsigned char>(c) > 0x7F)
            return knownFitId(QString::fromUtf8(bytes).trimmed());
    }
    return m_fitIds.Contains(bytes.trimmed());
}

void TransactionStore::beforeInsert()
{
    if (m_beforeFirstInsert)
        std::exchange(m_beforeFirstInsert, {})();
}

bool TransactionStore::AddTransactionToDB(const QDate &date, const QString &number, const QString &payeeText,
                                          Money amount, const QString &memoText, int categoryId, double rate,
                                          const QString &fitId, bool cleared, bool useFilters)
{
    const QByteArray fitIdBytes = fitId.toUtf8(); // looked up, then remembered
    if (m_fitIds.Contains(QByteArrayView(fitIdBytes)))
        return true;
    const QString payee = StripHtml(payeeText);
    const QString memo = StripHtml(memoText);
    const QString storedNumber = normalisedNumber(number);

    int payeeId = -1;
    if (useFilters) {
        if (!m_filters)
            m_filters.emplace(m_db);
        // One rule decides both: the first that matches.
        const ImportFilterLookup::Rule *rule = m_filters->Match(payee, memo);
        payeeId = rule ? rule->payeeId : -1;
        categoryId = rule ? rule->categoryId : -1;
    }
    if (payeeId == -1) {
        payeeId = m_lookups.PayeeFor(payee);
        if (payeeId == -1)
            return false;
    }
    if (categoryId == -1)
        categoryId = m_lookups.LastCategoryOf(payeeId);
    if (categoryId == m_accountId)
        categoryId = -1;
    const bool transfer = m_lookups.IsAccount(categoryId);
    const bool deposit = amount.raw() > 0;
    beforeInsert();
    // Bound one by one: a statement of many rows runs this insert for each.
    sqldb::Statement &row = m_insertBank;
    row.bind(1, date);
    row.bind(2, storedNumber);
    row.bind(3, payeeId);
    row.bind(4, categoryId);
    if (deposit) {
        row.bindNull(5);
        row.bind(6, amount.toDouble());
    } else {
        row.bind(5, (-amount).toDouble());
        row.bindNull(6);
    }
    if (rate != 0)
        row.bind(7, rate);
    else
        row.bindNull(7);
    row.bind(8, memo);
    row.bind(9, cleared ? 1 : 0);
    row.bind(10, cleared && transfer ? 1 : 0);
    row.bind(11, m_accountId);
    if (fitId.isEmpty())
        row.bindNull(12);
    else
        row.bind(12, fitId);
    if (!row.run())
        FailSafe::ReportAndThrow(m_db, QStringLiteral("Error inserting record:"), QStringLiteral("InsertRecordFailsafe"),
                                 row.sql(), true);
    m_newIds << static_cast<int>(m_db.LastRowId());
    m_fitIds.Insert(QByteArrayView(fitIdBytes));
    return true;
}

bool TransactionStore::IsSkippedType(int typeCode)
{
    return actionOf(typeCode, Money()) == -1;
}

const char *TransactionStore::TypeName(int typeCode)
{
    static const char *const names[] = {"BUYDEBT", "BUYMF", "BUYOPT", "BUYOTHER", "BUYSTOCK", "CLOSUREOPT",
                                        "INCOME", "INVEXPENSE", "JRNLFUND", "JRNLSEC", "MARGININTEREST",
                                        "REINVEST", "RETOFCAP", "SELLDEBT", "SELLMF", "SELLOPT", "SELLOTHER",
                                        "SELLSTOCK", "SPLIT", "TRANSFER", "INVBANKTRAN"};
    return typeCode >= 0 && typeCode <= kInvBankTran ? names[typeCode] : "unknown";
}

TransactionStore::Outcome TransactionStore::AddInvestmentTransactionToDB(const InvestmentRecord &record,
                                                                         bool cleared, int transferAccountId,
                                                                         bool transfer)
{
    const QString memo = StripHtml(record.memo);
    if (knownFitId(record.fitId))
        return Outcome::Known;
    const int action = actionOf(record.typeCode, record.total);
    if (action == -1)
        return Outcome::Skipped;
    if (transfer && (transferAccountId == -1 || transferAccountId == m_accountId))
        transfer = false;

    QVariant security, dividend, quantity, price, fee;
    if (action != Withdrawal && action != Deposit)
        security = securityFor(record.ticker, record.securityId);
    if (action == Dividend)
        dividend = money(record.total);
    if (action == Buy || action == Sell || action == ReinvestDividend) {
        // The statement gives shares signed by direction (a sale negative) and
        // a total that includes the costs: a buy costs shares times price plus
        // fees, a sale brings shares times price less fees.
        const Money shares = abs(record.units);
        const Money gross = Money::fromDouble(shares.toDouble() * record.unitPrice.toDouble());
        const Money costs = action == Sell ? gross - abs(record.total) : abs(record.total) - gross;
        quantity = money(shares);
        price = money(record.unitPrice);
        fee = money(costs.raw() > 0 ? costs : Money());
    }

    // The investment account's cash side. A bank transaction of the account
    // with a transfer account is an ordinary transfer: the amount stands on
    // the investment account's side and the other account sees it reversed.
    // A trade paid from (or into) another account keeps the investment form's
    // convention of the swapped side, which that account reads.
    const bool swapped = transfer && action != Withdrawal && action != Deposit;
    const bool positive = record.total.raw() > 0;
    QVariant depositValue, withdrawalValue;
    if (positive != swapped)
        depositValue = money(abs(record.total));
    else
        withdrawalValue = money(abs(record.total));

    const sqldb::Params values{QVariant(record.date), security, action, dividend, quantity, price, fee,
                               depositValue, withdrawalValue, transfer ? QVariant(transferAccountId) : QVariant(),
                               memo, cleared ? 1 : 0, cleared && transfer ? 1 : 0, m_accountId,
                               record.fitId.isEmpty() ? QVariant() : QVariant(record.fitId)};
    beforeInsert();
    if (!m_insertInvestment.execute(values))
        FailSafe::ReportAndThrow(m_db, QStringLiteral("Error inserting record:"),
                                 QStringLiteral("InsertRecordFailsafe"), m_insertInvestment.sql(), true);
    m_newIds << static_cast<int>(m_db.LastRowId());
    m_fitIds.Insert(record.fitId);
    return Outcome::Stored;
}

void TransactionStore::loadSecurities()
{
    m_securityLookup.emplace(m_db);
    m_baseCurrency = baseCurrency(m_db);
}

int TransactionStore::securityFor(const QString &ticker, const QString &securityId)
{
    const QString key = ticker + u'\n' + securityId;
    const auto it = m_securities.constFind(key);
    if (it != m_securities.cend())
        return it.value();
    int id = -1;
    try {
        if (!m_securityLookup)
            loadSecurities();
        id = findOrAddSecurity(m_db, *m_securityLookup, ticker, securityId, m_baseCurrency);
    } catch (const DatabaseException &) {
        // The database's own error has been shown; say what it means for the import.
        const QString name = (ticker.isEmpty() ? securityId : ticker).toUpper();
        ReportSecurityNotAdded(m_db, name);
        throw;
    }
    m_securities.insert(key, id);
    return id;
}

int FindOrAddSecurity(AppDatabase &db, const QString &ticker, const QString &securityId)
{
    SecurityLookup securities(db);
    return findOrAddSecurity(db, securities, ticker, securityId, baseCurrency(db));
}

} // namespace OfxImport
