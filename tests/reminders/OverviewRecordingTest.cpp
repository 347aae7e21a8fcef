// Recording due reminders from the overview of the program's main window: the
// sidebar, the totals and the net worth chart follow at once.
#include "ReminderFixture.h"

#include "core/App.h"
#include "entry/EntryEditors.h"
#include "entry/TransactionContainer.h"
#include "entry/TransactionHosts.h"
#include "platform/calendarview/CalendarView.h"
#include "platform/keyring/Keyring.h"
#include "prefs/Preferences.h"
#include "reminders/ReminderRegistration.h"
#include "support/TestFolders.h"
#include "ui/mainwindow/ContentsList.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/OverviewPage.h"
#include "ui/mainwindow/Sidebar.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Seeds a data file through the base fixture, closes it, and has a real MainWindow open it again,
// so the tests see what the program shows after a start. From then on the window and the database
// helpers work on the same AppDatabase.
class OverviewRecording : public ReminderTest
{
protected:
    void SetUp() override
    {
        ReminderTest::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
        Preferences::BackupFolderPath = newTestFolder(QStringLiteral("backups"));
        QFile::remove(Preferences::PreferencesFilePath());
        TransactionContainer::SetControlKeyProbe(nullptr);
        TransactionEntry::RegisterEditors();
        Reminders::RegisterReminders();

        // Without prefix and suffix the amounts read as plain numbers, such as "1,000.00", which
        // is what the tests compare with.
        exec(QStringLiteral("UPDATE Currencies SET Prefix = NULL, Suffix = NULL WHERE ID = ?"), {baseCurrency});
        exec(QStringLiteral("UPDATE Accounts SET InitialBalance = 1000 WHERE ID = ?"), {checking});
        // A second account with a negative opening balance: 1000 in checking and -300 here give a
        // net worth of 700.
        exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES ('Visa', 1, -300, ?)"),
             {baseCurrency});
        visa = static_cast<int>(db->LastRowId());
        // A card payment due today, and a grocery bill due tomorrow.
        payment = givenReminder({.description = QStringLiteral("Card payment"), .date = today(), .category = visa,
                                 .withdrawal = 200.0, .repeat = QStringLiteral("1,2")});
        groceries = givenReminder({.description = QStringLiteral("Groceries"), .date = today().addDays(1),
                                   .category = food, .withdrawal = 50.0, .repeat = QStringLiteral("1,2")});

        // The program starts on that file.
        const QString path = db->databaseFile();
        // The path is read before this, because the fixture's own connection is closed and dropped
        // before the program opens the same file.
        db->close();
        db.reset();
        App::ResetState();
        // LastFile has to be set after ResetState(), and before InitiateWindow() runs, so that the
        // window starts on the seeded file.
        App::LastFile = path;
        window = new MainWindow();
        App::MainWindowPointer = window;
        window->show();
        window->InitiateWindow();
        // The helpers of the base class go through db, so it must point at the database the window
        // opened, or count() would have no connection to query.
        db = App::MainDatabase;
        ASSERT_TRUE(db);
        ASSERT_EQ(App::CurrentPage, 1);

        // Answers each modal window by recording it unchanged. The ASSERT leaves only this lambda,
        // but any window other than a TransactionWindow still marks the test as failed.
        user->onModal = [](QWidget *w) {
            auto *form = qobject_cast<TransactionWindow *>(w);
            ASSERT_TRUE(form);
            form->Form()->RecordButtonsContainer1()->RecordButton()->click();
        };
    }
    // The window is deleted first, while the database and the App state it was built on still
    // exist; the base class then resets both.
    void TearDown() override
    {
        delete window;
        ReminderTest::TearDown();
    }

    // Finds the row by its tag, so an account's caption plays no part. A missing row gives a text
    // that no balance equals, and the failed comparison then says what was wrong.
    QString sidebarBalance(int account)
    {
        const ThemedListBox *list = window->ContentsList();
        for (int row = 0; row < list->RowCount(); ++row) {
            if (ContentsListRowTag::Text(list->RowTag(row)) == ContentsListRowTag::Account(account))
                return list->Cell(row, 1);
        }
        return QStringLiteral("(no row)");
    }
    // Folder rows are matched by their caption, and the total stands in the same column as the
    // account balances.
    QString folderTotal(int accountType)
    {
        const ThemedListBox *list = window->ContentsList();
        for (int row = 0; row < list->RowCount(); ++row) {
            if (list->Cell(row, 0) == Sidebar::FolderCaption(accountType))
                return list->Cell(row, 1);
        }
        return QStringLiteral("(no folder)");
    }
    // Reads the point at index 6 of one series. The tests match series 0 with the debt, 1 with the
    // assets and 2 with the net worth.
    double chartNow(int series) { return window->Overview().ChartSeries().value(series).value(6); }

    MemoryKeyring keyring;
    // Declared after keyring because it refers to it: members are built in this order and
    // destroyed in reverse.
    ScopedKeyring scopedKeyring{keyring};
    MainWindow *window = nullptr;
    int visa = 0;
    int payment = 0;
    int groceries = 0;
};

} // namespace

// Records a transfer from the reminder list and then an expense from the calendar, checking the
// sidebar, the totals and the chart after each. The second half builds on the balances the first
// one leaves.
TEST_F(OverviewRecording, RecordedRemindersMoveSidebarTotalsAndChartAtOnce)
{
    EXPECT_EQ(sidebarBalance(checking), QStringLiteral("1,000.00"));
    EXPECT_EQ(sidebarBalance(visa), QStringLiteral("-300.00"));
    EXPECT_EQ(window->Assets()->text(), QStringLiteral("1,000.00"));
    EXPECT_EQ(window->NetWorth()->text(), QStringLiteral("700.00"));

    // The card payment from the overview's reminder list: both sides of the transfer.
    ThemedListBox *list = window->OverviewReminderList();
    list->setFocus();
    list->SetListIndex(0);
    // The payment is due today and the groceries tomorrow, so the payment must be the first row;
    // otherwise Return would open the wrong reminder.
    ASSERT_EQ(list->RowTag(0).toInt(), payment);
    QTest::keyClick(list, Qt::Key_Return);
    // The opening waits for a short timer. QTRY_COMPARE would only tell Qt's
    // own test log of a failure; these waits are checked here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM Transactions")) == 1; }));
    // The transaction can be stored while the timer is still running, so the figures are read only
    // once it has stopped.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->ViewCalendarReminderTimer()->isActive(); }));
    // 200 moves from checking to the card: 1000 - 200 = 800 and -300 + 200 = -100. The net worth
    // stays at 700, since both sides are the user's own accounts.
    EXPECT_EQ(sidebarBalance(checking), QStringLiteral("800.00"));
    EXPECT_EQ(sidebarBalance(visa), QStringLiteral("-100.00"));
    EXPECT_EQ(folderTotal(0), QStringLiteral("800.00"));
    EXPECT_EQ(folderTotal(1), QStringLiteral("-100.00"));
    EXPECT_EQ(window->Assets()->text(), QStringLiteral("800.00"));
    EXPECT_EQ(window->Debt()->text(), QStringLiteral("-100.00"));
    EXPECT_EQ(window->NetWorth()->text(), QStringLiteral("700.00"));
    EXPECT_DOUBLE_EQ(chartNow(0), -100.0);
    EXPECT_DOUBLE_EQ(chartNow(1), 800.0);

    // The grocery bill from the calendar: an expense lowers the net worth.
    CalendarView *calendar = window->Overview().Calendar();
    ASSERT_NE(calendar, nullptr);
    calendar->repaint(); // where each bar lies is worked out as it is drawn
    CalendarEvent bill;
    for (const CalendarEvent &event : calendar->GetEvents()) {
        if (event.ID.toInt() == groceries)
            bill = event;
    }
    // A bar that was not found or not drawn has no width to click on, so the test stops here
    // instead of clicking at a meaningless place.
    ASSERT_GT(bill.DrawW, 0);
    // One pixel inside the bar's top left corner, so the click lands on it however narrow it is
    // drawn.
    QTest::mouseClick(calendar, Qt::LeftButton, {}, QPoint(static_cast<int>(bill.DrawX) + 1, bill.DrawY + 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) FROM Transactions")) == 2; }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->ViewCalendarReminderTimer()->isActive(); }));
    // Only checking changes now: 800 - 50 = 750. With the card still at -100 the net worth falls
    // to 650.
    EXPECT_EQ(sidebarBalance(checking), QStringLiteral("750.00"));
    EXPECT_EQ(folderTotal(0), QStringLiteral("750.00"));
    EXPECT_EQ(window->Assets()->text(), QStringLiteral("750.00"));
    EXPECT_EQ(window->NetWorth()->text(), QStringLiteral("650.00"));
    EXPECT_DOUBLE_EQ(chartNow(2), 650.0);
    EXPECT_TRUE(user->errors.isEmpty());
}
