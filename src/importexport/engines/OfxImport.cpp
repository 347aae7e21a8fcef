#include "importexport/engines/OfxImport.h"

#include "importexport/engines/ImportBounds.h"
#include "importexport/engines/OfxTransactionStore.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "bridge/ReRIrar.h"
#include "platform/sql/LargeWriteCache.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/DeferredIndexes.h"
#include "store/EventYield.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace OfxImport {

namespace {

// A text handed back by the bridge belongs to its component: copied at once.
QString copy(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

// A statement holding an amount the program cannot hold is refused whole:
// storing it as some other amount (or as nothing) would be a wrong balance.
struct RefusedAmount
{
    QString message;
};

// An amount of the statement; an empty one is 0. The kit hands out only
// plain numbers, so one that does not read is beyond the amounts a Money holds.
Money amountOf(const QString &text, const QString &fitId)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Money();
    bool ok = false;
    const Money value = Money::fromString(t, &ok);
    if (!ok)
        throw RefusedAmount{QStringLiteral("The amount %1 of the transaction \"%2\" is beyond the amounts the "
                                           "program can hold. Nothing was imported.")
                                .arg(t, fitId)};
    return value;
}

// Statement dates are calendar days; no time zone is involved.
QDate dateOf(const QString &text)
{
    return GetDateFromString(text.trimmed());
}

bool proceed(WalkContext &context, int index, int count)
{
    return !context.proceed || context.proceed(index, count);
}

// The getters of the bank or the card statement; a card statement has no
// check numbers.
struct CashStatement
{
    int (*count)();
    const char *(*checkNumber)(int);
    const char *(*typeDescription)(int);
    const char *(*datePosted)(int);
    const char *(*payeeName)(int);
    const char *(*amount)(int);
    const char *(*memo)(int);
    const char *(*fitId)(int);
};
// The transactions of every statement the component holds, in one list.
const CashStatement kBank{BankStatement_AllTxCount,      BankStatement_AllTxCheckNumber,
                          BankStatement_AllTxTypeDescription, BankStatement_AllTxDatePosted,
                          BankStatement_AllTxPayeeName,  BankStatement_AllTxAmount,
                          BankStatement_AllTxMemo,       BankStatement_AllTxFITID};
const CashStatement kCard{CCStatement_AllTxCount,      nullptr,
                          CCStatement_AllTxTypeDescription, CCStatement_AllTxDatePosted,
                          CCStatement_AllTxPayeeName,  CCStatement_AllTxAmount,
                          CCStatement_AllTxMemo,       CCStatement_AllTxFITID};

// The range of the component's transaction list that one walk covers.
struct TxRange
{
    int first = 0;
    int count = 0;
};

// Counts the walk's progress across the statements of one import.
struct Progress
{
    int done = 0;
    int total = 0;
};

bool walkCash(const CashStatement &statement, TxRange range, TransactionStore &store, WalkContext &context,
              Progress &progress, EventYield &yield)
{
    for (int i = range.first; i < range.first + range.count && i < statement.count(); ++i) {
        if (!proceed(context, progress.done, progress.total))
            return false;
        // A row the account holds already is passed over before its other
        // fields are read: a statement imported again costs little.
        const char *rawFitId = statement.fitId(i);
        if (store.knownFitId(rawFitId)) {
            ++context.known;
            ++progress.done;
            yield();
            continue;
        }
        const QString fitId = copy(rawFitId).trimmed();
        QString number = statement.checkNumber ? copy(statement.checkNumber(i)).trimmed() : QString();
        if (number.isEmpty())
            number = copy(statement.typeDescription(i)).trimmed();
        const QDate date = dateOf(copy(statement.datePosted(i)));
        const QString payee = copy(statement.payeeName(i)).trimmed();
        const QString memo = copy(statement.memo(i)).trimmed();
        const Money amount = amountOf(copy(statement.amount(i)), fitId);
        const int before = context.newTransactionIds->size();
        if (!store.AddTransactionToDB(date, number, payee, amount, memo, -1, 0, fitId, true, true))
            return false;
        if (context.newTransactionIds->size() == before)
            ++context.known;
        ++progress.done;
        yield();
    }
    return true;
}

bool walkInvestment(TxRange range, const SecurityTickers &tickers, TransactionStore &store,
                    OfxImportQuestions &questions, WalkContext &context, Progress &progress, EventYield &yield)
{
    int transferAccount = -1;
    bool transferAsked = false;
    for (int i = range.first; i < range.first + range.count && i < InvStatement_AllTxCount(); ++i) {
        if (!proceed(context, progress.done, progress.total))
            return false;
        TransactionStore::InvestmentRecord record;
        record.typeCode = InvStatement_AllTxType(i);
        // A bank transaction of the account (interest, fees, a card payment, a
        // deposit) moves the account's own cash. Only a trade whose money comes
        // from (or goes to) outside the account asks for the account at the
        // other end; the security's own sub-account says nothing about where
        // the money is.
        const QString fund = copy(InvStatement_AllTxSubAccountFund(i)).trimmed();
        record.fitId = copy(InvStatement_AllTxFITID(i)).trimmed();
        // A record the account holds already needs nothing more read.
        if (store.knownFitId(record.fitId)) {
            ++context.known;
            ++progress.done;
            yield();
            continue;
        }
        const bool transfer = !TransactionStore::IsCashTransfer(record.typeCode) &&
                              !TransactionStore::IsSkippedType(record.typeCode) &&
                              fund.compare(QStringLiteral("OTHER"), Qt::CaseInsensitive) == 0;
        // A record the account already holds needs no answer.
        if (transfer && !transferAsked && !store.knownFitId(record.fitId)) {
            const std::optional<int> chosen = questions.ChooseInvestmentTransferAccount();
            if (!chosen)
                return false;
            transferAsked = true;
            transferAccount = *chosen;
        }
        record.securityId = copy(InvStatement_AllTxSecurityId(i));
        record.ticker = tickers.TickerOf(record.securityId);
        record.date = dateOf(copy(InvStatement_AllTxDate(i)));
        record.units = amountOf(copy(InvStatement_AllTxUnits(i)), record.fitId);
        record.unitPrice = amountOf(copy(InvStatement_AllTxUnitPrice(i)), record.fitId);
        record.total = amountOf(copy(InvStatement_AllTxTotal(i)), record.fitId);
        record.memo = copy(InvStatement_AllTxMemo(i)).trimmed();
        switch (store.AddInvestmentTransactionToDB(record, true, transferAccount, transfer)) {
        case TransactionStore::Outcome::Stored:
            break;
        case TransactionStore::Outcome::Known:
            ++context.known;
            break;
        case TransactionStore::Outcome::Skipped:
            context.skipped << QStringLiteral("%1 %2 %3")
                                   .arg(QLatin1String(TransactionStore::TypeName(record.typeCode)),
                                        record.date.toString(QStringLiteral("MM/dd/yyyy")),
                                        record.ticker.isEmpty() ? record.securityId : record.ticker)
                                   .trimmed();
            break;
        }
        ++progress.done;
        yield();
    }
    return true;
}

using Kind = StatementKind;

// One statement of the file: its kind, its place in its component's
// transaction list, and what identifies its account.
struct StatementRef
{
    Kind kind = Kind::Bank;
    TxRange range;
    QString number;
    QString currency;
    QDate start, end;
    int accountId = -1;
};

// The bridge's exports that list the statements of one component.
struct StatementList
{
    int (*count)();
    const char *(*accountId)(int);
    const char *(*currency)(int);
    int (*firstTx)(int);
    int (*txCount)(int);
    const char *(*startDate)(int);
    const char *(*endDate)(int);
    const char *(*txDate)(int); // the date of a transaction of the component's list
    const char *(*txAmount)(int); // its amount (an investment record's total)
    const char *(*txPayee)(int);  // its payee (an investment record's memo)
};
const StatementList kBankStatements{BankStatement_StatementCount,     BankStatement_StatementAccountId,
                                    BankStatement_StatementCurrency,  BankStatement_StatementFirstTx,
                                    BankStatement_StatementTxCount,   BankStatement_StatementStartDate,
                                    BankStatement_StatementEndDate,   BankStatement_AllTxDatePosted,
                                    BankStatement_AllTxAmount,        BankStatement_AllTxPayeeName};
const StatementList kCardStatements{CCStatement_StatementCount,     CCStatement_StatementAccountId,
                                    CCStatement_StatementCurrency,  CCStatement_StatementFirstTx,
                                    CCStatement_StatementTxCount,   CCStatement_StatementStartDate,
                                    CCStatement_StatementEndDate,   CCStatement_AllTxDatePosted,
                                    CCStatement_AllTxAmount,        CCStatement_AllTxPayeeName};
const StatementList kInvestmentStatements{InvStatement_StatementCount,    InvStatement_StatementAccountId,
                                          InvStatement_StatementCurrency, InvStatement_StatementFirstTx,
                                          InvStatement_StatementTxCount,  InvStatement_StatementStartDate,
                                          InvStatement_StatementEndDate,  InvStatement_AllTxDate,
                                          InvStatement_AllTxTotal,        InvStatement_AllTxMemo};

const StatementList &listOf(Kind kind)
{
    switch (kind) {
    case Kind::Card:
        return kCardStatements;
    case Kind::Investment:
        return kInvestmentStatements;
    case Kind::Bank:
        break;
    }
    return kBankStatements;
}

// The statements a component read, in document order.
void collectStatements(Kind kind, QList<StatementRef> &into)
{
    const StatementList &list = listOf(kind);
    for (int i = 0; i < list.count(); ++i) {
        StatementRef statement;
        statement.kind = kind;
        statement.range = {list.firstTx(i), list.txCount(i)};
        statement.number = copy(list.accountId(i)).trimmed();
        statement.currency = copy(list.currency(i)).trimmed();
        statement.start = GetDateFromString(copy(list.startDate(i)).trimmed());
        statement.end = GetDateFromString(copy(list.endDate(i)).trimmed());
        into << statement;
    }
}

// What the user is shown of a statement whose account is asked for. A
// statement that gives no period of its own covers the days of its
// transactions.
StatementSummary summaryOf(const StatementRef &statement)
{
    StatementSummary summary;
    summary.kind = statement.kind;
    summary.number = statement.number;
    summary.currency = statement.currency;
    summary.start = statement.start;
    summary.end = statement.end;
    const StatementList &list = listOf(statement.kind);
    // Its transactions and their total, should another statement read alike.
    // An amount that does not read is refused when the statement is stored.
    summary.transactions = statement.range.count;
    for (int i = statement.range.first; i < statement.range.first + statement.range.count; ++i) {
        bool ok = false;
        const Money amount = Money::fromString(copy(list.txAmount(i)).trimmed(), &ok);
        if (ok)
            summary.total += amount;
    }
    // Its first transaction, as the user will find it on the card's own
    // statement, should the count and total not tell it apart either.
    if (statement.range.count > 0) {
        const int first = statement.range.first;
        summary.first.date = GetDateFromString(copy(list.txDate(first)).trimmed());
        summary.first.payee = StripHtml(copy(list.txPayee(first)).simplified());
        bool ok = false;
        summary.first.amount = Money::fromString(copy(list.txAmount(first)).trimmed(), &ok);
        summary.first.known = ok || summary.first.date.isValid() || !summary.first.payee.isEmpty();
    }
    if (summary.start.isValid() && summary.end.isValid())
        return summary;
    QDate first, last;
    for (int i = statement.range.first; i < statement.range.first + statement.range.count; ++i) {
        const QDate date = GetDateFromString(copy(list.txDate(i)).trimmed());
        if (!date.isValid())
            continue;
        if (!first.isValid() || date < first)
            first = date;
        if (!last.isValid() || date > last)
            last = date;
    }
    if (!summary.start.isValid())
        summary.start = first;
    if (!summary.end.isValid())
        summary.end = last;
    return summary;
}

// The code of the account's currency, upper case; empty when it has none.
QString currencyCodeOf(AppDatabase &db, int accountId)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT c.Code FROM Accounts a JOIN Currencies c ON c.ID = a.CurrencyID WHERE a.ID = ?"),
        {accountId});
    return rs->eof() ? QString() : rs->fieldAt(0).stringValue().trimmed().toUpper();
}

// The reader result of one kind: empty when the file was read as that kind
// (with or without transactions), else the component's error text with the
// code.
QString readResult(int code, const char *(*error)())
{
    if (code == 0)
        return QString();
    return copy(error()) + QStringLiteral(" (") + QString::number(code) + u')';
}

// The tag an "Unbalanced element tag: NAME (code)" text names, up to the blank.
QString unbalancedTag(const QString &text)
{
    static const QString marker = QStringLiteral("unbalanced element tag: ");
    const int at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0)
        return QString();
    const QString rest = text.mid(at + marker.size());
    const int blank = rest.indexOf(u' ');
    return blank < 0 ? rest : rest.left(blank);
}

bool isUnbalanced(const QString &text)
{
    return text.contains(QStringLiteral("unbalanced element tag"), Qt::CaseInsensitive);
}

// Each import may read its file again this often after declaring a tag.
constexpr int kMaxTagRepeats = 2;

// What the checks before the kit's reading saw of the file: the refusal of a
// file too large for a statement, or holding a value longer than any field of
// the data file (empty for a file within the limits), and its size and time.
struct CheckedFile
{
    QString refusal;
    qint64 size = -1;
    QDateTime modified;
};

// The file's size and its values' lengths, checked before the kit reads it:
// the file is read in pieces here, not held. A file that does not open is
// left to the kit, which says why.
CheckedFile checkBounds(const QString &path)
{
    CheckedFile checked;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return checked;
    checked.size = file.size();
    checked.modified = QFileInfo(file).lastModified();
    checked.refusal = ImportBounds::CheckFileSize(file);
    if (!checked.refusal.isEmpty())
        return checked;
    if (const int line = ImportBounds::FirstLongMarkupText(file, ImportBounds::kMostFieldLength); line > 0)
        checked.refusal = ImportBounds::FieldTooLongMessage(line);
    return checked;
}

// Whether the file is still the one checked when the kit has read it.
bool unchanged(const QString &path, const CheckedFile &checked)
{
    if (checked.size < 0)
        return true; // not checked: the kit could not have read it either
    const QFileInfo now(path);
    return now.size() == checked.size && now.lastModified() == checked.modified;
}

// The readers' errors, one line each: the three kinds often fail alike, and
// the same text three times over tells the user nothing more.
QString readErrors(const QStringList &kinds)
{
    QStringList lines;
    for (const QString &kind : kinds) {
        if (!lines.contains(kind))
            lines << kind;
    }
    return lines.join(u'\n');
}

} // namespace

QString DescribeStatement(const StatementSummary &statement, const StatementFormats &formats)
{
    QString text;
    switch (statement.kind) {
    case StatementKind::Bank:
        text = QStringLiteral("Bank statement");
        break;
    case StatementKind::Card:
        text = QStringLiteral("Credit card statement");
        break;
    case StatementKind::Investment:
        text = QStringLiteral("Investment statement");
        break;
    }
    const QString number = statement.number.trimmed();
    if (number.isEmpty())
        text += QStringLiteral(" without an account number");
    else
        text += QStringLiteral(" of the account ending in ") + number.right(std::max(4, statement.shownDigits));
    if (!statement.currency.isEmpty())
        text += QStringLiteral(", in ") + statement.currency;
    const auto date = [&formats](const QDate &day) {
        return formats.date ? formats.date(day) : day.toString(QStringLiteral("MM/dd/yyyy"));
    };
    if (statement.start.isValid() && statement.end.isValid())
        text += QStringLiteral(", from %1 to %2").arg(date(statement.start), date(statement.end));
    else if (statement.start.isValid())
        text += QStringLiteral(", from ") + date(statement.start);
    else if (statement.end.isValid())
        text += QStringLiteral(", up to ") + date(statement.end);
    const auto amount = [&formats](Money value) {
        return formats.amount ? formats.amount(value) : value.toString(2);
    };
    if (statement.showTransactions) {
        const QString total = amount(statement.total);
        text += statement.transactions == 1 ? QStringLiteral(", 1 transaction totalling %1").arg(total)
                                            : QStringLiteral(", %1 transactions totalling %2")
                                                  .arg(QString::number(statement.transactions), total);
    }
    if (statement.showFirst && statement.first.known) {
        QStringList parts;
        if (statement.first.date.isValid())
            parts << QStringLiteral("the first on ") + date(statement.first.date);
        else
            parts << QStringLiteral("the first");
        if (!statement.first.payee.isEmpty())
            parts << statement.first.payee;
        parts << amount(statement.first.amount);
        text += QStringLiteral(", ") + parts.join(QStringLiteral(", "));
    }
    if (statement.alike > 1)
        text += QStringLiteral(", %1 of %2 alike in the file")
                    .arg(QString::number(statement.alikeIndex), QString::number(statement.alike));
    return text;
}

void TellStatementsApart(QList<StatementSummary> &statements)
{
    // What a description shows of a statement before anything is added.
    const auto plainKey = [](const StatementSummary &s) {
        return std::make_tuple(s.kind, s.number.trimmed().right(4), s.currency, s.start, s.end);
    };
    // More digits than these would show most of a card's number.
    constexpr int kMostDigits = 8;
    std::vector<bool> done(static_cast<size_t>(statements.size()), false);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        if (done[static_cast<size_t>(i)])
            continue;
        QList<qsizetype> group{i};
        for (qsizetype j = i + 1; j < statements.size(); ++j) {
            if (!done[static_cast<size_t>(j)] && plainKey(statements[j]) == plainKey(statements[i]))
                group << j;
        }
        for (qsizetype member : std::as_const(group))
            done[static_cast<size_t>(member)] = true;
        if (group.size() < 2)
            continue;

        // A few more digits, where that many tell the different numbers apart.
        QSet<QString> numbers;
        for (qsizetype member : std::as_const(group))
            numbers.insert(statements[member].number.trimmed());
        int digits = 4;
        for (int n = 5; numbers.size() > 1 && n <= kMostDigits; ++n) {
            QSet<QString> ends;
            for (const QString &number : std::as_const(numbers))
                ends.insert(number.right(n));
            if (ends.size() == numbers.size()) {
                digits = n;
                break;
            }
        }
        for (qsizetype member : std::as_const(group)) {
            statements[member].shownDigits = digits;
            statements[member].showTransactions = true;
        }

        // Alike even so: each names its first transaction, which the user
        // can find on the card's own statement.
        const auto countedKey = [&](const StatementSummary &s) {
            return std::make_tuple(s.number.trimmed().right(digits), s.transactions, s.total.raw());
        };
        for (qsizetype a = 0; a < group.size(); ++a) {
            for (qsizetype b = 0; b < group.size(); ++b) {
                if (a != b && countedKey(statements[group[a]]) == countedKey(statements[group[b]]))
                    statements[group[a]].showFirst = true;
            }
        }
        // Alike in that too: each says which of them it is, in file order.
        const auto fullKey = [&](const StatementSummary &s) {
            return std::make_tuple(s.number.trimmed().right(digits), s.transactions, s.total.raw(), s.first.known,
                                   s.first.date, s.first.payee, s.first.amount.raw());
        };
        std::vector<bool> counted(static_cast<size_t>(group.size()), false);
        for (qsizetype a = 0; a < group.size(); ++a) {
            if (counted[static_cast<size_t>(a)])
                continue;
            QList<qsizetype> same{group[a]};
            for (qsizetype b = a + 1; b < group.size(); ++b) {
                if (!counted[static_cast<size_t>(b)] && fullKey(statements[group[b]]) == fullKey(statements[group[a]])) {
                    same << group[b];
                    counted[static_cast<size_t>(b)] = true;
                }
            }
            if (same.size() < 2)
                continue;
            for (qsizetype k = 0; k < same.size(); ++k) {
                statements[same[k]].alike = int(same.size());
                statements[same[k]].alikeIndex = int(k + 1);
            }
        }
    }
}

QDate GetDateFromString(const QString &text)
{
    if (text.size() < 10 || text.at(2) != u'/' || text.at(5) != u'/')
        return QDate();
    bool okMonth = false, okDay = false, okYear = false;
    const QStringView view(text);
    const int month = view.mid(0, 2).toInt(&okMonth);
    const int day = view.mid(3, 2).toInt(&okDay);
    const int year = view.mid(6, 4).toInt(&okYear);
    if (!okMonth || !okDay || !okYear)
        return QDate();
    return QDate(year, month, day);
}

QString StripHtml(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString result = text;
    result.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    result.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
    return result;
}

SecurityTickers::SecurityTickers()
{
    const int count = InvStatement_SecCount();
    m_tickers.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString id = copy(InvStatement_SecSecurityId(i)).toUpper();
        if (!m_tickers.contains(id))
            m_tickers.insert(id, copy(InvStatement_SecTicker(i)));
    }
}

QString SecurityTickers::TickerOf(const QString &securityId) const
{
    return m_tickers.value(securityId.toUpper());
}

QString GetSecurityTicker(const QString &securityId)
{
    const int count = InvStatement_SecCount();
    for (int i = 0; i < count; ++i) {
        if (copy(InvStatement_SecSecurityId(i)).compare(securityId, Qt::CaseInsensitive) == 0)
            return copy(InvStatement_SecTicker(i));
    }
    return QString();
}

bool ParseOfxTransactions(AppDatabase &db, int accountId, OfxImportQuestions &questions, WalkContext &context)
{
    QList<int> ownList;
    if (!context.newTransactionIds)
        context.newTransactionIds = &ownList;
    EventYield yield;
    bool result = true;
    try {
        if (BankStatement_AllTxCount() >= 1) {
            TransactionStore store(db, accountId, *context.newTransactionIds);
            Progress progress{0, BankStatement_AllTxCount()};
            result = walkCash(kBank, {0, BankStatement_AllTxCount()}, store, context, progress, yield);
        } else if (CCStatement_AllTxCount() >= 1) {
            TransactionStore store(db, accountId, *context.newTransactionIds);
            Progress progress{0, CCStatement_AllTxCount()};
            result = walkCash(kCard, {0, CCStatement_AllTxCount()}, store, context, progress, yield);
        } else if (InvStatement_AllTxCount() >= 1) {
            TransactionStore store(db, accountId, *context.newTransactionIds);
            const SecurityTickers tickers;
            Progress progress{0, InvStatement_AllTxCount()};
            result = walkInvestment({0, InvStatement_AllTxCount()}, tickers, store, questions, context, progress,
                                    yield);
        }
    } catch (const RefusedAmount &refused) {
        Interaction::current().message(nullptr, refused.message);
        result = false;
    }
    if (context.newTransactionIds == &ownList)
        context.newTransactionIds = nullptr;
    return result;
}

QString GetAccountNumber()
{
    if (BankStatement_AllTxCount() > 0)
        return copy(BankStatement_AccountId()).trimmed();
    if (CCStatement_AllTxCount() > 0)
        return copy(CCStatement_CardNumber()).trimmed();
    if (InvStatement_AllTxCount() > 0)
        return copy(InvStatement_AccountId()).trimmed();
    return QString();
}

int MatchAccountByNumber(AppDatabase &db, const QString &number)
{
    if (number.isEmpty())
        return -1;
    RecordSetPtr rs =
        db.SqlSelectFailsafe(QStringLiteral("SELECT ID, LastFourDigits FROM Accounts WHERE Type <> 10 ORDER BY ID"));
    for (; !rs->eof(); rs->moveNext()) {
        QString stored = rs->fieldAt(1).stringValue();
        stored.remove(u'-');
        stored.remove(u' ');
        if (stored.trimmed().compare(number, Qt::CaseInsensitive) == 0)
            return rs->fieldAt(0).integerValue();
    }
    return -1;
}

FileResult ImportOfx(const QString &path, AppDatabase &db, OfxImportQuestions &questions, WalkContext &context)
{
    FileResult result;
    const CheckedFile checked = checkBounds(path);
    if (!checked.refusal.isEmpty()) {
        result.message = checked.refusal;
        Interaction::current().message(nullptr, checked.refusal);
        return result;
    }
    Initialize();
    const QByteArray file = path.toUtf8();
    QString bank, card, investment;
    for (int attempt = 0;; ++attempt) {
        // The file is read and parsed once; a file may hold statements of
        // every kind (a bank and a card account together), and each kind
        // takes its own from the one document.
        bank = readResult(BankStatement_ReadOFXDataFile(file.constData()), BankStatement_GetLastError2);
        if (!unchanged(path, checked)) {
            result.message = ImportBounds::FileChangedMessage();
            Interaction::current().message(nullptr, result.message);
            return result;
        }
        card = readResult(CCStatement_ReadBankFile(), CCStatement_GetLastError2);
        investment = readResult(InvStatement_ReadBankFile(), InvStatement_GetLastError2);
        const bool unbalanced = isUnbalanced(bank) || isUnbalanced(card) || isUnbalanced(investment);
        if (unbalanced && attempt < kMaxTagRepeats) {
            const auto declare = [](const QString &text, const char *(*config)(const char *)) {
                if (isUnbalanced(text))
                    config((QStringLiteral("ExtraTags=") + unbalancedTag(text)).toUtf8().constData());
            };
            declare(bank, BankStatement_Config);
            declare(card, CCStatement_Config);
            declare(investment, InvStatement_Config);
            continue;
        }
        if (bank.isEmpty() || card.isEmpty() || investment.isEmpty())
            break;
        result.message = QStringLiteral("Error reading import file:\n") + readErrors({bank, card, investment});
        App::ShowError(result.message, 0, QStringLiteral("ReadOfxFile"));
        return result;
    }

    StatementStoring storing;
    storing.bank = bank.isEmpty();
    storing.card = card.isEmpty();
    storing.investment = investment.isEmpty();
    return StoreStatements(db, storing, questions, context);
}

FileResult StoreStatements(AppDatabase &db, const StatementStoring &storing, OfxImportQuestions &questions,
                           WalkContext &context)
{
    FileResult result;
    QList<StatementRef> statements;
    if (storing.bank)
        collectStatements(Kind::Bank, statements);
    if (storing.card)
        collectStatements(Kind::Card, statements);
    if (storing.investment)
        collectStatements(Kind::Investment, statements);
    // A statement without transactions has nothing to store and needs no account.
    statements.removeIf([](const StatementRef &statement) { return statement.range.count <= 0; });

    // The ids of this import land in the caller's list, or in a list of its own.
    QList<int> ownList;
    const bool ownIds = !context.newTransactionIds;
    if (ownIds)
        context.newTransactionIds = &ownList;
    QList<int> &allIds = *context.newTransactionIds;
    const qsizetype idsBefore = allIds.size();
    const auto restore = qScopeGuard([&] {
        // Rows that were rolled back are no new rows.
        if (result.outcome != FileResult::Outcome::Imported)
            allIds.erase(allIds.begin() + idsBefore, allIds.end());
        if (ownIds)
            context.newTransactionIds = nullptr;
    });

    bool begun = false;
    try {
        // The accounts found without asking; the statements left are asked
        // for, each question telling its statement from the others.
        QList<qsizetype> asked;
        QList<StatementSummary> summaries;
        for (qsizetype i = 0; i < statements.size(); ++i) {
            StatementRef &statement = statements[i];
            const auto ofItsKind = std::count_if(statements.cbegin(), statements.cend(),
                                                 [&](const StatementRef &s) { return s.kind == statement.kind; });
            statement.accountId =
                storing.accountOf ? storing.accountOf(statement.kind, statement.number, ofItsKind) : -1;
            if (statement.accountId == -1)
                statement.accountId = MatchAccountByNumber(db, statement.number);
            if (statement.accountId == -1) {
                asked << i;
                summaries << summaryOf(statement);
            }
        }
        TellStatementsApart(summaries);

        // Every question comes before anything is stored.
        for (qsizetype i = 0; i < statements.size(); ++i) {
            StatementRef &statement = statements[i];
            // An account added while an earlier question was open may be
            // the one a later statement names.
            if (statement.accountId == -1)
                statement.accountId = MatchAccountByNumber(db, statement.number);
            if (statement.accountId == -1) {
                const std::optional<int> chosen = questions.ChooseOfxAccount(summaries.at(asked.indexOf(i)));
                if (!chosen) {
                    result.outcome = FileResult::Outcome::Cancelled;
                    result.cancelled = true;
                    return result;
                }
                statement.accountId = *chosen;
            }
            const QString accountCurrency = currencyCodeOf(db, statement.accountId);
            if (!statement.currency.isEmpty() && !accountCurrency.isEmpty() &&
                statement.currency.compare(accountCurrency, Qt::CaseInsensitive) != 0) {
                const QString name = db.GenerateAccountName(statement.accountId, true);
                const int answer = Interaction::current().ask(
                    nullptr,
                    QStringLiteral("The statement is in %1, but the account \"%2\" is kept in %3.")
                        .arg(statement.currency, name, accountCurrency),
                    QStringLiteral("Its amounts would be stored as they are, without conversion. Do you want to "
                                   "import it into this account anyway?"),
                    {QStringLiteral("&Import"), QStringLiteral("Cancel")}, 1, 1);
                if (answer != 0) {
                    result.outcome = FileResult::Outcome::Cancelled;
                    result.cancelled = true;
                    return result;
                }
            }
        }

        EventYield yield;
        Progress progress;
        for (const StatementRef &statement : std::as_const(statements))
            progress.total += statement.range.count;
        std::optional<SecurityTickers> tickers;

        // A wider page cache keeps the pages of the indexes at hand while
        // each new row is added to them. A statement whose indexes are built
        // after its rows needs none: the cache would only hold every new page
        // of the table, each of them memory taken fresh.
        std::optional<sqldb::LargeWriteCache> cache;
        db.BeginTransactionFailsafe();
        begun = true;
        for (const StatementRef &statement : std::as_const(statements)) {
            const qsizetype before = allIds.size();
            TransactionStore store(db, statement.accountId, allIds);
            // The store has read the account's FITIDs; a statement of many
            // new rows builds the indexes of its rows once at its end. Whether
            // that pays is decided at its first new row, by the rows left: a
            // statement the account holds already keeps the indexes (and the
            // FITIDs read) as they are.
            std::optional<DeferredIndexes> indexes;
            const int statementStart = progress.done;
            store.SetBeforeFirstInsert([&] {
                const int left = statement.range.count - (progress.done - statementStart);
                store.ReserveFitIds(left);
                indexes.emplace(db, QStringLiteral("Transactions"), left);
                if (!indexes->Deferred() && !cache)
                    cache.emplace(db);
            });
            bool walked = false;
            switch (statement.kind) {
            case Kind::Bank:
                walked = walkCash(kBank, statement.range, store, context, progress, yield);
                break;
            case Kind::Card:
                walked = walkCash(kCard, statement.range, store, context, progress, yield);
                break;
            case Kind::Investment:
                if (!tickers)
                    tickers.emplace();
                walked = walkInvestment(statement.range, *tickers, store, questions, context, progress, yield);
                break;
            }
            if (walked && indexes && indexes->Deferred()) {
                indexes->BuildFailsafe([&yield] { yield(); });
                // A Cancel pressed while the indexes were built takes
                // everything back too.
                walked = proceed(context, progress.done, progress.total);
            }
            if (!walked) {
                begun = false;
                db.RollbackTransactionFailsafe();
                result.accounts.clear();
                result.stored = 0;
                result.outcome = FileResult::Outcome::Cancelled;
                result.cancelled = true;
                return result;
            }
            const QList<int> added = allIds.mid(before);
            auto received = std::find_if(result.accounts.begin(), result.accounts.end(),
                                         [&](const FileResult::Received &r) { return r.accountId == statement.accountId; });
            if (received == result.accounts.end())
                result.accounts << FileResult::Received{statement.accountId, added};
            else
                received->newIds << added;
            result.stored += static_cast<int>(added.size());
        }
        if (storing.alsoStore)
            storing.alsoStore(db);
        begun = false;
        db.CommitTransactionFailsafe();
        result.outcome = FileResult::Outcome::Imported;
        result.accountId = result.accounts.isEmpty() ? -1 : result.accounts.first().accountId;
    } catch (const RefusedAmount &refused) {
        if (begun) {
            db.RollbackAfterFailure();
        }
        result = FileResult();
        result.outcome = FileResult::Outcome::Refused;
        result.message = refused.message;
        Interaction::current().message(nullptr, refused.message);
    } catch (const DatabaseException &) {
        if (begun) {
            db.RollbackAfterFailure();
        }
        result.accounts.clear();
        result.stored = 0;
        result.outcome = FileResult::Outcome::Failed;
        result.accountId = -1;
    }
    return result;
}

} // namespace OfxImport
