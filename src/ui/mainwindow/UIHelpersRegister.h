#pragma once

#include "core/Money.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/RegisterRowStore.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class ThemedListBox;

// The row tag of a register row: the transaction's id as an int for the
// account's own rows and the other side of transfers, or the text
// "transactionId;splitId" for a split line of another account's transaction
// that transfers into the register's account.
namespace RegisterRowTag {

QVariant SplitRowId(qint64 transactionId, qint64 splitId);
// The transaction a tag belongs to; -1 for a tag that names none.
int TransactionId(const QVariant &tag);
bool IsSplitRow(const QVariant &tag);

} // namespace RegisterRowTag

// Where the ten register columns sit in the list (0-based), from the user's
// column order in the preferences; the amount takes two columns, debits first.
struct RegisterColumns : RegisterRowStore::Columns
{
    static RegisterColumns FromPreferences();
};

namespace UIHelpers {

// The one writer of register rows. Fills list (a RegisterListBox) with every
// transaction that touches accountId with a date in startDate..endDate (by
// calendar day, both inclusive): the account's own transactions, the other
// side of transfers into it (sides swapped, converted by the transaction's
// rate) and split lines of other accounts' transactions that transfer into it
// (sides swapped, converted by the split line's rate). A category's id lists
// what is filed under that category, seen from its side.
//
// With transactionId -1 the list is rebuilt (unless append: then rows are
// added to those shown and the columns stay as they are). Otherwise only that
// transaction's rows are rewritten: every row that shows it is replaced by
// the rows its records give now, at the place of the first of them (or of
// `row`), so a transaction that left the account loses its rows and one with
// two split lines into it shows both. New rows go where the list's sort puts
// them, and the list is sorted at the end unless noSort.
//
// Answers -1 after a whole build; after a refresh, the first row (after the
// sort) that shows transactionId, or -1. The Balance and Cleared Bal columns
// stay empty for PopulateRegisterListBalances. A DatabaseException (already
// shown) passes on with the rows built so far left in the list.
int PopulateRegisterList(int accountId, int transactionId, int row, ThemedListBox &list, const QDate &startDate,
                         const QDate &endDate, bool scrollToTop, bool hideReconciled, bool includeExpenses,
                         bool includeIncome, bool append, bool skipTransfers, bool reserved, bool noSort);

// The refresh of one transaction's rows as the register page runs it
// (PopulateRegisterList with the transaction, no row, the list's sort kept,
// no scrolling); rowsInPlace tells whether its rows were written over where
// they stood (none moved, came or went): a row that moves costs a pass over
// the list's rows, one written over in place costs nothing of the sort.
int RefreshRegisterTransaction(int accountId, int transactionId, ThemedListBox &list, const QDate &startDate,
                               const QDate &endDate, bool hideReconciled, bool &rowsInPlace);

// After a write of cleared marks alone (AppDatabase::NoteStatusesOnly): the
// status written is set in the records of the rows it landed on, no row is
// read again, none moves, comes or goes, and what the changed marks move the
// cleared balances by is noted for the walk (WalkNotedRegisterBalances).
// Answers the full-list places of the rows whose mark changed, ascending;
// nothing, with the list as it was, where that cannot serve (a list sorted
// by its C or a balance column, a written row the list lacks, a row Hide
// Reconciled may hide): then the refresh that reads the rows is the way.
std::optional<std::vector<int>> RefreshRegisterStatuses(int accountId, ThemedListBox &list,
                                                        const AppDatabase::StatusNote &written, bool hideReconciled);

// The rows of a register list, hidden ones included, that show the
// transaction: their indexes in the full list, ascending. A list that its
// refreshes keep sorted (sorted) is looked up in its order, without reading
// every row.
std::vector<int> RegisterRowsOfTransaction(ThemedListBox &list, int transactionId, bool sorted = true);
// The shown row whose row tag is tag, found among its transaction's rows as
// RegisterRowsOfTransaction finds them; -1 when none is shown. Of two rows
// of one tag (a transfer into its own account), the first, or with near the
// one nearest that shown row.
int RegisterShownRowOfTag(ThemedListBox &list, const QVariant &tag, int near = -1);

// Writes the Balance and Cleared Bal column of every row of a register list:
// the account's balance and cleared balance after that row's transaction, in
// date order whatever order the list is sorted in, counting also entries the
// list does not show (another date range, hidden reconciled entries). Answers
// the account's balance over all its transactions. Reads the balances from the
// data file; a DatabaseException (already shown) passes on before any cell is
// written.
Money PopulateRegisterListBalances(int accountId, ThemedListBox &list);

// The same walk right after a whole build of the list for accountId, from
// what the build summed while it read the rows: no second read of the
// account. Answers the account's balance, or nothing when the list holds no
// such build (then PopulateRegisterListBalances is the way).
std::optional<Money> WriteBuiltRegisterBalances(int accountId, ThemedListBox &list);

// The balance columns brought up to date after the rows of changed
// transactions were written again (PopulateRegisterList with a transaction):
// the balances by day move by what the rows that went and came changed, and
// only the rows from the first changed day on are walked again. A list that
// leaves some of the account's entries out takes what the write of
// transactionIds changed by day from the file's notes of their shares
// (AppDatabase::TakeDayShareChanges, read through their ids). Answers the
// account's balance, or nothing when the list cannot tell (entries left out
// and no notes, balances of another account): then
// PopulateRegisterListBalances is the way.
std::optional<Money> WalkChangedRegisterBalances(int accountId, ThemedListBox &list,
                                                 const QList<int> &transactionIds = {});

// The balance columns walked again, once, from the first day whose rows
// changed, by what the changes noted in the row store (rows written over in
// place, every one of them in the list) moved the balances by by day; for
// RefreshRegisterStatuses. Answers the account's balance, or nothing when
// the list holds no balances of the account.
std::optional<Money> WalkNotedRegisterBalances(int accountId, ThemedListBox &list);

// The balance columns written again for the rows as they stand now, from the
// balances by day that the last build or walk read: no query.
// False when the list holds none.
bool RewalkRegisterListBalances(ThemedListBox &list);

} // namespace UIHelpers
