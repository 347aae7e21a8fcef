#include "ui/toolkit/gtCalendar.h"

#include "core/Clock.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// The date picker's calendar: 240 by 180 pixels.
std::unique_ptr<gtCalendar> givenCalendarShowing(const QDate &month)
{
    auto calendar = std::make_unique<gtCalendar>();
    calendar->resize(240, 180);
    calendar->SelectDate(month);
    return calendar;
}

void click(gtCalendar &calendar, int x, int y, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::mouseClick(&calendar, Qt::LeftButton, modifiers, QPoint(x, y));
}

QRgb rgbAt(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// Darkest grey level among the pixels of a rectangle (ink of the text in it).
int darkestIn(const QImage &image, const QRect &area)
{
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

class CalendarTest : public ::testing::Test
{
protected:
    void TearDown() override { Clock::reset(); }
};

} // namespace

TEST_F(CalendarTest, MonthGridPlacesLeadingAndTrailingDays)
{
    struct Case
    {
        QDate month;
        int start;
        int stop;
        std::vector<std::pair<int, int>> cells; // cell, label
    };
    const Case cases[] = {
        // 1 January 2009 is a Thursday.
        {QDate(2009, 1, 1), 4, 34, {{0, 28}, {1, 29}, {2, 30}, {3, 31}, {4, 1}, {34, 31}, {35, 1}, {41, 7}}},
        // A common-year February starting on Sunday fills four rows exactly.
        {QDate(2009, 2, 1), 0, 27, {{0, 1}, {27, 28}, {28, 1}, {41, 14}}},
        {QDate(2015, 2, 1), 0, 27, {{0, 1}, {27, 28}, {28, 1}, {41, 14}}},
        // Leap year, 1 March on Saturday: the leading days are 24-29 February.
        {QDate(2008, 3, 1), 6, 36, {{0, 24}, {5, 29}, {6, 1}, {36, 31}, {37, 1}, {41, 5}}},
        // The month before January is December of the year before.
        {QDate(2011, 1, 1), 6, 36, {{0, 26}, {5, 31}, {6, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.month.toString(Qt::ISODate).toStdString());
        auto calendar = givenCalendarShowing(c.month);
        EXPECT_EQ(calendar->monthStartIndex(), c.start);
        EXPECT_EQ(calendar->monthStopIndex(), c.stop);
        for (const auto &[cell, label] : c.cells)
            EXPECT_EQ(calendar->dayLabel(cell), label) << "cell " << cell;
    }
}

TEST_F(CalendarTest, LeapYearsFollowTheGregorianRule)
{
    EXPECT_TRUE(gtCalendar::IsLeapYear(2000));
    EXPECT_TRUE(gtCalendar::IsLeapYear(2004));
    EXPECT_FALSE(gtCalendar::IsLeapYear(1900));
    EXPECT_FALSE(gtCalendar::IsLeapYear(2100));
    EXPECT_FALSE(gtCalendar::IsLeapYear(2009));
}

TEST_F(CalendarTest, OpensOnTheCurrentMonthWithoutSelection)
{
    Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(15, 30)));
    gtCalendar calendar;
    calendar.resize(240, 180);
    QSignalSpy opened(&calendar, &gtCalendar::Open);
    calendar.ensureOpened();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(calendar.displayMonth(), QDate(2012, 3, 1));
    EXPECT_FALSE(calendar.selectedDate().isValid());
    EXPECT_EQ(calendar.gaMonthNames.value(3), QStringLiteral("March"));
    EXPECT_EQ(calendar.gaDayNamesAbr.value(1), QStringLiteral("Sun"));
    calendar.ensureOpened();
    EXPECT_EQ(opened.count(), 1);
}

TEST_F(CalendarTest, ClickOnADaySelectsItAndNeighbouringMonthsMoveTheView)
{
    auto calendar = givenCalendarShowing(QDate(2009, 1, 1));
    QSignalSpy selected(calendar.get(), &gtCalendar::DateSelected);

    // (100, 50) lies in column 2 of the first grid row: 30 December 2008.
    click(*calendar, 100, 50);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toDate(), QDate(2008, 12, 30));
    EXPECT_EQ(calendar->selectedDate(), QDate(2008, 12, 30));
    EXPECT_EQ(calendar->displayMonth(), QDate(2008, 12, 1));

    // A trailing day of the month selects that day of the month after.
    calendar->SelectDate(QDate(2009, 1, 10));
    selected.clear();
    click(*calendar, 100, 170); // row 5, column 2: cell 37, 3 February
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toDate(), QDate(2009, 2, 3));
    EXPECT_EQ(calendar->displayMonth(), QDate(2009, 2, 1));
}

TEST_F(CalendarTest, ClicksOnTheLastPixelRowAndColumnLandOnTheLastCell)
{
    auto calendar = givenCalendarShowing(QDate(2009, 1, 1));
    QSignalSpy selected(calendar.get(), &gtCalendar::DateSelected);
    // At 240 x 180 these compute column 7 and row 6, one past the grid.
    click(*calendar, 239, 179);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toDate(), QDate(2009, 2, 7)); // cell 41

    calendar->SelectDate(QDate(2009, 1, 1));
    selected.clear();
    click(*calendar, 239, 40); // last column, first row: cell 6, 3 January
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toDate(), QDate(2009, 1, 3));

    calendar->SelectDate(QDate(2009, 1, 1));
    selected.clear();
    click(*calendar, 0, 179); // first column, last row: cell 35, 1 February
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toDate(), QDate(2009, 2, 1));
}

TEST_F(CalendarTest, ArrowsStepTheMonthOrWithShiftTheYearAndKeepTheSelection)
{
    auto calendar = givenCalendarShowing(QDate(2010, 1, 20));
    QSignalSpy selected(calendar.get(), &gtCalendar::DateSelected);

    click(*calendar, 5, 8); // left arrow
    EXPECT_EQ(calendar->displayMonth(), QDate(2009, 12, 1));
    click(*calendar, 34, 8); // still within the first column's width
    EXPECT_EQ(calendar->displayMonth(), QDate(2009, 11, 1));
    click(*calendar, 220, 8);
    click(*calendar, 205, 8); // the right arrow starts at x 205
    EXPECT_EQ(calendar->displayMonth(), QDate(2010, 1, 1));

    calendar->SelectDate(QDate(2010, 5, 4));
    selected.clear();
    click(*calendar, 230, 8, Qt::ShiftModifier);
    EXPECT_EQ(calendar->displayMonth(), QDate(2011, 5, 1));
    click(*calendar, 10, 8, Qt::ShiftModifier);
    click(*calendar, 10, 8, Qt::ShiftModifier);
    EXPECT_EQ(calendar->displayMonth(), QDate(2009, 5, 1));

    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(calendar->selectedDate(), QDate(2010, 5, 4));
}

TEST_F(CalendarTest, TitleAndWeekdayBandsSelectNothing)
{
    auto calendar = givenCalendarShowing(QDate(2010, 6, 9));
    QSignalSpy selected(calendar.get(), &gtCalendar::DateSelected);
    const QImage before = calendar->picture();
    click(*calendar, 120, 8);  // the month title
    click(*calendar, 120, 25); // the weekday band
    click(*calendar, 120, 35); // still the weekday band (grid starts past 35.8)
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(calendar->displayMonth(), QDate(2010, 6, 1));
    EXPECT_EQ(calendar->picture(), before);
    click(*calendar, 120, 36); // first grid row
    EXPECT_EQ(selected.count(), 1);
}

TEST_F(CalendarTest, ShowTodayKeepsTheSelectionAndRaisesNothing)
{
    Clock::setFixed(QDateTime(QDate(2012, 3, 14), QTime(9, 0)));
    auto calendar = givenCalendarShowing(QDate(2011, 7, 4));
    QSignalSpy selected(calendar.get(), &gtCalendar::DateSelected);
    calendar->ShowToday();
    EXPECT_EQ(calendar->displayMonth(), QDate(2012, 3, 1));
    EXPECT_EQ(calendar->selectedDate(), QDate(2011, 7, 4));
    EXPECT_EQ(selected.count(), 0);

    calendar->SelectToday();
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.at(0).at(0).toDate(), QDate(2012, 3, 14));
}

TEST_F(CalendarTest, GradientsBlendRowByRowAndNeverReachTheEndColour)
{
    QImage background(240, 180, QImage::Format_RGB32);
    {
        QPainter g(&background);
        gtCalendar::FillGradientTopToBottom(g, QColor(0xE3, 0xE6, 0xEB), QColor(0xCC, 0xD0, 0xD6), 0, 0, -1, -1);
    }
    EXPECT_EQ(rgbAt(background, 10, 0), qRgb(227, 230, 235) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(background, 10, 1), qRgb(226, 229, 234) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(background, 239, 90), qRgb(215, 219, 224) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(background, 0, 179), qRgb(204, 208, 214) & 0xFFFFFF);

    QImage tile(35, 24, QImage::Format_RGB32);
    {
        QPainter g(&tile);
        const QColor from(0x78, 0xB4, 0xEF), to(0x00, 0x72, 0xE2);
        gtCalendar::FillGradientWithHorizontalHorizon(g, from, to, to, to, -1, 0, 0, -1, -1);
    }
    EXPECT_EQ(rgbAt(tile, 0, 0), qRgb(120, 180, 239) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(tile, 34, 6), qRgb(60, 147, 232) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(tile, 5, 11), qRgb(10, 119, 227) & 0xFFFFFF);
    for (int y = 12; y < 24; ++y)
        EXPECT_EQ(rgbAt(tile, 17, y), qRgb(0, 114, 226) & 0xFFFFFF) << "row " << y;

    // One row split in half: only the bottom band, in its start colour.
    QImage line(4, 1, QImage::Format_RGB32);
    line.fill(Qt::white);
    {
        QPainter g(&line);
        gtCalendar::FillGradientWithHorizontalHorizon(g, Qt::red, Qt::red, Qt::blue, Qt::green, -1, 0, 0, -1, -1);
        gtCalendar::FillGradientTopToBottom(g, Qt::black, Qt::black, 0, 0, -1, 0); // height 0 draws nothing
    }
    EXPECT_EQ(rgbAt(line, 2, 0), qRgb(0, 0, 255) & 0xFFFFFF);
}

TEST_F(CalendarTest, CombineImageUsesTheRightHalfAsMask)
{
    QImage source(5, 1, QImage::Format_RGB32); // odd width: the last column is unused
    source.setPixel(0, 0, qRgb(10, 20, 30));
    source.setPixel(1, 0, qRgb(40, 50, 60));
    source.setPixel(2, 0, qRgb(0, 0, 0));       // mask of pixel 0: shows
    source.setPixel(3, 0, qRgb(255, 255, 255)); // mask of pixel 1: hidden
    source.setPixel(4, 0, qRgb(9, 9, 9));
    const QImage combined = gtCalendar::CombineImage(source);
    ASSERT_EQ(combined.size(), QSize(2, 1));
    EXPECT_EQ(combined.pixel(0, 0), qRgba(10, 20, 30, 255));
    EXPECT_EQ(qAlpha(combined.pixel(1, 0)), 0);
}

// The picture of January 2009 with today the 15th and the 20th selected.
TEST_F(CalendarTest, RenderedMonthShowsGridTilesAndArrows)
{
    Clock::setFixed(QDateTime(QDate(2009, 1, 15), QTime(10, 0)));
    auto calendar = givenCalendarShowing(QDate(2009, 1, 20));
    calendar->show();
    const QImage shot = calendar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(240, 180));
    if (const QString dir = qEnvironmentVariable("CQ_SAVE_SHOTS"); !dir.isEmpty())
        shot.save(dir + QStringLiteral("/calendar-2009-01.png"));

    const QRgb dark = qRgb(0xB8, 0xB8, 0xB8) & 0xFFFFFF;
    const QRgb light = qRgb(0xE8, 0xE8, 0xE8) & 0xFFFFFF;
    // Grid lines, sampled away from tiles and text.
    for (int y : {35, 59, 83, 107, 131, 155}) {
        EXPECT_EQ(rgbAt(shot, 2, y), dark) << "y " << y;
        EXPECT_EQ(rgbAt(shot, 2, y + 1), light) << "y " << y;
    }
    for (int x : {34, 68, 102, 136, 170, 204}) {
        EXPECT_EQ(rgbAt(shot, x, 37), dark) << "x " << x;
        EXPECT_EQ(rgbAt(shot, x + 1, 37), light) << "x " << x;
        EXPECT_EQ(rgbAt(shot, x, 30), rgbAt(shot, x - 3, 30)) << "header undivided at x " << x;
    }
    // Border: dark on top and right, light on bottom and left.
    EXPECT_EQ(rgbAt(shot, 120, 0), qRgb(0x98, 0x98, 0x98) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(shot, 239, 90), qRgb(0x98, 0x98, 0x98) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(shot, 120, 179), qRgb(0xC8, 0xC8, 0xC8) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(shot, 0, 90), qRgb(0xC8, 0xC8, 0xC8) & 0xFFFFFF);

    // Today, the 15th: cell 18 (row 2, column 4), tile at (136, 84) of 35 x 24.
    EXPECT_EQ(rgbAt(shot, 136, 84), qRgb(0x60, 0x60, 0x60) & 0xFFFFFF);   // frame corner
    EXPECT_EQ(rgbAt(shot, 170, 107), qRgb(0x60, 0x60, 0x60) & 0xFFFFFF);  // opposite corner
    EXPECT_EQ(rgbAt(shot, 138, 85), qRgb(174, 174, 174) & 0xFFFFFF);      // gradient row 1
    EXPECT_EQ(rgbAt(shot, 138, 84 + 12), qRgb(128, 128, 128) & 0xFFFFFF); // solid bottom half

    // Selected, the 20th: cell 23 (row 3, column 2), tile at (68, 108).
    EXPECT_EQ(rgbAt(shot, 68, 108), qRgb(0x60, 0x60, 0x60) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(shot, 70, 108 + 6), qRgb(60, 147, 232) & 0xFFFFFF);
    EXPECT_EQ(rgbAt(shot, 70, 108 + 15), qRgb(0, 114, 226) & 0xFFFFFF);

    // No other day carries a tile: the 16th (cell 19) shows the background.
    EXPECT_EQ(rgbAt(shot, 172, 96), rgbAt(shot, 172 + 3, 96));
    EXPECT_NE(rgbAt(shot, 172, 96), qRgb(128, 128, 128) & 0xFFFFFF);

    // Day numbers: the first day (cell 4) and the last (cell 34, row 4,
    // column 6) in dark ink, the leading 28 December (cell 0) and the
    // trailing 1 February (cell 35) lighter.
    auto cellRect = [](int cell) {
        const double c = 239 / 7.0, r = 179 / 7.5;
        const int column = cell % 7, row = cell / 7;
        return QRect(static_cast<int>(column * c) + 3, static_cast<int>(1.5 * r + row * r) + 3,
                     static_cast<int>(c) - 5, static_cast<int>(r) - 5);
    };
    EXPECT_LT(darkestIn(shot, cellRect(4)), 0x58);
    EXPECT_LT(darkestIn(shot, cellRect(34)), 0x58);
    EXPECT_GT(darkestIn(shot, cellRect(0)), 0x80);
    EXPECT_GT(darkestIn(shot, cellRect(35)), 0x80);
    EXPECT_LT(darkestIn(shot, cellRect(35)), 0xC8); // but a number is there

    // The arrows: 10 pixels wide at x 12 and x 216, y 7, masked.
    EXPECT_LT(qGray(shot.pixel(12 + 7, 7 + 5)), 0x70);  // body of the left arrow
    EXPECT_LT(qGray(shot.pixel(216 + 2, 7 + 5)), 0x70); // body of the right arrow
    EXPECT_GT(qGray(shot.pixel(12 + 0, 7 + 0)), 0xC0);  // masked corner shows background
}

TEST_F(CalendarTest, SelectedTileCoversTodayAndNeighbouringMonthsAreNeverMarked)
{
    Clock::setFixed(QDateTime(QDate(2009, 1, 15), QTime(10, 0)));
    auto calendar = givenCalendarShowing(QDate(2009, 1, 15));
    const QImage both = calendar->picture();
    EXPECT_EQ(rgbAt(both, 138, 84 + 12), qRgb(0, 114, 226) & 0xFFFFFF);

    // Selected 31 December 2008 while January is shown: neither the trailing
    // 31st of December (cell 3) nor anything else gets a blue tile.
    calendar->SelectDate(QDate(2008, 12, 31));
    click(*calendar, 230, 8); // show January again
    const QImage shot = calendar->picture();
    const QRgb blue = qRgb(0, 114, 226) & 0xFFFFFF;
    for (int y = 36; y < 179; ++y)
        for (int x = 1; x < 239; ++x)
            ASSERT_NE(rgbAt(shot, x, y), blue) << x << "," << y;
    // Today is still marked.
    EXPECT_EQ(rgbAt(shot, 138, 84 + 12), qRgb(128, 128, 128) & 0xFFFFFF);
}
