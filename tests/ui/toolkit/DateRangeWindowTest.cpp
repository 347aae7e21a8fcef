/*
 * Opens the start and end date dialog through `UIHelpers::OpenDateRangeWindow` while a script acts
 * as the user. The caller's two dates go in by reference, appear in the dialog's fields and are
 * compared after the call: updated on OK, untouched on Cancel. The script runs inside that call,
 * so the state in the middle of the dialog is checked in the script or kept in locals for later.
 */
#include "ui/toolkit/DateRangeWindow.h"

#include "support/ScriptedInteraction.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/DatePickerWindow.h"
#include "ui/toolkit/UIHelpersDatePicker.h"
#include "ui/toolkit/gtCalendar.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {

const QString kEndBeforeStart =
    QStringLiteral("The end date must be on or after the start date. Please change the end date.");

// The click runs its handlers before it returns, so the window's state can be checked right after.
void pressOk(DateRangeWindow &window)
{
    window.OkCancelButtonsContainer1()->OkButton()->click();
}

} // namespace

TEST(DateRangeWindowTest, EndBeforeStartIsRefusedAndTheDialogStaysOpen)
{
    ScopedScriptedInteraction user;
    bool stayedOpen = false;
    bool closedAfterFix = false;
    user->onModal = [&](QWidget *w) {
        auto *window = qobject_cast<DateRangeWindow *>(w);
        ASSERT_NE(window, nullptr);
        // Shown here so that `isVisible()` below can tell whether OK closed the window.
        window->show();
        EXPECT_EQ(window->StartDate()->DateValue(), QDate(2010, 1, 1));
        EXPECT_EQ(window->EndDate()->DateValue(), QDate(2010, 1, 31));

        window->EndDate()->SetDateValue(QDate(2009, 12, 31));
        pressOk(*window);
        // A refused OK must leave both signs of an unfinished dialog: the window still visible and
        // the result still Cancel.
        stayedOpen = window->isVisible() && window->ButtonResult == ButtonResultCancel;

        window->EndDate()->SetDateValue(QDate(2010, 1, 1)); // the same day is accepted
        pressOk(*window);
        closedAfterFix = !window->isVisible();
    };
    QDate start(2010, 1, 1);
    QDate end(2010, 1, 31);
    EXPECT_TRUE(UIHelpers::OpenDateRangeWindow(start, end));
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(closedAfterFix);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, kEndBeforeStart);
    EXPECT_EQ(start, QDate(2010, 1, 1));
    EXPECT_EQ(end, QDate(2010, 1, 1));
}

TEST(DateRangeWindowTest, CancelLeavesTheCallersDatesAlone)
{
    ScopedScriptedInteraction user;
    user->onModal = [](QWidget *w) {
        auto *window = qobject_cast<DateRangeWindow *>(w);
        window->StartDate()->SetDateValue(QDate(2001, 2, 3));
        window->EndDate()->SetDateValue(QDate(2002, 3, 4));
        window->OkCancelButtonsContainer1()->CancelButton()->click();
        // The new dates were only in the fields; Cancel does not carry them over into the selected
        // dates.
        EXPECT_EQ(window->SelectedStartDate, QDate(2010, 5, 1));
    };
    QDate start(2010, 5, 1);
    QDate end(2010, 5, 31);
    EXPECT_FALSE(UIHelpers::OpenDateRangeWindow(start, end));
    EXPECT_EQ(start, QDate(2010, 5, 1));
    EXPECT_EQ(end, QDate(2010, 5, 31));
    EXPECT_TRUE(user->messages.isEmpty());
}

TEST(DateRangeWindowTest, StartPickedWithItsCalendarButtonChangesOnlyTheStart)
{
    ScopedScriptedInteraction user;
    UIHelpers::SetDatePickerOpener({});
    // One script serves two nested windows. It is first called with the range dialog, whose
    // calendar button opens the picker, and so it is called again with the picker before the first
    // call has returned.
    user->onModal = [](QWidget *w) {
        if (auto *picker = qobject_cast<DatePickerWindow *>(w)) {
            // May 2010 starts on a Saturday: cell 9 is the 4th.
            QTest::mouseClick(picker->MonthCalendar(), Qt::LeftButton, Qt::NoModifier, QPoint(2 * 34 + 17, 36 + 23 + 12));
            picker->OkCancelButtonsContainer1()->OkButton()->click();
            return;
        }
        auto *window = qobject_cast<DateRangeWindow *>(w);
        ASSERT_NE(window, nullptr);
        window->StartDate()->BevelButton1_Action();
        // By now the picker has been accepted with 4 May, and that must not have reached the end
        // field.
        EXPECT_EQ(window->EndDate()->DateValue(), QDate(2010, 5, 31));
        pressOk(*window);
    };
    QDate start(2010, 5, 1);
    QDate end(2010, 5, 31);
    EXPECT_TRUE(UIHelpers::OpenDateRangeWindow(start, end));
    EXPECT_EQ(start, QDate(2010, 5, 4));
    EXPECT_EQ(end, QDate(2010, 5, 31));
    // Names are listed in the order of opening, so the outer dialog comes first.
    EXPECT_EQ(user->modalWindows, (QStringList{QStringLiteral("DateRangeWindow"), QStringLiteral("DatePickerWindow")}));
}
