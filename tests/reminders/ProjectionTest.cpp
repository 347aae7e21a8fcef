/*
 * Checks how stored reminders are projected into dated rows for one account over a period. Each
 * test stores reminders through the base fixture, projects them and compares the dates, the signed
 * amounts and the name of the other side. An amount is negative when money leaves the projected
 * account and positive when it comes in, so one transfer reads differently from each of its two
 * accounts.
 */
#include "ReminderFixture.h"

#include "reminders/ReminderProjection.h"

namespace {

using ReminderProjection::ProjectedRow;

class Projection : public ReminderTest
{
protected:
    // Keeps the order of the rows, so comparing the lists checks the order of the dates as well.
    QList<QDate> datesOf(const QList<ProjectedRow> &rows)
    {
        QList<QDate> dates;
        for (const ProjectedRow &row : rows)
            dates << row.date;
        return dates;
    }
    // The checking account's ID is known only after SetUp() and a member cannot be a default
    // argument, so -1 stands for it.
    QList<ProjectedRow> project(const QDate &start, const QDate &end, int account = -1)
    {
        return ReminderProjection::Project(*db, start, end, account == -1 ? checking : account);
    }
};

// Runs a table of rules, each with its own period. In a rule such as "1,2" the first number is the
// count and the second the unit; the expected dates show 2 stepping by months and 3 by years.
TEST_F(Projection, OccurrencesFollowTheRuleWithinThePeriod)
{
    struct Case
    {
        QDate date;
        // Left empty, this is stored as NULL and the reminder is a one-time one. An empty end
        // means that the rule runs on without limit.
        QVariant repeat;
        QVariant end;
        QDate from;
        QDate to;
        QList<QDate> expected;
    };
    // Short months are treated differently by the two units. Monthly from 31 January 2024 gives 29
    // February and then stays on the 29th, as each step starts from the date before it. Yearly
    // from 29 February 2008 gives the 28th in common years but returns to the 29th in 2012.
    const QList<Case> cases = {
        {QDate(2024, 1, 15), QStringLiteral("1,2"), {}, QDate(2024, 1, 1), QDate(2024, 6, 30),
         {QDate(2024, 1, 15), QDate(2024, 2, 15), QDate(2024, 3, 15), QDate(2024, 4, 15), QDate(2024, 5, 15),
          QDate(2024, 6, 15)}},
        // The occurrence on the end date is projected.
        {QDate(2024, 1, 15), QStringLiteral("1,2"), QDate(2024, 3, 15), QDate(2024, 1, 1), QDate(2024, 6, 30),
         {QDate(2024, 1, 15), QDate(2024, 2, 15), QDate(2024, 3, 15)}},
        // Overdue: starts at its first occurrence in the period.
        {QDate(2023, 12, 20), QStringLiteral("1,2"), {}, QDate(2024, 1, 1), QDate(2024, 2, 29),
         {QDate(2024, 1, 20), QDate(2024, 2, 20)}},
        // Both bounds inclusive; a one-time reminder gives one row at most.
        {QDate(2024, 1, 1), {}, {}, QDate(2024, 1, 1), QDate(2024, 1, 1), {QDate(2024, 1, 1)}},
        {QDate(2023, 12, 1), {}, {}, QDate(2024, 1, 1), QDate(2024, 1, 31), {}},
        {QDate(2024, 1, 31), QStringLiteral("1,2"), {}, QDate(2024, 1, 1), QDate(2024, 4, 30),
         {QDate(2024, 1, 31), QDate(2024, 2, 29), QDate(2024, 3, 29), QDate(2024, 4, 29)}},
        {QDate(2008, 2, 29), QStringLiteral("1,3"), {}, QDate(2008, 1, 1), QDate(2012, 12, 31),
         {QDate(2008, 2, 29), QDate(2009, 2, 28), QDate(2010, 2, 28), QDate(2011, 2, 28), QDate(2012, 2, 29)}},
        // A rule that does not move gives its own date only, and ends.
        {QDate(2024, 1, 5), QStringLiteral("1,7"), {}, QDate(2024, 1, 1), QDate(2024, 12, 31), {QDate(2024, 1, 5)}},
    };
    for (const Case &c : cases) {
        // All cases share one database, so the reminder of the case before has to go or its dates
        // would be mixed in.
        exec(QStringLiteral("DELETE FROM Reminders"));
        givenReminder({.date = c.date, .category = food, .withdrawal = 50.0, .repeat = c.repeat, .endDate = c.end});
        EXPECT_EQ(datesOf(project(c.from, c.to)), c.expected) << c.date.toString().toStdString();
    }
}

// Four reminders in April, of which two concern checking. The others must leave no row at all, not
// a row with a zero amount.
TEST_F(Projection, RowsNameTheOtherSideAndSignTheAmount)
{
    const int savings = givenAccount(QStringLiteral("Savings"));
    const int landlord = givenPayee(QStringLiteral("Landlord"));
    givenReminder({.description = QStringLiteral("Rent"), .date = QDate(2024, 4, 1), .category = rent,
                   .withdrawal = 50.0, .payee = landlord, .memo = QStringLiteral("April")});
    // A transfer seen from its receiving end: checking is the category here, so the amount is
    // positive and the row names Savings, where the money comes from.
    givenReminder({.description = QStringLiteral("In"), .date = QDate(2024, 4, 2), .account = savings,
                   .category = checking, .withdrawal = 200.0});
    // Runs from Savings to Food and never touches checking.
    givenReminder({.description = QStringLiteral("Other"), .date = QDate(2024, 4, 3), .account = savings,
                   .category = food, .withdrawal = 5.0});
    givenReminder({.description = QStringLiteral("General"), .date = QDate(2024, 4, 4), .transaction = false});

    const QList<ProjectedRow> rows = project(QDate(2024, 4, 1), QDate(2024, 4, 30));
    // The rows are indexed below, so a wrong size has to stop the test here.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].amount, Money::fromWhole(-50));
    EXPECT_EQ(rows[0].category, QStringLiteral("Rent"));
    EXPECT_EQ(rows[0].payee, QStringLiteral("Landlord"));
    EXPECT_EQ(rows[0].memo, QStringLiteral("April"));
    EXPECT_EQ(rows[1].amount, Money::fromWhole(200));
    EXPECT_EQ(rows[1].category, QStringLiteral("Savings"));
}

// A split reminder gives one row per occurrence, whichever side of it the projected account is on.
TEST_F(Projection, SplitLinesIntoTheAccountAreSummed)
{
    const int savings = givenAccount(QStringLiteral("Savings"));
    // Paid from Savings, 150 in all: 75 and 25 go into checking and 50 to Food. The projection for
    // checking is one row of 75 + 25 = 100, named after Savings.
    const int paycheck = givenReminder({.description = QStringLiteral("Pay"), .date = QDate(2024, 4, 5),
                                        .account = savings, .withdrawal = 150.0});
    givenReminderSplit(paycheck, checking, 75.0, {}, QStringLiteral("first"));
    givenReminderSplit(paycheck, checking, 25.0, {}, QStringLiteral("second"));
    givenReminderSplit(paycheck, food, 50.0, {});
    // Here checking itself pays the split, so the row carries the whole amount, -30, and the word
    // "Split" instead of a single category.
    const int own = givenReminder({.description = QStringLiteral("Own"), .date = QDate(2024, 4, 6), .withdrawal = 30.0});
    givenReminderSplit(own, food, 10.0, {});
    givenReminderSplit(own, rent, 20.0, {});

    const QList<ProjectedRow> rows = project(QDate(2024, 4, 1), QDate(2024, 4, 30));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].amount, Money::fromWhole(100));
    EXPECT_EQ(rows[0].category, QStringLiteral("Savings"));
    EXPECT_EQ(rows[1].amount, Money::fromWhole(-30));
    EXPECT_EQ(rows[1].category, QStringLiteral("Split"));
}

TEST_F(Projection, TransfersFromAnotherCurrencyAreConverted)
{
    // One euro is 1.25 dollars: the base (USD) divided by the euro rate 0.8.
    const int euros = givenAccount(QStringLiteral("Euro account"), givenCurrency(QStringLiteral("EUR"), 0.8));
    // 80 euros leave the euro account; 80 / 0.8 = 100 dollars reach checking.
    givenReminder({.date = QDate(2024, 4, 5), .account = euros, .category = checking, .withdrawal = 80.0});
    givenReminder({.description = QStringLiteral("Back"), .date = QDate(2024, 4, 6), .category = euros,
                   .withdrawal = 100.0});
    const QList<ProjectedRow> inDollars = project(QDate(2024, 4, 1), QDate(2024, 4, 30));
    ASSERT_EQ(inDollars.size(), 2);
    EXPECT_EQ(inDollars[0].amount, Money::fromWhole(100));
    // Seen from the euro account, the first transfer needs no conversion and is -80. The second
    // brings in 100 dollars, which are 100 * 0.8 = 80 euros.
    const QList<ProjectedRow> inEuros = project(QDate(2024, 4, 1), QDate(2024, 4, 30), euros);
    ASSERT_EQ(inEuros.size(), 2);
    EXPECT_EQ(inEuros[0].amount, Money::fromWhole(-80));
    EXPECT_EQ(inEuros[1].amount, Money::fromWhole(80));
}

} // namespace
