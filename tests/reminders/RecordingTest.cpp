/*
 * Checks what happens to a reminder once it has been recorded. DataHelpers::UpdateReminder moves
 * it to its next date or deletes it when none is left. Reminders::ProcessAutoRecordReminders calls
 * a handler for each due occurrence of the automatic reminders, and relies on that handler to move
 * the reminder on. The tests pass handlers that note the dates or IDs they get and then call
 * UpdateReminder, or deliberately do not, to see that the run still ends.
 */
#include "ReminderFixture.h"

#include "reminders/ReminderRecording.h"

namespace {

class Recording : public ReminderTest
{
};

// Each step starts from the stored date, not from the day the reminder began with: 31 January,
// then 29 February in the leap year 2024, then 29 March.
TEST_F(Recording, AdvanceMovesByTheRuleAndKeepsTheRest)
{
    const int id = givenReminder({.date = QDate(2024, 1, 31), .repeat = QStringLiteral("1,2")});
    DataHelpers::UpdateReminder(*db, id);
    EXPECT_EQ(reminderDate(id), QDate(2024, 2, 29));
    DataHelpers::UpdateReminder(*db, id);
    EXPECT_EQ(reminderDate(id), QDate(2024, 3, 29)) << "a day cut back by a short month stays cut back";
}

// With no repeat rule there is no next date, so the reminder is deleted, and its split lines must
// not stay behind without an owner.
TEST_F(Recording, OneTimeReminderGoesWithItsSplitLines)
{
    const int id = givenReminder({.date = today()});
    givenReminderSplit(id, food, 10.0, {});
    givenReminderSplit(id, rent, 20.0, {});
    DataHelpers::UpdateReminder(*db, id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits")), 0);
}

// What decides is the date the reminder would move to, not the one just recorded. Monthly from 1
// January with an end on 15 January would move to 1 February, so it is deleted.
TEST_F(Recording, EndIsJudgedByTheNextOccurrence)
{
    struct Case
    {
        QDate date;
        QString repeat;
        QDate end;
        bool kept;
        // Read only when the reminder is kept.
        QDate next;
    };
    const Case cases[] = {
        // The next occurrence falls on the end date: still kept for it.
        {QDate(2024, 1, 1), QStringLiteral("1,1"), QDate(2024, 1, 8), true, QDate(2024, 1, 8)},
        // The next one would fall after the end: the reminder goes.
        {QDate(2024, 1, 8), QStringLiteral("1,1"), QDate(2024, 1, 8), false, {}},
        {QDate(2024, 1, 1), QStringLiteral("1,2"), QDate(2024, 1, 15), false, {}},
        // An end date long past does not cut off occurrences before it.
        {QDate(2024, 1, 1), QStringLiteral("1,1"), QDate(2024, 1, 20), true, QDate(2024, 1, 8)},
    };
    for (const Case &c : cases) {
        const int id = givenReminder({.description = c.date.toString() + c.repeat, .date = c.date, .repeat = c.repeat,
                                      .endDate = c.end});
        DataHelpers::UpdateReminder(*db, id);
        // Looked up by ID, because the reminders kept by earlier cases are still in the table.
        const bool kept = count(QStringLiteral("SELECT COUNT(*) FROM Reminders WHERE ID = ?"), {id}) == 1;
        EXPECT_EQ(kept, c.kept) << c.date.toString().toStdString() << " " << c.repeat.toStdString();
        if (kept) {
            EXPECT_EQ(reminderDate(id), c.next);
        }
    }
}

// The triggers make the update fail inside UpdateReminder. The date must stay as it was, the user
// must see exactly one error, and no transaction may be left open for the next caller.
TEST_F(Recording, FailedUpdateIsRolledBackAndReported)
{
    const int id = givenReminder({.date = today(), .repeat = QStringLiteral("1,1")});
    givenRemindersCannotChange();
    DataHelpers::UpdateReminder(*db, id);
    EXPECT_EQ(reminderDate(id), today());
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_FALSE(db->inTransaction());
}

// The handler of the catch-up as the program's would act: each occurrence
// recorded (here only counted) and the reminder moved on.
TEST_F(Recording, CatchUpRecordsEveryMissedOccurrenceOldestFirst)
{
    // Due 21, 14 and 7 days ago and today, which makes four occurrences up to and including today.
    const int weekly = givenReminder({.description = QStringLiteral("Weekly"), .date = today().addDays(-21),
                                      .repeat = QStringLiteral("1,1"), .autoRecord = true});
    // Just as overdue, but without autoRecord, so the run must leave it alone.
    const int manual = givenReminder({.description = QStringLiteral("Manual"), .date = today().addDays(-21),
                                      .repeat = QStringLiteral("1,1")});
    const int tomorrow = givenReminder({.description = QStringLiteral("Tomorrow"), .date = today().addDays(1),
                                        .autoRecord = true});
    QList<QDate> recorded;
    // The date is read before UpdateReminder changes it, so the list holds the occurrence being
    // recorded and not the next one.
    const int handled = Reminders::ProcessAutoRecordReminders(*db, today(), [&](int id) {
        recorded << reminderDate(id);
        DataHelpers::UpdateReminder(*db, id);
    });
    // Counts occurrences, not reminders: all four belong to the weekly one.
    EXPECT_EQ(handled, 4);
    EXPECT_EQ(recorded, (QList<QDate>{today().addDays(-21), today().addDays(-14), today().addDays(-7), today()}));
    EXPECT_EQ(reminderDate(weekly), today().addDays(7));
    EXPECT_EQ(reminderDate(manual), today().addDays(-21));
    EXPECT_EQ(reminderDate(tomorrow), today().addDays(1));
}

TEST_F(Recording, EndDateLongPastRecordsUpToItThenRemoves)
{
    // Weekly from 1 January ending 20 January, opened on 1 March.
    givenReminder({.date = QDate(2024, 1, 1), .repeat = QStringLiteral("1,1"), .endDate = QDate(2024, 1, 20),
                   .autoRecord = true});
    QList<QDate> recorded;
    // The day of the run is passed in, so it can be 1 March although the clock stands on 10 April.
    // After 15 January the next date would be 22 January, past the end, and the reminder is
    // deleted.
    Reminders::ProcessAutoRecordReminders(*db, QDate(2024, 3, 1), [&](int id) {
        recorded << reminderDate(id);
        DataHelpers::UpdateReminder(*db, id);
    });
    EXPECT_EQ(recorded, (QList<QDate>{QDate(2024, 1, 1), QDate(2024, 1, 8), QDate(2024, 1, 15)}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")), 0);
}

// A reminder whose date does not move after its handler ran would stay due for ever. The run must
// call the handler once for it, go on with the others and come to an end.
TEST_F(Recording, StuckRemindersAreHandledOnceAndTheCatchUpEnds)
{
    // UpdateReminder is called for this one, but its rule does not move the date.
    const int frozen = givenReminder({.description = QStringLiteral("Frozen"), .date = today().addDays(-3),
                                      .repeat = QStringLiteral("1,4"), .autoRecord = true});
    // The handler skips UpdateReminder for this one, as if the user had refused to record it.
    const int refused = givenReminder({.description = QStringLiteral("Refused"), .date = today().addDays(-3),
                                       .repeat = QStringLiteral("1,0"), .autoRecord = true});
    // Daily and due for two days: handled for the day before yesterday, yesterday and today, so
    // three calls, which leave it due tomorrow.
    const int good = givenReminder({.description = QStringLiteral("Good"), .date = today().addDays(-2),
                                    .repeat = QStringLiteral("1,0"), .autoRecord = true});
    QMap<int, int> calls;
    Reminders::ProcessAutoRecordReminders(*db, today(), [&](int id) {
        ++calls[id];
        if (id != refused)
            DataHelpers::UpdateReminder(*db, id);
    });
    EXPECT_EQ(calls.value(frozen), 1);
    EXPECT_EQ(calls.value(refused), 1);
    EXPECT_EQ(calls.value(good), 3);
    EXPECT_EQ(reminderDate(refused), today().addDays(-3)) << "left due for the next opening";
    EXPECT_EQ(reminderDate(good), today().addDays(1));
}

// The whole run is one transaction; each occurrence's own transaction is a
// step in it, so a failed one takes back only its changes, and a commit with
// no step open (a statement committing on its own) does not end the run.
TEST_F(Recording, CatchUpIsOneTransactionWhereAFailedStepTakesBackOnlyItself)
{
    const int good = givenReminder({.description = QStringLiteral("Good"), .date = today().addDays(-1),
                                    .repeat = QStringLiteral("1,0"), .autoRecord = true});
    const int broken = givenReminder({.description = QStringLiteral("Broken"), .date = today().addDays(-1),
                                      .repeat = QStringLiteral("1,0"), .autoRecord = true});
    QList<bool> openDuringRun;
    Reminders::ProcessAutoRecordReminders(*db, today(), [&](int id) {
        if (id == good) {
            // This statement commits on its own, without a step around it. The transaction of the
            // run must still be open afterwards, which the next line notes.
            db->SqlExecuteFailsafe(QStringLiteral("UPDATE Reminders SET Memo = 'seen' WHERE ID = ?"), {id}, true);
            openDuringRun << db->inTransaction();
            DataHelpers::UpdateReminder(*db, id);
            openDuringRun << db->inTransaction();
            return;
        }
        // Stands for an occurrence that fails halfway: both columns are changed and then rolled
        // back. As the date is back where it was, the reminder is not handled a second time.
        db->BeginTransactionFailsafe();
        db->SqlExecuteFailsafe(QStringLiteral("UPDATE Reminders SET Description = 'changed', ReminderDate = ? "
                                              "WHERE ID = ?"),
                               {today().addDays(5), id}, false);
        db->RollbackTransactionFailsafe();
        openDuringRun << db->inTransaction();
    });
    EXPECT_FALSE(db->inTransaction()) << "the run commits at its end";
    // The good reminder is due yesterday and today, with two entries each time; the broken one
    // adds a single entry. That makes five.
    EXPECT_EQ(openDuringRun, (QList<bool>{true, true, true, true, true}));
    EXPECT_EQ(reminderDate(good), today().addDays(1));
    // Written during the run and still there, so the rollback of the broken step did not take it
    // along.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM Reminders WHERE ID = ?"), {good}).toString(),
              QStringLiteral("seen"));
    EXPECT_EQ(reminderDate(broken), today().addDays(-1));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Description FROM Reminders WHERE ID = ?"), {broken}).toString(),
              QStringLiteral("Broken"));

    // After the run, transactions are plain ones again.
    db->BeginTransactionFailsafe();
    // If the nesting of the run were still in force, this rollback would not end the transaction.
    // The memo must read "seen" again, not "later".
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Reminders SET Memo = 'later' WHERE ID = ?"), {good}, false);
    db->RollbackTransactionFailsafe();
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM Reminders WHERE ID = ?"), {good}).toString(),
              QStringLiteral("seen"));
}

} // namespace
