#pragma once

#include <QList>
#include <QString>

// The one recovery of what a stopped program left lying (LeftoverRecord.h).
namespace sqldb {

// What the user is told once about a kept copy that recovery left where it
// lies: the title names the copy's place, the text says why.
struct RecoveryNotice
{
    QString title;
    QString text;
};

// Settles every leftover whose record's process has ended, as its record
// says, wherever it lies; opening is the data file being opened (an undo
// copy of its file is found through any of its links). Returns what the
// user must be told. Call it holding no lock of the files concerned other
// than the opening's own; a name another program holds is passed over.
QList<RecoveryNotice> recoverLeftovers(const QString &opening = QString());

// The undo copy of target's file that is still waiting to be put back (one
// that could not be written back); empty when there is none. madeFor gets
// the name the copy was made for, where it can be put back.
QString pendingUndoCopy(const QString &target, QString *madeFor);

} // namespace sqldb
