#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class AppDatabase;
class ThemedListBox;

// What the Select Checks and Verify Checks windows share: their lists of
// checks with a tick column, and the marker of a check waiting to be printed.
namespace Checks {

// The Number of a transaction whose check waits to be printed.
QString PrintCheckMarker();

// Gives the list its tick column (heading " ") and the further headings with
// their widths (ThemedListBox::SetColumnWidths, the tick column included); no
// heading sorts, and Space ticks or unticks the current row.
void SetUpCheckList(ThemedListBox &list, const QStringList &headings, const QString &widths);

// Adds a ticked or unticked row for the transaction: the date, payee and
// amount (in the account's currency decimals), after the given leading texts;
// the row tag is the id. Nothing is added when no transaction has the id.
// A database error has been shown and passes on as DatabaseException.
void AddCheckRow(ThemedListBox &list, AppDatabase &db, int transactionId, bool ticked, bool withNumber);

// The tags of the rows whose tick is (or is not) set, top row first.
QList<int> RowTagsWithTick(const ThemedListBox &list, bool ticked);

// The tags of all rows, top row first.
QList<int> RowTags(const ThemedListBox &list);

// Sets every row's tick.
void TickAll(ThemedListBox &list, bool ticked);

// Puts each check back in the queue (Number "Print Check"), one committed
// row at a time; a database error has been shown and stops the walk with its
// DatabaseException, the checks before it put back.
void PutBackInQueue(AppDatabase &db, const QList<int> &transactionIds);

// The account's checks waiting to be printed, oldest first.
QList<int> WaitingChecks(AppDatabase &db, int accountId);

} // namespace Checks
