/*
 * Checks which start and end dates a kind of transaction range gives on a chosen day. The tests go
 * through rangeOn, which holds the clock at that day, lets ProcessTxRangeSettings fill in both
 * dates and then releases the clock. The custom kind takes its dates from global preferences, one
 * pair for each context, so the fixture empties them after each test. Whatever yields no range is
 * expected to fall back to today.
 */
#include "ui/mainwindow/DateRanges.h"

#include "core/Clock.h"
#include "prefs/Preferences.h"

#include <gtest/gtest.h>

namespace {

struct Range
{
    QDate start;
    QDate end;
};

// Both dates start out invalid and are filled in by reference. The clock is released before
// returning, so it stands still just for this one call. The mid-afternoon time checks that the
// hour does not leak into the dates.
Range rangeOn(const QDate &today, int kind, int context = TxRangeContextRegister)
{
    Clock::setFixed(QDateTime(today, QTime(15, 30)));
    Range r;
    UIHelpers::ProcessTxRangeSettings(r.start, r.end, kind, context);
    Clock::reset();
    return r;
}

class DateRanges : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // An invalid date means that none was chosen, and the fallback test relies on that, so
        // dates set by one test must not stay behind for the next.
        Preferences::TxRangeStartDate = {};
        Preferences::TxRangeEndDate = {};
        Preferences::BudgetTxRangeStartDate = {};
        Preferences::BudgetTxRangeEndDate = {};
        Preferences::CashFlowTxRangeStartDate = {};
        Preferences::CashFlowTxRangeEndDate = {};
        Clock::reset();
    }
};

} // namespace

TEST_F(DateRanges, KindsOnTheWorkedDays)
{
    struct Case
    {
        QDate today;
        int kind;
        QDate start;
        QDate end;
    };
    // As the rows show, kind 1 is the whole current month, 2 the whole year, 4 the week from
    // Monday to Sunday, 5 the month before, and 6 the six full months before the current one. On
    // 15 February 2012, kind 6 runs from 1 August 2011 to 31 January 2012, leaving out February
    // itself.
    const Case cases[] = {
        // Thursday 1 January 2015: the week and the earlier months reach back into 2014.
        {{2015, 1, 1}, 1, {2015, 1, 1}, {2015, 1, 31}},
        {{2015, 1, 1}, 4, {2014, 12, 29}, {2015, 1, 4}},
        {{2015, 1, 1}, 5, {2014, 12, 1}, {2014, 12, 31}},
        {{2015, 1, 1}, 6, {2014, 7, 1}, {2014, 12, 31}},
        {{2015, 1, 1}, 2, {2015, 1, 1}, {2015, 12, 31}},
        // Wednesday 15 February 2012, a leap year.
        {{2012, 2, 15}, 1, {2012, 2, 1}, {2012, 2, 29}},
        {{2012, 2, 15}, 4, {2012, 2, 13}, {2012, 2, 19}},
        {{2012, 2, 15}, 5, {2012, 1, 1}, {2012, 1, 31}},
        {{2012, 2, 15}, 6, {2011, 8, 1}, {2012, 1, 31}},
        // Sunday 4 March 2012 belongs to the week that began on Monday 27 February.
        {{2012, 3, 4}, 1, {2012, 3, 1}, {2012, 3, 31}},
        {{2012, 3, 4}, 4, {2012, 2, 27}, {2012, 3, 4}},
        {{2012, 3, 4}, 5, {2012, 2, 1}, {2012, 2, 29}},
        {{2012, 3, 4}, 6, {2011, 9, 1}, {2012, 2, 29}},
        // Tuesday 20 December 2011: this month ends in the same year.
        {{2011, 12, 20}, 1, {2011, 12, 1}, {2011, 12, 31}},
        {{2011, 12, 20}, 4, {2011, 12, 19}, {2011, 12, 25}},
        {{2011, 12, 20}, 5, {2011, 11, 1}, {2011, 11, 30}},
        {{2011, 12, 20}, 6, {2011, 6, 1}, {2011, 11, 30}},
        // A Monday starts its own week.
        {{2024, 7, 1}, 4, {2024, 7, 1}, {2024, 7, 7}},
        // All dates, on any day.
        {{2024, 7, 1}, 0, {1800, 1, 1}, {3000, 12, 31}},
    };
    for (const Case &c : cases) {
        const Range r = rangeOn(c.today, c.kind);
        // All cases run in one loop, so the message has to name the day and the kind that failed.
        EXPECT_EQ(r.start, c.start) << c.today.toString(Qt::ISODate).toStdString() << " kind " << c.kind;
        EXPECT_EQ(r.end, c.end) << c.today.toString(Qt::ISODate).toStdString() << " kind " << c.kind;
    }
}

TEST_F(DateRanges, CustomKindReadsTheDaysOfItsOwnContext)
{
    Preferences::TxRangeStartDate = QDate(2020, 1, 1);
    Preferences::TxRangeEndDate = QDate(2020, 1, 31);
    Preferences::BudgetTxRangeStartDate = QDate(2021, 2, 1);
    Preferences::BudgetTxRangeEndDate = QDate(2021, 2, 28);
    Preferences::CashFlowTxRangeStartDate = QDate(2022, 3, 1);
    Preferences::CashFlowTxRangeEndDate = QDate(2022, 3, 31);
    // Lies outside all three ranges, so a fallback to today could not pass for a stored date.
    const QDate today(2024, 5, 5);

    Range r = rangeOn(today, 3, TxRangeContextRegister);
    EXPECT_EQ(r.start, QDate(2020, 1, 1));
    EXPECT_EQ(r.end, QDate(2020, 1, 31));
    r = rangeOn(today, 3, TxRangeContextBudget);
    EXPECT_EQ(r.start, QDate(2021, 2, 1));
    EXPECT_EQ(r.end, QDate(2021, 2, 28));
    r = rangeOn(today, 3, TxRangeContextCashFlow);
    EXPECT_EQ(r.start, QDate(2022, 3, 1));
    EXPECT_EQ(r.end, QDate(2022, 3, 31));

    // What the caller does with its copy leaves the setting alone.
    r.start = r.start.addYears(5);
    EXPECT_EQ(Preferences::CashFlowTxRangeStartDate, QDate(2022, 3, 1));
}

TEST_F(DateRanges, WhatIsNoRangeGivesToday)
{
    const QDate today(2024, 5, 5);
    // A custom range never chosen, an unknown context, an unknown kind.
    const Range notSet = rangeOn(today, 3, TxRangeContextRegister);
    EXPECT_EQ(notSet.start, today);
    EXPECT_EQ(notSet.end, today);
    // With just the start set, each end is settled by itself: the start comes from the setting,
    // and the end falls back to today.
    Preferences::TxRangeStartDate = QDate(2020, 1, 1);
    const Range halfSet = rangeOn(today, 3, TxRangeContextRegister);
    EXPECT_EQ(halfSet.start, QDate(2020, 1, 1));
    EXPECT_EQ(halfSet.end, today);
    // The register's start date is still set here, so this also shows that an unknown context does
    // not borrow the register's dates.
    const Range otherContext = rangeOn(today, 3, 2);
    EXPECT_EQ(otherContext.start, today);
    EXPECT_EQ(otherContext.end, today);
    for (int kind : {7, -1}) {
        const Range unknown = rangeOn(today, kind, TxRangeContextBudget);
        EXPECT_EQ(unknown.start, today);
        EXPECT_EQ(unknown.end, today);
    }
}
