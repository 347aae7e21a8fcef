#pragma once

#include <QDate>
#include <QString>

class AppDatabase;

namespace sqldb {
class TargetAgreement;
}

namespace DataHelpers {

// Writes a copy of the open data file to target. The copy, while it is still
// the temporary file beside target, gets the file's own name (".cqd" ensured)
// in its metadata row, so it knows where it restores to; the open data file
// itself is never written. The copy is then renamed over target, so a failed
// copy leaves an older target as it was. A database error in the copy ends it
// quietly (the error window has shown it); a failed
// copy is shown in the error window, a target that is the data file itself
// (under any name) in a message saying so. A target that another program has
// open is left as it is, with the message an opening gives for it. True when
// the backup is in place.
// The agreement is what the user agreed to when choosing target; without one
// the name is held first and then what it holds taken, as a window does
// before its question (false, the user told, when another window holds it).
bool MakeBackup(AppDatabase *db, const QString &target, const sqldb::TargetAgreement &agreement);
bool MakeBackup(AppDatabase *db, const QString &target);

// Whether target cannot take a backup of db's file at all (it is that file
// under some name, or another file this program holds); the user has then
// been told why. Asked before any question about a file at target.
bool BackupTargetRefused(AppDatabase *db, const QString &target);

// The chosen name, trimmed, with ".cqb" appended unless it ends in it.
QString WithBackupExtension(const QString &path);

// The name of the automatic backup of the data file at dataFile on the given
// day, for the given attempt (1 gives no counter, 2 and 3 give " (2)", " (3)").
QString AutomatedBackupName(const QString &dataFile, const QDate &day, int attempt);

// The dated automatic backup in the backup folder. Nothing for no file or the
// demo file. Takes the first free name of attempts 1 to 3; with all three
// taken, the third is replaced. Callers pass 1.
void MakeAutomatedBackup(AppDatabase *db, int attempt);

// Writes the local working copy of a remote file back over App::RemoteFile.
// True at once when no remote file is open; false after a failure it has
// shown. The remote file is replaced only by a complete copy, and only when
// it is still what was copied: one changed since by someone else is left
// alone and the user is told, with the working copy still open.
bool CopyRemoteFileBack(AppDatabase *db);

} // namespace DataHelpers
