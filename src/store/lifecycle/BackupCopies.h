#pragma once

#include <QDate>
#include <QString>

class AppDatabase;

namespace DataHelpers {

// The name a data file keeps in the metadata of its backups, so a restore
// knows where it belongs: the file's own name with ".cqd" ensured.
QString OriginalFilenameFor(const QString &dataFile);

// The name File > Backup suggests for the data file on the given day: the
// file's name without its first ".cqd", a blank, the SQL date and ".cqb".
QString SuggestedBackupName(const QString &dataFile, const QDate &day);

// Writes a byte copy of the open data file to target. The file's own name is
// first stored in its metadata row and committed, so the copy knows where it
// restores to. An older file at target is replaced only by a complete copy.
// A database error ends it quietly (its wrapper has shown it); a failed copy,
// or a target that is the data file itself, is shown in the error window.
void MakeBackup(AppDatabase *db, const QString &target);

// Writes the local working copy of a remote file back over App::RemoteFile.
// True at once when no remote file is open; false after a failure it has
// shown. The remote file is replaced only by a complete copy, so a failure
// leaves the last good remote file in place.
bool CopyRemoteFileBack(AppDatabase *db);

} // namespace DataHelpers
