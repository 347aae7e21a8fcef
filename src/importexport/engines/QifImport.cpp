#include "importexport/engines/QifImport.h"

#include "importexport/engines/CsvReader.h"
#include "importexport/engines/ImportLookups.h"
#include "importexport/engines/ImportQuestions.h"
#include "importexport/engines/ImportValues.h"
#include "platform/sql/SqlStatement.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"

#include "app/core/Clock.h"
#include "app/core/Money.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSet>

#include <deque>
#include <optional>

namespace QifImport {

namespace {

constexpr int kBank = 0;
constexpr int kOtherAsset = 4;
constexpr int kOtherLiability = 5;
constexpr int kInvestment = 6;

enum Action
{
    Buy = 0,
    Sell = 1,
    Dividend = 2,
    ReinvestDividend = 3,
    ShortSell = 4,
    CoverShort = 5,
    Withdrawal = 6,
    Deposit = 7,
    MiscIncome = 8,
    MiscExpense = 9,
};

// ---------------------------------------------------------------------------
// The file as read

struct Split
{
    int line = 0;
    QString category;
    QString memo;
    QString amountText;
    int amountLine = 0;
    Money amount;
};

struct Record
{
    int line = 0; // where the record begins
    QString dateText;
    int dateLine = 0;
    std::optional<ImportValues::DateNumbers> numbers;
    QDate date;
    QString number; // check number, or the action word of an investment record
    QString payee;
    QString memo;
    QString category;
    QString amountText;
    int amountLine = 0;
    QString otherAmountText; // U: the same amount as T in newer files
    int otherAmountLine = 0;
    Money amount;
    bool cleared = false;
    QList<Split> splits;
    bool splitOpen = false;
    QString security;
    QString priceText, quantityText, commissionText;
    int priceLine = 0, quantityLine = 0, commissionLine = 0;
    Money price, quantity, commission;

    bool isEmpty() const
    {
        return dateText.isEmpty() && number.isEmpty() && payee.isEmpty() && memo.isEmpty() && category.isEmpty() &&
               amountText.isEmpty() && otherAmountText.isEmpty() && !cleared && splits.isEmpty() &&
               security.isEmpty() && priceText.isEmpty() && quantityText.isEmpty() && commissionText.isEmpty();
    }
    bool hasDate() const { return !dateText.trimmed().isEmpty(); }
};

struct Register
{
    int line = 0;         // the header's line, or the first record's
    int kind = -1;        // kBank or kInvestment; -1 when no header says (records before any header)
    int account = -1;     // index into Parsed::accounts, -1 when no account record stands before it
    // A deque: records never move once read, and a large register grows
    // without copying what it holds.
    std::deque<Record> records;
};

struct AccountRecord
{
    int line = 0;
    QString name;
    int type = kBank;
    bool typeGiven = false;
    QString notes;
};

struct CategoryRecord
{
    QString path;
    bool expense = true;
};

struct SecurityRecord
{
    QString name;
    QString symbol;
};

struct Parsed
{
    QList<CategoryRecord> categories;
    QList<SecurityRecord> securities;
    QList<AccountRecord> accounts;
    QList<Register> registers;
};

// The account types the words of "T" lines and "!Type:" headers name;
// -1 for a word that names none. Other programs write "Oth A" and "Oth L".
int accountTypeOfWord(const QString &word)
{
    static const QHash<QString, int> types = {
        {QStringLiteral("BANK"), kBank},           {QStringLiteral("CCARD"), 1},
        {QStringLiteral("CASH"), 2},               {QStringLiteral("OTHERA"), kOtherAsset},
        {QStringLiteral("OTHER A"), kOtherAsset},  {QStringLiteral("OTH A"), kOtherAsset},
        {QStringLiteral("OTHERL"), kOtherLiability}, {QStringLiteral("OTHER L"), kOtherLiability},
        {QStringLiteral("OTH L"), kOtherLiability}, {QStringLiteral("INVST"), kInvestment},
        {QStringLiteral("PORT"), kInvestment},     {QStringLiteral("MUTUAL"), kInvestment},
        {QStringLiteral("401(K)/403(B)"), kInvestment}};
    return types.value(word.simplified().toUpper(), -1);
}

// A category text as the file writes it, without its class ("Groceries/Business"
// is Groceries) and with "Category|[Account]" read as the account.
QString categoryOf(const QString &text)
{
    QString value = text.trimmed();
    // Most category texts need none of the work below.
    if (!value.startsWith(u'[') && !value.contains(u'/') && !value.contains(u'|') &&
        !value.contains(QLatin1String(" :")) && !value.contains(QLatin1String(": ")))
        return value;
    const qsizetype bar = value.indexOf(QStringLiteral("|["));
    if (bar >= 0 && value.endsWith(u']'))
        value = value.mid(bar + 1);
    if (value.startsWith(u'[')) {
        const qsizetype close = value.indexOf(u']');
        if (close > 0)
            return QStringLiteral("[") + value.mid(1, close - 1).trimmed() + QStringLiteral("]");
        return value;
    }
    const qsizetype slash = value.indexOf(u'/');
    if (slash >= 0)
        value = value.left(slash);
    // "Auto : Fuel" and "Auto:Fuel" are one path.
    QStringList levels = value.split(u':');
    for (QString &level : levels)
        level = level.trimmed();
    return levels.join(u':');
}

bool namesAccount(const QString &category)
{
    return category.size() >= 2 && category.startsWith(u'[') && category.endsWith(u']');
}

QString accountNameOf(const QString &category)
{
    return category.mid(1, category.size() - 2).trimmed();
}

class Reader
{
public:
    Parsed Read(const QString &text)
    {
        int lineNumber = 0;
        qsizetype at = 0;
        const qsizetype n = text.size();
        while (at <= n) {
            qsizetype end = at;
            while (end < n && text.at(end) != u'\n' && text.at(end) != u'\r')
                ++end;
            ++lineNumber;
            line(text.mid(at, end - at).trimmed(), lineNumber);
            if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
                ++end;
            at = end + 1;
        }
        endOfSection();
        return std::move(m_parsed);
    }

private:
    enum class Section { None, Categories, Securities, Accounts, Register, Other };

    void line(const QString &text, int number)
    {
        if (text.isEmpty())
            return;
        if (text.startsWith(u'!')) {
            header(text.mid(1).trimmed(), number);
            return;
        }
        const QChar letter = text.at(0).toUpper();
        const QString value = text.mid(1);
        switch (m_section) {
        case Section::Categories:
            categoryLine(letter, value);
            break;
        case Section::Securities:
            securityLine(letter, value);
            break;
        case Section::Accounts:
            accountLine(letter, value, number);
            break;
        case Section::None:
            // Records before any header: a register of the account the user picks.
            m_parsed.registers << Register{number, -1, -1, {}};
            m_section = Section::Register;
            recordLine(letter, value, number);
            break;
        case Section::Register:
            recordLine(letter, value, number);
            break;
        case Section::Other:
            break;
        }
    }

    void header(const QString &word, int number)
    {
        endOfSection();
        const QString upper = word.simplified().toUpper();
        if (upper == QLatin1String("ACCOUNT")) {
            m_section = Section::Accounts;
            m_firstAccountOfBlock = true;
            m_accountOfNextRegister = -1;
            return;
        }
        if (upper.startsWith(QLatin1String("OPTION:")) || upper.startsWith(QLatin1String("CLEAR:"))) {
            m_section = Section::Other;
            return;
        }
        if (!upper.startsWith(QLatin1String("TYPE:"))) {
            m_section = Section::Other;
            m_accountOfNextRegister = -1;
            return;
        }
        const QString type = upper.mid(5).trimmed();
        if (type == QLatin1String("CAT")) {
            m_section = Section::Categories;
        } else if (type == QLatin1String("SECURITY")) {
            m_section = Section::Securities;
        } else if (const int accountType = accountTypeOfWord(type); accountType >= 0) {
            m_parsed.registers << Register{number, accountType == kInvestment ? kInvestment : kBank,
                                           m_accountOfNextRegister, {}};
            m_section = Section::Register;
        } else {
            // Classes, memorized transactions, prices and the like: lists this
            // program keeps no copy of.
            m_section = Section::Other;
        }
        m_accountOfNextRegister = -1;
    }

    void endOfSection()
    {
        // A register's last record without its "^" is kept when it has a date:
        // files cut short after the last record are common.
        if (m_section == Section::Register && !m_record.isEmpty() && m_record.hasDate())
            m_parsed.registers.last().records.push_back(m_record);
        m_record = Record();
        m_category = CategoryRecord();
        m_categoryHasName = false;
        m_security = SecurityRecord();
        m_account = AccountRecord();
    }

    void categoryLine(QChar letter, const QString &value)
    {
        if (letter == u'N') {
            m_category.path = categoryOf(value);
            m_categoryHasName = true;
        } else if (letter == u'E') {
            m_category.expense = true;
        } else if (letter == u'I') {
            m_category.expense = false;
        } else if (letter == u'^') {
            if (m_categoryHasName && !m_category.path.isEmpty())
                m_parsed.categories << m_category;
            m_category = CategoryRecord();
            m_categoryHasName = false;
        }
    }

    void securityLine(QChar letter, const QString &value)
    {
        if (letter == u'N') {
            m_security.name = value.trimmed();
        } else if (letter == u'S') {
            m_security.symbol = value.trimmed();
        } else if (letter == u'^') {
            m_parsed.securities << m_security;
            m_security = SecurityRecord();
        }
    }

    void accountLine(QChar letter, const QString &value, int number)
    {
        if (m_account.line == 0)
            m_account.line = number;
        if (letter == u'N') {
            m_account.name = value.trimmed();
        } else if (letter == u'T') {
            const int type = accountTypeOfWord(value);
            m_account.type = type < 0 ? kBank : type;
            m_account.typeGiven = type >= 0;
        } else if (letter == u'D') {
            m_account.notes = value.trimmed();
        } else if (letter == u'^') {
            // Only the first record after "!Account" is the account whose
            // register follows; further ones are a list (AutoSwitch) and name
            // accounts the file holds nothing for.
            if (m_firstAccountOfBlock && !m_account.name.isEmpty()) {
                m_parsed.accounts << m_account;
                m_accountOfNextRegister = static_cast<int>(m_parsed.accounts.size() - 1);
            }
            m_firstAccountOfBlock = false;
            m_account = AccountRecord();
        }
    }

    void recordLine(QChar letter, const QString &value, int number)
    {
        Record &r = m_record;
        if (r.line == 0)
            r.line = number;
        switch (letter.unicode()) {
        case u'D':
            if (r.hasDate()) {
                // A second date: the "^" before it is missing, unless the
                // record has splits (some programs date their split lines).
                if (!r.splits.isEmpty())
                    break;
                endRecord();
                m_record.line = number;
            }
            m_record.dateText = value;
            m_record.dateLine = number;
            break;
        case u'T':
            r.amountText = value;
            r.amountLine = number;
            break;
        case u'U':
            r.otherAmountText = value;
            r.otherAmountLine = number;
            break;
        case u'C':
            r.cleared = true;
            break;
        case u'N':
            r.number = value.trimmed();
            break;
        case u'P':
            r.payee = value.trimmed();
            break;
        case u'M':
            r.memo = value.trimmed();
            break;
        case u'L':
            r.category = value.trimmed();
            break;
        case u'Y':
            r.security = value.trimmed();
            break;
        case u'I':
            r.priceText = value;
            r.priceLine = number;
            break;
        case u'Q':
            r.quantityText = value;
            r.quantityLine = number;
            break;
        case u'O':
            r.commissionText = value;
            r.commissionLine = number;
            break;
        case u'S':
            r.splits << Split{number, categoryOf(value), QString(), QString(), 0, Money()};
            r.splitOpen = true;
            break;
        case u'E':
            if (!r.splits.isEmpty())
                r.splits.last().memo = value.trimmed();
            break;
        case u'$':
            if (r.splitOpen && !r.splits.isEmpty()) {
                r.splits.last().amountText = value.trimmed();
                r.splits.last().amountLine = number;
                r.splitOpen = false;
            }
            break;
        case u'^':
            endRecord();
            break;
        default:
            break;
        }
    }

    void endRecord()
    {
        if (!m_record.isEmpty())
            m_parsed.registers.last().records.push_back(std::move(m_record));
        m_record = Record();
    }

    Parsed m_parsed;
    Section m_section = Section::None;
    Record m_record;
    CategoryRecord m_category;
    bool m_categoryHasName = false;
    SecurityRecord m_security;
    AccountRecord m_account;
    bool m_firstAccountOfBlock = false;
    int m_accountOfNextRegister = -1;
};

// ---------------------------------------------------------------------------
// Investment action words

enum class Cash
{
    Trade,      // the sign rule of buys, sells and dividends
    BySign,     // "Cash": the amount's sign says which way
    In,         // money comes into the account
    Out,        // money leaves it
    Income,     // income; with a transfer account it goes there
    Expense,    // an expense; with a transfer account it is paid from there
    SharesOnly, // shares move, cash does not
};

struct ActionWord
{
    int code;
    Cash cash;
};

std::optional<ActionWord> actionOfWord(const QString &word)
{
    static const QHash<QString, ActionWord> words = [] {
        QHash<QString, ActionWord> w;
        for (const char *s : {"BUY", "BUYX"})
            w.insert(QString::fromLatin1(s), {Buy, Cash::Trade});
        w.insert(QStringLiteral("SHRSIN"), {Buy, Cash::SharesOnly});
        for (const char *s : {"SELL", "SELLX"})
            w.insert(QString::fromLatin1(s), {Sell, Cash::Trade});
        w.insert(QStringLiteral("SHRSOUT"), {Sell, Cash::SharesOnly});
        for (const char *s : {"DIV", "DIVX", "CGLONG", "CGLONGX", "CGMID", "CGMIDX", "CGSHORT", "CGSHORTX"})
            w.insert(QString::fromLatin1(s), {Dividend, Cash::Trade});
        for (const char *s : {"REINVDIV", "REINVLG", "REINVINT", "REINVMD", "REINVSH", "REINVSG"})
            w.insert(QString::fromLatin1(s), {ReinvestDividend, Cash::Trade});
        w.insert(QStringLiteral("SHTSELL"), {ShortSell, Cash::Trade});
        for (const char *s : {"CVRSHRT", "CVRSHRTX"})
            w.insert(QString::fromLatin1(s), {CoverShort, Cash::Trade});
        w.insert(QStringLiteral("CASH"), {Deposit, Cash::BySign});
        for (const char *s : {"XIN", "CONTRIBX"})
            w.insert(QString::fromLatin1(s), {Deposit, Cash::In});
        for (const char *s : {"XOUT", "WITHDRWX"})
            w.insert(QString::fromLatin1(s), {Withdrawal, Cash::Out});
        for (const char *s : {"INT", "INTX", "INTINC", "INTINCX", "MISCINC", "MISCINCX"})
            w.insert(QString::fromLatin1(s), {Deposit, Cash::Income});
        for (const char *s : {"MARGINT", "MARGINTX", "MISCEXP", "MISCEXPX"})
            w.insert(QString::fromLatin1(s), {Withdrawal, Cash::Expense});
        return w;
    }();
    const auto it = words.constFind(word.trimmed().toUpper());
    if (it == words.cend())
        return std::nullopt;
    return it.value();
}

// The action and the signed amount an investment record is stored with. The
// amount goes to Deposit when positive; a row with a transfer account moves
// the negated amount in that account.
struct Signed
{
    int code;
    Money amount;
    bool keepsTransfer;
};

Signed signRecord(const ActionWord &action, Money amount, bool transfer)
{
    const Money magnitude = amount.abs();
    switch (action.cash) {
    case Cash::SharesOnly:
        return {action.code, Money(), false};
    case Cash::In:
        return {Deposit, magnitude, transfer};
    case Cash::Out:
        return {Withdrawal, -magnitude, transfer};
    case Cash::BySign:
        return {amount.raw() > 0 ? Deposit : Withdrawal, amount, transfer};
    case Cash::Income:
        // Income paid straight into another account leaves this account's
        // cash as it was: the other account receives it.
        if (transfer)
            return {MiscIncome, -amount, true};
        return {amount.raw() > 0 ? Deposit : Withdrawal, amount, false};
    case Cash::Expense:
        if (transfer)
            return {MiscExpense, magnitude, true};
        return {Withdrawal, -magnitude, false};
    case Cash::Trade:
        break;
    }
    switch (action.code) {
    case Buy:
    case ReinvestDividend:
    case CoverShort:
        return {action.code, transfer ? magnitude : -magnitude, transfer};
    default:
        return {action.code, transfer ? -amount : amount, transfer};
    }
}

// ---------------------------------------------------------------------------
// Messages

Result refused(const QString &message)
{
    Result result;
    result.outcome = Result::Outcome::Refused;
    result.message = message;
    return result;
}

struct Refusal
{
    QString message;
};

// ---------------------------------------------------------------------------
// Storing

const QString kInsertBank = QStringLiteral(
    "INSERT INTO Transactions (AccountID, TransactionDate, Number, PayeeID, CategoryID, Withdrawal, Deposit, Memo, "
    "Status, Status2, Rate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kInsertSplit =
    QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Memo) VALUES (?, ?, ?, ?, ?)");
const QString kInsertInvestment = QStringLiteral(
    "INSERT INTO Transactions (AccountID, TransactionDate, CategoryID, InvestmentTransaction, InvestmentAction, "
    "InvestmentID, InvestmentPrice, InvestmentQuantity, InvestmentFee, InvestmentDividend, Withdrawal, Deposit, "
    "Memo, Status, Status2) VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A record ready to store: its account, its kind and what its lines mean.
struct Entry
{
    const Record *record = nullptr;
    int accountId = -1;
    bool investment = false;
    // Investment records.
    int code = 0;
    // Both: the signed amount (Deposit when positive) and the transfer
    // account's name, empty for none.
    Money amount;
    QString transferName;
    QString category; // bank records: the category path
    QList<Split> splits;
    bool duplicate = false;
    bool paired = false; // a later record was this transfer's other side
    // Units of the other account per unit of this one, for a transfer whose
    // two records differ by a rate; 0 for none.
    double rate = 0.0;
};

struct TransferKey
{
    int account;  // the register the matching record stands in
    int other;    // the account it names
    qint64 amount;
    QDate date;
    bool operator==(const TransferKey &o) const
    {
        return account == o.account && other == o.other && amount == o.amount && date == o.date;
    }
};

size_t qHash(const TransferKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.account, key.other, key.amount, key.date.toJulianDay());
}

class Store
{
public:
    Store(AppDatabase &db, const Settings &settings, QList<int> &newIds)
        : m_db(db)
        , m_newIds(newIds)
        , m_lookups(db, settings.bank)
        , m_insertBank(db, kInsertBank)
        , m_insertSplit(db, kInsertSplit)
        , m_insertInvestment(db, kInsertInvestment)
    {
        for (const sqldb::Statement *statement : {&m_insertBank, &m_insertSplit, &m_insertInvestment}) {
            if (!statement->isPrepared())
                FailSafe::ReportAndThrow(db, QStringLiteral("Error inserting record:"),
                                         QStringLiteral("InsertRecordFailsafe"), statement->sql(), true);
        }
        RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = '1'"));
        m_baseCurrency = rs->eof() ? QVariant() : QVariant(rs->fieldAt(0).integerValue());
        rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID, Name, LastFourDigits FROM Accounts WHERE Type <> 10 ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext()) {
            QString name = rs->fieldAt(1).stringValue();
            const QString digits = rs->fieldAt(2).stringValue();
            if (!digits.isEmpty())
                name += u' ' + digits;
            const QString key = name.toUpper();
            if (!m_accounts.contains(key))
                m_accounts.insert(key, rs->fieldAt(0).integerValue());
        }
        rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Name, Symbol FROM Investments ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext()) {
            const int id = rs->fieldAt(0).integerValue();
            const QString name = rs->fieldAt(1).stringValue().toUpper();
            const QString symbol = rs->fieldAt(2).stringValue().toUpper();
            if (!m_securityNames.contains(name))
                m_securityNames.insert(name, id);
            if (!symbol.isEmpty() && !m_securitySymbols.contains(symbol))
                m_securitySymbols.insert(symbol, id);
        }
    }

    void AddCategory(const CategoryRecord &category) { m_lookups.CategoryIdForPath(category.path, category.expense); }

    // The security the list names, added unless its symbol (or, without a
    // symbol, its name) is known.
    void AddSecurity(const SecurityRecord &security)
    {
        if (!security.symbol.isEmpty() ? m_securitySymbols.contains(security.symbol.toUpper())
                                       : m_securityNames.contains(security.name.toUpper()))
            return;
        insertSecurity(security.name, security.symbol);
    }

    // The account of that name (letter case ignored), made with the type and
    // notes given when the data file has none.
    int AccountFor(const QString &name, int type, const QString &notes)
    {
        const QString key = name.toUpper();
        const auto it = m_accounts.constFind(key);
        if (it != m_accounts.cend())
            return it.value();
        sqldb::DatabaseRecord row;
        row.setColumn(QStringLiteral("Type"), type);
        row.setColumn(QStringLiteral("Name"), name);
        row.setColumn(QStringLiteral("Notes"), notes);
        row.setColumn(QStringLiteral("InitialBalance"), 0.0);
        row.setColumn(QStringLiteral("CurrencyID"), m_baseCurrency);
        m_db.InsertRecordFailsafe(QStringLiteral("Accounts"), row, false);
        const int id = static_cast<int>(m_db.LastRowId());
        m_accounts.insert(key, id);
        return id;
    }

    int TransferAccount(const QString &name) { return name.isEmpty() ? -1 : AccountFor(name, kBank, QString()); }

    void StoreBank(const Entry &entry)
    {
        const Record &r = *entry.record;
        int categoryId = -1;
        if (!entry.transferName.isEmpty())
            categoryId = TransferAccount(entry.transferName);
        else if (entry.splits.isEmpty())
            categoryId = m_lookups.CategoryIdForPath(entry.category, entry.amount.raw() <= 0);
        ImportLookups::Settled settled = m_lookups.Settle(r.payee, r.memo, categoryId, entry.accountId);
        if (!entry.splits.isEmpty())
            settled.categoryId = -1;
        const bool deposit = entry.amount.raw() > 0;
        const bool transfer = m_lookups.IsAccount(settled.categoryId);
        const sqldb::Params values{entry.accountId,
                                   QVariant(r.date),
                                   orNull(r.number),
                                   settled.payeeId,
                                   entry.splits.isEmpty() ? QVariant(settled.categoryId) : QVariant(),
                                   deposit ? QVariant() : QVariant((-entry.amount).toDouble()),
                                   deposit ? QVariant(entry.amount.toDouble()) : QVariant(),
                                   orNull(r.memo),
                                   r.cleared ? 1 : 0,
                                   r.cleared && transfer ? 1 : 0,
                                   transfer && entry.rate > 0.0 ? QVariant(entry.rate) : QVariant()};
        execute(m_insertBank, values);
        const int id = static_cast<int>(m_db.LastRowId());
        for (const Split &split : entry.splits) {
            int splitCategory = -1;
            if (namesAccount(split.category))
                splitCategory = TransferAccount(accountNameOf(split.category));
            else
                splitCategory = m_lookups.CategoryIdForPath(split.category, split.amount.raw() <= 0);
            const bool splitDeposit = split.amount.raw() > 0;
            execute(m_insertSplit, {id, splitCategory,
                                    splitDeposit ? QVariant() : QVariant((-split.amount).toDouble()),
                                    splitDeposit ? QVariant(split.amount.toDouble()) : QVariant(),
                                    split.memo});
        }
        m_newIds << id;
    }

    void StoreInvestment(const Entry &entry)
    {
        const Record &r = *entry.record;
        int transferId = entry.transferName.isEmpty() ? -1 : TransferAccount(entry.transferName);
        if (transferId == entry.accountId)
            transferId = -1;
        const bool cashOnly = entry.code == Withdrawal || entry.code == Deposit || entry.code == MiscIncome ||
                              entry.code == MiscExpense;
        QVariant security;
        if (!cashOnly && !r.security.isEmpty())
            security = securityFor(r.security);
        const bool trade = entry.code == Buy || entry.code == Sell || entry.code == ReinvestDividend ||
                           entry.code == ShortSell || entry.code == CoverShort;
        const bool deposit = entry.amount.raw() > 0;
        const sqldb::Params values{entry.accountId,
                                   QVariant(r.date),
                                   transferId == -1 ? QVariant() : QVariant(transferId),
                                   entry.code,
                                   security,
                                   trade ? QVariant(r.price.toDouble()) : QVariant(),
                                   trade ? QVariant(r.quantity.toDouble()) : QVariant(),
                                   trade ? QVariant(r.commission.toDouble()) : QVariant(),
                                   entry.code == Dividend ? QVariant(entry.amount.toDouble()) : QVariant(),
                                   deposit ? QVariant() : QVariant((-entry.amount).toDouble()),
                                   deposit ? QVariant(entry.amount.toDouble()) : QVariant(),
                                   orNull(r.memo),
                                   r.cleared ? 1 : 0,
                                   r.cleared && transferId != -1 ? 1 : 0};
        execute(m_insertInvestment, values);
        m_newIds << static_cast<int>(m_db.LastRowId());
    }

private:
    void execute(sqldb::Statement &statement, const sqldb::Params &values)
    {
        if (!statement.execute(values))
            FailSafe::ReportAndThrow(m_db, QStringLiteral("Error inserting record:"),
                                     QStringLiteral("InsertRecordFailsafe"), statement.sql(), true);
    }

    // A record's security: by name, else by symbol, else a new one named and
    // ticketed by the record's text.
    int securityFor(const QString &text)
    {
        const QString key = text.toUpper();
        if (const auto it = m_securityNames.constFind(key); it != m_securityNames.cend())
            return it.value();
        if (const auto it = m_securitySymbols.constFind(key); it != m_securitySymbols.cend())
            return it.value();
        return insertSecurity(text, text);
    }

    int insertSecurity(const QString &name, const QString &symbol)
    {
        sqldb::DatabaseRecord row;
        row.setColumn(QStringLiteral("Name"), name);
        row.setColumn(QStringLiteral("Symbol"), symbol);
        row.setColumn(QStringLiteral("Price"), 0.0);
        row.setColumn(QStringLiteral("PriceDate"), QDateTime(Clock::today(), QTime(0, 0)));
        row.setColumn(QStringLiteral("CurrencyID"), m_baseCurrency);
        m_db.InsertRecordFailsafe(QStringLiteral("Investments"), row, false);
        const int id = static_cast<int>(m_db.LastRowId());
        if (!m_securityNames.contains(name.toUpper()))
            m_securityNames.insert(name.toUpper(), id);
        if (!symbol.isEmpty() && !m_securitySymbols.contains(symbol.toUpper()))
            m_securitySymbols.insert(symbol.toUpper(), id);
        return id;
    }

    AppDatabase &m_db;
    QList<int> &m_newIds;
    ImportLookups m_lookups;
    sqldb::Statement m_insertBank;
    sqldb::Statement m_insertSplit;
    sqldb::Statement m_insertInvestment;
    QVariant m_baseCurrency;
    QHash<QString, int> m_accounts; // upper-case display name to id
    QHash<QString, int> m_securityNames;
    QHash<QString, int> m_securitySymbols;
};

// Reads every amount of the file with one decimal mark; throws Refusal.
class Amounts
{
public:
    Amounts(Parsed &parsed, QChar fallback)
    {
        QStringList texts;
        QList<int> lines;
        for (const Register &reg : parsed.registers) {
            for (const Record &r : reg.records) {
                for (const auto &[text, line] : {std::pair{r.amountText, r.amountLine},
                                                  std::pair{r.otherAmountText, r.otherAmountLine}}) {
                    if (!text.trimmed().isEmpty()) {
                        texts << text;
                        lines << line;
                    }
                }
                for (const Split &s : r.splits) {
                    if (!s.amountText.isEmpty()) {
                        texts << s.amountText;
                        lines << s.amountLine;
                    }
                }
            }
        }
        int conflict = -1;
        m_mark = ImportValues::DecideDecimalMark(texts, fallback, &conflict);
        if (m_mark.isNull())
            throw Refusal{QStringLiteral("The amounts of this file use both a decimal point and a decimal comma "
                                         "(line %1). Nothing was imported.")
                              .arg(lines.value(conflict))};
    }

    Money Read(const QString &text, int line) const
    {
        bool empty = false;
        const std::optional<Money> value = ImportValues::ParseAmount(text, m_mark, &empty);
        if (empty)
            return Money();
        if (!value)
            throw Refusal{ImportValues::AmountMessage(line, text)};
        return *value;
    }

private:
    QChar m_mark;
};

} // namespace

QString CannotOpenMessage()
{
    return QStringLiteral("Error opening QIF file.");
}

Result ImportQif(const QString &path, AppDatabase &db, ImportQuestions &questions, const Settings &settings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Result result = refused(CannotOpenMessage());
        result.errorCode = static_cast<int>(file.error());
        return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.trimmed().isEmpty())
        return refused(QStringLiteral("The file is empty: it holds nothing to import."));

    Parsed parsed = Reader().Read(CsvReader::DecodeText(bytes));
    Result result;
    QStringList &notes = result.notes;
    const bool accountList = !parsed.accounts.isEmpty();

    // Every amount and date of the records that will be stored is read
    // before the user is asked anything.
    try {
        const Amounts amounts(parsed, settings.fallbackDecimalMark);
        for (Register &reg : parsed.registers) {
            for (Record &r : reg.records) {
                const bool hasT = !r.amountText.trimmed().isEmpty();
                r.amount = hasT ? amounts.Read(r.amountText, r.amountLine)
                                : amounts.Read(r.otherAmountText, r.otherAmountLine);
                r.price = amounts.Read(r.priceText, r.priceLine);
                r.quantity = amounts.Read(r.quantityText, r.quantityLine);
                r.commission = amounts.Read(r.commissionText, r.commissionLine);
                for (Split &s : r.splits)
                    s.amount = amounts.Read(s.amountText, s.amountLine);
                if (!r.hasDate())
                    throw Refusal{QStringLiteral("The record that begins on line %1 has no date. Nothing was imported.")
                                      .arg(r.line)};
                r.numbers = ImportValues::ReadDateNumbers(r.dateText);
                if (!r.numbers)
                    throw Refusal{QStringLiteral("The date %1 on line %2 cannot be read. Nothing was imported.")
                                      .arg(ImportValues::Quoted(r.dateText))
                                      .arg(r.dateLine)};
            }
        }
    } catch (const Refusal &refusal) {
        return refused(refusal.message);
    }

    // Which registers are stored, and into which account.
    QList<Register *> registers;
    int looseRecords = 0;
    int firstLooseLine = 0;
    for (Register &reg : parsed.registers) {
        if (reg.records.empty())
            continue;
        if (accountList && reg.account < 0) {
            looseRecords += static_cast<int>(reg.records.size());
            if (firstLooseLine == 0)
                firstLooseLine = reg.records.front().line;
            continue;
        }
        registers << &reg;
    }
    if (looseRecords > 0)
        notes << QStringLiteral("%1 record(s) from line %2 on follow no account record and were not imported.")
                     .arg(looseRecords)
                     .arg(firstLooseLine);
    if (registers.isEmpty() && parsed.categories.isEmpty() && parsed.securities.isEmpty() && !accountList)
        return refused(QStringLiteral("The file holds no QIF records: nothing was imported."));

    // A file without an account list goes into the account the user picks.
    int chosenType = kBank;
    if (!accountList && !registers.isEmpty()) {
        const std::optional<int> chosen = questions.ChooseAccount(settings.bank);
        if (!chosen) {
            result.outcome = Result::Outcome::Cancelled;
            return result;
        }
        result.accountId = *chosen;
        try {
            RecordSetPtr rs =
                db.SqlSelectFailsafe(QStringLiteral("SELECT Type FROM Accounts WHERE ID = ? LIMIT 1"), {*chosen});
            chosenType = rs->eof() ? kBank : rs->fieldAt(0).integerValue();
        } catch (const DatabaseException &) {
            result.outcome = Result::Outcome::DatabaseError;
            return result;
        }
    }

    // The kind of each register: its header's, or for records without a
    // header the chosen account's. Investment records cannot go into a
    // bank-type account, nor bank records into an investment account.
    QList<std::pair<Register *, int>> kinds; // register, kind
    for (Register *reg : registers) {
        int kind = reg->kind;
        if (accountList) {
            const AccountRecord &account = parsed.accounts.at(reg->account);
            if (kind < 0)
                kind = account.type == kInvestment ? kInvestment : kBank;
        } else {
            const int chosenKind = chosenType == kInvestment ? kInvestment : kBank;
            if (kind < 0)
                kind = chosenKind;
            if (kind != chosenKind) {
                notes << QStringLiteral("%1 %2 record(s) from line %3 on were not imported: the account you chose "
                                        "is %4.")
                             .arg(reg->records.size())
                             .arg(kind == kInvestment ? QStringLiteral("investment") : QStringLiteral("bank"))
                             .arg(reg->records.front().line)
                             .arg(chosenKind == kInvestment ? QStringLiteral("an investment account")
                                                            : QStringLiteral("not an investment account"));
                continue;
            }
        }
        kinds << std::pair{reg, kind};
    }
    // Investment registers first: of the two records of a transfer between an
    // investment account and another, the investment one is kept.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const auto &a, const auto &b) { return a.second == kInvestment && b.second != kInvestment; });

    // What each record means, before the date question.
    QList<Entry> entries;
    qsizetype recordCount = 0;
    for (const auto &kind : kinds)
        recordCount += static_cast<qsizetype>(kind.first->records.size());
    entries.reserve(recordCount);
    QStringList unknownActions;
    const QString chosenName = accountList ? QString() : db.GenerateAccountName(result.accountId, false);
    for (const auto &[reg, kind] : kinds) {
        const QString ownName = accountList ? parsed.accounts.at(reg->account).name : chosenName;
        for (const Record &r : reg->records) {
            Entry entry;
            entry.record = &r;
            entry.investment = kind == kInvestment;
            entry.accountId = reg->account; // an index for now
            const QString category = categoryOf(r.category);
            if (entry.investment) {
                const std::optional<ActionWord> action = actionOfWord(r.number);
                if (!action) {
                    unknownActions << QStringLiteral("line %1 (%2)").arg(r.line).arg(ImportValues::Quoted(r.number));
                    continue;
                }
                Money amount = r.amount;
                if (r.amountText.trimmed().isEmpty() && r.otherAmountText.trimmed().isEmpty() &&
                    (action->code == Buy || action->code == Sell) && action->cash == Cash::Trade) {
                    // No total: the shares' price and the commission make it.
                    const Money value = Money::fromDouble(r.quantity.toDouble() * r.price.toDouble());
                    amount = action->code == Buy ? value + r.commission : value - r.commission;
                }
                // A record that names its own account moves no money elsewhere.
                const bool transfer = namesAccount(category) &&
                                      accountNameOf(category).compare(ownName, Qt::CaseInsensitive) != 0;
                const Signed s = signRecord(*action, amount, transfer);
                entry.code = s.code;
                entry.amount = s.amount;
                if (s.keepsTransfer)
                    entry.transferName = accountNameOf(category);
            } else {
                entry.amount = r.amount;
                entry.splits = r.splits;
                QString cat = category;
                if (entry.splits.size() == 1) {
                    // One split line is the record's category.
                    cat = entry.splits.front().category;
                    entry.splits.clear();
                }
                if (entry.splits.isEmpty() && namesAccount(cat))
                    entry.transferName = accountNameOf(cat);
                else
                    entry.category = cat;
            }
            entries << std::move(entry);
        }
    }
    if (!unknownActions.isEmpty())
        notes << QStringLiteral("Investment records with an unknown action were not imported: %1.")
                     .arg(unknownActions.join(QStringLiteral(", ")));

    // The order of the dates, asked once with the first record as sample.
    if (!entries.isEmpty()) {
        const Entry &first = entries.front();
        ImportQuestions::DateSample sample;
        sample.payee = first.record->payee;
        sample.amount = first.amount;
        sample.memo = first.record->memo;
        if (accountList)
            sample.accountName = parsed.accounts.at(kinds.front().first->account).name;
        else
            sample.accountName = db.GenerateAccountName(result.accountId, false);
        sample.numbers = *first.record->numbers;
        sample.dateText = first.record->dateText;
        const QString order = questions.AskDateFormat(sample);
        if (order.compare(ImportValues::kTagCancel, Qt::CaseInsensitive) == 0) {
            result.outcome = Result::Outcome::Cancelled;
            result.accountId = -1;
            return result;
        }
        const bool today = order.compare(ImportValues::kTagMonthDayYear, Qt::CaseInsensitive) != 0 &&
                           order.compare(ImportValues::kTagDayMonthYear, Qt::CaseInsensitive) != 0 &&
                           order.compare(ImportValues::kTagYearMonthDay, Qt::CaseInsensitive) != 0;
        const QDate importDay = Clock::today();
        for (Register &reg : parsed.registers) {
            for (Record &r : reg.records) {
                r.date = today ? importDay : ImportValues::DateFromNumbers(*r.numbers, order);
                if (!r.date.isValid())
                    return refused(ImportValues::DateMessage(r.dateLine, r.dateText));
            }
        }
    }

    EventYield yield;
    db.BeginTransactionFailsafe();
    try {
        Store store(db, settings, result.newTransactionIds);
        for (const CategoryRecord &category : parsed.categories)
            store.AddCategory(category);
        for (const SecurityRecord &security : parsed.securities)
            store.AddSecurity(security);
        QList<int> accountIds;
        for (const AccountRecord &account : parsed.accounts) {
            // Without a T line the register's header tells the type.
            int type = account.type;
            if (!account.typeGiven) {
                for (const Register &reg : parsed.registers) {
                    if (reg.account == accountIds.size() && reg.kind >= 0) {
                        type = reg.kind;
                        break;
                    }
                }
            }
            accountIds << store.AccountFor(account.name, type, account.notes);
        }
        for (Entry &entry : entries)
            entry.accountId = accountList ? accountIds.at(entry.accountId) : result.accountId;

        // A transfer written in both registers is stored once. Split lines to
        // another account count as that account's copy of the transfer.
        QHash<TransferKey, int> splitKeys;
        QHash<TransferKey, int> plainKeys;
        QHash<TransferKey, QList<Entry *>> plainOwners;
        for (const Entry &entry : entries) {
            QHash<int, qint64> perAccount;
            for (const Split &split : entry.splits) {
                if (namesAccount(split.category))
                    perAccount[store.TransferAccount(accountNameOf(split.category))] += split.amount.raw();
            }
            for (auto it = perAccount.cbegin(); it != perAccount.cend(); ++it) {
                if (it.key() != entry.accountId)
                    ++splitKeys[TransferKey{it.key(), entry.accountId, -it.value(), entry.record->date}];
            }
        }
        for (Entry &entry : entries) {
            if (entry.transferName.isEmpty() || !entry.splits.isEmpty())
                continue;
            const int other = store.TransferAccount(entry.transferName);
            if (other == entry.accountId)
                continue;
            const TransferKey own{entry.accountId, other, entry.amount.raw(), entry.record->date};
            for (QHash<TransferKey, int> *keys : {&splitKeys, &plainKeys}) {
                auto it = keys->find(own);
                if (it != keys->end() && it.value() > 0) {
                    --it.value();
                    entry.duplicate = true;
                    if (keys == &plainKeys)
                        plainOwners[own].takeFirst()->paired = true;
                    break;
                }
            }
            if (!entry.duplicate) {
                const TransferKey mirror{other, entry.accountId, -entry.amount.raw(), entry.record->date};
                ++plainKeys[mirror];
                plainOwners[mirror] << &entry;
            }
        }
        // Between accounts of different currencies each register writes the
        // transfer in its own currency, so the two records differ in amount.
        // Those left unpaired above pair by accounts, date and direction; the
        // first is stored with the rate between the two amounts.
        QHash<TransferKey, QList<Entry *>> unpaired; // the key's amount is the direction
        for (Entry &entry : entries) {
            if (entry.duplicate || entry.paired || entry.investment || entry.transferName.isEmpty() ||
                !entry.splits.isEmpty() || entry.amount.raw() == 0)
                continue;
            const int other = store.TransferAccount(entry.transferName);
            if (other == entry.accountId)
                continue;
            const qint64 direction = entry.amount.raw() > 0 ? 1 : -1;
            auto it = unpaired.find(TransferKey{entry.accountId, other, direction, entry.record->date});
            if (it != unpaired.end() && !it->isEmpty()) {
                Entry *first = it->takeFirst();
                first->rate = -entry.amount.toDouble() / first->amount.toDouble();
                entry.duplicate = true;
            } else {
                unpaired[TransferKey{other, entry.accountId, -direction, entry.record->date}] << &entry;
            }
        }

        for (const Entry &entry : entries) {
            if (entry.duplicate)
                continue;
            if (entry.investment)
                store.StoreInvestment(entry);
            else
                store.StoreBank(entry);
            yield();
            if (settings.cancelRequested && settings.cancelRequested()) {
                db.RollbackTransactionFailsafe();
                result.newTransactionIds.clear();
                result.accountId = -1;
                result.outcome = Result::Outcome::Cancelled;
                return result;
            }
        }
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        ImportLookups::RollBackAfterError(db);
        result.newTransactionIds.clear();
        result.accountId = -1;
        result.outcome = Result::Outcome::DatabaseError;
        return result;
    }
    if (accountList)
        result.accountId = -1;
    result.outcome = Result::Outcome::Imported;
    return result;
}

} // namespace QifImport
