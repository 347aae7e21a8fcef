#include "store/lifecycle/RemoteFile.h"

#include "core/Interaction.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/FileCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace DataHelpers {

namespace {

// What the remote file was when it was copied (or last written back). The
// identity and times catch a replaced or rewritten file cheaply; the hash
// catches a rewrite that kept the size and put the time back.
struct RemoteContent
{
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    QByteArray hash;

    bool sameFileAs(const RemoteContent &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
    }
};

struct KeptRemote
{
    QString remote;
    QString local;
    sqldb::FileLock lock;
    RemoteContent copied;
    bool changedElsewhere = false;
    bool writeBackFailed = false;
    // The working copy's note (see notesFolder), locked for as long as this
    // program keeps the copy.
    QString notePath;
    sqldb::FileLock noteLock;
};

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

// Where each working copy is noted while its program has it: in the user's
// own data folder (owner-only), not in the shared temporary folder, under a
// name nobody can foresee. A note holds its program's id, the remote path
// and the working copy's path, each ended by a NUL (no path holds one), and
// its program keeps it locked: a note whose lock is free belongs to a
// program that has ended without writing its work back.
QString notesFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Vantrel/Coinquill/Working copies"));
}

// Without a note the copy works all the same; only a crash goes unnoticed.
void writeNote(KeptRemote &state)
{
    const QString folder = notesFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("XXXXXXXXXXXX.note")));
    file.setAutoRemove(false);
    if (!file.open())
        return;
    if (state.noteLock.takeOpen(int(file.handle())) != sqldb::FileLock::Result::Taken) {
        file.remove();
        return;
    }
    QByteArray text = QByteArray::number(qint64(::getpid()));
    text += '\0';
    text += QFile::encodeName(state.remote);
    text += '\0';
    text += QFile::encodeName(state.local);
    text += '\0';
    if (file.write(text) != text.size() || !file.flush()) {
        state.noteLock.release();
        file.remove();
        return;
    }
    state.notePath = file.fileName();
}

// The copy is closed: its note goes.
void forgetKept()
{
    std::optional<KeptRemote> &state = kept();
    if (state && !state->notePath.isEmpty())
        QFile::remove(state->notePath);
    state.reset();
}

bool ownPlainFile(const QString &path, struct stat *status)
{
    return ::lstat(QFile::encodeName(path).constData(), status) == 0 && S_ISREG(status->st_mode)
           && status->st_uid == ::getuid();
}

bool processAlive(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// False with errno set when the file cannot be looked at.
bool statusOf(const QString &path, RemoteContent *content)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    content->device = status.st_dev;
    content->inode = status.st_ino;
    content->size = qint64(status.st_size);
    content->modifiedSeconds = qint64(status.st_mtim.tv_sec);
    content->modifiedNanoseconds = qint64(status.st_mtim.tv_nsec);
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
        forgetKept();
    }
    sqldb::FileLock lock;
    if (lock.take(remote) == sqldb::FileLock::Result::HeldElsewhere)
        return RemoteCopyIn::HeldElsewhere;
    // What an earlier write-back cut short left beside the remote file goes
    // (a half-written file put back first), now that nobody else works there.
    if (lock.held())
        sqldb::removeTemporaryLeftovers(remote);
    RemoteContent before;
    if (!statusOf(remote, &before)) {
        const int cause = errno;
        return failure(RemoteCopyIn::Failed, code, reason, QFileDevice::OpenError,
                       sqldb::describeFileError(cause, remote));
    }
    // Owner-only, as every data file the program makes.
    const int copyCode = CopyFileWhole(remote, local, reason, kDataFileMode);
    if (copyCode != 0)
        return failure(RemoteCopyIn::Failed, code, nullptr, copyCode, QString());
    // Checked after the copy: a file the lock could not keep (a file system
    // without locks) may have been written meanwhile, and the copy is
    // remembered only as the content it really holds.
    RemoteContent after;
    const bool unchanged = statusOf(remote, &after) && after.sameFileAs(before);
    before.hash = unchanged ? contentHash(local) : QByteArray();
    if (before.hash.isEmpty()) {
        QFile::remove(local);
        return failure(RemoteCopyIn::Failed, code, reason, QFileDevice::ReadError,
                       QStringLiteral("\u201C%1\u201D changed while it was being copied.")
                           .arg(QFileInfo(remote).fileName()));
    }
    state.emplace();
    state->remote = absolutePath(remote);
    state->local = absolutePath(local);
    state->lock = std::move(lock);
    state->copied = before;
    writeNote(*state);
    return RemoteCopyIn::Copied;
}

RemoteWriteBack WriteRemoteFileBack(const QString &local, const QString &remote, int *code, QString *reason)
{
    std::optional<KeptRemote> &state = kept();
    // Nothing known of what was copied: nothing to compare with, so nothing
    // is written.
    if (!state || state->remote != absolutePath(remote) || state->local != absolutePath(local))
        return RemoteWriteBack::Changed;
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
        QFile::remove(temporary);
        return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::ReadError,
                       sqldb::describeFileError(cause, temporary));
    }
    QString error;
    if (!sqldb::replaceWithTemporary(
            temporary, remote,
            now.inode == 0 ? sqldb::TargetAgreement::nameFree()
                           : sqldb::TargetAgreement::replacing({quint64(state->copied.device),
                                                                quint64(state->copied.inode), state->copied.size,
                                                                state->copied.modifiedSeconds,
                                                                state->copied.modifiedNanoseconds}),
            &error, FileMode(local))) {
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
    const bool sameAsKept = state->lock.held() && state->lock.device() == after.device
                            && state->lock.inode() == after.inode;
    if (!sameAsKept) {
        if (written.held() && written.device() == after.device && written.inode() == after.inode)
            state->lock = std::move(written);
        else
            state->lock.take(remote);
    }
    state->copied = after;
    state->changedElsewhere = false;
    state->writeBackFailed = false;
    return RemoteWriteBack::Written;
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
        // The note stays, free: the copy is left behind from now on.
        state->noteLock.release();
        state->notePath.clear();
        KeepRemoteWorkingFolder();
    }
    forgetKept();
}

QStringList LeftWorkingCopies(const QString &remote)
{
    QStringList found;
    const QString folder = notesFolder();
    if (folder.isEmpty())
        return found;
    const QString wanted = absolutePath(remote);
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.note")}, QDir::Files | QDir::Hidden)) {
        const QString notePath = dir.filePath(name);
        struct stat status {};
        if (!ownPlainFile(notePath, &status))
            continue;
        // Its program still has the copy (this one included).
        sqldb::FileLock probe;
        const sqldb::FileLock::Result owner = probe.take(notePath);
        if (owner == sqldb::FileLock::Result::HeldElsewhere)
            continue;
        QFile note(notePath);
        if (!note.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = note.read(65536).split('\0');
        note.close();
        if (fields.size() != 4 || !fields.at(3).isEmpty())
            continue;
        // A file system that keeps no locks: the program's id says it.
        if (owner != sqldb::FileLock::Result::Taken && processAlive(fields.at(0).toLongLong()))
            continue;
        if (QFile::decodeName(fields.at(1)) != wanted)
            continue;
        const QString local = QFile::decodeName(fields.at(2));
        struct stat copy {};
        if (::lstat(QFile::encodeName(local).constData(), &copy) != 0) {
            // Nothing left to tell of.
            if (errno == ENOENT)
                QFile::remove(notePath);
            continue;
        }
        if (ownPlainFile(local, &copy))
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
    forgetKept();
}

} // namespace DataHelpers
