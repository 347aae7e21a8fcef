#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// A remote file worked on as a local working copy belongs to this program
// from the moment it is copied until the copy is closed: it is locked against
// every other Coinquill program meanwhile, and the copy goes back only over
// the very content it was made from (or last wrote back). Another program's
// work on the remote file is thus never written over unseen.
namespace DataHelpers {

enum class RemoteCopyIn {
    Copied,
    // Another program (or an earlier working copy of this one) has the file;
    // nothing was written.
    HeldElsewhere,
    // The copy failed; *code and *reason say why.
    Failed,
};

// The folder of the working copies, in the user's own data folder; empty
// when the system names none.
QString WorkingCopiesFolder();

// Locks the remote file and copies it whole to local, then remembers what
// was copied until ReleaseRemoteFile. What a stopped writer left beside the
// remote file is settled first under its lock (a journal played back, a
// set-aside old file put back); a journal that cannot be played back here
// refuses the copy, in words that say what to do. A failed copy leaves no
// working copy. A file system that keeps no locks gets its copy all the
// same, guarded by the content check alone.
RemoteCopyIn CopyRemoteFileIn(const QString &remote, const QString &local, int *code, QString *reason);

enum class RemoteWriteBack {
    Written,
    // The remote file is not what was copied (changed, replaced or removed
    // by someone else, or not copied here at all); nothing was written.
    Changed,
    // The write failed; *code and *reason say why. The remote file is as it
    // was.
    Failed,
};

// Writes the working copy at local back over the remote file it was copied
// from: through a complete temporary copy renamed over it, and only when
// the remote file is still what was copied. The remote file keeps its own
// mode and group. A copy that holds what it was given is not written at all
// (Written). Afterwards the lock and the
// remembered content are those of what was written, so the next write-back
// compares against it.
RemoteWriteBack WriteRemoteFileBack(const QString &local, const QString &remote, int *code, QString *reason);

// True when the working copy at local, kept for remote, holds what was
// copied into it, what its opening made of that, or what was last written
// back from it: nothing of it needs to go back.
bool WorkingCopyUnchanged(const QString &local, const QString &remote);

// The working copy at local has been opened: what the opening itself wrote
// to it (indexes, an upgrade) is no work of the user's.
void NoteWorkingCopyOpened(const QString &local);

// True after a write-back was refused because the remote file changed.
bool RemoteFileChangedElsewhere();

// True after a write-back that did not reach the remote file (changed there,
// or failed: a full or read-only disk, a folder gone), until one does: the
// working copy may then be saved under another name, and the program may end
// leaving it where it is.
bool RemoteWriteBackFailed();

// True when a write-back could not be done now: one failed, or the remote
// file changed, or its folder is gone, read-only or has no room for the
// copy. The working copy may then be saved under another name.
bool RemoteWriteBackBlocked();

// For a write-back that failed before WriteRemoteFileBack was reached.
void NoteRemoteWriteBackFailed();

// After a failed write-back, at quit: asks whether the program may end
// without writing back, the work kept in the working copy at local (named in
// the question). True when the user chose so.
bool AskToLeaveWorkingCopy(const QString &remote, const QString &local, QWidget *parent);

// The working copy stays when the program ends, with its record, which the
// next opening of the remote file finds. Then lets go of the remote file as
// ReleaseRemoteFile does, the copy kept.
void LeaveWorkingCopy();

// Working copies of remote (compared as absolute paths) that a program left
// when it ended without writing them back (killed, or ended by the user's
// choice), from their records (LeftoverRecord, kind WorkingCopy): their
// paths. Only copies of this user's, whose program is gone, are given;
// nothing is removed but records whose copy is gone, and copies that hold
// no work (as their program last wrote them while they held none, or what
// the remote file holds now) with their records.
QStringList LeftWorkingCopies(const QString &remote);

// Tells the user where each working copy of remote left by an earlier
// program lies; nothing is deleted.
void TellLeftWorkingCopies(const QString &remote, QWidget *parent);

// Tells the user that the remote file changed since its working copy was
// made, so nothing was written over it.
void TellRemoteFileChanged(const QString &remote, QWidget *parent);

// Lets go of the remote file: the lock is released, what was copied
// forgotten and the working copy removed with its folder, then its record. For the closing of
// the working copy once its work went back, a failed opening, and the
// working copy saved under another name.
void ReleaseRemoteFile();

} // namespace DataHelpers
