#include "store/lifecycle/RemoteFile.h"

#include "core/Interaction.h"
#include "platform/sql/DataFileJournals.h"
#include "platform/sql/FileErrors.h"
#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/LeftoverRecord.h"
#include "platform/sql/NameHold.h"
#include "platform/sql/SqlDatabase.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/FileCopy.h"

#include <QCryptographicHash>
#include <QSet>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace DataHelpers {

namespace {

// What the remote file was when it was copied (or last written back). The
// identity and times catch a replaced or rewritten file cheaply; the hash
// catches a rewrite that kept the size and put the time back.
struct RemoteContent
{
    sqldb::FileIdentity file;
    QByteArray hash;

    bool sameFileAs(const RemoteContent &other) const { return file == other.file; }
};

struct KeptRemote
{
    QString remote;
    QString local;
    sqldb::FileLock lock;
    // The remote file's content when it was copied or last written back;
    // its hash is the working copy's too at that moment.
    RemoteContent copied;
    // The remote file's own mode, for a write-back that finds the file gone.
    int mode = -1;
    // The working copy's hash while it holds no work of the user's: as
    // copied, once opened, and as last written back.
    QByteArray unchanged;
    bool changedElsewhere = false;
    bool writeBackFailed = false;
    // The working copy's record (LeftoverRecord, kind WorkingCopy), from
    // before the copy is made until it is gone: the copy as the program
    // last wrote it while it held no work of the user's (as copied, as
    // opened, as last written back). A copy found otherwise once its
    // program has ended holds work never written back.
    sqldb::HeldLeftoverRecord record;
};

// The series of working copies' records this process has left behind for
// the next opening (LeaveWorkingCopy): their program lives on, but they are
// no copies of its any more.
QSet<QString> &leftHere()
{
    static auto *series = new QSet<QString>();
    return *series;
}

// Never destroyed: the lock's own bookkeeping may be gone before the
// program's static objects are, and the system drops the lock at exit anyway.
std::optional<KeptRemote> &kept()
{
    static auto *remote = new std::optional<KeptRemote>();
    return *remote;
}

QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The record knows the copy as it is now, holding no work of the user's.
// Without a record the copy works all the same; only a crash goes unnoticed.
void noteNoWork(KeptRemote &state)
{
    if (!state.record.held())
        return;
    state.record.record().made = sqldb::identityOf(state.local, false);
    state.record.update();
}

// Removes a working copy that holds nothing to keep, with its journals; with
// itsFolder (a copy an ended program left) its folder too once that is empty.
// The file first, its journals after it, then its folder once that is
// empty (one of the working copies' folder's own).
void removeWorkingCopy(const QString &local, bool itsFolder = false)
{
    QFile::remove(local);
    for (const QString &suffix : sqldb::journalSuffixes())
        QFile::remove(local + suffix);
    const QString folder = QFileInfo(local).absolutePath();
    if (itsFolder && QFileInfo(folder).absolutePath() == absolutePath(WorkingCopiesFolder()))
        QDir().rmdir(folder);
}

// The copy is closed: with removeCopy the copy itself goes (its work
// written back, saved elsewhere, or never begun), with its folder, and its
// record only after them, so a kill in between leaves them recorded.
void forgetKept(bool removeCopy)
{
    std::optional<KeptRemote> &state = kept();
    if (state && removeCopy)
        removeWorkingCopy(state->local, true);
    if (state)
        state->record.drop();
    state.reset();
}

bool ownPlainFile(const QString &path, struct stat *status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0 && S_ISREG(status->st_mode)
           && status->st_uid == ::getuid();
}

// False with errno set when the file cannot be looked at.
bool statusOf(const QString &path, RemoteContent *content)
{
    const std::optional<sqldb::FileIdentity> file = sqldb::identityOf(path);
    if (!file)
        return false;
    content->file = *file;
    return true;
}

// The SHA-256 of the file's bytes, read in pieces; empty with errno set
// when it cannot be read.
QByteArray contentHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        if (errno == 0)
            errno = EIO;
        return {};
    }
    return hash.result();
}

// A journal beside path that the engine would play back at the next
// opening: a rollback journal that begins with its header, or a
// write-ahead log with frames in it.
bool hasHotJournal(const QString &path)
{
    QFile journal(path + QStringLiteral("-journal"));
    if (journal.open(QIODevice::ReadOnly)) {
        const QByteArray start = journal.read(8);
        if (!start.isEmpty() && start.at(0) != '\0')
            return true;
    }
    return QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

// Lets the engine play a stopped writer's journal back into the file, as
// its first read does. No key is needed for it: the journal holds the
// file's own pages as they lay on disk.
void playBackJournal(const QString &path)
{
    sqldb::Database file;
    file.setDatabaseFile(path);
    file.connect();
    file.close();
}

template <typename Result>
Result failure(Result result, int *code, QString *reason, int value, const QString &why)
{
    if (code)
        *code = value;
    if (reason)
        *reason = why;
    return result;
}

} // namespace

// Each working copy lies in a folder of its own here, owner-only like the
// folder itself: in the user's own data folder, which outlives a restart,
// never in the temporary folder the system empties. Its record (a
// LeftoverRecord of kind WorkingCopy, with the remote file as its target)
// is on disk before the folder or the copy is made and goes only after
// both: a copy whose program has ended is the recovery's to remove where it
// is as recorded (it holds no work), and named at the next opening of its
// remote file where it is not.
QString WorkingCopiesFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Vantrel/Coinquill/Working copies"));
}

RemoteCopyIn CopyRemoteFileIn(const QString &remote, const QString &local, int *code, QString *reason)
{
    std::optional<KeptRemote> &state = kept();
    // One working copy at a time: a second one of the same file would later
    // be written back over the first one's work. A copy is open for as long
    // as its own lock is held; one closed without letting go of its remote
    // file keeps nothing.
    if (state) {
        sqldb::FileLock probe;
        if (probe.take(state->local) == sqldb::FileLock::Result::HeldElsewhere)
            return RemoteCopyIn::HeldElsewhere;
        probe.release();
        forgetKept(false);
    }
    sqldb::FileLock lock;
    if (lock.take(remote) == sqldb::FileLock::Result::HeldElsewhere)
        return RemoteCopyIn::HeldElsewhere;
    // What an earlier write-back cut short left beside the remote file is
    // settled as a local opening settles it, now that nobody else works
    // there: a set-aside old file gives its journals back or goes, a
    // half-written file is put back, the temporary files go, and the journal
    // of a writer that was stopped is played back into the remote file. A
    // copy of the file without its journal would be half of a transaction.
    if (lock.held()) {
        AppDatabase::RecoverLeftovers(remote, nullptr);
        if (hasHotJournal(remote))
            playBackJournal(remote);
    }
    if (hasHotJournal(remote)) {
        // Undone only where the file can be written.
        struct statvfs disk {};
        const QByteArray folder = QFile::encodeName(QFileInfo(remote).absolutePath());
        const bool readOnlyDisk = ::statvfs(folder.constData(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0;
        const QString name = QFileInfo(remote).fileName();
        return failure(
            RemoteCopyIn::Failed, code, reason, QFileDevice::OpenError,
            readOnlyDisk
                ? QStringLiteral("\u201C%1\u201D holds changes that a program stopped before it had finished "
                                 "writing them, and lies on a read-only disk, where they cannot be undone. Open it "
                                 "again once its disk can be written.")
                      .arg(name)
                : QStringLiteral("\u201C%1\u201D holds changes that a program stopped before it had finished "
                                 "writing them. Open it once where it lies with File > Open, which undoes them, "
                                 "then open it as a remote file again.")
                      .arg(name));
    }
    RemoteContent before;
    if (!statusOf(remote, &before)) {
        const int cause = errno;
        return failure(RemoteCopyIn::Failed, code, reason, QFileDevice::OpenError,
                       sqldb::describeFileError(cause, remote));
    }
    const int remoteMode = FileMode(remote);
    // The copy is recorded from before it is made until its note names it: a
    // kill in between leaves a copy that holds no work, and the recovery
    // removes it (with its folder, when that was made for it alone).
    sqldb::HeldLeftoverRecord making;
    {
        sqldb::LeftoverRecord record;
        record.kind = sqldb::LeftoverKind::WorkingCopy;
        record.leftover = absolutePath(local);
        record.target = absolutePath(remote);
        const QString folder = QFileInfo(record.leftover).absolutePath();
        const QString base = absolutePath(WorkingCopiesFolder());
        if (QFileInfo(folder).absolutePath() == base)
            record.madeFolder = folder;
        making.write(record);
        // The folder after its record: a kill at any point leaves it
        // recorded, to go once empty.
        if (!record.madeFolder.isEmpty()) {
            QDir().mkpath(base);
            ::chmod(QFile::encodeName(base).constData(), 0700);
            if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
                const int cause = errno;
                return failure(RemoteCopyIn::Failed, code, reason, QFileDevice::OpenError,
                               sqldb::describeFileError(cause, local));
            }
        }
    }
    // Owner-only, as every data file the program makes.
    const int copyCode = CopyFileWhole(remote, local, reason);
    if (making.held()) {
        making.record().made = sqldb::identityOf(absolutePath(local), false);
        making.update();
    }
    if (copyCode != 0) {
        removeWorkingCopy(local, true);
        return failure(RemoteCopyIn::Failed, code, nullptr, copyCode, QString());
    }
    // Checked after the copy: a file the lock could not keep (a file system
    // without locks) may have been written meanwhile, and the copy is
    // remembered only as the content it really holds.
    RemoteContent after;
    const bool unchanged = statusOf(remote, &after) && after.sameFileAs(before);
    before.hash = unchanged ? contentHash(local) : QByteArray();
    if (before.hash.isEmpty()) {
        removeWorkingCopy(local, true);
        return failure(RemoteCopyIn::Failed, code, reason, QFileDevice::ReadError,
                       QStringLiteral("\u201C%1\u201D changed while it was being copied.")
                           .arg(QFileInfo(remote).fileName()));
    }
    state.emplace();
    state->remote = absolutePath(remote);
    state->local = absolutePath(local);
    state->lock = std::move(lock);
    state->copied = before;
    state->mode = remoteMode;
    state->unchanged = before.hash;
    state->record = std::move(making);
    noteNoWork(*state);
    return RemoteCopyIn::Copied;
}

RemoteWriteBack WriteRemoteFileBack(const QString &local, const QString &remote, int *code, QString *reason)
{
    std::optional<KeptRemote> &state = kept();
    // Nothing known of what was copied: nothing to compare with, so nothing
    // is written.
    if (!state || state->remote != absolutePath(remote) || state->local != absolutePath(local))
        return RemoteWriteBack::Changed;
    // A copy that holds what the remote file was given holds nothing to
    // write back, wherever the remote file is now.
    if (WorkingCopyUnchanged(local, remote))
        return RemoteWriteBack::Written;
    // The remote name is this program's from the look below until the new
    // content has it: another Coinquill writer to it meets the hold.
    sqldb::NameHold holdingName;
    if (holdingName.take(remote) != sqldb::NameHold::Result::Taken) {
        state->writeBackFailed = true;
        return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::RenameError,
                       holdingName.refusal(remote));
    }
    RemoteContent now;
    if (statusOf(remote, &now)) {
        if (now.sameFileAs(state->copied)) {
            now.hash = contentHash(remote);
            if (now.hash.isEmpty()) {
                const int cause = errno;
                state->writeBackFailed = true;
                return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::ReadError,
                               sqldb::describeFileError(cause, remote));
            }
        }
        if (now.hash != state->copied.hash) {
            state->changedElsewhere = true;
            state->writeBackFailed = true;
            return RemoteWriteBack::Changed;
        }
    } else if (errno != ENOENT) {
        const int cause = errno;
        state->writeBackFailed = true;
        return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::ReadError,
                       sqldb::describeFileError(cause, remote));
    }
    // (A remote file that is gone holds no one's work: the copy takes its
    // place anew.)

    // The new content is locked while it is still the temporary file, so the
    // lock is already on the remote file when the rename gives it that name:
    // no moment in which another program could take it.
    sqldb::FileLock written;
    // Set back once the new content has the remote file's name.
    state->writeBackFailed = true;
    int copyCode = 0;
    const QString temporary = CopyToTemporaryBeside(local, remote, &copyCode, reason, &written);
    if (temporary.isEmpty())
        return failure(RemoteWriteBack::Failed, code, nullptr, copyCode, QString());
    const QByteArray writtenHash = contentHash(temporary);
    if (writtenHash.isEmpty()) {
        const int cause = errno;
        sqldb::discardTemporary(temporary);
        return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::ReadError,
                       sqldb::describeFileError(cause, temporary));
    }
    // The remote file is the user's: it keeps its own mode and group (one
    // that is gone comes back as it was copied). The group goes to the new
    // content while it is still owner-only under its temporary name.
    struct stat remoteStatus {};
    const bool remoteThere = ::stat(QFile::encodeName(remote).constData(), &remoteStatus) == 0;
    const int remoteMode = remoteThere ? int(remoteStatus.st_mode & 07777) : state->mode;
    if (remoteThere && ::chown(QFile::encodeName(temporary).constData(), uid_t(-1), remoteStatus.st_gid) != 0) {
        // Not a group of the user's: the new content keeps the user's own.
    }
    QString error;
    if (!sqldb::replaceWithTemporary(
            temporary, remote,
            now.file.inode == 0 ? sqldb::TargetAgreement::nameFree()
                                : sqldb::TargetAgreement::replacing(state->copied.file),
            &error, remoteMode)) {
        // The writer's own words: another program took the file (EBUSY),
        // which a lock the file system does not keep could not stop; a
        // journal to settle first; or the plain words for the system's error.
        return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::RenameError, error);
    }
    RemoteContent after;
    if (!statusOf(remote, &after)) {
        // Written, but no longer to be found: the next write-back starts
        // afresh, as over a file that is gone.
        after = RemoteContent();
    }
    after.hash = writtenHash;
    // A file with other hard links was written over in place and keeps its
    // identity and the lock already held; a renamed one is the temporary
    // file, locked since it was made.
    const bool sameAsKept = state->lock.held() && quint64(state->lock.device()) == after.file.device
                            && quint64(state->lock.inode()) == after.file.inode;
    if (!sameAsKept) {
        if (written.held() && quint64(written.device()) == after.file.device
            && quint64(written.inode()) == after.file.inode)
            state->lock = std::move(written);
        else
            state->lock.take(remote);
    }
    state->copied = after;
    if (state->unchanged != writtenHash) {
        state->unchanged = writtenHash;
        noteNoWork(*state);
    }
    state->changedElsewhere = false;
    state->writeBackFailed = false;
    return RemoteWriteBack::Written;
}

bool WorkingCopyUnchanged(const QString &local, const QString &remote)
{
    const std::optional<KeptRemote> &state = kept();
    if (!state || state->local != absolutePath(local) || state->remote != absolutePath(remote)
        || state->unchanged.isEmpty())
        return false;
    return contentHash(local) == state->unchanged;
}

void NoteWorkingCopyOpened(const QString &local)
{
    std::optional<KeptRemote> &state = kept();
    if (!state || state->local != absolutePath(local))
        return;
    const QByteArray opened = contentHash(local);
    if (opened.isEmpty() || opened == state->unchanged)
        return;
    state->unchanged = opened;
    noteNoWork(*state);
}

bool RemoteFileChangedElsewhere()
{
    const std::optional<KeptRemote> &state = kept();
    return state && state->changedElsewhere;
}

void TellRemoteFileChanged(const QString &remote, QWidget *parent)
{
    Interaction::current().message(
        parent,
        QStringLiteral("The remote file \u201C%1\u201D has been changed since it was opened here, so your work was "
                       "not copied back over it.")
            .arg(QDir::toNativeSeparators(remote)),
        QStringLiteral("Your work is still open. To keep it, save it under another name with File > Save As..., "
                       "then compare it with the remote file."));
}

bool RemoteWriteBackFailed()
{
    const std::optional<KeptRemote> &state = kept();
    return state && state->writeBackFailed;
}

bool RemoteWriteBackBlocked()
{
    const std::optional<KeptRemote> &state = kept();
    if (!state)
        return false;
    if (state->writeBackFailed || state->changedElsewhere)
        return true;
    const QByteArray folder = QFile::encodeName(QFileInfo(state->remote).absolutePath());
    // The new content is written whole beside the remote file before it
    // takes its name: the folder must take a file as big as the copy.
    struct statvfs disk {};
    if (::access(folder.constData(), W_OK | X_OK) != 0 || ::statvfs(folder.constData(), &disk) != 0
        || (disk.f_flag & ST_RDONLY) != 0)
        return true;
    const qint64 room = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    if (room < QFileInfo(state->local).size())
        return true;
    RemoteContent now;
    if (!statusOf(state->remote, &now))
        return errno != ENOENT;
    return !now.sameFileAs(state->copied) && contentHash(state->remote) != state->copied.hash;
}

void NoteRemoteWriteBackFailed()
{
    if (std::optional<KeptRemote> &state = kept())
        state->writeBackFailed = true;
}

bool AskToLeaveWorkingCopy(const QString &remote, const QString &local, QWidget *parent)
{
    const int answer = Interaction::current().ask(
        parent,
        QStringLiteral("Your work could not be written back to the remote file \u201C%1\u201D.")
            .arg(QDir::toNativeSeparators(remote)),
        QStringLiteral("It is kept in the working copy \u201C%1\u201D, which only you can read. You can quit now and "
                       "leave your work there (the next opening of the remote file reminds you of it), or stay and "
                       "save it under another name with File > Save As...")
            .arg(QDir::toNativeSeparators(local)),
        {QStringLiteral("&Quit and Keep the Working Copy"), QStringLiteral("&Don't Quit")}, 1, 1,
        QStringLiteral("Quit?"));
    return answer == 0;
}

void LeaveWorkingCopy()
{
    std::optional<KeptRemote> &state = kept();
    if (state) {
        // The record stays: the copy is left behind from now on.
        leftHere().insert(state->record.record().series);
        state->record.release();
    }
    forgetKept(false);
}

QStringList LeftWorkingCopies(const QString &remote)
{
    QStringList found;
    const QString wanted = absolutePath(remote);
    for (const sqldb::LeftoverRecord &record : sqldb::leftoverRecords()) {
        if (record.kind != sqldb::LeftoverKind::WorkingCopy || record.target != wanted)
            continue;
        // Its program still has the copy (this one included, unless it
        // left it behind).
        if (sqldb::madeByLiveProcess(record) && !leftHere().contains(record.series))
            continue;
        if (!sqldb::recordProvesItsLeftover(record, QString())) {
            sqldb::refuseLeftoverRecord(record);
            continue;
        }
        const QString local = record.leftover;
        struct stat copy {};
        if (::lstat(QFile::encodeName(local).constData(), &copy) != 0) {
            // Nothing left to tell of.
            if (errno == ENOENT) {
                removeWorkingCopy(local, !record.madeFolder.isEmpty());
                sqldb::dropLeftoverRecord(record);
            }
            continue;
        }
        if (!ownPlainFile(local, &copy))
            continue;
        // A copy as its program last wrote it while it held no work, or
        // that holds what the remote file holds now, keeps no work: it
        // goes, then its record.
        const std::optional<sqldb::FileIdentity> now = sqldb::identityOf(local, false);
        const QByteArray copyHash = contentHash(local);
        const bool noWork = (now && record.made && now->unchangedSince(*record.made))
                            || (!copyHash.isEmpty() && copyHash == contentHash(remote));
        if (noWork) {
            removeWorkingCopy(local, !record.madeFolder.isEmpty());
            sqldb::dropLeftoverRecord(record);
            continue;
        }
        found << local;
    }
    found.sort();
    return found;
}

void TellLeftWorkingCopies(const QString &remote, QWidget *parent)
{
    for (const QString &local : LeftWorkingCopies(remote)) {
        // Work of the user's alone, whatever mode the remote file had.
        ::chmod(QFile::encodeName(local).constData(), 0600);
        Interaction::current().message(
            parent,
            QStringLiteral("Work on \u201C%1\u201D that was never written back is kept at:\n\n%2")
                .arg(QFileInfo(remote).fileName(), QDir::toNativeSeparators(local)),
            QStringLiteral("A Coinquill program that had this remote file open ended before it wrote its work back. "
                           "That working copy has been left where it is, readable only by you, and nothing has been "
                           "deleted. To keep its work, open it with File > Open and save it under another name with "
                           "File > Save As..."));
    }
}

void ReleaseRemoteFile()
{
    forgetKept(true);
}

} // namespace DataHelpers
