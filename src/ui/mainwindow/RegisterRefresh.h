#pragma once

// The refresh of a register's rows in place, after its transactions were
// written: the rows of a transaction found through the row store's index,
// rows written over where they stand, and what they change noted for the
// balance walk. The builder reads the rows; these put them back.

#include "ui/mainwindow/UIHelpersRegister.h"

#include <QtGlobal>

#include <vector>

class ListBoxModel;
class RegisterRowOrder;
class RegisterRowStore;
struct ListRow;

namespace UIHelpers::RegisterRefresh {

// Notes what a row that goes (sign -1) or comes (sign 1) moved its account's
// balance by on its day, as the balances by day count it. False for a row
// whose amount cannot be read.
bool NoteRowChange(RegisterRowStore &store, const ListRow &row, const RegisterColumns &c, int sign);

// The rows of the list, hidden ones included, that show the transaction:
// their places in the full list, ascending. A list in the one order of
// `order`, all of whose rows are records of its row store, finds them
// through the store's index of records by transaction, each at its place in
// the order; any other list is looked through row by row.
std::vector<int> RowsOfTransaction(const ListBoxModel &model, RegisterRowStore &store, const RegisterRowOrder *order,
                                   Qt::SortOrder direction, int transactionId);

// A transaction whose rows come back (records, the store's new records of
// it) as the same number of rows of the same lines (transaction and split
// line), each standing where one of the old ones stood in the list's order
// (an edit of its status, memo or amount under a sort by date): the old
// rows' records are written over with the new ones, so no row of the list
// moves. False when the rows must go and come instead (in a list of no
// order, a transaction of several rows too: nothing tells which new row is
// which old one). The change is noted for the balances as for rows that went
// and came.
bool RewriteInPlace(ListBoxModel &model, RegisterRowStore &store, const RegisterRowOrder *order,
                    Qt::SortOrder direction, const std::vector<int> &old, std::vector<int> records,
                    const RegisterColumns &columns);

} // namespace UIHelpers::RegisterRefresh
