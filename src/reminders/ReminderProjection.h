#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QString>

class AppDatabase;

// The occurrences of the transaction reminders that move money in or out of
// one account within a period, as the balance forecast shows them. Reads the
// data file only; never changes a reminder.
namespace ReminderProjection {

struct ProjectedRow
{
    QDate date;
    int reminderId = 0;
    QString number;
    QString payee;
    QString category; // the other side as the account's register names it
    QString memo;
    Money amount;     // signed in the account's currency: a withdrawal negative
};

// Every occurrence from start to end (both inclusive) of every transaction
// reminder that concerns accountId: its own reminders, transfers into it and
// split lines of other accounts' reminders that go to it (all such lines of
// one reminder summed into one row). A reminder dated before start comes in
// at its first occurrence inside the period; an occurrence on the reminder's
// end date is included. Amounts of another account are converted into the
// account's currency through both accounts' rates. Rows come in date order,
// ties in reminder order. A rule that does not move gives at most one row.
// A failing select throws DatabaseException (already shown).
QList<ProjectedRow> Project(AppDatabase &db, const QDate &start, const QDate &end, int accountId);

} // namespace ReminderProjection
