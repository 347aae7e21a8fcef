#pragma once

#include <QList>

#include <functional>

class AppDatabase;

// What the rest of the program needs of transaction entry.
namespace TransactionEntry {

// Puts the transaction window, the inline transaction editor and the
// recording of a reminder without showing into UIHelpers::OpenItemWindow's
// dispatch. Called once at start-up (and by tests).
void RegisterEditors();

// Runs inside the database transaction that records a due reminder's
// transaction, before it commits, to move the reminder on: the occurrence and
// the reminder's new date land together or not at all. A DatabaseException
// from it rolls the whole recording back. Unset, nothing moves.
using ReminderAdvance = std::function<void(AppDatabase &db, int reminderId)>;
void RegisterReminderAdvance(ReminderAdvance advance);
void AdvanceRecordedReminder(AppDatabase &db, int reminderId);

// The accounts whose balances a stored transaction changes: its own account,
// the account its category names when it is a transfer, and the accounts its
// split lines transfer to; each once, own account first. Empty for an id that
// names no transaction. May throw DatabaseException (already shown).
QList<int> TouchedAccountIds(int transactionId);

} // namespace TransactionEntry
