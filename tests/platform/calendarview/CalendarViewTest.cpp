/*
 * Checks the geometry a calendar widget stores in its events, without ever showing the widget.
 * Events are added for fixed dates and read back with their DrawX, DrawY, DrawW and DrawH, and
 * those rectangles then feed EventAt to test hit detection. A DrawW of 0 marks an event that has
 * no place in the view.
 */
#include "platform/calendarview/CalendarView.h"

#include <gtest/gtest.h>

namespace {

CalendarEvent eventOn(const QDate &day, const QString &id)
{
    CalendarEvent event;
    event.StartDate = QDateTime(day, QTime(0, 0));
    event.EndDate = event.StartDate;
    event.Title = id;
    event.ID = id;
    event.EventColor = Qt::red;
    return event;
}

} // namespace

TEST(CalendarView, LaysOutEventsOfTheShownWeeksAndFindsThemByPoint)
{
    CalendarView calendar;
    calendar.resize(461, 339);
    calendar.SetDisplayDate(QDate(2024, 7, 1));
    calendar.AddEvent(eventOn(QDate(2024, 7, 10), QStringLiteral("a")));
    calendar.AddEvent(eventOn(QDate(2024, 7, 10), QStringLiteral("b")));
    calendar.AddEvent(eventOn(QDate(2024, 12, 1), QStringLiteral("far")));
    // This list is a value of its own, so a and b keep the July rectangles even after Scroll lays
    // the calendar out again.
    const QList<CalendarEvent> events = calendar.GetEvents();
    ASSERT_EQ(events.size(), 3);
    const CalendarEvent &a = events[0];
    const CalendarEvent &b = events[1];
    ASSERT_GT(a.DrawW, 0);
    ASSERT_GT(b.DrawW, 0);
    EXPECT_EQ(b.DrawY, a.DrawY + a.DrawH + 1); // stacked in the same day cell
    EXPECT_EQ(events[2].DrawW, 0);              // outside the shown weeks

    // Edges belong to the event; the first of the calendar's order wins.
    EXPECT_EQ(calendar.EventAt(QPointF(a.DrawX, a.DrawY)), 0);
    EXPECT_EQ(calendar.EventAt(QPointF(a.DrawX + a.DrawW, a.DrawY + a.DrawH)), 0);
    EXPECT_EQ(calendar.EventAt(QPointF(b.DrawX + 1, b.DrawY + b.DrawH)), 1);
    EXPECT_EQ(calendar.EventAt(QPointF(a.DrawX - 1, a.DrawY)), -1);

    // Five months on from July is December, which brings the third event into view and drops the
    // first two; the old spot of a must then hit nothing.
    calendar.Scroll(5, 0);
    EXPECT_EQ(calendar.DisplayDate(), QDate(2024, 12, 1));
    EXPECT_GT(calendar.GetEvents()[2].DrawW, 0);
    EXPECT_EQ(calendar.GetEvents()[0].DrawW, 0);
    EXPECT_EQ(calendar.EventAt(QPointF(a.DrawX + 1, a.DrawY + 1)), -1);
}

TEST(CalendarView, EventsThatDoNotFitAreCountedNotDrawn)
{
    CalendarView calendar;
    calendar.resize(461, 339);
    calendar.SetDisplayDate(QDate(2024, 7, 1));
    // Six events share one day cell, so between one and five of them must be drawn.
    for (int i = 0; i < 6; ++i)
        calendar.AddEvent(eventOn(QDate(2024, 7, 10), QString::number(i)));
    int drawn = 0;
    for (const CalendarEvent &event : calendar.GetEvents())
        drawn += event.DrawW > 0 ? 1 : 0;
    EXPECT_GE(drawn, 1);
    EXPECT_LT(drawn, 6);
    calendar.DeleteAllEvents();
    EXPECT_TRUE(calendar.GetEvents().isEmpty());
    EXPECT_EQ(calendar.EventAt(QPointF(100, 100)), -1);
}
