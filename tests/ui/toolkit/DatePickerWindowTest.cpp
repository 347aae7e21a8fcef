/*
 * Plays the calendar picker with scripted clicks on day cells and then OK or Cancel, and checks
 * the result code and the date handed back. `playPicker` builds the script that stands in for the
 * user when a modal window opens, so it has to be assigned to `onModal` before the call that opens
 * the picker. The last test creates the window directly and checks where it places itself for a
 * given pointer position.
 */
#include "ui/toolkit/DatePickerWindow.h"

#include "core/Clock.h"
#include "support/ScriptedInteraction.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/UIHelpersDatePicker.h"
#include "ui/toolkit/gtCalendar.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <vector>

namespace {

// At 240 x 180 the grid starts below y 35.8 with rows 23.87 and columns
// 34.14 pixels apart; these points hit the middle of a cell.
QPoint cellCentre(int cell)
{
    // Cells count from 0 at the top left, seven to a row. Cell 12 is column 5 of row 1, which
    // gives x 187 and y 71 after truncation.
    return {static_cast<int>((cell % 7) * 34.14 + 17), static_cast<int>(35.8 + (cell / 7) * 23.87 + 12)};
}

// Plays the picker: clicks the given cells, then OK or Cancel.
std::function<void(QWidget *)> playPicker(std::vector<int> cells, bool ok, QDate *initial = nullptr)
{
    // The cells are copied into the lambda because it runs after this function has returned.
    // `initial` is only a pointer, so its target must live until the picker has been played.
    return [cells, ok, initial](QWidget *window) {
        auto *picker = qobject_cast<DatePickerWindow *>(window);
        ASSERT_NE(picker, nullptr);
        // Read before the first click, while it is still the date the picker was opened with.
        if (initial)
            *initial = picker->SelectedDate;
        for (int cell : cells)
            QTest::mouseClick(picker->MonthCalendar(), Qt::LeftButton, Qt::NoModifier, cellCentre(cell));
        QPushButton *button = ok ? picker->OkCancelButtonsContainer1()->OkButton()
                                 : picker->OkCancelButtonsContainer1()->CancelButton();
        button->click();
    };
}

} // namespace

TEST(DatePickerWindowTest, OkHandsBackTheDayPickedLastOrTheDateGiven)
{
    ScopedScriptedInteraction user;
    struct Case
    {
        const char *name;
        std::vector<int> cells;
        bool ok;
        int result;
        QDate chosen;
    };
    // March 2008 starts on a Saturday (cell 6).
    const Case cases[] = {
        {"OK untouched", {}, true, ButtonResultOk, QDate(2008, 3, 20)},
        {"several clicks", {10, 30, 12}, true, ButtonResultOk, QDate(2008, 3, 7)},
        {"a leading day", {2}, true, ButtonResultOk, QDate(2008, 2, 26)},
        {"clicks then Cancel", {10, 30}, false, ButtonResultCancel, QDate(1999, 1, 1)},
    };
    // Day d of March 2008 is in cell d + 5, so cell 12 is the 7th. Cell 2 lies four cells before
    // the 1st, which is 26 February in that leap year.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user->onModal = playPicker(c.cells, c.ok);
        // An unrelated date shows whether `Pick` wrote to it; after Cancel it must still be there.
        QDate chosen(1999, 1, 1);
        EXPECT_EQ(DatePickerWindow::Pick(nullptr, QDate(2008, 3, 20), chosen), c.result);
        EXPECT_EQ(chosen, c.chosen);
    }
    EXPECT_EQ(user->modalWindows.size(), 4);
}

TEST(DatePickerWindowTest, TheDateFieldsCalendarButtonOpensThePicker)
{
    ScopedScriptedInteraction user;
    // With an empty opener the button opens the real `DatePickerWindow`, as the window names at
    // the end confirm.
    UIHelpers::SetDatePickerOpener({});
    CustomDateControl field;
    field.SetDateValue(QDate(2009, 1, 15));

    QDate shown;
    user->onModal = playPicker({20}, false, &shown);
    field.BevelButton1_Action();
    EXPECT_EQ(shown, QDate(2009, 1, 15));
    EXPECT_EQ(field.DateValue(), QDate(2009, 1, 15));

    user->onModal = playPicker({20}, true); // 1 January 2009 is in cell 4
    field.BevelButton1_Action();
    // Cell 20 is 16 cells after 1 January, hence the 17th.
    EXPECT_EQ(field.DateValue(), QDate(2009, 1, 17));
    EXPECT_EQ(user->modalWindows, (QStringList{QStringLiteral("DatePickerWindow"), QStringLiteral("DatePickerWindow")}));
}

TEST(DatePickerWindowTest, HangsBelowAndLeftOfThePointerWithinTheMainScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        QPoint pointer;
        QPoint topLeft;
    };
    // The left edge is 258 left of the pointer: 400 gives 142, while 100 would give -158 and stops
    // at 0. `QRect::bottom()` is the last row inside the rectangle, so the 1 is added to reach the
    // edge itself.
    const Case cases[] = {
        {"room enough", {400, 100}, {400 - 258, 100}},
        {"near the left edge", {100, 100}, {0, 100}},
        {"near the bottom", {400, available.bottom() - 20}, {400 - 258, available.bottom() + 1 - 235}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QCursor::setPos(c.pointer);
        // Some platforms ignore `setPos`, and the expected positions mean nothing there.
        if (QCursor::pos() != c.pointer)
            GTEST_SKIP() << "the platform does not move the pointer";
        DatePickerWindow picker;
        picker.Initialize(QDate(2010, 6, 1));
        EXPECT_EQ(picker.pos(), c.topLeft);
        EXPECT_EQ(picker.SelectedDate, QDate(2010, 6, 1));
    }
}
