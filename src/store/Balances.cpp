#include "store/AppDatabase.h"

#include "platform/sql/SqlBinding.h"
#include "store/BalanceSql.h"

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

// What one row of the account's own adds, in ten-thousandths; table is the
// column prefix ("t." or empty).
QString ownAmount(const BalanceRules &rules, const QString &table)
{
    const QString withdrawal = raw(table + QStringLiteral("Withdrawal"));
    const QString deposit = raw(table + QStringLiteral("Deposit"));
    if (rules.reinvestWithoutCategoryCounts)
        return deposit + QStringLiteral(" - ") + withdrawal;
    return QStringLiteral("CASE WHEN IFNULL(%1InvestmentAction, 0) = 3 THEN %2 - %3 ELSE %3 - %2 END")
        .arg(table, withdrawal, deposit);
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
    QString own = QStringLiteral("AccountID = ?1 AND (IFNULL((SELECT Type FROM Accounts WHERE ID = ?1 LIMIT 1), 0) "
                                 "<> %1 OR %2)")
                      .arg(kInvestmentAccountType)
                      .arg(investmentCashRow(rules, QString()));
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

    const QString ownSum = ownAmount(rules, QString());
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

// The grouped statement of GetAccountBalances. The rows of the three sources,
// each as its account and its amount in ten-thousandths under the rules and
// rounding of GetAccountBalance (no date bound, every status), are summed by
// account in one grouping; whole ten-thousandths add up to the same figures in
// any order. An investment account's own rows are summed twice, all of them
// and its cash movements only, and its type chooses.
//
// listedCount 0 gives every account of types 0 to 6, and each table is read
// once from start to end: through the account indexes every account's rows
// would be fetched page by page again for each account (the unary + keeps the
// engine from them). Otherwise the accounts are the listedCount ids bound as
// ?1 on, whatever their type, and their rows come through those indexes. The rows
// are reduced to their two or three numbers before they are sorted for the
// grouping (LIMIT -1 keeps that step apart), so the sort stays small.
QString groupedBalanceStatement(qsizetype listedCount)
{
    const BalanceRules rules;
    const bool everyAccount = listedCount == 0;
    QStringList ids;
    for (qsizetype i = 1; i <= listedCount; ++i)
        ids << QStringLiteral("?") + QString::number(i);
    const QString listed =
        everyAccount ? QStringLiteral("SELECT ID FROM Accounts WHERE Type >= 0 AND Type <= 6") : ids.join(u", ");
    const QString accounts = everyAccount ? QStringLiteral("a.Type >= 0 AND a.Type <= 6")
                                          : QStringLiteral("a.ID IN (%1)").arg(listed);
    const QString scan = everyAccount ? QStringLiteral("+") : QString();
    return QStringLiteral(
               "SELECT a.ID AS ID, a.InitialBalance AS InitialBalance, "
               "IFNULL(CASE WHEN IFNULL(a.Type, 0) = %1 THEN m.CashRows ELSE m.AllRows END, 0) AS Movement "
               "FROM Accounts a LEFT JOIN ("
               "SELECT ID, SUM(Amount) AS AllRows, SUM(CASE WHEN Cash THEN Amount ELSE 0 END) AS CashRows FROM ("
               "SELECT t.AccountID AS ID, %2 AS Amount, %3 AS Cash FROM Transactions t WHERE %8t.AccountID IN (%6) "
               "UNION ALL SELECT t.CategoryID, %4, 1 FROM Transactions t WHERE %8t.CategoryID IN (%6) "
               "UNION ALL SELECT s.CategoryID, %5, 1 FROM Splits s "
               "WHERE %8s.CategoryID IN (%6) AND s.TransactionID IS NOT NULL "
               "LIMIT -1) GROUP BY ID) m ON m.ID = a.ID "
               "WHERE %7")
        .arg(QString::number(kInvestmentAccountType), ownAmount(rules, QStringLiteral("t.")),
             investmentCashRow(rules, QStringLiteral("t.")), transferAmount(rules, QStringLiteral("t.")),
             transferAmount(rules, QStringLiteral("s.")), listed, accounts, scan);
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

QString OwnAmount(const QString &table)
{
    return ownAmount(BalanceRules{}, table);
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
    QHash<int, Money> balances;
    readGroupedBalances(*this, groupedBalanceStatement(0), {}, balances);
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
        readGroupedBalances(*this, groupedBalanceStatement(params.size()), params, balances);
    }
    return balances;
}
