#include "store/AppDatabase.h"

#include "platform/sql/SqlBinding.h"
#include "store/BalanceSql.h"

#include <QSet>

#include <utility>

// Balances are summed by the engine in one statement per call: the sidebar,
// charts and registers ask for many of them at every redraw.
//
// Each amount (times its rate, where one applies) is rounded half away from
// zero to four decimals and summed as a whole count of ten-thousandths, the
// raw form of Money. That is the same result as adding the amounts one by one
// to a four-decimal running balance, without a loop over rows in the program.

namespace {

constexpr int kInvestmentAccountType = 6;

// Amount in ten-thousandths, rounded as Money::fromDouble rounds.
QString raw(const QString &amount)
{
    return QStringLiteral("CAST(ROUND(IFNULL(%1, 0) * 10000) AS INTEGER)").arg(amount);
}

struct BalanceRules
{
    bool inclusiveDate = true; // on or before the date, or strictly before it
    bool applyRate = true;     // transfers and split lines converted by their Rate
    bool reinvestWithoutCategoryCounts = false;
};

// What one row of the account's own adds, in ten-thousandths: its deposit
// less its withdrawal. table is the column prefix ("t." or empty);
// investmentAccount is fixed SQL text that is true where the row's account is
// an investment account ("1", "0" or a test of the account's type). There a
// reinvested dividend keeps the cash it leaves over in its Withdrawal column,
// with that sign (investmentCashRow lets only those with their dividend
// recorded count); any other account counts every row alike, whatever
// investment action it still carries from a type it had before.
QString ownAmount(const BalanceRules &rules, const QString &table, const QString &investmentAccount)
{
    const QString withdrawal = raw(table + QStringLiteral("Withdrawal"));
    const QString deposit = raw(table + QStringLiteral("Deposit"));
    if (rules.reinvestWithoutCategoryCounts)
        return deposit + QStringLiteral(" - ") + withdrawal;
    return QStringLiteral("CASE WHEN (%4) AND IFNULL(%1InvestmentAction, 0) = 3 THEN %2 - %3 ELSE %3 - %2 END")
        .arg(table, withdrawal, deposit, investmentAccount);
}

// What a transfer into the account or a split line to it adds, in
// ten-thousandths, at its rate where the rules convert.
QString transferAmount(const BalanceRules &rules, const QString &table)
{
    auto converted = [&](const QString &column) {
        const QString amount = table + column;
        return rules.applyRate ? amount + QStringLiteral(" * IFNULL(%1Rate, 1)").arg(table) : amount;
    };
    return raw(converted(QStringLiteral("Withdrawal"))) + QStringLiteral(" - ") +
           raw(converted(QStringLiteral("Deposit")));
}

// Whether a row of an investment account's own counts: only its cash
// movements, see balanceStatement. table is the column prefix.
QString investmentCashRow(const BalanceRules &rules, const QString &table)
{
    const QString cashOnly = rules.reinvestWithoutCategoryCounts
        ? QStringLiteral("%1CategoryID IS NULL").arg(table)
        : QStringLiteral("(%1CategoryID IS NULL AND (IFNULL(%1InvestmentAction, 0) <> 3 "
                         "OR IFNULL(%1InvestmentDividend, 0) <> 0))")
              .arg(table);
    return QStringLiteral("(%1 OR IFNULL(%2InvestmentAction, 0) IN (6, 7))").arg(cashOnly, table);
}

// Builds the statement for one balance. Only fixed text of this file goes into
// it; the account id is ?1 and the date text ?2.
QString balanceStatement(bool clearedOnly, bool dateBound, const BalanceRules &rules)
{
    const QString dateCondition =
        rules.inclusiveDate ? QStringLiteral("DATE(%1TransactionDate) <= ?2") : QStringLiteral("DATE(%1TransactionDate) < ?2");

    // An investment account counts only its cash movements: rows without a
    // category and explicit withdrawals and deposits. A reinvested dividend
    // counts only with its dividend recorded: its total is then the cash the
    // dividend leaves over after the shares and the fee (negative when the
    // shares cost more), kept in the Withdrawal column as the form writes it.
    // Without a dividend (as statements import them) the shares were bought
    // with the whole dividend and no cash moved.
    const QString investmentAccount =
        QStringLiteral("IFNULL((SELECT Type FROM Accounts WHERE ID = ?1 LIMIT 1), 0) = %1").arg(kInvestmentAccountType);
    QString own = QStringLiteral("AccountID = ?1 AND (NOT (%1) OR %2)")
                      .arg(investmentAccount, investmentCashRow(rules, QString()));
    QString transfersIn = QStringLiteral("CategoryID = ?1");
    QString splitLines = QStringLiteral("s.CategoryID = ?1 AND s.TransactionID IS NOT NULL");
    QString splitFrom = QStringLiteral("Splits s");
    if (dateBound) {
        own += QStringLiteral(" AND ") + dateCondition.arg(QString());
        transfersIn += QStringLiteral(" AND ") + dateCondition.arg(QString());
        // A split line has no date of its own: it takes its transaction's.
        splitFrom += QStringLiteral(" JOIN Transactions t ON t.ID = s.TransactionID AND ") +
                     dateCondition.arg(QStringLiteral("t."));
    }
    if (clearedOnly) {
        // A NULL status is uncleared and fails the test.
        own += QStringLiteral(" AND Status <> 0");
        transfersIn += QStringLiteral(" AND Status2 <> 0");
        splitLines += QStringLiteral(" AND s.Status <> 0");
    }

    const QString ownSum = ownAmount(rules, QString(), investmentAccount);
    const QString inSum = transferAmount(rules, QString());
    const QString splitSum = transferAmount(rules, QStringLiteral("s."));

    return QStringLiteral("SELECT "
                          "(SELECT InitialBalance FROM Accounts WHERE ID = ?1 LIMIT 1) AS InitialBalance, "
                          "(SELECT IFNULL(SUM(%1), 0) FROM Transactions WHERE %2) AS OwnRows, "
                          "(SELECT IFNULL(SUM(%3), 0) FROM Transactions WHERE %4) AS TransfersIn, "
                          "(SELECT IFNULL(SUM(%5), 0) FROM %6 WHERE %7) AS SplitLines")
        .arg(ownSum, own, inSum, transfersIn, splitSum, splitFrom, splitLines);
}

struct BalanceParts
{
    Money initial;
    Money movement;
};

BalanceParts readBalance(AppDatabase &db, int accountId, bool clearedOnly, const QDate &date,
                                const BalanceRules &rules)
{
    const bool dateBound = date.isValid();
    sqldb::Params params{accountId};
    if (dateBound)
        params << sqldb::toSqlDate(date);
    RecordSetPtr rs = db.SqlSelectFailsafe(balanceStatement(clearedOnly, dateBound, rules), params);
    BalanceParts parts;
    parts.initial = Money::fromDouble(rs->field(QStringLiteral("InitialBalance")).doubleValue());
    parts.movement = Money::fromRaw(rs->field(QStringLiteral("OwnRows")).int64Value() +
                                    rs->field(QStringLiteral("TransfersIn")).int64Value() +
                                    rs->field(QStringLiteral("SplitLines")).int64Value());
    return parts;
}

} // namespace

Money AppDatabase::GetAccountBalance(int accountId, bool clearedOnly, const QDate &asOf)
{
    const BalanceParts parts = readBalance(*this, accountId, clearedOnly, asOf, BalanceRules{});
    return parts.initial + parts.movement;
}

Money AppDatabase::GetPreviousBalance(int accountId, const QDate &beforeDate, bool clearedOnly)
{
    BalanceRules rules;
    rules.inclusiveDate = false;
    rules.applyRate = false;
    rules.reinvestWithoutCategoryCounts = true;
    // Without a date nothing is before it: a missing date is a caller's error,
    // and an empty movement is the safe answer.
    if (!beforeDate.isValid())
        return Money();
    return readBalance(*this, accountId, clearedOnly, beforeDate, rules).movement;
}

namespace {

// "?1, ?2, …" up to count: values bound once and named by their number.
QString numberedPlaceholders(qsizetype count)
{
    QStringList ids;
    for (qsizetype i = 1; i <= count; ++i)
        ids << QStringLiteral("?") + QString::number(i);
    return ids.join(u", ");
}

// The grouped statement of GetAccountBalances for listed accounts: the
// listedCount ids bound as ?1 on, whatever their type, their rows fetched
// through the account indexes. The rows of the three sources, each as its
// account and its amount in ten-thousandths under the rules and rounding of
// GetAccountBalance (no date bound, every status), are summed by account in
// one grouping; whole ten-thousandths add up to the same figures in any order.
// An investment account's own rows are summed twice, all of them as any
// account counts them and its cash movements only as an investment account
// counts them, and its type chooses. The rows are reduced to their three or
// four numbers before they are sorted for the grouping (LIMIT -1 keeps that
// step apart), so the sort stays small.
QString listedBalanceStatement(qsizetype listedCount)
{
    const BalanceRules rules;
    const QString listed = numberedPlaceholders(listedCount);
    return QStringLiteral(
               "SELECT a.ID AS ID, a.InitialBalance AS InitialBalance, "
               "IFNULL(CASE WHEN IFNULL(a.Type, 0) = %1 THEN m.CashRows ELSE m.AllRows END, 0) AS Movement "
               "FROM Accounts a LEFT JOIN ("
               "SELECT ID, SUM(Amount) AS AllRows, SUM(CASE WHEN Cash THEN CashAmount ELSE 0 END) AS CashRows FROM ("
               "SELECT t.AccountID AS ID, %2 AS Amount, %7 AS CashAmount, %3 AS Cash FROM Transactions t "
               "WHERE t.AccountID IN (%6) "
               "UNION ALL SELECT t.CategoryID, %4, %4, 1 FROM Transactions t WHERE t.CategoryID IN (%6) "
               "UNION ALL SELECT s.CategoryID, %5, %5, 1 FROM Splits s "
               "WHERE s.CategoryID IN (%6) AND s.TransactionID IS NOT NULL "
               "LIMIT -1) GROUP BY ID) m ON m.ID = a.ID "
               "WHERE a.ID IN (%6)")
        .arg(QString::number(kInvestmentAccountType), ownAmount(rules, QStringLiteral("t."), QStringLiteral("0")),
             investmentCashRow(rules, QStringLiteral("t.")), transferAmount(rules, QStringLiteral("t.")),
             transferAmount(rules, QStringLiteral("s.")), listed,
             ownAmount(rules, QStringLiteral("t."), QStringLiteral("1")));
}

// The two sums by account GROUPSUM gives, "key:sum,sum;key:sum,sum"; an
// empty map for NULL.
QHash<int, std::pair<qint64, qint64>> groupSums(const QString &text)
{
    QHash<int, std::pair<qint64, qint64>> sums;
    for (const QStringView entry : QStringView(text).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        const qsizetype comma = entry.indexOf(u',', colon + 1);
        if (colon > 0 && comma > colon)
            sums.insert(entry.left(colon).toInt(),
                        {entry.mid(colon + 1, comma - colon - 1).toLongLong(), entry.mid(comma + 1).toLongLong()});
    }
    return sums;
}

void readGroupedBalances(AppDatabase &db, const QString &statement, const sqldb::Params &params,
                         QHash<int, Money> &balances)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(statement, params);
    for (; !rs->eof(); rs->moveNext()) {
        const Money initial = Money::fromDouble(rs->field(QStringLiteral("InitialBalance")).doubleValue());
        balances.insert(rs->field(QStringLiteral("ID")).integerValue(),
                        initial + Money::fromRaw(rs->field(QStringLiteral("Movement")).int64Value()));
    }
}

} // namespace

namespace BalanceSql {

QString RawAmount(const QString &amount)
{
    return raw(amount);
}

QString OwnAmount(const QString &table, const QString &investmentAccount)
{
    return ownAmount(BalanceRules{}, table, investmentAccount);
}

QString TransferAmount(const QString &table)
{
    return transferAmount(BalanceRules{}, table);
}

QString InvestmentCashRow(const QString &table)
{
    return investmentCashRow(BalanceRules{}, table);
}

} // namespace BalanceSql

QHash<int, Money> AppDatabase::GetAccountBalances()
{
    // The rows of the three sources, each as its account and its amount in
    // ten-thousandths under the rules and rounding of GetAccountBalance (no
    // date bound, every status), are summed by account in one pass; whole
    // ten-thousandths add up to the same figures in any order. An investment
    // account's own rows are summed twice, all of them as any account counts
    // them and its cash movements only as an investment account counts them,
    // and its type chooses.
    //
    // Each table is read once from start to end: through the account indexes
    // every account's rows would be fetched page by page again for each
    // account (the unary + keeps the engine from them). GROUPSUM keeps the sums
    // per account as the rows pass, where a GROUP BY would first sort them all.
    // A transaction's own rows are summed whatever its account: only the
    // accounts listed below are read from the sums.
    const BalanceRules rules;
    const QString listed = QStringLiteral("SELECT ID FROM Accounts WHERE Type >= 0 AND Type <= 6");
    const QString statement =
        QStringLiteral(
            "SELECT GROUPSUM(ID, Amount, CASE WHEN Cash THEN CashAmount ELSE 0 END) AS Sums FROM ("
            "SELECT t.AccountID AS ID, %1 AS Amount, %6 AS CashAmount, %2 AS Cash FROM Transactions t "
            "UNION ALL SELECT t.CategoryID, %3, %3, 1 FROM Transactions t WHERE +t.CategoryID IN (%5) "
            "UNION ALL SELECT s.CategoryID, %4, %4, 1 FROM Splits s "
            "WHERE +s.CategoryID IN (%5) AND s.TransactionID IS NOT NULL)")
            .arg(ownAmount(rules, QStringLiteral("t."), QStringLiteral("0")),
                 investmentCashRow(rules, QStringLiteral("t.")), transferAmount(rules, QStringLiteral("t.")),
                 transferAmount(rules, QStringLiteral("s.")), listed,
                 ownAmount(rules, QStringLiteral("t."), QStringLiteral("1")));
    QHash<int, std::pair<qint64, qint64>> sums; // all rows, cash movements only
    {
        RecordSetPtr rs = SqlSelectFailsafe(statement);
        if (!rs->eof())
            sums = groupSums(rs->field(QStringLiteral("Sums")).stringValue());
    }
    QHash<int, Money> balances;
    RecordSetPtr rs = SqlSelectFailsafe(QStringLiteral("SELECT ID, Type, InitialBalance FROM Accounts "
                                                       "WHERE Type >= 0 AND Type <= 6"));
    for (; !rs->eof(); rs->moveNext()) {
        const int id = rs->field(QStringLiteral("ID")).integerValue();
        const bool investment = rs->field(QStringLiteral("Type")).integerValue() == kInvestmentAccountType;
        const Money initial = Money::fromDouble(rs->field(QStringLiteral("InitialBalance")).doubleValue());
        const std::pair<qint64, qint64> movement = sums.value(id);
        balances.insert(id, initial + Money::fromRaw(investment ? movement.second : movement.first));
    }
    return balances;
}

QHash<int, Money> AppDatabase::GetAccountBalances(const QList<int> &accountIds)
{
    // Each id is bound once and named by its number in the four lists; a few
    // hundred a statement stay inside the engine's limit of 999 numbers.
    constexpr qsizetype kIdsPerStatement = 500;
    QHash<int, Money> balances;
    for (qsizetype first = 0; first < accountIds.size(); first += kIdsPerStatement) {
        sqldb::Params params;
        for (const int id : accountIds.mid(first, kIdsPerStatement))
            params << id;
        readGroupedBalances(*this, listedBalanceStatement(params.size()), params, balances);
    }
    return balances;
}

namespace {

// The shares of the transactions bound as ?1 to ?count, by account and day
// (DATE of the transaction, a split line's that of its transaction), all and
// cleared only: each row of the three sources read through the transaction's
// id (its own row, the other side of a transfer, its split lines), as the
// balance statements count it, cleared by the status of that side.
QString dayShareStatement(qsizetype count)
{
    const BalanceRules rules;
    const QString listed = numberedPlaceholders(count);
    const QString own = ownAmount(rules, QStringLiteral("t."),
                                  QStringLiteral("IFNULL(a.Type, 0) = %1").arg(kInvestmentAccountType));
    const QString in = transferAmount(rules, QStringLiteral("t."));
    const QString split = transferAmount(rules, QStringLiteral("s."));
    return QStringLiteral("SELECT ID, Day, SUM(Amount), SUM(Cleared) FROM ("
                          "SELECT t.AccountID AS ID, DATE(t.TransactionDate) AS Day, %2 AS Amount, "
                          "CASE WHEN t.Status <> 0 THEN %2 ELSE 0 END AS Cleared FROM Transactions t "
                          "LEFT JOIN Accounts a ON a.ID = t.AccountID "
                          "WHERE t.ID IN (%5) AND (IFNULL(a.Type, 0) <> %1 OR %3) "
                          "UNION ALL SELECT t.CategoryID, DATE(t.TransactionDate), %4, "
                          "CASE WHEN t.Status2 <> 0 THEN %4 ELSE 0 END FROM Transactions t "
                          "WHERE t.ID IN (%5) AND t.CategoryID IS NOT NULL "
                          "UNION ALL SELECT s.CategoryID, DATE(p.TransactionDate), %6, "
                          "CASE WHEN s.Status <> 0 THEN %6 ELSE 0 END FROM Splits s "
                          "LEFT JOIN Transactions p ON p.ID = s.TransactionID "
                          "WHERE s.TransactionID IN (%5) AND s.CategoryID IS NOT NULL) GROUP BY ID, Day")
        .arg(QString::number(kInvestmentAccountType), own, investmentCashRow(rules, QStringLiteral("t.")), in, listed,
             split);
}

} // namespace

QList<AppDatabase::DayShare> AppDatabase::GetTransactionDayShares(const QList<int> &transactionIds)
{
    constexpr qsizetype kIdsPerStatement = 500;
    QList<DayShare> shares;
    for (qsizetype first = 0; first < transactionIds.size(); first += kIdsPerStatement) {
        sqldb::Params params;
        for (const int id : transactionIds.mid(first, kIdsPerStatement))
            params << id;
        RecordSetPtr rs = SqlSelectFailsafe(dayShareStatement(params.size()), params);
        for (; !rs->eof(); rs->moveNext()) {
            if (rs->fieldAt(0).isNull())
                continue;
            const sqldb::Field day = rs->fieldAt(1);
            shares.append({rs->fieldAt(0).integerValue(), day.isNull() ? QString() : day.stringValue(),
                           rs->fieldAt(2).int64Value(), rs->fieldAt(3).int64Value()});
        }
    }
    return shares;
}

namespace {

QHash<int, Money> sharesByAccount(const QList<AppDatabase::DayShare> &days)
{
    QHash<int, Money> shares;
    for (const AppDatabase::DayShare &share : days)
        shares[share.account] += Money::fromRaw(share.amount);
    return shares;
}

} // namespace

QHash<int, Money> AppDatabase::GetTransactionShares(const QList<int> &transactionIds)
{
    return sharesByAccount(GetTransactionDayShares(transactionIds));
}

void AppDatabase::NoteSharesBefore(const QList<int> &transactionIds)
{
    m_notedShares.reset();
    m_dayShareChanges.reset();
    m_statusesOnly.reset();
    NotedShares noted{transactionIds, GetTransactionDayShares(transactionIds)};
    m_notedShares = std::move(noted);
}

void AppDatabase::NoteStatusesOnly(StatusNote note)
{
    m_notedShares.reset();
    m_dayShareChanges.reset();
    m_statusesOnly = std::move(note);
}

std::optional<AppDatabase::StatusNote> AppDatabase::TakeStatusesOnly(const QList<int> &transactionIds)
{
    std::optional<StatusNote> noted = std::exchange(m_statusesOnly, std::nullopt);
    if (!noted || noted->transactions.size() != transactionIds.size())
        return std::nullopt;
    // Handed on as they were noted, mostly: compared in place before as sets.
    if (noted->transactions == transactionIds ||
        QSet<int>(noted->transactions.cbegin(), noted->transactions.cend()) ==
            QSet<int>(transactionIds.cbegin(), transactionIds.cend()))
        return noted;
    return std::nullopt;
}

void AppDatabase::NoteNewTransactions(const QList<int> &transactionIds)
{
    m_dayShareChanges.reset();
    m_statusesOnly.reset();
    m_notedShares = NotedShares{transactionIds, {}};
}

std::optional<AppDatabase::NotedShares> AppDatabase::takeNoteOf(std::optional<NotedShares> &place,
                                                               const QList<int> &transactionIds)
{
    std::optional<NotedShares> noted = std::move(place);
    place.reset();
    if (!noted || QSet<int>(transactionIds.cbegin(), transactionIds.cend())
                      != QSet<int>(noted->transactions.cbegin(), noted->transactions.cend()))
        return std::nullopt;
    return noted;
}

std::optional<QHash<int, Money>> AppDatabase::TakeShareChanges(const QList<int> &transactionIds)
{
    std::optional<NotedShares> noted = takeNoteOf(m_notedShares, transactionIds);
    m_dayShareChanges.reset();
    if (!noted || transactionIds.isEmpty())
        return std::nullopt;
    QList<DayShare> changes = GetTransactionDayShares(transactionIds);
    for (const DayShare &before : std::as_const(noted->shares))
        changes.append({before.account, before.day, -before.amount, -before.cleared});
    m_dayShareChanges = NotedShares{transactionIds, changes};
    return sharesByAccount(changes);
}

std::optional<QList<AppDatabase::DayShare>> AppDatabase::TakeDayShareChanges(int accountId,
                                                                              const QList<int> &transactionIds)
{
    const std::optional<NotedShares> changes = takeNoteOf(m_dayShareChanges, transactionIds);
    if (!changes)
        return std::nullopt;
    QList<DayShare> account;
    for (const DayShare &share : std::as_const(changes->shares)) {
        if (share.account == accountId)
            account.append(share);
    }
    return account;
}
