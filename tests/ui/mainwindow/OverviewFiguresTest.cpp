/*
 * Checks the calculations behind the overview page: period lengths, reminder states, budget
 * percentages, account totals, the seven net worth points and the budget lines. The first three
 * groups call plain functions with literal values. The rest write rows into a new data file, hand
 * the database and a fixed date or period to a function, and compare the returned summary, so no
 * result here hangs on the real date. Expected amounts are either worked out by hand from the rows
 * written or, for net worth, read a second way through GetAccountBalance.
 */
#include "ui/mainwindow/OverviewFigures.h"

#include "StoreFixture.h"

#include <QHash>

using namespace OverviewFigures;

namespace {

// Holds the helpers that put rows in the data file. Reminders and budgets are written with plain
// SQL, while spending and income go through givenTransaction. Each helper writes at once, so a
// test has to call them before the function whose result it checks.
class OverviewFiguresTest : public NewDataFile
{
protected:
    // An amount that is left out stays an invalid QVariant, which is bound as NULL and not as
    // zero. Account 0 stands for no account, and such a reminder is expected to come back with an
    // empty account name.
    int givenReminder(const QString &description, const QString &date, bool transaction = false, int account = 0,
                      QVariant withdrawal = {}, QVariant deposit = {})
    {
        exec(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, AccountID, "
                            "Withdrawal, Deposit) VALUES (?, ?, ?, ?, ?, ?)"),
             {description, date, transaction, account, withdrawal, deposit});
        // The id has to be read straight after the insert, because another insert in between would
        // change what the last row is.
        return static_cast<int>(db->LastRowId());
    }
    // The figure is an allowance for one month of spending outside the budget's own lines. With
    // 0.0 the status is expected to have no unbudgeted row; with 100.0 the row appears even when
    // nothing was spent.
    int givenBudget(double unbudgeted)
    {
        exec(QStringLiteral("INSERT INTO Budgets (Name, UnbudgetedExpenses) VALUES ('Plan', ?)"), {unbudgeted});
        return static_cast<int>(db->LastRowId());
    }
    // The amount is stored positive and per month. ComputeBudgetStatus gives it its sign and
    // scale: 500 on an expense category comes back as -500 for July, and 2000 on an income
    // category as 6000 for three months.
    void givenBudgetItem(int budget, int category, double amount)
    {
        exec(QStringLiteral("INSERT INTO BudgetItems (BudgetID, CategoryID, Amount) VALUES (?, ?, ?)"),
             {budget, category, amount});
    }
    // The default date lies inside July 2024, so spending without a date counts in the tests that
    // use july1 to july31.
    void spend(int account, int category, double amount, const QString &date = QStringLiteral("2024-07-10"))
    {
        Tx tx;
        tx.account = account;
        tx.category = category;
        tx.withdrawal = amount;
        tx.date = date;
        givenTransaction(tx);
    }
    // The counterpart of spend, filling the deposit side. On an expense category it works as a
    // refund and moves the actual figure up instead of down.
    void earn(int account, int category, double amount, const QString &date = QStringLiteral("2024-07-10"))
    {
        Tx tx;
        tx.account = account;
        tx.category = category;
        tx.deposit = amount;
        tx.date = date;
        givenTransaction(tx);
    }

    // Both ends belong to the period: a deposit dated 31 July is expected to count in the income
    // test below, and one dated 1 August is not.
    const QDate july1{2024, 7, 1};
    const QDate july31{2024, 7, 31};
};

// The expected counts round the span from first to last up to whole months. 15 January to 15
// February is exactly one month, one day more starts a second, and a span from a day to itself is
// 0. Budget amounts are multiplied by this count, so an error here scales every budget line.
TEST(OverviewPeriod, MonthCountsOfPeriods)
{
    // The long case covers 1201 calendar years, 1800 through 3000, and 1201 times 12 is 14412. The
    // pairs around 15 January and 10 January test the days just before and after a month is
    // complete.
    const struct
    {
        QDate first, last;
        int months;
    } cases[] = {
        {{2024, 1, 1}, {2024, 1, 31}, 1},   {{2024, 1, 1}, {2024, 12, 31}, 12}, {{2024, 1, 15}, {2024, 2, 14}, 1},
        {{2024, 1, 15}, {2024, 2, 15}, 1},  {{2024, 1, 15}, {2024, 2, 16}, 2},  {{2024, 3, 5}, {2024, 3, 5}, 0},
        {{1800, 1, 1}, {3000, 12, 31}, 14412}, {{2024, 1, 10}, {2024, 2, 9}, 1}, {{2024, 1, 10}, {2024, 2, 11}, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PeriodMonthCount(c.first, c.last), c.months) << c.first.toString().toStdString() << " " << c.last.toString().toStdString();
}

// A negative count means past due, and the text drops the sign. Both 1 and -1 take the singular
// "day", and 0 has a wording of its own.
TEST(OverviewReminderStatus, DaysAndTexts)
{
    const QDate today(2024, 3, 31); // the day European clocks move forward
    // Where the clocks move forward on this date, only 23 hours pass until the next midnight.
    // Dividing elapsed hours by 24 would give 0 here, so the days have to be counted by date.
    EXPECT_EQ(DaysUntilDue(today, QDate(2024, 4, 1)), 1);
    EXPECT_EQ(DaysUntilDue(today, QDate(2024, 3, 30)), -1);
    EXPECT_EQ(StatusText(-1), QStringLiteral("Past due 1 day"));
    EXPECT_EQ(StatusText(-10), QStringLiteral("Past due 10 days"));
    EXPECT_EQ(StatusText(0), QStringLiteral("Due today"));
    EXPECT_EQ(StatusText(1), QStringLiteral("Due 1 day"));
    EXPECT_EQ(StatusText(3), QStringLiteral("Due 3 days"));
}

// The percentage is actual over budget, so two negative expense amounts give a positive result:
// -320 of -500 is 64. A refund against an expense budget has opposite signs and gives -20, 120
// shows that there is no cap at 100, and a zero budget gives 0 instead of a division by zero.
TEST(OverviewBudgetBar, Percentages)
{
    EXPECT_EQ(BudgetPercentage(Money::fromDouble(-320), Money::fromDouble(-500)), 64);
    EXPECT_EQ(BudgetPercentage(Money::fromDouble(-600), Money::fromDouble(-500)), 120);
    EXPECT_EQ(BudgetPercentage(Money::fromDouble(5000), Money::fromDouble(6000)), 83);
    EXPECT_EQ(BudgetPercentage(Money::fromDouble(20), Money::fromDouble(-100)), -20);
    EXPECT_EQ(BudgetPercentage(Money::fromDouble(20), Money()), 0);
}

TEST_F(OverviewFiguresTest, RemindersCountedByCalendarDay)
{
    const int bank = givenAccount(QStringLiteral("Checking"));
    // The time of day must not matter. From 10:00 on the 14th to the start of the 15th is only 14
    // hours, yet the reminder is expected to be one whole day past due.
    givenReminder(QStringLiteral("Rent"), QStringLiteral("2024-07-14 10:00:00"), true, bank, 25.0);
    givenReminder(QStringLiteral("Call"), QStringLiteral("2024-07-15"));
    // This reminder has a deposit and no withdrawal, so its amount comes back as 80.5. The
    // withdrawal of 25 on "Rent" comes back as -25.
    givenReminder(QStringLiteral("Pay"), QStringLiteral("2024-07-16"), true, bank, {}, 80.5);
    // With neither amount set, the row must still be listed and counted as pending, with an amount
    // of zero.
    givenReminder(QStringLiteral("Both null"), QStringLiteral("2024-07-18"), true, bank);

    const ReminderSummary summary = ReadReminders(*db, QDate(2024, 7, 15));
    EXPECT_EQ(summary.pastDue, 1);
    EXPECT_EQ(summary.dueToday, 1);
    EXPECT_EQ(summary.pending, 2);
    // ASSERT ends the test here if the size is wrong, since the lines below index the list up to
    // 3. The three counts add up to the same four rows.
    ASSERT_EQ(summary.rows.size(), 4);
    EXPECT_EQ(StatusText(summary.rows[0].days), QStringLiteral("Past due 1 day"));
    EXPECT_EQ(summary.rows[0].amount, Money::fromDouble(-25));
    EXPECT_EQ(summary.rows[0].accountName, QStringLiteral("Checking"));
    EXPECT_EQ(StatusText(summary.rows[1].days), QStringLiteral("Due today"));
    EXPECT_TRUE(summary.rows[1].accountName.isEmpty());
    EXPECT_EQ(StatusText(summary.rows[2].days), QStringLiteral("Due 1 day"));
    EXPECT_EQ(summary.rows[2].amount, Money::fromDouble(80.5));
    EXPECT_EQ(StatusText(summary.rows[3].days), QStringLiteral("Due 3 days"));
    EXPECT_TRUE(summary.rows[3].amount.isZero());
}

TEST_F(OverviewFiguresTest, RemindersWithoutADateComeLastAsPending)
{
    // The undated rows are inserted first and the later date before the earlier one, so the
    // expected order cannot come from the order of insertion.
    exec(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate) VALUES ('No date', NULL), "
                         "('Empty date', ''), ('Rent', '2024-07-20'), ('Late', '2024-07-01')"));
    const ReminderSummary summary = ReadReminders(*db, QDate(2024, 7, 15));
    ASSERT_EQ(summary.rows.size(), 4);
    QStringList order;
    for (const ReminderRow &row : summary.rows)
        order << row.description;
    // Just the dated rows are compared by name. The order of the two undated rows between
    // themselves is left open, so the loop below checks their state and not their description.
    EXPECT_EQ(order.mid(0, 2), (QStringList{QStringLiteral("Late"), QStringLiteral("Rent")}));
    for (int i : {2, 3}) {
        EXPECT_EQ(summary.rows[i].state, ReminderState::Pending) << i;
        EXPECT_EQ(StatusText(summary.rows[i].days), QStringLiteral("Pending")) << i;
    }
    EXPECT_EQ(summary.pastDue, 1);
    // "Rent" on 20 July is pending by its date, and the two undated reminders join it, which makes
    // three.
    EXPECT_EQ(summary.pending, 3);
}

// Balances are divided by the currency's rate before they are added: 100 at a rate of 2 is 50, so
// assets are 1000 + 50 = 1050. The card's -250 goes to debt, net worth is 1050 - 250 = 800, and
// the 5000 of the closed account appears nowhere.
TEST_F(OverviewFiguresTest, TotalsConvertAndLeaveOutClosedAccounts)
{
    const int euro = givenCurrency(QStringLiteral("XEU"), 2.0);
    const int bank = givenAccount(QStringLiteral("Bank"), 0);
    const int card = givenAccount(QStringLiteral("Card"), 1);
    const int foreign = givenAccount(QStringLiteral("Abroad"), 6, 0.0, euro);
    const int closed = givenAccount(QStringLiteral("Old"), 0);
    exec(QStringLiteral("UPDATE Accounts SET Closed = '1' WHERE ID = ?"), {closed});

    QHash<int, Money> balances{{bank, Money::fromDouble(1000)},
                               {card, Money::fromDouble(-250)},
                               {foreign, Money::fromDouble(100)},
                               {closed, Money::fromDouble(5000)}};
    const Totals totals = ComputeTotals(ReadAccountFacts(*db), balances);
    EXPECT_EQ(totals.assets, Money::fromDouble(1050));
    EXPECT_EQ(totals.debt, Money::fromDouble(-250));
    EXPECT_EQ(totals.netWorth, Money::fromDouble(800));
    // An account with no entry in the balances counts as zero, so an empty hash gives a zero total
    // although the accounts exist.
    EXPECT_EQ(ComputeTotals(ReadAccountFacts(*db), {}).netWorth, Money());
}

// Each point is compared with a sum built here from the single account balances at that month's
// end. The closed account is missing from that sum, so neither its opening 777 nor its later
// deposits may show up in the series.
TEST_F(OverviewFiguresTest, NetWorthPointsEqualBalancesAtMonthEnds)
{
    const int euro = givenCurrency(QStringLiteral("XEU"), 0.8);
    const int bank = givenAccount(QStringLiteral("Bank"), 0, 1000.0);
    const int card = givenAccount(QStringLiteral("Card"), 1, -50.0);
    const int invest = givenAccount(QStringLiteral("Broker"), 6, 10.0);
    const int abroad = givenAccount(QStringLiteral("Abroad"), 2, 0.0, euro);
    const int closed = givenAccount(QStringLiteral("Old"), 0, 777.0);
    exec(QStringLiteral("UPDATE Accounts SET Closed = '1' WHERE ID = ?"), {closed});
    const int food = givenCategory(QStringLiteral("Food"));

    // Movements over eight months, some after the last point, with transfers,
    // rates, split lines and investment rows that do not move cash.
    const QStringList days = {QStringLiteral("2024-01-31"), QStringLiteral("2024-02-01"),
                              QStringLiteral("2024-02-29 23:00:00"), QStringLiteral("2024-04-15"),
                              QStringLiteral("2024-06-30"), QStringLiteral("2024-07-01"),
                              QStringLiteral("2024-07-31"), QStringLiteral("2024-08-01")};
    for (int i = 0; i < days.size(); ++i) {
        // Adding i makes each day's amount different, so a movement that lands in the wrong month
        // changes the sum and cannot be hidden by another of the same size.
        spend(bank, food, 10.123 + i, days[i]);
        Tx transfer;
        transfer.account = bank;
        // A transfer is a transaction whose category is the id of another account. It takes from
        // bank and gives to card, so it shifts value between assets and debt.
        transfer.category = card;
        transfer.withdrawal = 20.0 + i;
        transfer.date = days[i];
        givenTransaction(transfer);
        Tx foreignIn;
        foreignIn.account = bank;
        foreignIn.category = abroad;
        foreignIn.withdrawal = 30.0;
        foreignIn.rate = 0.8;
        foreignIn.date = days[i];
        givenTransaction(foreignIn);
        Tx split;
        split.account = card;
        split.withdrawal = 15.0;
        split.date = days[i];
        // The parent has no category, since its lines carry the split. They add up to its 15: 5
        // goes to a category and 10 to an account, so one split holds both spending and a
        // transfer.
        const int parent = givenTransaction(split);
        givenSplit(parent, food, 5.0, {});
        givenSplit(parent, invest, 10.0, {}, 1.5);
        Tx buy;
        buy.account = invest;
        buy.category = food;
        buy.withdrawal = 99.0;
        buy.action = 1;
        buy.date = days[i];
        givenTransaction(buy);
        earn(closed, food, 5.0, days[i]);
    }

    // Today is in the middle of July but the last point is expected at 31 July, so movements dated
    // later in the current month are part of it.
    const QDate today(2024, 7, 15);
    // Worked out from all history, and back from the current balances.
    QHash<int, Money> current;
    for (const int account : {bank, card, invest, abroad})
        current.insert(account, db->GetAccountBalance(account, false));
    // The null pointer selects the calculation from history, the other the one from current
    // balances. The casts are needed because every element of a braced list in a range-for must
    // have the same type, and neither nullptr nor a pointer to the non-const hash has it by
    // itself.
    for (const QHash<int, Money> *anchor : {static_cast<const QHash<int, Money> *>(nullptr), static_cast<const QHash<int, Money> *>(&current)}) {
    const NetWorthSeries series = ComputeNetWorth(*db, today, anchor);
    // There are seven labels, oldest first: the month of today and the six before it. The arrays
    // of the series use the same index, so entry 6 is the current month.
    const QStringList expectedLabels = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                        QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                        QStringLiteral("Jul")};
    EXPECT_EQ(series.labels, expectedLabels);
    EXPECT_EQ(series.dates[0], QDate(2024, 1, 31));
    EXPECT_EQ(series.dates[1], QDate(2024, 2, 29));
    EXPECT_EQ(series.dates[6], QDate(2024, 7, 31));
    const QHash<int, double> rates{{bank, 1.0}, {card, 1.0}, {invest, 1.0}, {abroad, 0.8}};
    for (int i = 0; i < 7; ++i) {
        Money assets;
        Money debt;
        for (const int account : {bank, card, invest, abroad}) {
            const Money balance = db->GetAccountBalance(account, false, series.dates[i]);
            // The reference picks the sum this account belongs to, and the next line writes
            // through it. Only the card is debt here.
            Money &sum = account == card ? debt : assets;
            // The sum passes through Money after each account and not just once at the end.
            // EXPECT_DOUBLE_EQ allows a difference of only a few units in the last place, so the
            // order of rounding and adding matters.
            sum = Money::fromDouble(sum.toDouble() + balance.toDouble() / rates[account]);
        }
        EXPECT_DOUBLE_EQ(series.assets[i], assets.toDouble()) << i;
        EXPECT_DOUBLE_EQ(series.debt[i], debt.toDouble()) << i;
        EXPECT_DOUBLE_EQ(series.netWorth[i], (assets + debt).toDouble()) << i;
    }
    }
}

// The cash a reinvested dividend leaves over is in the investment account's
// balance, and so in the chart's points after it, whether the chart starts
// from the current balances or from the history.
TEST_F(OverviewFiguresTest, NetWorthCountsTheCashAReinvestedDividendLeavesOver)
{
    const int broker = givenAccount(QStringLiteral("Broker"), 6, 100.0);
    // The dividend of 100 pays for 4 units at 24, which is 96, and a fee of 1. That leaves 3, the
    // amount in the Withdrawal column, and here it raises the balance from 100 to 103.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, Withdrawal, TransactionDate, InvestmentTransaction, "
                        "InvestmentAction, InvestmentDividend, InvestmentQuantity, InvestmentPrice, InvestmentFee) "
                        "VALUES (?, 3, '2024-02-10', 1, 3, 100, 4, 24, 1)"),
         {broker});
    const QDate today(2024, 3, 10);
    const QHash<int, Money> current{{broker, db->GetAccountBalance(broker, false)}};
    // The starting balance is checked first. If it were wrong, the pass that works back from it
    // would fail below for a reason that has nothing to do with the chart.
    EXPECT_EQ(current.value(broker), Money::fromDouble(103));
    for (const QHash<int, Money> *anchor : {static_cast<const QHash<int, Money> *>(nullptr), &current}) {
        const NetWorthSeries series = ComputeNetWorth(*db, today, anchor);
        // Index 6 is March, the month of today. The row is dated 10 February, so the 3 must be
        // present from index 5 on and absent at index 4.
        EXPECT_DOUBLE_EQ(series.netWorth[6], 103.0);
        EXPECT_DOUBLE_EQ(series.netWorth[5], 103.0); // end of February
        EXPECT_DOUBLE_EQ(series.netWorth[4], 100.0); // end of January
    }
}

// Split lines into an account whose parent transactions have no account, or
// an account whose row is gone, count in the points from the current
// balances as they count in the history.
TEST_F(OverviewFiguresTest, NetWorthFromCurrentBalancesCountsSplitLinesOfParentsWithoutAnAccount)
{
    const int bank = givenAccount(QStringLiteral("Bank"), 0, 100.0);
    const int food = givenCategory(QStringLiteral("Food"));
    const int gone = givenAccount(QStringLiteral("Gone"), 0, 0.0);
    // The amounts differ from each other and are exact in binary, so a line that is left out or
    // counted twice shifts the points by a recognisable figure. The points run from December 2023
    // to June 2024, which puts the line of 31 December on the very day of the first one.
    const struct
    {
        QVariant parentAccount;
        const char *date;
        double amount;
    } parents[] = {
        {QVariant(), "2024-01-20", 1.5},  {QVariant(), "2024-05-20", 2.25}, {gone, "2024-02-10", 4.0},
        {gone, "2024-06-10", 8.125},      {bank, "2024-04-01", 16.0},       {QVariant(), "2023-12-31", 32.0},
    };
    for (const auto &p : parents) {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, Withdrawal, TransactionDate) VALUES (?, ?, ?)"),
             {p.parentAccount, p.amount, QString::fromLatin1(p.date)});
        const int parent = static_cast<int>(db->LastRowId());
        // The line's category is the bank account, so the money reaches bank through the split
        // line and not through the parent's own account.
        givenSplit(parent, bank, p.amount, {});
        givenSplit(parent, food, 1.0, {});
    }
    // The account goes after its transactions have been written, which leaves them with an
    // AccountID that no longer matches a row. The current balance is read after this, so it
    // reflects the same state as the history.
    exec(QStringLiteral("DELETE FROM Accounts WHERE ID = ?"), {gone});
    spend(bank, food, 3.0, QStringLiteral("2024-03-03"));

    const QDate today(2024, 6, 15);
    const QHash<int, Money> current{{bank, db->GetAccountBalance(bank, false)}};
    const NetWorthSeries history = ComputeNetWorth(*db, today);
    const NetWorthSeries anchored = ComputeNetWorth(*db, today, &current);
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(anchored.netWorth[i], history.netWorth[i]) << i;
        // The second comparison is needed because the first would also pass if both calculations
        // left out the same line.
        EXPECT_DOUBLE_EQ(anchored.netWorth[i], db->GetAccountBalance(bank, false, anchored.dates[i]).toDouble()) << i;
    }
}

// Without accounts the series still has its seven entries, so a caller can index it as usual. Six
// months back from March 2024 is September of the year before, which also takes the labels across
// a year's end.
TEST_F(OverviewFiguresTest, NoAccountsGiveSevenZeros)
{
    const NetWorthSeries series = ComputeNetWorth(*db, QDate(2024, 3, 10));
    EXPECT_EQ(series.labels.first(), QStringLiteral("Sep"));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(series.netWorth[i], 0.0);
}

TEST_F(OverviewFiguresTest, NoBudgetChosenGivesNoLines)
{
    // The id -1 means that no budget is chosen. The result is then an empty status, not an error.
    const BudgetStatus status = ComputeBudgetStatus(*db, -1, july1, july31, 2);
    EXPECT_FALSE(status.hasBudget);
    EXPECT_TRUE(status.lines.isEmpty());
}

// The difference is actual minus budget: -320 - (-500) = 180, which is positive while money is
// left. The purchase of 1000 one day after the period would push the line far over budget if it
// were counted.
TEST_F(OverviewFiguresTest, BudgetLineAgainstActual)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int groceries = givenCategory(QStringLiteral("Groceries"));
    const int budget = givenBudget(0.0);
    givenBudgetItem(budget, groceries, 500.0);
    spend(bank, groceries, 300.0);
    spend(bank, groceries, 20.0);
    spend(bank, groceries, 1000.0, QStringLiteral("2024-08-01")); // after the period

    const BudgetStatus status = ComputeBudgetStatus(*db, budget, july1, july31, 2);
    ASSERT_EQ(status.lines.size(), 1);
    const BudgetLine &line = status.lines[0];
    EXPECT_EQ(line.name, QStringLiteral("Groceries"));
    EXPECT_EQ(line.budget, Money::fromDouble(-500));
    EXPECT_EQ(line.actual, Money::fromDouble(-320));
    EXPECT_EQ(line.difference, Money::fromDouble(180));
    EXPECT_EQ(line.percentage, 64);
    // The line carries the ids of the categories it covers; the page passes them on when the user
    // asks for the details of a row.
    EXPECT_EQ(line.categoryIds, QList<int>{groceries});
    EXPECT_FALSE(status.hasUnbudgeted);
    EXPECT_EQ(status.budgetedExpenses, Money::fromDouble(-500));
    EXPECT_EQ(status.actualExpenses, Money::fromDouble(-320));
}

// Three months at 2000 give a budget of 6000. The actual figure is 4800 + 80 + 100 + 20 = 5000, so
// the difference is -1000, which for income means too little came in, and 5000 of 6000 shows as 83
// percent.
TEST_F(OverviewFiguresTest, IncomeLineOverThreeMonthsWithRatesAndSplits)
{
    const int euro = givenCurrency(QStringLiteral("XEU"), 1.25);
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int abroad = givenAccount(QStringLiteral("Abroad"), 0, 0.0, euro);
    const int salary = givenCategory(QStringLiteral("Salary"), -1, false);
    const int budget = givenBudget(0.0);
    givenBudgetItem(budget, salary, 2000.0);
    earn(bank, salary, 4800.0, QStringLiteral("2024-05-01"));
    earn(abroad, salary, 100.0, QStringLiteral("2024-06-10")); // 80 in the base currency
    Tx doubled;
    doubled.account = bank;
    doubled.category = salary;
    doubled.deposit = 50.0;
    // The transaction's own rate multiplies the amount, 50 times 2, while the currency rate of the
    // account above divides it, 100 by 1.25.
    doubled.rate = 2.0;
    doubled.date = QStringLiteral("2024-07-31");
    givenTransaction(doubled); // 100
    Tx splitParent;
    splitParent.account = bank;
    splitParent.deposit = 20.0;
    splitParent.date = QStringLiteral("2024-06-01");
    givenSplit(givenTransaction(splitParent), salary, {}, 20.0);
    Tx outside;
    outside.account = bank;
    outside.deposit = 999.0;
    outside.date = QStringLiteral("2024-08-01");
    // A split line has no date of its own here; its parent's date decides, so the 999 falls
    // outside the period.
    givenSplit(givenTransaction(outside), salary, {}, 999.0);
    // A line without a parent has no transaction to take a date or an account from, and its 777
    // must not count.
    givenSplit({}, salary, {}, 777.0); // a reminder's line

    const BudgetStatus status = ComputeBudgetStatus(*db, budget, QDate(2024, 5, 1), july31, 2);
    ASSERT_EQ(status.lines.size(), 1);
    EXPECT_TRUE(status.lines[0].income);
    EXPECT_EQ(status.lines[0].budget, Money::fromDouble(6000));
    EXPECT_EQ(status.lines[0].actual, Money::fromDouble(5000));
    EXPECT_EQ(status.lines[0].difference, Money::fromDouble(-1000));
    EXPECT_EQ(status.lines[0].percentage, 83);
    EXPECT_EQ(status.actualIncome, Money::fromDouble(5000));
    EXPECT_EQ(status.budgetedIncome, Money::fromDouble(6000));
}

TEST_F(OverviewFiguresTest, UnbudgetedRowAddsUp)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int card = givenAccount(QStringLiteral("Card"), 1);
    const int auto_ = givenCategory(QStringLiteral("Auto"));
    // Fuel lies under Auto, which has a budget line, but Fuel itself has none. Its 40 is expected
    // in the unbudgeted row and not in Auto's line.
    const int fuel = givenCategory(QStringLiteral("Fuel"), auto_);
    const int repair = givenCategory(QStringLiteral("Auto Repair"));
    const int dining = givenCategory(QStringLiteral("Dining"));
    const int gifts = givenCategory(QStringLiteral("Gifts"), -1, false);
    const int budget = givenBudget(100.0);
    // The item for Auto Repair is written before the one for Auto, so the order expected below
    // shows that lines are sorted by name.
    givenBudgetItem(budget, repair, 50.0);
    givenBudgetItem(budget, auto_, 200.0);

    spend(bank, dining, 30.0);
    spend(bank, fuel, 40.0);                       // a subcategory without a line of its own
    spend(bank, auto_, 150.0);
    earn(bank, gifts, 500.0);                      // income outside the budget counts nowhere
    spend(bank, card, 900.0);                      // a transfer never counts
    Tx split;
    split.account = bank;
    split.withdrawal = 15.0;
    split.date = QStringLiteral("2024-07-20");
    givenSplit(givenTransaction(split), dining, 15.0, {});

    const BudgetStatus status = ComputeBudgetStatus(*db, budget, july1, july31, 2);
    ASSERT_EQ(status.lines.size(), 3);
    EXPECT_EQ(status.lines[0].name, QStringLiteral("Auto"));
    EXPECT_EQ(status.lines[1].name, QStringLiteral("Auto Repair"));
    const BudgetLine &row = status.lines[2];
    ASSERT_TRUE(status.hasUnbudgeted);
    EXPECT_EQ(row.name, QStringLiteral("Unbudgeted Expenses"));
    EXPECT_EQ(row.budget, Money::fromDouble(-100));
    // Dining 30, fuel 40 and the split line of 15 make 85. Against the allowance of 100 for one
    // month that leaves 15 and gives 85 percent.
    EXPECT_EQ(row.actual, Money::fromDouble(-85));
    EXPECT_EQ(row.difference, Money::fromDouble(15));
    EXPECT_EQ(row.percentage, 85);
    // Fuel was created before Dining but is expected after it, so the ids do not follow the order
    // of creation.
    EXPECT_EQ(row.categoryIds, (QList<int>{dining, fuel}));
    // The summary adds the lines and the unbudgeted row.
    EXPECT_EQ(status.budgetedExpenses, Money::fromDouble(-350));
    // Auto's 150 and the unbudgeted 85 make 235, and Auto Repair adds nothing. On the budget side
    // 200, 50 and 100 make 350.
    EXPECT_EQ(status.actualExpenses, Money::fromDouble(-235));
    EXPECT_EQ(status.actualIncome, Money());
    Money linesActual;
    for (const BudgetLine &line : status.lines)
        linesActual += line.actual;
    EXPECT_EQ(linesActual, status.actualExpenses);
}

TEST_F(OverviewFiguresTest, RefundOnlyAndEmptyUnbudgetedRow)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int dining = givenCategory(QStringLiteral("Dining"));
    const int budget = givenBudget(100.0);
    // Nothing has been spent yet, but the allowance alone is enough for a row. Its difference is 0
    // - (-100) = 100, and it has no categories to show.
    BudgetStatus status = ComputeBudgetStatus(*db, budget, july1, july31, 2);
    ASSERT_EQ(status.lines.size(), 1);
    EXPECT_EQ(status.lines[0].actual, Money());
    EXPECT_EQ(status.lines[0].difference, Money::fromDouble(100));
    EXPECT_TRUE(status.lines[0].categoryIds.isEmpty());

    earn(bank, dining, 20.0);
    status = ComputeBudgetStatus(*db, budget, july1, july31, 2);
    // A refund with no spending turns the actual figure positive. The difference becomes 20 -
    // (-100) = 120, more than the allowance itself, and the percentage goes below zero.
    EXPECT_EQ(status.lines[0].actual, Money::fromDouble(20));
    EXPECT_EQ(status.lines[0].difference, Money::fromDouble(120));
    EXPECT_LT(status.lines[0].percentage, 0);

    // A single day holds no month: no allowance, no row.
    status = ComputeBudgetStatus(*db, budget, july1, july1, 2);
    EXPECT_FALSE(status.hasUnbudgeted);
    EXPECT_TRUE(status.lines.isEmpty());
}

} // namespace
