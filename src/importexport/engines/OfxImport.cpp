#include "importexport/engines/OfxImport.h"

#include "importexport/engines/ImportBounds.h"
#include "importexport/engines/OfxTransactionStore.h"

#include "app/core/App.h"
#include "app/core/Interaction.h"
#include "bridge/ReRIrar.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"

#include <QByteArray>
#include <QFile>

namespace OfxImport {

namespace {

// A text handed back by the bridge belongs to its component: copied at once.
QString copy(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

Money amountOf(const QString &text)
{
    bool ok = false;
    const Money value = Money::fromString(text.trimmed(), &ok);
    return ok ? value : Money();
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
const CashStatement kBank{BankStatement_TxCount,      BankStatement_TxCheckNumber, BankStatement_TxTypeDescription,
                          BankStatement_TxDatePosted, BankStatement_TxPayeeName,   BankStatement_TxAmount,
                          BankStatement_TxMemo,       BankStatement_TxFITID};
const CashStatement kCard{CCStatement_TxCount,      nullptr,                 CCStatement_TxTypeDescription,
                          CCStatement_TxDatePosted, CCStatement_TxPayeeName, CCStatement_TxAmount,
                          CCStatement_TxMemo,       CCStatement_TxFITID};

bool walkCash(const CashStatement &statement, TransactionStore &store, WalkContext &context, EventYield &yield)
{
    for (int i = 0; i < statement.count(); ++i) {
        if (!proceed(context, i, statement.count()))
            return false;
        QString number = statement.checkNumber ? copy(statement.checkNumber(i)).trimmed() : QString();
        if (number.isEmpty())
            number = copy(statement.typeDescription(i)).trimmed();
        const QDate date = dateOf(copy(statement.datePosted(i)));
        const QString payee = copy(statement.payeeName(i)).trimmed();
        const Money amount = amountOf(copy(statement.amount(i)));
        const QString memo = copy(statement.memo(i)).trimmed();
        const QString fitId = copy(statement.fitId(i)).trimmed();
        const int before = context.newTransactionIds->size();
        if (!store.AddTransactionToDB(date, number, payee, amount, memo, -1, 0, fitId, true, true))
            return false;
        if (context.newTransactionIds->size() == before)
            ++context.known;
        yield();
    }
    return true;
}

bool walkInvestment(TransactionStore &store, OfxImportQuestions &questions, WalkContext &context,
                    EventYield &yield)
{
    int transferAccount = -1;
    for (int i = 0; i < InvStatement_TxCount(); ++i) {
        if (!proceed(context, i, InvStatement_TxCount()))
            return false;
        TransactionStore::InvestmentRecord record;
        record.typeCode = InvStatement_TxType(i);
        // Cash leaves or enters the investment account only for its bank
        // transactions and for trades whose money comes from (or goes to)
        // outside the account; the security's own sub-account says nothing
        // about where the money is.
        const QString fund = copy(InvStatement_TxSubAccountFund(i)).trimmed();
        record.fitId = copy(InvStatement_TxFITID(i)).trimmed();
        const bool transfer = TransactionStore::IsCashTransfer(record.typeCode) ||
                              (!TransactionStore::IsSkippedType(record.typeCode) &&
                               fund.compare(QStringLiteral("OTHER"), Qt::CaseInsensitive) == 0);
        // A record the account already holds needs no answer.
        if (transfer && transferAccount == -1 && !store.knownFitId(record.fitId)) {
            const std::optional<int> chosen = questions.ChooseInvestmentTransferAccount();
            if (!chosen)
                return false;
            transferAccount = *chosen;
        }
        record.securityId = copy(InvStatement_TxSecurityId(i));
        record.ticker = GetSecurityTicker(record.securityId);
        record.date = dateOf(copy(InvStatement_TxDate(i)));
        record.units = amountOf(copy(InvStatement_TxUnits(i)));
        record.unitPrice = amountOf(copy(InvStatement_TxUnitPrice(i)));
        record.total = amountOf(copy(InvStatement_TxTotal(i)));
        record.memo = copy(InvStatement_TxMemo(i)).trimmed();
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
        yield();
    }
    return true;
}

// The reader result of one kind: empty when the file was read as that kind
// and holds transactions, "no transactions" when it holds none, else the
// component's error text with the code.
template <typename Read, typename Count, typename Error>
QString readKind(const QByteArray &path, Read read, Count count, Error error)
{
    const int code = read(path.constData());
    if (code == 0)
        return count() == 0 ? QStringLiteral("no transactions") : QString();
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

// The refusal of a file too large for a statement, or holding a value longer
// than any field of the data file; empty for a file within the limits (and
// for one that cannot be opened: the bridge says why).
QString boundsRefusal(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes;
    QString refusal;
    if (!ImportBounds::ReadBounded(file, &bytes, &refusal))
        return refusal;
    if (const int line = ImportBounds::FirstLongMarkupText(bytes, ImportBounds::kMostFieldLength); line > 0)
        return ImportBounds::FieldTooLongMessage(line);
    return QString();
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

QDate GetDateFromString(const QString &text)
{
    if (text.size() < 10 || text.at(2) != u'/' || text.at(5) != u'/')
        return QDate();
    bool okMonth = false, okDay = false, okYear = false;
    const int month = text.mid(0, 2).toInt(&okMonth);
    const int day = text.mid(3, 2).toInt(&okDay);
    const int year = text.mid(6, 4).toInt(&okYear);
    if (!okMonth || !okDay || !okYear)
        return QDate();
    return QDate(year, month, day);
}

QString StripHtml(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    result.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
    return result;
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
    if (BankStatement_TxCount() >= 1) {
        TransactionStore store(db, accountId, *context.newTransactionIds);
        result = walkCash(kBank, store, context, yield);
    } else if (CCStatement_TxCount() >= 1) {
        TransactionStore store(db, accountId, *context.newTransactionIds);
        result = walkCash(kCard, store, context, yield);
    } else if (InvStatement_TxCount() >= 1) {
        TransactionStore store(db, accountId, *context.newTransactionIds);
        result = walkInvestment(store, questions, context, yield);
    }
    if (context.newTransactionIds == &ownList)
        context.newTransactionIds = nullptr;
    return result;
}

QString GetAccountNumber()
{
    if (BankStatement_TxCount() > 0)
        return copy(BankStatement_AccountId()).trimmed();
    if (CCStatement_TxCount() > 0)
        return copy(CCStatement_CardNumber()).trimmed();
    if (InvStatement_TxCount() > 0)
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
    if (const QString refusal = boundsRefusal(path); !refusal.isEmpty()) {
        result.message = refusal;
        Interaction::current().message(nullptr, refusal);
        return result;
    }
    Initialize();
    const QByteArray file = path.toUtf8();
    QString bank, card, investment;
    for (int attempt = 0;; ++attempt) {
        bank = readKind(file, BankStatement_ReadOFXDataFile, BankStatement_TxCount, BankStatement_GetLastError2);
        if (bank.isEmpty())
            break;
        card = readKind(file, CCStatement_ReadOFXDataFile, CCStatement_TxCount, CCStatement_GetLastError2);
        if (card.isEmpty())
            break;
        investment =
            readKind(file, InvStatement_ReadOFXDataFile, InvStatement_TxCount, InvStatement_GetLastError2);
        if (investment.isEmpty())
            break;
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
        const QString none = QStringLiteral("no transactions");
        if (bank == none || card == none || investment == none) {
            // A statement that was read but lists nothing is no error: there
            // is nothing new to store.
            result.message = QStringLiteral("The file holds no transactions.");
            Interaction::current().message(nullptr, result.message);
            return result;
        }
        result.message = QStringLiteral("Error reading import file:\n") + readErrors({bank, card, investment});
        App::ShowError(result.message, 0, QStringLiteral("ReadOfxFile"));
        return result;
    }

    bool begun = false;
    try {
        int accountId = MatchAccountByNumber(db, GetAccountNumber().trimmed());
        if (accountId == -1) {
            const std::optional<int> chosen = questions.ChooseOfxAccount();
            if (!chosen) {
                result.cancelled = true;
                return result;
            }
            accountId = *chosen;
        }
        db.BeginTransactionFailsafe();
        begun = true;
        if (!ParseOfxTransactions(db, accountId, questions, context)) {
            begun = false;
            db.RollbackTransactionFailsafe();
            result.cancelled = true;
            return result;
        }
        begun = false;
        db.CommitTransactionFailsafe();
        result.accountId = accountId;
    } catch (const DatabaseException &) {
        if (begun) {
            try {
                db.RollbackTransactionFailsafe();
            } catch (const DatabaseException &) {
            }
        }
        result.accountId = -1;
    }
    return result;
}

} // namespace OfxImport
