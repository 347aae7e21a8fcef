/*
 * Checks a repeat rule stored as text, a count and a unit parted by a comma. A table of cases
 * parses each text and takes one step from a date with Next. The other tests read the text and
 * write it back, and count with Nth from a fixed first date.
 */
#include "reminders/RepeatRule.h"

#include <gtest/gtest.h>

namespace {

struct NextCase
{
    // Count, then unit: 0 steps by days, 1 by weeks, 2 by months, 3 by years.
    const char *rule;
    QDate from;
    QDate next;
};

class RepeatRuleNext : public ::testing::TestWithParam<NextCase>
{
};

TEST_P(RepeatRuleNext, StepsByTheCalendar)
{
    const NextCase &c = GetParam();
    EXPECT_EQ(RepeatRule::Parse(QString::fromLatin1(c.rule)).Next(c.from), c.next) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(
    Dates, RepeatRuleNext,
    ::testing::Values(NextCase{"1,2", QDate(2023, 1, 31), QDate(2023, 2, 28)},
                      NextCase{"1,2", QDate(2024, 1, 31), QDate(2024, 2, 29)},
                      NextCase{"1,2", QDate(2024, 3, 31), QDate(2024, 4, 30)},
                      NextCase{"2,2", QDate(2024, 1, 31), QDate(2024, 3, 31)},
                      NextCase{"3,2", QDate(2023, 11, 15), QDate(2024, 2, 15)},
                      NextCase{"1,3", QDate(2008, 2, 29), QDate(2009, 2, 28)},
                      NextCase{"1,1", QDate(2023, 12, 28), QDate(2024, 1, 4)},
                      NextCase{"3,0", QDate(2023, 1, 30), QDate(2023, 2, 2)},
                      NextCase{"2,1", QDate(2024, 3, 25), QDate(2024, 4, 8)},
                      // Rules that do not move: unknown unit, zero count, no unit.
                      NextCase{"1,4", QDate(2024, 1, 1), QDate(2024, 1, 1)},
                      NextCase{"0,2", QDate(2024, 1, 1), QDate(2024, 1, 1)},
                      NextCase{"5", QDate(2024, 1, 1), QDate(2024, 1, 1)},
                      // A fraction is cut off.
                      NextCase{"2.7,0", QDate(2024, 1, 1), QDate(2024, 1, 3)}),
    [](const ::testing::TestParamInfo<NextCase> &info) { return "case" + std::to_string(info.index); });

TEST(RepeatRule, ReadsAndWritesTheStoredText)
{
    const RepeatRule everyThreeWeeks = RepeatRule::Parse(QStringLiteral("3,1"));
    EXPECT_EQ(everyThreeWeeks.count, 3);
    EXPECT_EQ(everyThreeWeeks.unit, RepeatRule::Weeks);
    EXPECT_EQ(everyThreeWeeks.Text(), QStringLiteral("3,1"));
    // A count that is no number, or an empty text, still parses but gives a rule that stays put.
    EXPECT_FALSE(RepeatRule::Parse(QStringLiteral("x,1")).Moves());
    EXPECT_FALSE(RepeatRule::Parse(QString()).Moves());
}

TEST(RepeatRule, YearsCountedFromTheFirstDateComeBackToLeapDays)
{
    const RepeatRule yearly = RepeatRule::Parse(QStringLiteral("1,3"));
    EXPECT_EQ(yearly.Nth(QDate(2008, 2, 29), 1), QDate(2009, 2, 28));
    // Nth starts from the first date each time, so the cut to 28 February in 2009 is not carried
    // on to 2012.
    EXPECT_EQ(yearly.Nth(QDate(2008, 2, 29), 4), QDate(2012, 2, 29));
}

} // namespace
