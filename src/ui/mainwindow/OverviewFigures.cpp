/*
 * Computes the overview's figures in three independent parts: net worth, reminders and budget.
 * Each part reads the data file through SqlSelectFailsafe and returns plain value structs, keeping
 * no state between calls. Amounts are signed throughout, so debts and expenses normally arrive
 * negative and totals are simple sums. Foreign amounts are divided by the account's rate to reach
 * the base currency. The budget part first gathers the actuals of all categories in one statement,
 * then spreads them over the budget's lines and the row for unbudgeted spending.
 */
#include "ui/mainwindow/OverviewFigures.h"

#include "core/App.h"
#include "platform/sql/SqlBinding.h"
#include "platform/sql/SqlRecordSet.h"
#include "store/AppDatabase.h"
#include "store/BalanceSql.h"
#include "store/CategoryPaths.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace OverviewFigures {

namespace {

// These bounds also size the per-type array in ComputeTotals: types 0 to 6 index its seven
// entries.
constexpr int kFirstAccountType = 0;
constexpr int kLastAccountType = 6;
constexpr int kCategoryType = 10;

// The rate of an account's currency as AppDatabase::GetCorrectRate gives it
// (1 for the base currency and for a missing or zero rate), for use in a
// statement that joins Accounts a and Currencies c.
const QString kAccountRate = QStringLiteral(
    "(CASE WHEN c.ID IS NULL OR IFNULL(c.BaseCurrency, 0) NOT IN (0, '0', '') THEN 1.0 "
    "WHEN IFNULL(c.Rate, 0) = 0 THEN 1.0 ELSE c.Rate END)");

} // namespace

// Gives false for anything outside 0, 2, 4 and 6, and callers count false as debt. They must
// therefore pass account types only; a category (type 10) would end up among the debts.
bool IsAssetType(int accountType)
{
    return accountType == 0 || accountType == 2 || accountType == 4 || accountType == 6;
}

// Closed accounts are included with their flag, since ComputeTotals does the skipping. The outer
// join keeps accounts without a currency, which get rate 1.
QHash<int, AccountFacts> ReadAccountFacts(AppDatabase &db)
{
    QHash<int, AccountFacts> facts;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT a.ID, a.Type, a.Closed, %1 AS AccountRate FROM Accounts a "
                       "LEFT JOIN Currencies c ON c.ID = a.CurrencyID WHERE a.Type >= ? AND a.Type <= ?")
            .arg(kAccountRate),
        {kFirstAccountType, kLastAccountType});
    for (; !rs->eof(); rs->moveNext()) {
        AccountFacts fact;
        fact.type = rs->field(QStringLiteral("Type")).integerValue();
        fact.closed = rs->field(QStringLiteral("Closed")).booleanValue();
        fact.rate = rs->field(QStringLiteral("AccountRate")).doubleValue();
        // The rate is used as a divisor, so zero, infinity and NaN are replaced by 1.
        if (fact.rate == 0.0 || !std::isfinite(fact.rate))
            fact.rate = 1.0;
        facts.insert(rs->field(QStringLiteral("ID")).integerValue(), fact);
    }
    return facts;
}

// Adds up given balances without reading the data file. A balance whose account is closed or not
// in the facts is ignored, and an account without a balance adds nothing.
Totals ComputeTotals(const QHash<int, AccountFacts> &accounts, const QHash<int, Money> &balances)
{
    std::array<Money, 7> byType{};
    for (auto entry = balances.cbegin(); entry != balances.cend(); ++entry) {
        const auto found = accounts.constFind(entry.key());
        if (found == accounts.constEnd() || found->closed)
            continue;
        // The type is used as an index unchecked, so the facts must hold types 0 to 6, which is
        // what ReadAccountFacts selects.
        Money &total = byType[found->type];
        // Converts to the base currency and rounds back to Money after each account: a balance of
        // 110 at rate 1.1 adds 100.
        total = Money::fromDouble(total.toDouble() + entry.value().toDouble() / found->rate);
    }
    Totals totals;
    for (int type = kFirstAccountType; type <= kLastAccountType; ++type) {
        if (IsAssetType(type))
            totals.assets += byType[type];
        else
            totals.debt += byType[type];
        // Net worth takes both kinds with their own sign, so a debt lowers it by being negative:
        // assets of 500 and debt of -200 give 300.
        totals.netWorth += byType[type];
    }
    return totals;
}

QDate MonthEnd(const QDate &today, int monthsBack)
{
    // Counting from the first of the month avoids the day clamping of addMonths. For 15 March 2024
    // and monthsBack 1 it goes from 1 March, moved by 0 months, back one day to 29 February;
    // monthsBack 0 gives 31 March.
    const QDate first(today.year(), today.month(), 1);
    return first.addMonths(1 - monthsBack).addDays(-1);
}

// Gives seven month-end balances from one grouped statement in either of two ways. With
// currentBalances it starts at today's balances and takes later movements away; with null it
// starts at the initial balances and adds movements up. Both share the statement's eight slots of
// movement per account.
NetWorthSeries ComputeNetWorth(AppDatabase &db, const QDate &today, const QHash<int, Money> *currentBalances)
{
    NetWorthSeries series;
    sqldb::Params params;
    // Point 0 is the month end six months back and point 6 the end of the current month. The dates
    // are bound in this order as ?1 to ?7, which the CASE in the statement relies on.
    for (int i = 0; i < 7; ++i) {
        series.dates[i] = MonthEnd(today, 6 - i);
        series.labels << App::GetMonthName(series.dates[i].month()).left(3);
        params << sqldb::toSqlDate(series.dates[i]);
    }
    // From a known current balance only the movements after the first point
    // are needed, which the date indexes find without reading all history.
    const bool anchored = currentBalances != nullptr;
    // Bound as ?8, the lower date limit. With a first point of 31 January the anchored limit is 1
    // February: movements up to the first point are part of all seven balances, so they never have
    // to be taken away.
    params << (anchored ? sqldb::toSqlDate(series.dates[0].addDays(1)) : QString());

    // The movements of every open account by point: 0 to 6 the first point on
    // or after their day, 7 after the last. The three parts are the
    // register's own rules: the account's rows (an investment account only
    // its cash movements), transfers into it and split lines that go to it,
    // at their rates.
    //
    // Anchored, a long history is not read at all: each open account's rows
    // after the first point are a range of the account-and-date and
    // category-and-date indexes (CROSS JOIN keeps the accounts leading), and
    // the split lines come from the parent transactions after that point,
    // found account by account in the account-and-date index: Holders hops
    // through that index from one account id to the next, rows of an account
    // no longer listed included, and the rows without an account are a range
    // of their own. Without an anchor every row counts and one pass over each
    // table is the cheaper way.
    const QString openAccount =
        QStringLiteral("a.Type >= 0 AND a.Type <= 6 AND IFNULL(a.Closed, 0) IN (0, '0', '')");
    const QString join = anchored ? QStringLiteral("CROSS JOIN") : QStringLiteral("JOIN");
    // The recursion yields each account ID in ascending order and then one NULL, which ends it:
    // IDs 3 and 7 give 3, 7, NULL. The NULL row matches nothing in the equality join, hence the
    // separate part for transactions without an account.
    const QString holders = anchored
        ? QStringLiteral("WITH RECURSIVE Holders(ID) AS (SELECT MIN(AccountID) FROM Transactions UNION ALL "
                         "SELECT (SELECT MIN(AccountID) FROM Transactions WHERE AccountID > h.ID) FROM Holders h "
                         "WHERE h.ID IS NOT NULL) ")
        : QString();
    // Both forms must expose the parent transaction as t and the split line as s, because the last
    // SELECT of the statement is written against those names.
    const QString splitLines = anchored
        ? QStringLiteral("FROM (SELECT t.ID AS ID, t.TransactionDate AS TransactionDate FROM Holders h "
                         "CROSS JOIN Transactions t ON t.AccountID = h.ID WHERE t.TransactionDate >= ?8 "
                         "UNION ALL SELECT t.ID, t.TransactionDate FROM Transactions t "
                         "WHERE t.AccountID IS NULL AND t.TransactionDate >= ?8) t "
                         "CROSS JOIN Splits s ON s.TransactionID = t.ID JOIN Accounts a ON a.ID = s.CategoryID "
                         "WHERE %1")
              .arg(openAccount)
        : QStringLiteral("FROM Accounts a JOIN Splits s ON s.CategoryID = a.ID JOIN Transactions t "
                         "ON t.ID = s.TransactionID WHERE %1 AND t.TransactionDate >= ?8")
              .arg(openAccount);
    // A movement on a month end belongs to that point, since the comparisons include the day.
    // Grouping merges the three parts into at most eight rows per account. A transfer between two
    // open accounts appears twice, once for each side. Rows whose date DATE() cannot read have no
    // day and are dropped. The arguments go in with a single arg call, so the inserted SQL is not
    // searched for place markers again.
    const QString statement = holders +
        QStringLiteral(
            "SELECT m.Account AS Account, "
            "CASE WHEN m.Day <= ?1 THEN 0 WHEN m.Day <= ?2 THEN 1 WHEN m.Day <= ?3 THEN 2 WHEN m.Day <= ?4 THEN 3 "
            "WHEN m.Day <= ?5 THEN 4 WHEN m.Day <= ?6 THEN 5 WHEN m.Day <= ?7 THEN 6 ELSE 7 END AS Point, "
            "SUM(m.Amount) AS Movement FROM ("
            "SELECT t.AccountID AS Account, DATE(t.TransactionDate) AS Day, %1 AS Amount "
            "FROM Accounts a %6 Transactions t ON t.AccountID = a.ID WHERE %5 AND t.TransactionDate >= ?8 "
            "AND (a.Type <> 6 OR %2) "
            "UNION ALL "
            "SELECT t.CategoryID, DATE(t.TransactionDate), %3 "
            "FROM Accounts a %6 Transactions t ON t.CategoryID = a.ID WHERE %5 AND t.TransactionDate >= ?8 "
            "UNION ALL "
            "SELECT s.CategoryID, DATE(t.TransactionDate), %4 %7) m "
            "WHERE m.Day IS NOT NULL GROUP BY m.Account, Point")
            .arg(BalanceSql::OwnAmount(QStringLiteral("t."), QStringLiteral("a.Type = 6")),
                 BalanceSql::InvestmentCashRow(QStringLiteral("t.")),
                 BalanceSql::TransferAmount(QStringLiteral("t.")), BalanceSql::TransferAmount(QStringLiteral("s.")),
                 openAccount, join, splitLines);

    // The working state of one open account. The field initial holds the stored initial balance
    // and is overwritten with the current balance in an anchored run; movement holds raw Money
    // units in the account's own currency.
    struct Account
    {
        int type = 0;
        double rate = 1.0;
        Money initial;
        std::array<qint64, 8> movement{};
    };
    // Keeps the IDs in ascending order, because the hash has no fixed order and the sums below
    // round after each account.
    QList<int> order;
    QHash<int, Account> accounts;
    {
        // Uses the same open-account condition as the movement statement, so both cover the same
        // set of accounts.
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT a.ID, a.Type, a.InitialBalance, %1 AS AccountRate FROM Accounts a "
                           "LEFT JOIN Currencies c ON c.ID = a.CurrencyID WHERE %2 ORDER BY a.ID")
                .arg(kAccountRate, openAccount));
        for (; !rs->eof(); rs->moveNext()) {
            Account account;
            account.type = rs->field(QStringLiteral("Type")).integerValue();
            account.rate = rs->field(QStringLiteral("AccountRate")).doubleValue();
            if (account.rate == 0.0 || !std::isfinite(account.rate))
                account.rate = 1.0;
            account.initial = Money::fromDouble(rs->field(QStringLiteral("InitialBalance")).doubleValue());
            const int id = rs->field(QStringLiteral("ID")).integerValue();
            order << id;
            accounts.insert(id, account);
        }
    }
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(statement, params);
        for (; !rs->eof(); rs->moveNext()) {
            // Looked up with find, since indexing the hash would add an account that order does
            // not list.
            const auto found = accounts.find(rs->field(QStringLiteral("Account")).integerValue());
            const int point = rs->field(QStringLiteral("Point")).integerValue();
            if (found != accounts.end() && point >= 0 && point < 8)
                found->movement[point] += rs->field(QStringLiteral("Movement")).int64Value();
        }
    }
    if (anchored) {
        // Accounts the given balances miss are read together.
        QList<int> unknown;
        for (const int id : std::as_const(order)) {
            const auto known = currentBalances->constFind(id);
            if (known != currentBalances->constEnd())
                accounts[id].initial = *known;
            else
                unknown << id;
        }
        if (!unknown.isEmpty()) {
            const QHash<int, Money> read = db.GetAccountBalances(unknown);
            // An ID that the read did not return gets a default Money.
            for (const int id : std::as_const(unknown))
                accounts[id].initial = read.value(id);
        }
    }

    for (int i = 0; i < 7; ++i) {
        Money assets;
        Money debt;
        for (const int id : std::as_const(order)) {
            const Account &account = accounts[id];
            qint64 movement = 0;
            // Anchored, point i removes the slots after it; otherwise it adds the slots up to it.
            // Take a movement of 200 in slot 3. From a current balance of 500, points 0 to 2 give
            // 300 and points 3 to 6 give 500. From an initial balance of 300, the same points give
            // the same figures. Slot 7, after the last point, matters only to the anchored way.
            if (anchored) {
                for (int p = i + 1; p < 8; ++p)
                    movement -= account.movement[p];
            } else {
                for (int p = 0; p <= i; ++p)
                    movement += account.movement[p];
            }
            // Up to here the sum is exact whole units; rounding comes in only with the division by
            // the rate below.
            const Money balance = account.initial + Money::fromRaw(movement);
            Money &sum = IsAssetType(account.type) ? assets : debt;
            sum = Money::fromDouble(sum.toDouble() + balance.toDouble() / account.rate);
        }
        series.assets[i] = assets.toDouble();
        series.debt[i] = debt.toDouble();
        // Built from the two rounded sums, so the three series agree at each point.
        series.netWorth[i] = (assets + debt).toDouble();
    }
    return series;
}

// ---- reminders ----

int DaysUntilDue(const QDate &today, const QDate &date)
{
    // Negative for a date already past: yesterday gives -1, tomorrow 1.
    return static_cast<int>(today.daysTo(date));
}

// The largest int, which ReadReminders uses for a missing date, falls under Pending here without a
// case of its own.
ReminderState StateOfDays(int days)
{
    if (days < 0)
        return ReminderState::PastDue;
    return days == 0 ? ReminderState::DueToday : ReminderState::Pending;
}

QString StatusText(int days)
{
    // Must come before the other cases, or a reminder without a date would be worded with a huge
    // number of days.
    if (days == std::numeric_limits<int>::max())
        return QStringLiteral("Pending");
    // Singular on both sides of today: -1 gives "Past due 1 day" and 3 gives "Due 3 days".
    const QString unit = days == 1 || days == -1 ? QStringLiteral(" day") : QStringLiteral(" days");
    if (days < 0)
        return QStringLiteral("Past due ") + QString::number(-days) + unit;
    if (days == 0)
        return QStringLiteral("Due today");
    return QStringLiteral("Due ") + QString::number(days) + unit;
}

// Reads all reminders in date order, works out each one's state and counts the states as it goes.
// The outer joins keep reminders that have no account or currency. Rows without a date are counted
// as pending and moved to the end, and both groups keep their query order.
ReminderSummary ReadReminders(AppDatabase &db, const QDate &today)
{
    ReminderSummary summary;
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral(
        "SELECT r.ID, r.Description, r.ReminderDate, r.TransactionReminder, r.Withdrawal, r.Deposit, "
        "a.Name AS AccountName, c.Decimals, c.Prefix, c.Suffix FROM Reminders r "
        "LEFT JOIN Accounts a ON a.ID = r.AccountID LEFT JOIN Currencies c ON c.ID = a.CurrencyID "
        "ORDER BY r.ReminderDate, r.ID"));
    for (; !rs->eof(); rs->moveNext()) {
        ReminderRow row;
        row.id = rs->field(QStringLiteral("ID")).integerValue();
        row.description = rs->field(QStringLiteral("Description")).stringValue();
        row.date = rs->field(QStringLiteral("ReminderDate")).dateValue();
        row.transaction = rs->field(QStringLiteral("TransactionReminder")).booleanValue();
        // Plain reminders keep the row's default amount, currency format and account name.
        if (row.transaction) {
            const sqldb::Field withdrawal = rs->field(QStringLiteral("Withdrawal"));
            // A withdrawal that is not NULL decides the amount, even when it is zero, and is
            // negated: a withdrawal of 50 gives -50. Only a NULL withdrawal lets the deposit
            // count, with its sign kept.
            row.amount = withdrawal.isNull() ? Money::fromDouble(rs->field(QStringLiteral("Deposit")).doubleValue())
                                             : -Money::fromDouble(withdrawal.doubleValue());
            row.decimals = rs->field(QStringLiteral("Decimals")).integerValue();
            row.prefix = rs->field(QStringLiteral("Prefix")).stringValue();
            row.suffix = rs->field(QStringLiteral("Suffix")).stringValue();
            row.accountName = rs->field(QStringLiteral("AccountName")).stringValue();
        }
        // A row without a date cannot be due; it waits at the end as pending.
        row.days = row.date.isValid() ? DaysUntilDue(today, row.date) : std::numeric_limits<int>::max();
        row.state = StateOfDays(row.days);
        switch (row.state) {
        case ReminderState::PastDue:
            ++summary.pastDue;
            break;
        case ReminderState::DueToday:
            ++summary.dueToday;
            break;
        case ReminderState::Pending:
            ++summary.pending;
            break;
        }
        summary.rows << row;
    }
    // The engine puts rows without a date first; they belong after every dated one.
    std::stable_partition(summary.rows.begin(), summary.rows.end(),
                          [](const ReminderRow &row) { return row.date.isValid(); });
    return summary;
}

// ---- budgets ----

int PeriodMonthCount(const QDate &first, const QDate &last)
{
    // A count of 0 makes the budgeted amounts in ComputeBudgetStatus zero.
    if (!first.isValid() || !last.isValid())
        return 0;
    // Counted arithmetically: the all-dates period spans twelve centuries.
    int count = (last.year() - first.year()) * 12 + (last.month() - first.month()) + 1;
    if (count < 0)
        count = 0;
    // The last month counts only if its day lies after the first date's day. 1 January to 31 March
    // stays at 3, while 15 January to 14 February starts at 2 and drops to 1.
    if (last.day() <= first.day())
        --count;
    return count;
}

// Works on the rounded amounts the user sees. Two expenses, both negative, give a positive
// percentage; opposite signs give a negative one.
int BudgetPercentage(Money shownActual, Money shownBudget)
{
    if (shownBudget.isZero())
        return 0;
    // The ratio is rounded to four decimals and its raw ten-thousandths divided by 100: 75 of 100
    // gives 0.75, raw 7500, so 75. For 2 of 3 it is 0.6667, then 66.67, and the cut below leaves
    // 66.
    const double quotient = Money::fromDouble(shownActual.toDouble() / shownBudget.toDouble()).raw() / 100.0;
    const double truncated = std::trunc(quotient);
    // Converting a double outside the int range is undefined in C++, so extreme ratios stop at the
    // limits.
    if (truncated >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (truncated <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(truncated);
}

namespace {

// The sum of one category ID over the period. The ID may also belong to an ordinary account, as in
// a transfer; isCategory tells the two apart.
struct CategoryActual
{
    qint64 amount = 0; // deposits minus withdrawals, ten-thousandths
    // The smallest transaction ID, or 4294967296 plus the split line's ID. Categories met in
    // transactions thus sort before those met only in split lines, as long as transaction IDs stay
    // below that number.
    qint64 firstMet = 0;
    bool expense = true;
    bool isCategory = false;
};

// Deposits minus withdrawals of every category over the period, transactions
// and split lines together (a split line dated by its transaction and
// converted with its transaction's account), in one statement.
QHash<int, CategoryActual> readActuals(AppDatabase &db, const QDate &first, const QDate &last)
{
    // Multiplies by the row's own rate, with NULL as 1, and divides by the account's rate: 110
    // with row rate 1 in an account at 1.1 gives 100.
    const QString converted = QStringLiteral("%1 * IFNULL(%2.Rate, 1) / %3");
    const auto raw = &BalanceSql::RawAmount;
    // The upper text limit is the day after the period. For a period ending 31 January, a stored
    // 2024-01-31 18:00:00 sorts after 2024-01-31 but before 2024-02-01, so it is still found.
    const QString statement =
        QStringLiteral(
            "SELECT m.Category AS Category, SUM(m.Amount) AS Amount, MIN(m.Seen) AS FirstMet, "
            "k.Type AS Type, k.Expense AS Expense FROM ("
            "SELECT t.CategoryID AS Category, %1 - %2 AS Amount, t.ID AS Seen "
            "FROM Transactions t LEFT JOIN Accounts a ON a.ID = t.AccountID "
            "LEFT JOIN Currencies c ON c.ID = a.CurrencyID "
            "WHERE t.CategoryID IS NOT NULL AND t.TransactionDate >= ?1 AND t.TransactionDate < ?3 "
            "AND DATE(t.TransactionDate) >= ?1 AND DATE(t.TransactionDate) <= ?2 "
            "UNION ALL "
            "SELECT s.CategoryID, %3 - %4, 4294967296 + s.ID "
            "FROM Splits s JOIN Transactions t ON t.ID = s.TransactionID LEFT JOIN Accounts a ON a.ID = t.AccountID "
            "LEFT JOIN Currencies c ON c.ID = a.CurrencyID "
            "WHERE s.CategoryID IS NOT NULL AND s.TransactionID IS NOT NULL "
            "AND t.TransactionDate >= ?1 AND t.TransactionDate < ?3 "
            "AND DATE(t.TransactionDate) >= ?1 AND DATE(t.TransactionDate) <= ?2"
            ") m LEFT JOIN Accounts k ON k.ID = m.Category GROUP BY m.Category")
            .arg(raw(converted.arg(QStringLiteral("t.Deposit"), QStringLiteral("t"), kAccountRate)),
                 raw(converted.arg(QStringLiteral("t.Withdrawal"), QStringLiteral("t"), kAccountRate)),
                 raw(converted.arg(QStringLiteral("s.Deposit"), QStringLiteral("s"), kAccountRate)),
                 raw(converted.arg(QStringLiteral("s.Withdrawal"), QStringLiteral("s"), kAccountRate)));
    QHash<int, CategoryActual> actuals;
    // The plain text range lets the engine use the date indexes; DATE() then
    // keeps the exact day rule for stored times of day.
    RecordSetPtr rs = db.SqlSelectFailsafe(
        statement, {sqldb::toSqlDate(first), sqldb::toSqlDate(last), sqldb::toSqlDate(last.addDays(1))});
    for (; !rs->eof(); rs->moveNext()) {
        CategoryActual actual;
        actual.amount = rs->field(QStringLiteral("Amount")).int64Value();
        actual.firstMet = rs->field(QStringLiteral("FirstMet")).int64Value();
        const sqldb::Field type = rs->field(QStringLiteral("Type"));
        // The type is NULL when the ID has no row in Accounts, and such an entry is no category.
        actual.isCategory = !type.isNull() && type.integerValue() == kCategoryType;
        // Whatever is not a category counts as an expense. ComputeBudgetStatus applies the same
        // rule to budget items, and the two must agree.
        actual.expense = !actual.isCategory || rs->field(QStringLiteral("Expense")).booleanValue();
        actuals.insert(rs->field(QStringLiteral("Category")).integerValue(), actual);
    }
    return actuals;
}

} // namespace

// Builds one line per budget item and, with an allowance, a last row for the other expense
// categories. Expenses are negative and income positive, in budgets and actuals alike. The
// parameter decimals affects only each line's difference and percentage; budgets, actuals and
// totals stay unrounded.
BudgetStatus ComputeBudgetStatus(AppDatabase &db, int budgetId, const QDate &first, const QDate &last,
                                 int decimals)
{
    BudgetStatus status;
    status.monthCount = PeriodMonthCount(first, last);
    // An ID of -1 means no budget is chosen. As with an ID not found below, the result then has
    // the month count but hasBudget keeps its default.
    if (budgetId == -1)
        return status;
    double monthlyAllowance = 0.0;
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT UnbudgetedExpenses FROM Budgets WHERE ID = ? LIMIT 1"), {budgetId});
        if (rs->eof())
            return status;
        monthlyAllowance = rs->field(QStringLiteral("UnbudgetedExpenses")).doubleValue();
    }
    status.hasBudget = true;
    // The stored monthly figure is turned into a negative total for the period: 200 a month over 3
    // months gives -600. It opens the budgeted expenses, so the unbudgeted row must not add it
    // again.
    const Money allowance = Money::fromDouble(monthlyAllowance * -1.0 * status.monthCount);
    status.budgetedExpenses = allowance;

    // Filled with all categories before the first call of Path, since a full name needs the
    // parents too.
    CategoryPaths paths;
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID, Name, ParentCategoryID FROM Accounts WHERE Type = ?"), {kCategoryType});
        for (; !rs->eof(); rs->moveNext())
            paths.AddRow(rs->field(QStringLiteral("ID")).int64Value(), rs->field(QStringLiteral("Name")).stringValue(),
                         rs->field(QStringLiteral("ParentCategoryID")));
    }
    // Read once and used twice: by ID for the budget lines, then as a whole for the unbudgeted
    // row.
    const QHash<int, CategoryActual> actuals = readActuals(db, first, last);

    struct Item
    {
        int categoryId = 0;
        double amount = 0.0;
        bool expense = true;
        QString name;
    };
    QList<Item> items;
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT b.CategoryID, b.Amount, k.Type, k.Expense FROM BudgetItems b "
                           "LEFT JOIN Accounts k ON k.ID = b.CategoryID WHERE b.BudgetID = ?"),
            {budgetId});
        for (; !rs->eof(); rs->moveNext()) {
            Item item;
            item.categoryId = rs->field(QStringLiteral("CategoryID")).integerValue();
            item.amount = rs->field(QStringLiteral("Amount")).doubleValue();
            const sqldb::Field type = rs->field(QStringLiteral("Type"));
            const bool isCategory = !type.isNull() && type.integerValue() == kCategoryType;
            item.expense = !isCategory || rs->field(QStringLiteral("Expense")).booleanValue();
            item.name = paths.Path(item.categoryId);
            items << item;
        }
    }
    // By full name, case ignored; a parent's name is a prefix of its
    // children's and so comes first.
    std::stable_sort(items.begin(), items.end(), [](const Item &a, const Item &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });

    // Collects the categories that have a line of their own. The unbudgeted row leaves them out,
    // so this loop has to finish first.
    QSet<int> lineCategories;
    for (const Item &item : std::as_const(items)) {
        lineCategories.insert(item.categoryId);
        BudgetLine line;
        line.name = item.name;
        line.categoryIds = {item.categoryId};
        line.income = !item.expense;
        // Items are stored per month and without the expense sign: 50 over 3 months gives 150, and
        // -150 for an expense.
        line.budget = Money::fromDouble(item.amount * status.monthCount);
        if (item.expense)
            line.budget = -line.budget;
        // A category without movements has no entry, and the default one gives an amount of 0.
        line.actual = Money::fromRaw(actuals.value(item.categoryId).amount);
        if (line.income) {
            status.actualIncome += line.actual;
            status.budgetedIncome += line.budget;
        } else {
            status.actualExpenses += line.actual;
            status.budgetedExpenses += line.budget;
        }
        const Money shownBudget = line.budget.rounded(decimals);
        const Money shownActual = line.actual.rounded(decimals);
        // Taken from the rounded amounts so that it matches what is shown. With two decimals,
        // 10.006 against 10.004 shows 10.01 and 10.00 and a difference of 0.01.
        line.difference = shownActual - shownBudget;
        line.percentage = BudgetPercentage(shownActual, shownBudget);
        status.lines << line;
    }

    // With a zero allowance there is no such row, and spending outside the budget's lines does not
    // enter the actual expenses.
    if (!allowance.isZero()) {
        BudgetLine row;
        row.name = QStringLiteral("Unbudgeted Expenses");
        row.budget = allowance;
        QList<std::pair<qint64, int>> met;
        for (auto it = actuals.cbegin(); it != actuals.cend(); ++it) {
            // Leaves out transfers to accounts, income categories and categories that already have
            // a line.
            if (!it->isCategory || !it->expense || lineCategories.contains(it.key()))
                continue;
            row.actual += Money::fromRaw(it->amount);
            met << std::pair<qint64, int>(it->firstMet, it.key());
        }
        // The hash gives its entries in no fixed order. Sorting by first appearance, then by ID,
        // makes the row's category list the same on each run.
        std::sort(met.begin(), met.end());
        for (const auto &entry : std::as_const(met))
            row.categoryIds << entry.second;
        // Only the actual is added, as the allowance has been part of the budgeted expenses from
        // the start.
        status.actualExpenses += row.actual;
        const Money shownBudget = row.budget.rounded(decimals);
        const Money shownActual = row.actual.rounded(decimals);
        row.difference = shownActual - shownBudget;
        row.percentage = BudgetPercentage(shownActual, shownBudget);
        status.lines << row;
        status.hasUnbudgeted = true;
    }
    return status;
}

} // namespace OverviewFigures
