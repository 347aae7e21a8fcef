/*
 * Runs due reminders against the test database and checks what is recorded, which date the
 * reminder moves to and which windows or questions the user meets. A typical test stores a
 * reminder with givenReminder, enters through the catch-up run, the step after loading a file or a
 * view window, then reads the tables back. The user object records messages, errors and modal
 * windows, and its queued answers or onModal handler must be set before the call that needs them.
 * One long test compares recording through the form with recording unattended, row by row. The
 * closing locale test works without the fixture and changes the process-wide default locale while
 * it runs.
 */
#include "ReminderFixture.h"

#include "core/Clock.h"
#include "entry/EntryEditors.h"
#include "entry/TransactionContainer.h"
#include "entry/TransactionHosts.h"
#include "reminders/ReminderRegistration.h"
#include "reminders/ViewReminder.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/mainwindow/MainWindowOpen.h"
#include "ui/toolkit/ButtonBars.h"

#include <QApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class DueReminders : public ReminderTest
{
protected:
    // The base set-up runs first. The control key probe is static state, so it is cleared before
    // each test and one set elsewhere cannot carry over. Editors and reminders are registered here
    // because the test bodies go straight to opening forms and catching up.
    void SetUp() override
    {
        ReminderTest::SetUp();
        TransactionContainer::SetControlKeyProbe(nullptr);
        TransactionEntry::RegisterEditors();
        Reminders::RegisterReminders();
    }

    int transactions() { return count(QStringLiteral("SELECT COUNT(*) FROM Transactions")); }

    // Qt's list of top-level widgets includes hidden ones, so a form that was built and hidden but
    // not destroyed is found as well.
    static bool anyTransactionWindowLeft()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (qobject_cast<TransactionWindow *>(window))
                return true;
        }
        return false;
    }
};

TEST_F(DueReminders, WeeklyThreeWeeksOverdueGivesFourTransactionsAtOpen)
{
    // In these tests the repeat "1,1" moves a reminder on by one week and "1,2" by one month.
    const int bill = givenReminder({.date = today().addDays(-21), .category = food, .withdrawal = 12.5,
                                    .repeat = QStringLiteral("1,1"), .autoRecord = true});
    Reminders::CatchUpAutomaticReminders();

    EXPECT_EQ(transactions(), 4);
    // Ordering by ID returns the rows in the order they were stored, so the comparison of dates
    // below also proves that the oldest occurrence is recorded first.
    RecordSetPtr rs = db->SqlSelectFailsafe(
        QStringLiteral("SELECT TransactionDate, Withdrawal, CategoryID, AccountID FROM Transactions ORDER BY ID"));
    QList<QDate> dates;
    for (; !rs->eof(); rs->moveNext()) {
        dates << rs->field(QStringLiteral("TransactionDate")).dateValue();
        EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("Withdrawal")).doubleValue(), 12.5);
        EXPECT_EQ(rs->field(QStringLiteral("CategoryID")).integerValue(), food);
        EXPECT_EQ(rs->field(QStringLiteral("AccountID")).integerValue(), checking);
    }
    // Both ends count: days -21, -14, -7 and 0 make four occurrences, and the reminder then waits
    // at day +7.
    EXPECT_EQ(dates, (QList<QDate>{today().addDays(-21), today().addDays(-14), today().addDays(-7), today()}));
    EXPECT_EQ(reminderDate(bill), today().addDays(7));
    EXPECT_TRUE(user->modalWindows.isEmpty()) << "automatic recording shows no window";
    EXPECT_FALSE(anyTransactionWindowLeft());
}

TEST_F(DueReminders, OpeningAFileRecordsUpToTheEndDateThenRemoves)
{
    // Weekly from 1 January ending 20 January, in a file opened on 1 March.
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    // The weekly dates are 1, 8 and 15 January. The next, 22 January, lies past the end date of
    // the 20th, so three transactions are stored and the reminder is deleted, although the file is
    // opened weeks later.
    givenReminder({.date = QDate(2024, 1, 1), .category = food, .withdrawal = 9.0, .repeat = QStringLiteral("1,1"),
                   .endDate = QDate(2024, 1, 20), .autoRecord = true});
    MainWindowOpen::RunLoadedFileStep(*db);
    EXPECT_EQ(transactions(), 3);
    // Ten characters keep just the yyyy-MM-dd part, so a time stored after the date does not
    // matter.
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(TransactionDate) FROM Transactions")).toString().left(10),
              QStringLiteral("2024-01-15"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")), 0);
}

TEST_F(DueReminders, FailingAdvanceRecordsNothingAndLeavesNoWindow)
{
    const int bill = givenReminder({.date = today().addDays(-21), .category = food, .withdrawal = 12.5,
                                    .repeat = QStringLiteral("1,1"), .autoRecord = true});
    // This must come after givenReminder, which still has to write the reminder. From here on
    // moving the reminder to its next date fails, and the transaction stored along with it has to
    // be rolled back.
    givenRemindersCannotChange();
    Reminders::CatchUpAutomaticReminders();

    EXPECT_EQ(transactions(), 0) << "the occurrence and the advance land together or not at all";
    EXPECT_EQ(reminderDate(bill), today().addDays(-21));
    // Four occurrences are due here, as in the weekly test above, yet one error is expected: the
    // run gives up on this reminder after its first failure instead of reporting the same problem
    // for every missed week.
    EXPECT_EQ(user->errors.size(), 1) << "the failing reminder is tried once in this run";
    // A database transaction left open after the failure would swallow later writes, so the
    // rollback has to close it too.
    EXPECT_FALSE(db->inTransaction());
    EXPECT_FALSE(anyTransactionWindowLeft());
}

TEST_F(DueReminders, AutomaticGeneralReminderMovesOnWithoutWindow)
{
    // Two reminders that carry no transaction: the monthly one moves to the next month, while the
    // one without a repeat has no next date and is deleted.
    const int note = givenReminder({.date = today(), .transaction = false, .repeat = QStringLiteral("1,2"),
                                    .autoRecord = true});
    const int once = givenReminder({.description = QStringLiteral("Once"), .date = today(), .transaction = false,
                                    .autoRecord = true});
    Reminders::CatchUpAutomaticReminders();
    EXPECT_EQ(reminderDate(note), today().addMonths(1));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders WHERE ID = ?"), {once}), 0);
    EXPECT_EQ(transactions(), 0);
    EXPECT_TRUE(user->modalWindows.isEmpty());
}

TEST_F(DueReminders, AutomaticOnlinePaymentAsksFirst)
{
    // The payee list ID is what makes this an online payment. Such a bill is not recorded silently
    // even with autoRecord set; the user is asked first.
    const int bill = givenReminder({.date = today(), .category = food, .withdrawal = 40.0,
                                    .repeat = QStringLiteral("1,2"), .autoRecord = true,
                                    .ofxPayeeListId = QStringLiteral("P-17")});
    // Answers are button positions, taken from the queue while the catch-up runs, so they have to
    // be queued before it starts.
    user->answers.enqueue(1); // Remind Later
    Reminders::CatchUpAutomaticReminders();
    // An assertion that stops the test, because the next line reads the first question and would
    // be out of range on an empty list.
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_TRUE(user->questions[0].text.contains(QStringLiteral("online bill payment")));
    EXPECT_EQ(transactions(), 0);
    // Putting the bill off leaves its date alone, which is why the second catch-up below finds it
    // due again and asks once more.
    EXPECT_EQ(reminderDate(bill), today());

    // Record pays the bill online first; the checking account has no bill-pay
    // service, so the user is told, nothing is recorded and the bill stays due.
    user->answers.enqueue(0); // Record
    Reminders::CatchUpAutomaticReminders();
    EXPECT_FALSE(user->messages.isEmpty());
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(reminderDate(bill), today());
}

TEST_F(DueReminders, GeneralReminderShownRecordOrRemindLater)
{
    const int note = givenReminder({.date = QDate(2024, 3, 5), .transaction = false, .repeat = QStringLiteral("1,2"),
                                    .memo = QStringLiteral("Call the bank")});
    QString shown;
    bool record = false;
    // The handler captures by reference, so changing record between the two openings changes which
    // button it presses. The text is copied before the click because the click may close the
    // window.
    user->onModal = [&](QWidget *window) {
        auto *view = qobject_cast<ViewGeneralReminderWindow *>(window);
        // A failed ASSERT returns from the lambda, not from the test, and compiles here because
        // the lambda returns nothing. The same holds for the handler in the next test.
        ASSERT_TRUE(view);
        shown = view->ReminderArea->toPlainText();
        (record ? view->OkCancelButtonsContainer1->OkButton() : view->OkCancelButtonsContainer1->CancelButton())
            ->click();
    };
    // False means the reminder was put off: Cancel leaves the date as it was. Recording below
    // returns true.
    EXPECT_FALSE(UIHelpers::OpenViewReminderWindow(*db, note, false));
    EXPECT_EQ(reminderDate(note), QDate(2024, 3, 5));
    // The date in the abbreviated form, the month by name.
    EXPECT_EQ(shown, QStringLiteral("Mar 5, 2024\nBill\n\nCall the bank"));
    record = true;
    EXPECT_TRUE(UIHelpers::OpenViewReminderWindow(*db, note, false));
    // The new date counts from the reminder's own date, so 5 March becomes 5 April whatever day it
    // is recorded on.
    EXPECT_EQ(reminderDate(note), QDate(2024, 4, 5));
}

TEST_F(DueReminders, TransactionReminderShownInTheFormRecordsOrSkips)
{
    const int bill = givenReminder({.date = today(), .category = rent, .withdrawal = 800.0,
                                    .repeat = QStringLiteral("1,2")});
    QString title;
    QString skipCaption;
    QString laterCaption;
    bool skip = true;
    // For a reminder the transaction form reuses its buttons: the one for adding more becomes Skip
    // and Cancel becomes Remind Later. Title and captions are copied before the click and compared
    // once the window is done.
    user->onModal = [&](QWidget *window) {
        auto *form = qobject_cast<TransactionWindow *>(window);
        ASSERT_TRUE(form);
        title = form->windowTitle();
        RecordButtonsContainer *buttons = form->Form()->RecordButtonsContainer1();
        skipCaption = buttons->AddMoreButton()->text();
        laterCaption = buttons->CancelButton()->text();
        (skip ? buttons->AddMoreButton() : buttons->RecordButton())->click();
    };
    // Skipping also returns true, though no transaction is stored: the result tells that the
    // reminder was dealt with, not that money was recorded.
    EXPECT_TRUE(UIHelpers::OpenViewReminderWindow(*db, bill, false));
    EXPECT_EQ(title, QStringLiteral("View Reminder"));
    EXPECT_EQ(skipCaption, QStringLiteral("Skip"));
    EXPECT_EQ(laterCaption, QStringLiteral("Remind Later"));
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(reminderDate(bill), today().addMonths(1));

    skip = false;
    // The skip has already moved the bill on one month, so this opening records that later date
    // rather than today, and the reminder ends two months ahead.
    EXPECT_TRUE(UIHelpers::OpenViewReminderWindow(*db, bill, false));
    EXPECT_EQ(transactions(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TransactionDate FROM Transactions")).toString().left(10),
              today().addMonths(1).toString(Qt::ISODate));
    EXPECT_EQ(reminderDate(bill), today().addMonths(2));
}

// An unattended occurrence is stored without building the form; it must
// store exactly what recording the same reminder from its form stores.
TEST_F(DueReminders, UnattendedOccurrenceStoresWhatTheFormStores)
{
    const int euro = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int savings = givenAccount(QStringLiteral("Euro savings"), euro);
    const int pounds = givenAccount(QStringLiteral("Pound account"), givenCurrency(QStringLiteral("GBP"), 0.7));
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    const int landlord = givenPayee(QStringLiteral("Landlord"));
    exec(QStringLiteral("INSERT INTO Payees (Name, LastCategoryID) VALUES ('Former', ?)"), {rent});
    // The row ID is read straight after its INSERT, since the next insert would replace it.
    const int former = static_cast<int>(db->LastRowId());
    exec(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Broker')"));
    const int broker = static_cast<int>(db->LastRowId());

    struct Case
    {
        const char *name;
        ReminderSpec spec;
        // A null string leaves the reminder's Number column as givenReminder wrote it; other text
        // is stored as it stands, spaces included.
        QString number;
        QList<std::pair<int, double>> splits; // category, amount (money out negative)
    };
    // Each entry is one reminder recorded twice, once per route. The split cases cover both signs
    // of the total: -20 - 5.25 + 3 gives 22.25 out, and 30 - 5 gives 25 in.
    const QList<Case> cases = {
        {"plain bill, amount rounded to the account's decimals, memo trimmed",
         {.category = food, .withdrawal = 12.345, .payee = grocer, .memo = QStringLiteral("  weekly shop ")},
         QStringLiteral(" 1042 "),
         {}},
        {"both amounts kept, next check number", {.category = rent, .withdrawal = 5.0, .deposit = 7.5, .payee = landlord},
         QStringLiteral("next check number"),
         {}},
        {"split lines copied, the total carried", {.payee = grocer}, QString(), {{food, -20.0}, {rent, -5.25}, {food, 3.0}}},
        {"split lines adding up to money in", {}, QString(), {{food, 30.0}, {rent, -5.0}}},
        {"transfer into another currency with its rate", {.category = savings, .withdrawal = 100.0}, QString(), {}},
        {"payee and category that no longer exist",
         {.category = 99999, .withdrawal = 1.0, .payee = 88888}, QString(), {}},
        {"payee with a last category, reminder without one", {.withdrawal = 3.0, .payee = former}, QString(), {}},
        {"payee last paid into another currency, reminder transfers into a third",
         {.category = pounds, .withdrawal = 50.0, .payee = broker}, QString(), {}},
    };

    // Turns what a recording leaves behind into lines of text that can be compared. Row IDs are
    // not selected, because they may differ between the two runs without meaning anything.
    const auto stored = [&] {
        QStringList rows;
        RecordSetPtr rs = db->SqlSelectFailsafe(
            QStringLiteral("SELECT AccountID, TransactionDate, Number, PayeeID, CategoryID, Withdrawal, Deposit, Memo, "
                           "Status, Status2, Rate FROM Transactions ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            // The bound must match the number of columns in the SELECT above, and so must the 6 in
            // the split loop; a column added to a query needs its loop raised too.
            for (int i = 0; i < 11; ++i)
                row << rs->fieldAt(i).value().toString();
            rows << row.join(QLatin1Char('|'));
        }
        // Split lines that belong to no transaction, such as those still attached to a reminder,
        // are left out.
        rs = db->SqlSelectFailsafe(QStringLiteral(
            "SELECT CategoryID, Withdrawal, Deposit, Memo, Rate, Status FROM Splits WHERE TransactionID IS NOT NULL ORDER BY ID"));
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (int i = 0; i < 6; ++i)
                row << rs->fieldAt(i).value().toString();
            rows << QStringLiteral("split ") + row.join(QLatin1Char('|'));
        }
        rows << QStringLiteral("last date ")
                    + scalar(QStringLiteral("SELECT LastTransactionDate FROM Accounts WHERE ID = ?"), {checking}).toString();
        // group_concat skips NULL, so a payee without a last category adds nothing to this line.
        rows << QStringLiteral("last categories ")
                    + scalar(QStringLiteral("SELECT group_concat(LastCategoryID) FROM Payees")).toString();
        return rows;
    };
    // Each run starts from the same file: a check already written (so the
    // next check number is not the first) and the payees' last categories.
    const auto clear = [&] {
        exec(QStringLiteral("DELETE FROM Reminders"));
        exec(QStringLiteral("DELETE FROM Splits"));
        exec(QStringLiteral("DELETE FROM Transactions"));
        exec(QStringLiteral("UPDATE Accounts SET LastTransactionDate = NULL"));
        // All payees are emptied first and then three get their category back. In the other order
        // this statement would wipe them, and a category left by the first run would reach the
        // second.
        exec(QStringLiteral("UPDATE Payees SET LastCategoryID = NULL"));
        exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID IN (?, ?)"), {rent, grocer, former});
        exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID = ?"), {savings, broker});
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Number, Withdrawal, Status, "
                            "Status2) VALUES (?, ?, '517', 1, 0, 0)"),
             {checking, today().addYears(-1)});
    };
    // Stores the case as a reminder two days overdue that records itself and does not repeat, so
    // one occurrence is due and the reminder disappears after it.
    const auto given = [&](const Case &c) {
        ReminderSpec spec = c.spec;
        spec.date = today().addDays(-2);
        spec.autoRecord = true;
        const int id = givenReminder(spec);
        if (!c.number.isNull())
            exec(QStringLiteral("UPDATE Reminders SET Number = ? WHERE ID = ?"), {c.number, id});
        // The sign picks the column: -5.25 becomes a withdrawal of 5.25 with a null deposit, and
        // 3.0 a deposit of 3 with a null withdrawal.
        for (const auto &[category, amount] : c.splits)
            givenReminderSplit(id, category, amount < 0 ? QVariant(-amount) : QVariant(),
                               amount < 0 ? QVariant() : QVariant(amount), QStringLiteral("line"));
        return id;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        const int throughForm = given(c);
        // The first route builds the form and lets it record by itself; no onModal handler is set
        // in this test.
        UIHelpers::OpenItemArgs args;
        args.reminderId = throughForm;
        args.autoRecord = true;
        UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args);
        const QStringList byForm = stored();
        // Counted now, because the clear() that follows empties the Reminders table.
        const int formKept = count(QStringLiteral("SELECT COUNT(*) FROM Reminders WHERE ID = ?"), {throughForm});

        clear();
        const int unattended = given(c);
        // The last argument asks for unattended recording, the route without a form.
        EXPECT_TRUE(UIHelpers::OpenViewReminderWindow(*db, unattended, true));
        const std::string expected = byForm.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(stored().join(QLatin1Char('\n')).toStdString(), expected);
        // Guards against both routes agreeing because neither stored anything. Two transactions
        // (check 517 and the new one), the two closing lines and the splits are expected, so the
        // case with three splits gives 7.
        EXPECT_EQ(byForm.size(), 2 + 2 + c.splits.size()) << expected;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders WHERE ID = ?"), {unattended}), formKept);
        EXPECT_EQ(formKept, 0) << "a reminder that does not repeat goes once recorded";
    }
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_FALSE(anyTransactionWindowLeft());
}

TEST(GeneralReminderText, TheDateIsAbbreviatedWithoutItsWeekdayInEveryLocale)
{
    // A default-constructed QLocale takes the current default, so it has to be created before the
    // loop changes that default.
    const QLocale before;
    const QDate tuesday(2024, 3, 5);
    for (const char *name : {"en_US", "en_GB", "de_DE", "fr_FR", "ja_JP"}) {
        SCOPED_TRACE(name);
        const QLocale locale{QString::fromLatin1(name)};
        QLocale::setDefault(locale);
        const QString text = ViewGeneralReminderWindow::ReminderText(tuesday, QStringLiteral("Bill"), QString());
        // Checking the first line alone keeps the description from satisfying or upsetting the
        // date checks.
        const QString date = text.section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(date.contains(QStringLiteral("2024"))) << date.toStdString();
        // Qt numbers weekdays from Monday as 1, so 2 is Tuesday, the weekday of 5 March 2024.
        EXPECT_FALSE(date.contains(locale.dayName(2, QLocale::LongFormat))) << date.toStdString();
        // Some languages, Japanese among them, write the short month name with a digit; there the
        // date is not held to that name.
        if (!locale.monthName(3, QLocale::ShortFormat).front().isDigit()) {
            EXPECT_TRUE(date.contains(locale.monthName(3, QLocale::ShortFormat))) << date.toStdString();
        }
        // With an empty memo the text still ends in the blank line that separates the memo from
        // the description.
        EXPECT_EQ(text.section(QLatin1Char('\n'), 1), QStringLiteral("Bill\n\n"));
    }
    // The EXPECT checks above do not leave the test when they fail, so this line still restores
    // the default for later tests.
    QLocale::setDefault(before);
}

} // namespace
