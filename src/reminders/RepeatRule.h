#pragma once

#include <QDate>
#include <QString>

// The repeat rule of a reminder as the Repeat column keeps it: the count, ","
// and the unit (0 days, 1 weeks, 2 months, 3 years); NULL (a null QString)
// for a reminder that does not repeat.
struct RepeatRule
{
    enum Unit : int { Days = 0, Weeks = 1, Months = 2, Years = 3 };

    int count = 0;
    int unit = -1;

    // Count and unit are each read from the start of their field; a field
    // that does not begin with a number reads as 0, a fraction is cut off and
    // a text without "," has no unit. Such rules parse but do not move a date.
    static RepeatRule Parse(const QString &text);
    // "3,1" for every three weeks.
    QString Text() const;

    // A rule that moves a date forward: a count of at least 1 and a known unit.
    bool Moves() const;

    // The occurrence after date: days and weeks by the calendar; months and
    // years keep the day of the month, cut back to the last day of a shorter
    // month (31 January monthly gives 28 or 29 February). A rule that does not
    // move gives date back unchanged.
    QDate Next(const QDate &date) const;
    // The steps-th occurrence after first, counted from first itself, so a
    // day once cut back by a short month is not carried into later months
    // by years (29 February 2008 yearly gives 29 February 2012 again).
    QDate Nth(const QDate &first, int steps) const;
};
