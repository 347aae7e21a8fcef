#pragma once

#include <QString>

#include <memory>

class AppDatabase;
class QWidget;

namespace DataHelpers {

// Opens the data file at path for the main window (the parent of any password
// prompt) and gives it, or null when nothing was opened; every message that
// belongs to a failure has been shown by then, and a path that names no file
// gives null silently. Three roads:
// - remote: the file is copied into the private working folder and the copy
//   is opened (App::RemoteFile is the caller's to set);
// - a name without ".cqd" is a backup: it is restored into the data folder
//   under the name recorded in it, and the restored file is opened;
// - anything else is opened where it lies.
// A DatabaseException from reading the file's metadata reaches the caller.
std::shared_ptr<AppDatabase> OpenDatabaseFile(QWidget *mainWindow, const QString &path, bool remote);

// For a backup (a name without ".cqd") whose name can be read without a
// password: true, after telling the user, when the data file it restores to
// is held by another program, so the file open now need not be closed for a
// restore that cannot happen.
bool RefuseRestoreBeforeClosing(QWidget *mainWindow, const QString &path);

// The restore target's file name for the name a backup recorded: only its
// last path component, with ".cqd" appended unless it already ends in "cqd".
// Empty when nothing usable is left ("", ".", ".."), which refuses the restore.
QString RestoreTargetName(const QString &storedName);

// The folder that holds this run's local working copies of remote files:
// owner-only (mode 0700), in the user's own data folder, so a copy that
// holds work outlives the program, a kill and a restart. Named here and
// made by the first copy into it once that copy's record is on disk
// (CopyRemoteFileIn), so a kill leaves no folder no record names. Removed
// when the program ends only if empty. Empty when the system names no data
// folder.
QString RemoteWorkingFolder();

// Names a new working folder as RemoteWorkingFolder describes, which that
// gives from now on (the one before stays with what it holds).
QString NewRemoteWorkingFolder();

} // namespace DataHelpers
