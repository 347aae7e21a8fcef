#include "importexport/engines/QifRecords.h"

#include "importexport/engines/ImportText.h"

#include <QHash>
#include <QStringList>

#include <cmath>
#include <utility>

namespace QifRecords {

namespace {

// One more than the largest whole amount the import reads.
constexpr double kLargestAmount = [] {
    double bound = 1.0;
    for (int digit = 0; digit < ImportValues::kMostWholeDigits; ++digit)
        bound *= 10.0;
    return bound;
}();

// The record fields a letter fills. A value that is read later (an amount)
// keeps its text as written and its line, which a refusal of it names; the
// other texts are kept trimmed.
struct RecordField
{
    char16_t letter;
    QString Record::*text;
    int Record::*line; // none for a plain text
};

constexpr RecordField kRecordFields[] = {
    {u'T', &Record::amountText, &Record::amountLine},
    {u'U', &Record::otherAmountText, &Record::otherAmountLine},
    {u'I', &Record::priceText, &Record::priceLine},
    {u'Q', &Record::quantityText, &Record::quantityLine},
    {u'O', &Record::commissionText, &Record::commissionLine},
    {u'N', &Record::number, nullptr},
    {u'P', &Record::payee, nullptr},
    {u'M', &Record::memo, nullptr},
    {u'L', &Record::category, nullptr},
    {u'Y', &Record::security, nullptr},
};

class Reader
{
public:
    // sink (when given) takes every record instead of its register.
    explicit Reader(const RecordSink &sink = {})
        : m_sink(sink)
    {
    }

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
            line(QStringView(text).mid(at, end - at).trimmed(), lineNumber);
            if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
                ++end;
            at = end + 1;
        }
        return Finish();
    }

    // The text piece by piece: the lines as ReadText splits them.
    bool Read(ImportText &text)
    {
        int lineNumber = 0;
        QString buffer;
        qsizetype at = 0;
        for (;;) {
            qsizetype end = at;
            const qsizetype n = buffer.size();
            const QChar *data = buffer.constData();
            while (end < n && data[end] != u'\n' && data[end] != u'\r')
                ++end;
            // A line is whole at its break; a CR last in the text read so far
            // may have its LF in what follows.
            if ((end >= n || (data[end] == u'\r' && end + 1 >= n)) && !text.AtEnd()) {
                buffer.remove(0, at);
                at = 0;
                text.ReadMore(&buffer, std::max<qint64>(ImportText::kPieceBytes, buffer.size()));
                continue;
            }
            ++lineNumber;
            line(QStringView(data + at, end - at).trimmed(), lineNumber);
            if (end >= n)
                break;
            if (data[end] == u'\r' && end + 1 < n && data[end + 1] == u'\n')
                ++end;
            at = end + 1;
        }
        return true;
    }

    Parsed Finish()
    {
        if (m_section == Section::Register && !m_record.isEmpty() && m_record.hasDate())
            m_parsed.unendedLastRecordLine = m_record.line;
        endOfSection();
        return std::move(m_parsed);
    }

private:
    enum class Section { None, Categories, Securities, Accounts, Register, Other };

    // text: the line, trimmed; a view of the text read, so only what a
    // record keeps is copied.
    void line(QStringView text, int number)
    {
        if (text.isEmpty())
            return;
        if (text.startsWith(u'!')) {
            header(text.mid(1).trimmed().toString(), number);
            return;
        }
        const QChar letter = text.at(0).toUpper();
        const QStringView value = text.mid(1);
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
            m_parsed.registers << Register{number, -1, -1, {}, 0, 0};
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
                                           m_accountOfNextRegister, {}, 0, 0};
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
            keep(std::move(m_record));
        m_record = Record();
        m_category = CategoryRecord();
        m_categoryHasName = false;
        m_security = SecurityRecord();
        m_account = AccountRecord();
    }

    void categoryLine(QChar letter, QStringView value)
    {
        if (letter == u'N') {
            // A category list holds no classes: a "/" is part of the name.
            m_category.path = categoryOf(value.toString(), [](const QString &) { return true; });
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

    void securityLine(QChar letter, QStringView value)
    {
        // The line is trimmed already; a blank after the letter belongs to
        // the value, so a name or symbol is stored as the file writes it.
        if (letter == u'N') {
            m_security.name = value.toString();
        } else if (letter == u'S') {
            m_security.symbol = value.toString();
        } else if (letter == u'^') {
            m_parsed.securities << m_security;
            m_security = SecurityRecord();
        }
    }

    void accountLine(QChar letter, QStringView value, int number)
    {
        if (m_account.line == 0)
            m_account.line = number;
        if (letter == u'N') {
            m_account.name = value.trimmed().toString();
        } else if (letter == u'T') {
            const int type = accountTypeOfWord(value.toString());
            m_account.type = type < 0 ? kBank : type;
            m_account.typeGiven = type >= 0;
        } else if (letter == u'D') {
            m_account.notes = value.trimmed().toString();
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

    void recordLine(QChar letter, QStringView value, int number)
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
            m_record.dateText = value.toString();
            m_record.dateLine = number;
            break;
        case u'C':
            r.cleared = true;
            break;
        case u'S':
            // Read by the import, which knows the categories a "/" may belong to.
            r.splits << Split{number, value.trimmed().toString(), QString(), QString(), 0, Money()};
            r.splitOpen = true;
            break;
        case u'E':
            if (!r.splits.isEmpty())
                r.splits.last().memo = value.trimmed().toString();
            break;
        case u'$':
            if (r.splitOpen && !r.splits.isEmpty()) {
                r.splits.last().amountText = value.trimmed().toString();
                r.splits.last().amountLine = number;
                r.splitOpen = false;
            }
            break;
        case u'^':
            endRecord();
            break;
        default:
            for (const RecordField &field : kRecordFields) {
                if (letter == field.letter) {
                    if (field.line) {
                        r.*field.text = value.toString();
                        r.*field.line = number;
                    } else {
                        r.*field.text = value.trimmed().toString();
                    }
                    break;
                }
            }
            break;
        }
    }

    void endRecord()
    {
        if (!m_record.isEmpty())
            keep(std::move(m_record));
        m_record = Record();
    }

    void keep(Record &&record)
    {
        Register &reg = m_parsed.registers.last();
        if (reg.recordCount++ == 0)
            reg.firstRecordLine = record.line;
        if (m_sink)
            m_sink(static_cast<int>(m_parsed.registers.size() - 1), record);
        else
            reg.records.push_back(std::move(record));
    }

    RecordSink m_sink;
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

struct Refusal
{
    QString message;
};

// Reads every amount of the file with one decimal mark; throws Refusal.
class Amounts
{
public:
    explicit Amounts(QChar mark)
        : m_mark(mark)
    {
    }
    Amounts(const Parsed &parsed, QChar fallback)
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
            throw Refusal{ImportValues::MixedDecimalMarksMessage(lines.value(conflict))};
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

// Reads the amounts, the date's numbers and the checks of one record; throws
// Refusal.
void readRecord(Record &r, const Amounts &amounts)
{
    const bool hasT = !r.amountText.trimmed().isEmpty();
    r.amount = hasT ? amounts.Read(r.amountText, r.amountLine)
                    : amounts.Read(r.otherAmountText, r.otherAmountLine);
    r.price = amounts.Read(r.priceText, r.priceLine);
    r.quantity = amounts.Read(r.quantityText, r.quantityLine);
    r.commission = amounts.Read(r.commissionText, r.commissionLine);
    // The splits are added up per account when transfers are paired;
    // a sum past any amount is no record and would overflow there.
    double splitTotal = 0.0;
    for (Split &s : r.splits) {
        s.amount = amounts.Read(s.amountText, s.amountLine);
        splitTotal += std::fabs(s.amount.toDouble());
    }
    if (splitTotal >= kLargestAmount)
        throw Refusal{QStringLiteral("The split lines of the record that begins on line %1 add up to more "
                                     "than an amount can hold. Nothing was imported.")
                          .arg(r.line)};
    if (!r.hasDate())
        throw Refusal{QStringLiteral("The record that begins on line %1 has no date. Nothing was imported.")
                          .arg(r.line)};
    if (const std::optional<ActionWord> action = actionOfWord(r.number);
        action && HasTradeTotal(*action, r) &&
        !TradeTotal(*action, r.quantity, r.price, r.commission)) {
        throw Refusal{QStringLiteral("The shares and price of the record that begins on line %1 make a "
                                     "total too large to import. Nothing was imported.")
                          .arg(r.line)};
    }
    r.numbers = ImportValues::ReadDateNumbers(r.dateText);
    if (!r.numbers)
        throw Refusal{QStringLiteral("The date %1 on line %2 cannot be read. Nothing was imported.")
                          .arg(ImportValues::Quoted(r.dateText), QString::number(r.dateLine))};
}

} // namespace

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

namespace {

// The slashes from the end of a category text tried as the start of its class.
constexpr int kMostClassSlashes = 64;

// "Auto : Fuel" and "Auto:Fuel" are one path.
QString joinedLevels(const QString &path)
{
    QStringList levels = path.split(u':');
    for (QString &level : levels)
        level = level.trimmed();
    return levels.join(u':');
}

} // namespace

QString categoryOf(const QString &text)
{
    return categoryOf(text, {});
}

QString categoryOf(const QString &text, const std::function<bool(const QString &)> &isCategory)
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
        // An account's name may hold brackets of its own ("Savings [old]"):
        // the name ends at the last one.
        const qsizetype close = value.lastIndexOf(u']');
        if (close > 0)
            return QStringLiteral("[") + value.mid(1, close - 1).trimmed() + QStringLiteral("]");
        return value;
    }
    // A "/" starts the class, unless it belongs to the name of a category the
    // data file or the file's list holds ("Bills:Cable/Satellite").
    if (isCategory && value.contains(u'/')) {
        if (const QString whole = joinedLevels(value); isCategory(whole))
            return whole;
        // The last few slashes only: each try copies the text before it, and
        // a text of many thousand slashes would take minutes. A class holds
        // few slashes of its own.
        int tries = 0;
        for (qsizetype slash = value.lastIndexOf(u'/'); slash > 0 && tries < kMostClassSlashes;
             slash = value.lastIndexOf(u'/', slash - 1), ++tries) {
            if (const QString before = joinedLevels(value.left(slash)); isCategory(before))
                return before;
        }
    }
    const qsizetype slash = value.indexOf(u'/');
    if (slash >= 0)
        value = value.left(slash);
    return joinedLevels(value);
}

bool namesAccount(const QString &category)
{
    return category.size() >= 2 && category.startsWith(u'[') && category.endsWith(u']');
}

QString accountNameOf(const QString &category)
{
    return category.mid(1, category.size() - 2).trimmed();
}

Parsed ReadText(const QString &text)
{
    return Reader().Read(text);
}

Parsed ReadText(ImportText &text, const RecordSink &sink)
{
    Reader reader(sink);
    reader.Read(text);
    return reader.Finish();
}

QString ReadRecordValues(Record &r, QChar mark)
{
    try {
        readRecord(r, Amounts(mark));
    } catch (const Refusal &refusal) {
        return refusal.message;
    }
    return QString();
}

void AddAmountsToDecision(const Record &r, ImportValues::DecimalMarkDecision &decision)
{
    for (const auto &[text, line] : {std::pair{r.amountText, r.amountLine},
                                      std::pair{r.otherAmountText, r.otherAmountLine}}) {
        if (!text.trimmed().isEmpty())
            decision.Add(text, line);
    }
    for (const Split &s : r.splits) {
        if (!s.amountText.isEmpty())
            decision.Add(s.amountText, s.amountLine);
    }
}

QString ReadValues(Parsed &parsed, QChar fallbackDecimalMark)
{
    // Every amount and date of the records that will be stored is read
    // before the user is asked anything.
    try {
        const Amounts amounts(parsed, fallbackDecimalMark);
        for (Register &reg : parsed.registers) {
            for (Record &r : reg.records)
                readRecord(r, amounts);
        }
    } catch (const Refusal &refusal) {
        return refusal.message;
    }
    return QString();
}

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
        w.insert(QStringLiteral("CASH"), {CashDeposit, Cash::BySign});
        for (const char *s : {"XIN", "CONTRIBX"})
            w.insert(QString::fromLatin1(s), {CashDeposit, Cash::In});
        for (const char *s : {"XOUT", "WITHDRWX"})
            w.insert(QString::fromLatin1(s), {CashWithdrawal, Cash::Out});
        for (const char *s : {"INT", "INTX", "INTINC", "INTINCX", "MISCINC", "MISCINCX"})
            w.insert(QString::fromLatin1(s), {CashDeposit, Cash::Income});
        for (const char *s : {"MARGINT", "MARGINTX", "MISCEXP", "MISCEXPX"})
            w.insert(QString::fromLatin1(s), {CashWithdrawal, Cash::Expense});
        return w;
    }();
    const auto it = words.constFind(word.trimmed().toUpper());
    if (it == words.cend())
        return std::nullopt;
    return it.value();
}

Signed signRecord(const ActionWord &action, Money amount, bool transfer)
{
    const Money magnitude = amount.abs();
    switch (action.cash) {
    case Cash::SharesOnly:
        return {action.code, Money(), false};
    case Cash::In:
        return {CashDeposit, magnitude, transfer};
    case Cash::Out:
        return {CashWithdrawal, -magnitude, transfer};
    case Cash::BySign:
        return {amount.raw() > 0 ? CashDeposit : CashWithdrawal, amount, transfer};
    case Cash::Income:
        // Income paid straight into another account leaves this account's
        // cash as it was: the other account receives it.
        if (transfer)
            return {MiscIncome, -amount, true};
        return {amount.raw() > 0 ? CashDeposit : CashWithdrawal, amount, false};
    case Cash::Expense:
        if (transfer)
            return {MiscExpense, magnitude, true};
        return {CashWithdrawal, -magnitude, false};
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

std::optional<Money> TradeTotal(const ActionWord &action, Money quantity, Money price, Money commission)
{
    // Shares and price of thirteen digits each multiply far past what an
    // amount holds; such a total is no trade, and adding to it would overflow.
    const double product = quantity.toDouble() * price.toDouble();
    if (!(std::fabs(product) < kLargestAmount))
        return std::nullopt;
    const Money value = Money::fromDouble(product);
    const Money total = action.code == Buy ? value + commission : value - commission;
    if (total.abs().toDouble() >= kLargestAmount)
        return std::nullopt;
    return total;
}

bool HasTradeTotal(const ActionWord &action, const Record &record)
{
    return record.amountText.trimmed().isEmpty() && record.otherAmountText.trimmed().isEmpty() &&
           (action.code == Buy || action.code == Sell) && action.cash == Cash::Trade;
}

} // namespace QifRecords
