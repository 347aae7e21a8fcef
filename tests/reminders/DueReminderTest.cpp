#include "ReminderFixture.h"

#include "app/core/Clock.h"
#include "entry/EntryEditors.h"
#include "entry/TransactionContainer.h"
#include "entry/TransactionHosts.h"
#include "reminders/ReminderRegistration.h"
#include "reminders/ViewReminder.h"
#include "ui/mainwindow/MainWindowOpen.h"
#include "ui/toolkit/ButtonBars.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

class DueReminders : public ReminderTest
{
protected:
    void SetUp() override
    {
        ReminderTest::SetUp();
        TransactionContainer::SetControlKeyProbe(nullptr);
        TransactionEntry::RegisterEditors();
        Reminders::RegisterReminders();
    }

    int transactions() { return count(QStringLiteral("SELECT COUNT(*) FROM Transactions")); }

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
    const int bill = givenReminder({.date = today().addDays(-21), .category = food, .withdrawal = 12.5,
                                    .repeat = QStringLiteral("1,1"), .autoRecord = true});
    Reminders::CatchUpAutomaticReminders();

    EXPECT_EQ(transactions(), 4);
    RecordSetPtr rs = db->SqlSelectFailsafe(
        QStringLiteral("SELECT TransactionDate, Withdrawal, CategoryID, AccountID FROM Transactions ORDER BY ID"));
    QList<QDate> dates;
    for (; !rs->eof(); rs->moveNext()) {
        dates << rs->field(QStringLiteral("TransactionDate")).dateValue();
        EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("Withdrawal")).doubleValue(), 12.5);
        EXPECT_EQ(rs->field(QStringLiteral("CategoryID")).integerValue(), food);
        EXPECT_EQ(rs->field(QStringLiteral("AccountID")).integerValue(), checking);
    }
    EXPECT_EQ(dates, (QList<QDate>{today().addDays(-21), today().addDays(-14), today().addDays(-7), today()}));
    EXPECT_EQ(reminderDate(bill), today().addDays(7));
    EXPECT_TRUE(user->modalWindows.isEmpty()) << "automatic recording shows no window";
    EXPECT_FALSE(anyTransactionWindowLeft());
}

TEST_F(DueReminders, OpeningAFileRecordsUpToTheEndDateThenRemoves)
{
    // Weekly from 1 January ending 20 January, in a file opened on 1 March.
    Clock::setFixed(QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    givenReminder({.date = QDate(2024, 1, 1), .category = food, .withdrawal = 9.0, .repeat = QStringLiteral("1,1"),
                   .endDate = QDate(2024, 1, 20), .autoRecord = true});
    MainWindowOpen::RunLoadedFileStep(*db);
    EXPECT_EQ(transactions(), 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MAX(TransactionDate) FROM Transactions")).toString().left(10),
              QStringLiteral("2024-01-15"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")), 0);
}

TEST_F(DueReminders, FailingAdvanceRecordsNothingAndLeavesNoWindow)
{
    const int bill = givenReminder({.date = today().addDays(-21), .category = food, .withdrawal = 12.5,
                                    .repeat = QStringLiteral("1,1"), .autoRecord = true});
    givenRemindersCannotChange();
    Reminders::CatchUpAutomaticReminders();

    EXPECT_EQ(transactions(), 0) << "the occurrence and the advance land together or not at all";
    EXPECT_EQ(reminderDate(bill), today().addDays(-21));
    EXPECT_EQ(user->errors.size(), 1) << "the failing reminder is tried once in this run";
    EXPECT_FALSE(db->inTransaction());
    EXPECT_FALSE(anyTransactionWindowLeft());
}

TEST_F(DueReminders, AutomaticGeneralReminderMovesOnWithoutWindow)
{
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
    const int bill = givenReminder({.date = today(), .category = food, .withdrawal = 40.0,
                                    .repeat = QStringLiteral("1,2"), .autoRecord = true,
                                    .ofxPayeeListId = QStringLiteral("P-17")});
    user->answers.enqueue(1); // Remind Later
    Reminders::CatchUpAutomaticReminders();
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_TRUE(user->questions[0].text.contains(QStringLiteral("online bill payment")));
    EXPECT_EQ(transactions(), 0);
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
    user->onModal = [&](QWidget *window) {
        auto *view = qobject_cast<ViewGeneralReminderWindow *>(window);
        ASSERT_TRUE(view);
        shown = view->ReminderArea->toPlainText();
        (record ? view->OkCancelButtonsContainer1->OkButton() : view->OkCancelButtonsContainer1->CancelButton())
            ->click();
    };
    EXPECT_FALSE(UIHelpers::OpenViewReminderWindow(*db, note, false));
    EXPECT_EQ(reminderDate(note), QDate(2024, 3, 5));
    EXPECT_EQ(shown, QStringLiteral("3/5/24\nBill\n\nCall the bank"));
    record = true;
    EXPECT_TRUE(UIHelpers::OpenViewReminderWindow(*db, note, false));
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
    user->onModal = [&](QWidget *window) {
        auto *form = qobject_cast<TransactionWindow *>(window);
        ASSERT_TRUE(form);
        title = form->windowTitle();
        RecordButtonsContainer *buttons = form->Form()->RecordButtonsContainer1();
        skipCaption = buttons->AddMoreButton()->text();
        laterCaption = buttons->CancelButton()->text();
        (skip ? buttons->AddMoreButton() : buttons->RecordButton())->click();
    };
    EXPECT_TRUE(UIHelpers::OpenViewReminderWindow(*db, bill, false));
    EXPECT_EQ(title, QStringLiteral("View Reminder"));
    EXPECT_EQ(skipCaption, QStringLiteral("Skip"));
    EXPECT_EQ(laterCaption, QStringLiteral("Remind Later"));
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(reminderDate(bill), today().addMonths(1));

    skip = false;
    EXPECT_TRUE(UIHelpers::OpenViewReminderWindow(*db, bill, false));
    EXPECT_EQ(transactions(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TransactionDate FROM Transactions")).toString().left(10),
              today().addMonths(1).toString(Qt::ISODate));
    EXPECT_EQ(reminderDate(bill), today().addMonths(2));
}

} // namespace
