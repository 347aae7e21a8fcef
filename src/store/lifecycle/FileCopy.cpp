/*
 * Copies data files by way of a temporary file beside the target, and answers questions about
 * files on disk. CopyFileWhole has CopyToTemporaryBeside write and lock the bytes, lets an
 * optional step work on the result, then has sqldb::replaceWithTemporary give it the target's
 * name. A failure before that last step discards the temporary file. Codes and reasons travel back
 * through the return value and the optional pointers.
 */
#include "store/lifecycle/FileCopy.h"

#include "core/ErrorReport.h"
#include "platform/sql/FileErrors.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/SqlDatabase.h"
#include "platform/sql/SqlRecordSet.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace DataHelpers {

// On success the temporary file is complete and closed but still there: the caller must either
// move it into place or discard it.
QString CopyToTemporaryBeside(const QString &source, const QString &target, int *code, QString *reason,
                              sqldb::FileLock *hold)
{
    // errno is read right after the call that failed, before any clean-up.
    const auto failed = [code, reason](int value, int systemError, const QString &file) {
        if (code)
            *code = value;
        if (reason)
            *reason = sqldb::describeFileError(systemError, file);
        return QString();
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        const int cause = errno;
        // The fallback keeps the code from being 0, which CopyFileWhole's callers would read as
        // success.
        return failed(in.error() ? in.error() : QFileDevice::OpenError, cause, source);
    }
    // The program's own temporary name beside the real target, so a crash
    // leaves a file the next backup or opening knows to remove.
    QString error;
    int made = -1;
    const QString temporary = sqldb::createTemporaryBeside(target, &error, hold, &made);
    if (temporary.isEmpty()) {
        const int cause = errno;
        return failed(QFileDevice::OpenError, cause, target);
    }
    // Written through the descriptor it was made with, never reopened by
    // its name.
    QFile out;
    // AutoCloseHandle passes the descriptor to the QFile, so later exits only close out; when this
    // open fails the descriptor is still ours and is closed by hand.
    if (!out.open(made, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        const int cause = errno;
        ::close(made);
        sqldb::discardTemporary(temporary);
        return failed(out.error() ? out.error() : QFileDevice::OpenError, cause, target);
    }
    // Pieces of 65536 bytes keep memory use flat whatever the file's size: a file of 150000 bytes
    // is read as 65536, 65536 and 18928, and the next read gives 0 and ends the loop.
    static constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), kChunk);
        if (read < 0) {
            const int cause = errno;
            out.close();
            sqldb::discardTemporary(temporary);
            return failed(in.error() ? in.error() : QFileDevice::ReadError, cause, source);
        }
        if (read == 0)
            break;
        // A short write counts as a failure too, since going on would leave a gap in the copy.
        if (out.write(buffer.constData(), read) != read) {
            const int cause = errno;
            // Taken before close(), which can reset the file's error.
            const int writeCode = out.error();
            out.close();
            sqldb::discardTemporary(temporary);
            return failed(writeCode ? writeCode : QFileDevice::WriteError, cause, target);
        }
    }
    // QFile buffers what it writes, so a full disk may show only here; close() returns nothing
    // that would tell.
    if (!out.flush()) {
        const int cause = errno;
        out.close();
        sqldb::discardTemporary(temporary);
        return failed(QFileDevice::WriteError, cause, target);
    }
    out.close();
    return temporary;
}

int CopyFileWhole(const QString &source, const QString &target, QString *reason)
{
    return CopyFileWhole(source, target, sqldb::agreementFor(target), reason);
}

int CopyFileWhole(const QString &source, const QString &target, const sqldb::TargetAgreement &agreement,
                  QString *reason, const CopyStep &beforeRename)
{
    int code = 0;
    // Declared in this scope so that the lock on the temporary file lasts through beforeRename and
    // the replacement.
    sqldb::FileLock working;
    const QString temporary = CopyToTemporaryBeside(source, target, &code, reason, &working);
    if (temporary.isEmpty())
        return code;
    if (beforeRename) {
        code = beforeRename(temporary, reason);
        if (code != 0) {
            sqldb::discardTemporary(temporary);
            return code;
        }
    }
    QString error;
    if (!sqldb::replaceWithTemporary(temporary, target, agreement, &error)) {
        // The writer's own words: a held file, a name just taken, a journal
        // to settle first, or the plain words for the system's error.
        const int cause = errno;
        if (reason)
            *reason = error;
        // A held target gets a code of its own, so callers can tell it from other failures: EBUSY
        // gives 1000, while ENOSPC, for example, gives RenameError.
        return cause == EBUSY ? kTargetHeldElsewhere : int(QFileDevice::RenameError);
    }
    return 0;
}

QString CopyFailureMessage(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + ErrorReport::endOfLine() + reason;
}

bool OpensWhole(const QString &path, const QByteArray &key)
{
    sqldb::Database copy;
    copy.setDatabaseFile(path);
    copy.setEncryptionKey(key);
    if (!copy.connect())
        return false;
    auto check = copy.select(QStringLiteral("PRAGMA quick_check"));
    // A sound database answers the check with the single row "ok", a damaged one with descriptions
    // of its problems. No result, or one without rows, counts as not whole.
    const bool whole = check && !check->eof() && check->fieldAt(0).stringValue() == QLatin1String("ok");
    // The record set goes before the connection it reads from is closed.
    check.reset();
    copy.close();
    return whole;
}

int FileMode(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    return int(status.st_mode & 07777);
}

// Compares device and inode together, because inode numbers are unique only within one file
// system. If either path cannot be looked up the answer is false, even when both texts are equal.
bool IsSameFile(const QString &a, const QString &b)
{
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

} // namespace DataHelpers
