#pragma once

#include <QDate>

#include <functional>

class AppDatabase;

// Moving reminders forward in time once an occurrence has been recorded or
// skipped, and catching up automatic reminders when a file opens.
namespace Reminders {

// Moves the reminder on by one step of its rule, or removes it with its split
// lines when it does not repeat or when its next occurrence would fall after
// its end date (so the occurrence on the end date itself is still recorded).
// A rule that does not move leaves the date as it is. Works inside the
// caller's database transaction and never commits; a database failure throws
// DatabaseException (already shown). An id without a row changes nothing.
void AdvanceReminder(AppDatabase &db, int reminderId);

// Deletes the reminder and its split lines, without committing.
void DeleteReminder(AppDatabase &db, int reminderId);

// Handles one due reminder (records or acknowledges it and moves it on);
// the answer is ignored by the catch-up.
using DueReminderHandler = std::function<void(int reminderId)>;

// The catch-up that runs when a file has been opened: every automatic
// reminder dated today or earlier is handed to handle, one occurrence per
// pass, until none is due. A reminder that a pass handled without moving it
// on (its recording was refused or failed, or its rule does not move it) is
// stuck: it is not handed on again in this run and stays due for the next
// opening. The run is one database transaction (AppDatabase's batch) that
// commits once at the end; each handled occurrence is a savepoint in it, so a
// failed one takes back only itself. Answers the number of occurrences handed
// on. A failing select throws DatabaseException (already shown) after keeping
// what was finished; a failing final commit keeps nothing of the run.
int ProcessAutoRecordReminders(AppDatabase &db, const QDate &today, const DueReminderHandler &handle);

} // namespace Reminders

namespace DataHelpers {

// Moves the reminder on (Reminders::AdvanceReminder) in a database
// transaction of its own; a database failure is shown, rolled back and
// swallowed, so the reminder keeps its date and the caller carries on.
void UpdateReminder(AppDatabase &db, int reminderId);

} // namespace DataHelpers
