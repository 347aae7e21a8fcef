#pragma once

#include <QList>

// What the rest of the program needs of transaction entry.
namespace TransactionEntry {

// Puts the transaction window, the inline transaction editor and the
// recording of a reminder without showing into UIHelpers::OpenItemWindow's
// dispatch. Called once at start-up (and by tests).
void RegisterEditors();

// The accounts whose balances a stored transaction changes: its own account,
// the account its category names when it is a transfer, and the accounts its
// split lines transfer to; each once, own account first. Empty for an id that
// names no transaction. May throw DatabaseException (already shown).
QList<int> TouchedAccountIds(int transactionId);

} // namespace TransactionEntry
