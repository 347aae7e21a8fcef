#include "store/AppDatabase.h"

#include "platform/sql/SqlBinding.h"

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
    const QString cashOnly = rules.reinvestWithoutCategoryCounts
        ? QStringLiteral("CategoryID IS NULL")
        : QStringLiteral("(CategoryID IS NULL AND (IFNULL(InvestmentAction, 0) <> 3 "
                         "OR IFNULL(InvestmentDividend, 0) <> 0))");
    QString own = QStringLiteral("AccountID = ?1 AND (IFNULL((SELECT Type FROM Accounts WHERE ID = ?1 LIMIT 1), 0) "
                                 "<> %1 OR %2 OR IFNULL(InvestmentAction, 0) IN (6, 7))")
                      .arg(kInvestmentAccountType)
                      .arg(cashOnly);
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

    auto converted = [&](const QString &amount, const QString &table) {
        return rules.applyRate ? amount + QStringLiteral(" * IFNULL(%1Rate, 1)").arg(table) : amount;
    };
    const QString ownSum = rules.reinvestWithoutCategoryCounts
        ? raw(QStringLiteral("Deposit")) + QStringLiteral(" - ") + raw(QStringLiteral("Withdrawal"))
        : QStringLiteral("CASE WHEN IFNULL(InvestmentAction, 0) = 3 THEN %1 - %2 ELSE %2 - %1 END")
              .arg(raw(QStringLiteral("Withdrawal")), raw(QStringLiteral("Deposit")));
    const QString inSum = raw(converted(QStringLiteral("Withdrawal"), QString())) + QStringLiteral(" - ") +
                          raw(converted(QStringLiteral("Deposit"), QString()));
    const QString splitSum = raw(converted(QStringLiteral("s.Withdrawal"), QStringLiteral("s."))) +
                             QStringLiteral(" - ") + raw(converted(QStringLiteral("s.Deposit"), QStringLiteral("s.")));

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
