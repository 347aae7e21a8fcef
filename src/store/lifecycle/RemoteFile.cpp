#include "store/lifecycle/RemoteFile.h"

#include "core/Interaction.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "store/lifecycle/FileCopy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>
#include <sys/stat.h>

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
        state.reset();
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
    const int copyCode = CopyFileWhole(remote, local, reason);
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
                return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::ReadError,
                               sqldb::describeFileError(cause, remote));
            }
        }
        if (now.hash != state->copied.hash) {
            state->changedElsewhere = true;
            return RemoteWriteBack::Changed;
        }
    } else if (errno != ENOENT) {
        const int cause = errno;
        return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::ReadError,
                       sqldb::describeFileError(cause, remote));
    }
    // (A remote file that is gone holds no one's work: the copy takes its
    // place anew.)

    // The new content is locked while it is still the temporary file, so the
    // lock is already on the remote file when the rename gives it that name:
    // no moment in which another program could take it.
    sqldb::FileLock written;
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
    if (!sqldb::replaceWithTemporary(temporary, remote, &error, FileMode(local))) {
        // EBUSY: another program took the file, which a lock the file system
        // does not keep could not stop; the writer's message says so.
        const int cause = errno;
        return failure(RemoteWriteBack::Failed, code, reason, QFileDevice::RenameError,
                       cause == EBUSY && !error.isEmpty() ? error : sqldb::describeFileError(cause, remote));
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

void ReleaseRemoteFile()
{
    kept().reset();
}

} // namespace DataHelpers
