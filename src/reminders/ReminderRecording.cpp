#include "reminders/ReminderRecording.h"

#include "reminders/RepeatRule.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"

#include <QHash>
#include <QList>
#include <QSet>

namespace Reminders {

void DeleteReminder(AppDatabase &db, int reminderId)
{
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Splits WHERE ReminderID = ?"), {reminderId}, false);
    db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM Reminders WHERE ID = ?"), {reminderId}, false);
}

void AdvanceReminder(AppDatabase &db, int reminderId)
{
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ReminderDate, Repeat, EndDate FROM Reminders WHERE ID = ?"), {reminderId});
    if (rs->eof())
        return;
    const sqldb::Field repeat = rs->field(QStringLiteral("Repeat"));
    const sqldb::Field end = rs->field(QStringLiteral("EndDate"));
    const QDate date = rs->field(QStringLiteral("ReminderDate")).dateValue();
    const bool repeats = !repeat.isNull();
    const QString repeatText = repeat.stringValue();
    const QDate endDate = end.isNull() ? QDate() : end.dateValue();
    rs.reset();

    if (!repeats) {
        DeleteReminder(db, reminderId);
        return;
    }
    const QDate next = RepeatRule::Parse(repeatText).Next(date);
    // The end is judged by the occurrence the reminder would move to, not by
    // today: a file opened long after the end still records every occurrence
    // up to and including the end date before the reminder goes.
    if (endDate.isValid() && next.isValid() && next > endDate) {
        DeleteReminder(db, reminderId);
        return;
    }
    if (next == date)
        return;
    db.SqlExecuteFailsafe(QStringLiteral("UPDATE Reminders SET ReminderDate = ? WHERE ID = ?"), {next, reminderId},
                          false);
}

namespace {

struct DueEntry
{
    int id = 0;
    QDate date;
};

QList<DueEntry> dueAutomaticReminders(AppDatabase &db, const QDate &today)
{
    QList<DueEntry> due;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT ID, ReminderDate FROM Reminders WHERE AutoRecord = '1' OR AutoRecord = 1"));
    for (; !rs->eof(); rs->moveNext()) {
        const sqldb::Field date = rs->field(QStringLiteral("ReminderDate"));
        if (date.isNull())
            continue;
        const QDate d = date.dateValue();
        if (d.isValid() && d <= today)
            due.append({rs->field(QStringLiteral("ID")).integerValue(), d});
    }
    return due;
}

} // namespace

namespace {

int handleDueReminders(AppDatabase &db, const QDate &today, const DueReminderHandler &handle)
{
    int handled = 0;
    QSet<int> stuck;
    // One occurrence of every due reminder per pass, so each reminder's missed
    // occurrences are recorded oldest first; passes repeat by iteration.
    for (QList<DueEntry> due = dueAutomaticReminders(db, today); !due.isEmpty();
         due = dueAutomaticReminders(db, today)) {
        bool any = false;
        EventYield yield;
        for (const DueEntry &entry : std::as_const(due)) {
            if (stuck.contains(entry.id))
                continue;
            any = true;
            handle(entry.id);
            ++handled;
            RecordSetPtr rs = db.SqlSelectFailsafe(
                QStringLiteral("SELECT ReminderDate FROM Reminders WHERE ID = ?"), {entry.id});
            if (!rs->eof()) {
                const QDate after = rs->field(QStringLiteral("ReminderDate")).dateValue();
                if (after.isValid() && after <= today && after <= entry.date)
                    stuck.insert(entry.id);
            }
            yield();
        }
        if (!any)
            break;
    }
    return handled;
}

} // namespace

int ProcessAutoRecordReminders(AppDatabase &db, const QDate &today, const DueReminderHandler &handle)
{
    // One database transaction for the whole catch-up, each occurrence with
    // its advance in a savepoint of its own: a long-closed file writes to disk
    // once rather than once per missed occurrence.
    db.BeginBatchFailsafe();
    int handled = 0;
    try {
        handled = handleDueReminders(db, today, handle);
    } catch (const DatabaseException &) {
        // Every finished occurrence went in with its advance, so what is done
        // is whole and is kept.
        try {
            db.CommitBatchFailsafe();
        } catch (const DatabaseException &) {
            db.RollbackTransactionFailsafe();
        }
        throw;
    }
    try {
        db.CommitBatchFailsafe();
    } catch (const DatabaseException &) {
        // Already shown: nothing of the run stays, so every occurrence is due
        // again at the next opening and none is recorded twice.
        db.RollbackAfterFailure();
    }
    return handled;
}

} // namespace Reminders

namespace DataHelpers {

void UpdateReminder(AppDatabase &db, int reminderId)
{
    try {
        db.BeginTransactionFailsafe();
        Reminders::AdvanceReminder(db, reminderId);
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        // Already shown; the reminder keeps its old date either way.
        db.RollbackAfterFailure();
    }
}

} // namespace DataHelpers
