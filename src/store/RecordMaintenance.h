#pragma once

#include "store/AppDatabase.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

// Keeping the records of the open data file consistent when the user deletes
// records or changes many transactions at once.
//
// The checks and deletes neither begin nor commit a database transaction:
// their callers hold one around a whole command and roll it back on
// DatabaseException (already shown by the fail-safe wrappers). Each bulk
// change is one database transaction of its own.
namespace DataHelpers {

// ---- In-use checks: true when something still refers to the id ------------
// Transactions (own rows and transfers into it), split lines, reminders
// (source and transfer target) and budget lines.
bool CheckAccountInUse(AppDatabase &db, int id);
// Transactions, split lines, reminders and budget lines. Import filters and
// remembered payee categories do not count: deleting clears them.
bool CheckCategoryInUse(AppDatabase &db, int id);
// The category has sub-categories.
bool CheckCategoryParent(AppDatabase &db, int id);
// Exactly one account (categories not counted) / exactly one category is left.
bool CheckLastAccount(AppDatabase &db);
bool CheckLastCategory(AppDatabase &db);

// ---- Deletes ---------------------------------------------------------------
// Ids are reused by the data file, so every delete also clears the references
// the in-use checks let pass: otherwise a record added later under the same
// id would show up on old rows.
// The account or category row; import filters and payees that remember it
// lose it (the callers have checked that nothing else refers to it).
void DeleteAccountFromDB(AppDatabase &db, int id);
void DeleteCategoryFromDB(AppDatabase &db, int id);
// The payee; transactions, reminders and import filters that name it lose it.
void DeletePayeeFromDb(AppDatabase &db, int id);
// The budget with its lines; App::CurrentBudgetId becomes -1 when it was shown.
void DeleteBudgetFromDB(AppDatabase &db, int id);
// The reminder with its split lines.
void DeleteReminderFromDB(AppDatabase &db, int id);
// The transaction with its split lines: both sides of a transfer go at once.
void DeleteTransactionFromDB(AppDatabase &db, int id);

// The accounts (not categories) the transactions are written in or transfer
// to, directly or through their split lines: each once, ascending. A caller
// refreshes their balances before and after a change of those transactions.
QList<int> AccountsOfTransactions(AppDatabase &db, const QList<int> &transactionIds);

// ---- Bulk changes of the transactions behind register rows -----------------
// rowTags are register row tags: a transaction id (int), or the text
// "transactionId;splitId" of a split line that transfers into the register's
// account. Each change runs in one database transaction of its own; on a
// database error (already shown) it is rolled back whole and the answer is
// false. Investment transactions keep their category, payee and number.
//
// Category: transactions with split lines and split-line rows are left alone,
// and so is the viewed account's own side of a transfer (a row whose category
// is viewingAccountId when that is an account), which would otherwise be
// moved out of the register it was chosen in; a transaction never becomes a
// transfer to its own account. A transaction whose category changes loses its
// old transfer's rate and cleared mark on the other side; when it becomes a
// transfer into an account of another currency it takes rate (none: no rate).
bool SetBulkTransactionCategory(AppDatabase &db, int categoryId, const QVariantList &rowTags,
                                int viewingAccountId = -1, std::optional<double> rate = std::nullopt);
// Split-line rows change their transaction.
bool SetBulkTransactionPayee(AppDatabase &db, int payeeId, const QVariantList &rowTags);
bool SetBulkTransactionNumber(AppDatabase &db, const QString &number, const QVariantList &rowTags);
// Investment transactions too; a split-line row changes the memo of its line,
// which is what that row shows.
bool SetBulkTransactionMemo(AppDatabase &db, const QString &memo, const QVariantList &rowTags);
// Fills the temporary table temp.<table> (a fixed name of the caller's; one
// column ID INTEGER PRIMARY KEY, made when missing) with ids, replacing what
// it held: ascending and each once, bound a few hundred a statement, so the
// engine appends to the table and reads it by its key, with no index of its
// own to build however many ids there are.
void LoadIdTable(AppDatabase &db, const QString &table, std::vector<qint64> ids);

// The cleared mark (status 0, 1 or 2) of each row as viewingAccountId sees
// it: a transaction's own side where it is written in that account, else
// the other side of its transfer; a split-line row its line. One statement
// per table, whatever the number of rows.
bool SetBulkTransactionStatus(AppDatabase &db, int viewingAccountId, int status, const QVariantList &rowTags);

} // namespace DataHelpers
