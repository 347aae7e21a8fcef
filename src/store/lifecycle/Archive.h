#pragma once

#include "store/SaveTarget.h"

#include <QDate>
#include <QString>

#include <functional>

class AppDatabase;
class QWidget;

namespace sqldb {
class TargetAgreement;
}

namespace DataHelpers {

// Splits the history of the open data file at a cut-off day.
//
// The archive is a copy of the data file (same schema, same password) keeping
// the transactions dated on or before cutOff with their split lines and every
// other record except reminders. It is built and pruned in a temporary file
// beside archiveFile and renamed into place only when complete, so an
// earlier file there survives any failure. archiveFile must not be the data
// file itself (under any name). A new archive is owner-only. A file of that
// name that another program has open is never replaced: the user is told so
// (the message of an opening), also when it was opened while the archive was
// being made, and both files stay as they were.
//
// With deleteArchived, those of them that are cleared or reconciled for every
// account they touch then leave the data file in one database transaction:
// every account keeps its balance and its cleared balance (the removed
// history moves into its opening balance) and the shares those transactions
// leave held reappear as one cleared Buy at price 0 on the next day. A
// transaction still uncleared on any side stays in the data file as it is,
// for the next reconciliation to find. Nothing of the data file is written
// without deleteArchived.
//
// cancelRequested is asked between the steps; when it answers true before
// the archive has taken its place, both files stay as they were and false
// comes back without a message.
//
// The archive takes its name only as the user agreed when choosing it
// (agreement): a name free then is only taken free, a file agreed to be
// replaced only while it is that file. With deleteArchived nothing leaves
// the data file until the archive is in place under that name and opens
// whole; a refused or failed archive leaves the data file as it was.
//
// Gives true on success. Every failure has been shown in the error window
// when false comes back; the data file is then as it was.
bool ArchiveAccounts(AppDatabase &db, const QString &archiveFile, const sqldb::TargetAgreement &agreement,
                     const QDate &cutOff, bool deleteArchived, const std::function<bool()> &cancelRequested = {});
// The name held first and then what it holds taken, as a window does before
// its question (false, the user told, when another window holds it).
bool ArchiveAccounts(AppDatabase &db, const QString &archiveFile, const QDate &cutOff, bool deleteArchived,
                     const std::function<bool()> &cancelRequested = {});

// Whether archiveFile cannot take db's archive at all: it is the open data
// file under some name, another file this program holds, or a data file
// open in another window. The error window or a message has said why.
// Asked before any question about a file there.
bool ArchiveTargetRefused(AppDatabase &db, const QString &archiveFile);

// The archive's suggested file name: the data file's name with its first
// ".cqd" removed, " Archive ", the cut-off as SQL date and ".cqd".
QString SuggestedArchiveName(const QString &dataFile, const QDate &cutOff);

// The chosen name, trimmed, with ".cqd" appended unless it ends in it.
QString WithDataExtension(const QString &path);

// The data file a save dialog's answer names, as an absolute path with
// ".cqd" ensured, held and agreed to as AgreeToSaveTarget does (the dialog
// itself asks nothing): a file under that name is asked about under the
// dialog's caption. Nothing agreed when the user declines or another window
// holds the name. explain as AgreeToSaveTarget takes it.
AgreedTarget ChosenDataFile(QWidget *parent, const QString &chosen, const QString &caption,
                            const std::function<QString(const QString &path)> &explain = {});

// The explanation of the question before an archive replaces the file at
// path: how many transactions that file holds (an old archive's, archived
// out of their data file, are in no other file). Empty when it is no data
// file that db's password opens, or holds none.
QString OldArchiveNote(AppDatabase &db, const QString &path);

} // namespace DataHelpers
