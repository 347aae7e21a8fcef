/*
 * Drives the date entry control with simulated keys, focus changes and button clicks, and compares
 * the date it holds with the text it shows. The fixture pins the default locale and the clock
 * before each test, because they decide the date a new control starts with and the order in which
 * typed text is read. Most tests type into the line field, hand it a focus-out through `leave` and
 * then check the date and the text. The last test needs real focus changes, so it shows a form and
 * records the messages the user would get.
 */
#include "core/Clock.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/UIHelpersDatePicker.h"

#include "support/ScriptedInteraction.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QVBoxLayout>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

class DateFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Month first is the order for every test that sets no locale of its own. Controls are
        // built after this, so they start under it.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::setFixed(QDateTime(QDate(2026, 12, 16), QTime(19, 45, 12)));
    }
    // Clock, picker opener and default locale are shared by the whole process, so they are reset
    // even after a failed assertion. The opener matters most: one test installs a lambda that
    // captures its locals by reference, and it must not be called once that test has ended.
    void TearDown() override
    {
        Clock::reset();
        UIHelpers::SetDatePickerOpener({});
        QLocale::setDefault(QLocale::c());
    }

    // Sends the focus-out straight to the field, so its handling runs without a shown window.
    // `sendEvent` is synchronous: when this returns, the field has finished with the event.
    void leave(QWidget *field)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(field, &out);
    }
};

} // namespace

TEST_F(DateFieldTest, StartsAtTodayAndShortcutKeysStepTheDate)
{
    CustomDateControl control;
    EXPECT_EQ(control.DateValue(), QDate(2026, 12, 16));
    QSignalSpy changed(&control, &CustomDateControl::Changed);

    struct Case
    {
        QDate start;
        const char *key;
        QDate expected;
    } cases[] = {
        {QDate(2024, 1, 31), "+", QDate(2024, 2, 1)},
        {QDate(2023, 12, 31), "+", QDate(2024, 1, 1)},
        {QDate(2024, 1, 1), "-", QDate(2023, 12, 31)},
        {QDate(2024, 3, 1), "-", QDate(2024, 2, 29)},
        {QDate(2001, 5, 5), "t", QDate(2026, 12, 16)},
        {QDate(2001, 5, 5), "T", QDate(2026, 12, 16)},
    };
    // One control serves all the rows, so `SetDateValue` has to replace whatever the row before
    // left. The rows cross a month end, a year end in both directions and a leap day: one day
    // before 1 March 2024 is 29 February.
    for (const auto &c : cases) {
        control.SetDateValue(c.start);
        const QString before = control.Date_Control1()->text();
        QTest::keyClicks(control.Date_Control1(), QString::fromLatin1(c.key));
        EXPECT_EQ(control.DateValue(), c.expected) << c.key;
        EXPECT_NE(control.Date_Control1()->text(), before) << "the key itself is never typed";
    }
    // One signal per key is the minimum; further ones, for instance from `SetDateValue`, would
    // pass as well.
    EXPECT_GE(changed.count(), 6);
}

TEST_F(DateFieldTest, TypedDateIsReadInTheLocaleOrder)
{
    struct Case
    {
        QLocale locale;
        const char *typed;
        const char *shown;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/15/2008", "3/15/2008"},
        {QLocale(QLocale::German, QLocale::Germany), "15.3.2008", "15.03.2008"},
        // A short format with the month in words is typed in ISO order; "-"
        // steps the day, so any other separator stands for it.
        {QLocale::c(), "2008/3/15", "2008/03/15"},
        {QLocale(QLocale::Dutch, QLocale::Netherlands), "15/3/2008", "15/03/2008"},
    };
    for (const auto &c : cases) {
        // Set before the control is built, so that each row starts with a field in its own locale.
        QLocale::setDefault(c.locale);
        CustomDateControl control;
        auto *field = control.Date_Control1();
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        // The date is already taken up while typing. The text is compared only after the field is
        // left, when German "15.3.2008" has become "15.03.2008".
        EXPECT_EQ(control.DateValue(), QDate(2008, 3, 15)) << c.typed;
        leave(field);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(DateFieldTest, TwoDigitYearsBecomeThisCenturyWhenTheFieldIsLeft)
{
    // One or two digits count from 2000, so 7 gives 2007 and 99 gives 2099, not 1999. Three digits
    // are taken as they stand: 100 is the year 100. 29 February is valid for "24" because 2024 is
    // a leap year.
    struct Case
    {
        const char *typed;
        QDate expected;
    } cases[] = {
        {"3/15/7", QDate(2007, 3, 15)},
        {"3/15/99", QDate(2099, 3, 15)},
        {"3/15/100", QDate(100, 3, 15)},
        {"2/29/24", QDate(2024, 2, 29)},
    };
    for (const auto &c : cases) {
        CustomDateControl control;
        auto *field = control.Date_Control1();
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        leave(field);
        EXPECT_EQ(control.DateValue(), c.expected) << c.typed;
    }
}

TEST_F(DateFieldTest, OtherKeysAndTheOwnersHandlerComeFirst)
{
    CustomDateControl control;
    auto *field = control.Date_Control1();
    field->clear();
    // A key that is no shortcut goes in as ordinary text, even where the result cannot be a date.
    QTest::keyClicks(field, QStringLiteral("1x"));
    EXPECT_EQ(field->text(), QStringLiteral("1x"));

    control.SetDateValue(QDate(2024, 6, 1));
    // Returning true uses up the key before the field's own shortcuts see it; otherwise "+" would
    // step the date to 2 June.
    field->SetKeyDownHandler([](const QString &key) { return key == QStringLiteral("+"); });
    QTest::keyClicks(field, QStringLiteral("+"));
    EXPECT_EQ(control.DateValue(), QDate(2024, 6, 1));
}

TEST_F(DateFieldTest, CalendarButtonStoresOnlyAnAcceptedDate)
{
    CustomDateControl control;
    control.SetDateValue(QDate(2024, 6, 1));
    QDate offered;
    int answer = ButtonResultCancel;
    // Writes a date whatever the answer is, so the Cancel round proves that the control goes by
    // the result and not by a changed `chosen`. `answer` is captured by reference, which lets the
    // second click return OK.
    UIHelpers::SetDatePickerOpener([&](QWidget *, const QDate &start, QDate &chosen) {
        offered = start;
        chosen = QDate(2024, 7, 4);
        return answer;
    });

    control.BevelButton1()->click();
    EXPECT_EQ(offered, QDate(2024, 6, 1));
    EXPECT_EQ(control.DateValue(), QDate(2024, 6, 1));

    answer = ButtonResultOk;
    control.BevelButton1()->click();
    EXPECT_EQ(control.DateValue(), QDate(2024, 7, 4));

    UIHelpers::SetDatePickerOpener({});
    control.BevelButton1()->click();
    EXPECT_EQ(control.DateValue(), QDate(2024, 7, 4));
    // Without a focus policy, a click on the button does not take the keyboard away from the
    // field.
    EXPECT_EQ(control.BevelButton1()->focusPolicy(), Qt::NoFocus);
}

// What the field shows can be typed back as it stands, in every locale, and
// text that is no date leaves the date as it was.
TEST_F(DateFieldTest, TheShownDateTypesBackAndImpossibleDatesAreRefused)
{
    for (const QLocale &locale :
         {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::English, QLocale::UnitedKingdom),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::Dutch, QLocale::Netherlands),
          QLocale(QLocale::Swedish, QLocale::Sweden), QLocale::c()}) {
        QLocale::setDefault(locale);
        CustomDateControl control;
        auto *field = control.Date_Control1();
        control.SetDateValue(QDate(2026, 12, 1));
        const QString shown = field->text();
        // "+" and "-" step the day when typed, so a shown date with either in it could not be
        // typed back. Swedish is the telling row, as its short dates are normally written with
        // hyphens.
        EXPECT_FALSE(shown.contains(QLatin1Char('-')) || shown.contains(QLatin1Char('+'))) << shown.toStdString();
        // Moves to another date first; otherwise the check below would pass even if the typing did
        // nothing.
        control.SetDateValue(QDate(2020, 5, 5));
        field->selectAll();
        QTest::keyClicks(field, shown);
        leave(field);
        EXPECT_EQ(control.DateValue(), QDate(2026, 12, 1)) << locale.name().toStdString();
        EXPECT_EQ(field->text(), shown);
    }

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    // Read day first: February has no 31st, nor a 29th in 2025; day 00 and month 13 do not exist;
    // "01.12" lacks a year. "01/13/2026" is not turned round into 13 January.
    for (const char *typed : {"31/02/2026", "29/02/2025", "00/12/2026", "01/13/2026", "01.12", "x"}) {
        CustomDateControl control;
        auto *field = control.Date_Control1();
        control.SetDateValue(QDate(2024, 7, 4));
        const QString before = field->text();
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(typed));
        leave(field);
        // The text stays for the user to mend; it never becomes a date.
        EXPECT_EQ(control.DateValue(), QDate(2024, 7, 4)) << typed;
        EXPECT_EQ(field->text(), QString::fromLatin1(typed)) << typed;
        EXPECT_TRUE(field->HasUnreadableText()) << typed;
        EXPECT_NE(field->text(), before);
    }

    // A typed year "00" is 2000, so 29 February of it exists.
    CustomDateControl control;
    // The locale is still the British one, and dots are read in place of its slashes.
    auto *field = control.Date_Control1();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("29.02.00"));
    leave(field);
    EXPECT_EQ(control.DateValue(), QDate(2000, 2, 29));
}

// A date typed in another order than the field reads (day first in a
// month-first field) and Tab: the text stays, the user is told which order
// the field reads, and the keyboard comes back to the field.
TEST_F(DateFieldTest, UnreadableTextIsKeptAndTheUserToldWhenTheFieldIsLeft)
{
    ScopedScriptedInteraction user;
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // Qt's default tab order follows creation, so the control has to be created before `next` for
    // Tab to lead from one to the other.
    auto *control = new CustomDateControl(&form);
    auto *next = new QLineEdit(&form);
    layout->addWidget(control);
    layout->addWidget(next);
    form.show();
    TestWindows::activate(&form);
    // The keys below go to `QApplication::focusWidget()`, which is null until a window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    control->SetDateControlFocus();
    control->Date_Control1()->selectAll();

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("15.03.2026"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Lets whatever the focus change has queued run before the checks.
    QApplication::processEvents();

    EXPECT_EQ(control->Date_Control1()->text(), QStringLiteral("15.03.2026"));
    EXPECT_EQ(control->DateValue(), Clock::today()) << "the kept date stays, never a date read another way";
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text,
              QStringLiteral("\"15.03.2026\" is not a date this field can read. Please type the date as MM/DD/YYYY."));
    EXPECT_EQ(QApplication::focusWidget(), control->Date_Control1());
    // The whole text is selected again, so the next keys replace it without a `selectAll`.
    EXPECT_EQ(control->Date_Control1()->selectedText(), QStringLiteral("15.03.2026"));

    // Typed again in the field's order, it is the date and Tab goes on.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("3/15/2026"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_EQ(control->DateValue(), QDate(2026, 3, 15));
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(user->messages.size(), 1);
}
