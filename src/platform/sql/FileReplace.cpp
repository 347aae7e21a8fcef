#include "platform/sql/FileReplace.h"

#include "platform/sql/FileSetAside.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

const QString kTemporaryMark = QStringLiteral(".cqtmp-");
// The old content of a file being written over in place, kept until the new
// content is complete; its presence means the writing did not finish.
const QString kUndoMark = QStringLiteral(".cqundo");

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool syncFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the first limit bytes of from (all of them with a negative limit)
// over to's content, in place, and flushes them.
bool copyContentOver(const QByteArray &from, const QByteArray &to, qint64 limit = -1)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    qint64 left = limit;
    for (;;) {
        const std::size_t wanted = left < 0 ? sizeof buffer : std::size_t(std::min<qint64>(left, sizeof buffer));
        if (wanted == 0)
            break;
        const ssize_t read = ::read(in, buffer, wanted);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            ok = read == 0 && left <= 0;
            break;
        }
        if (left > 0)
            left -= read;
        ssize_t written = 0;
        while (written < read) {
            const ssize_t n = ::write(out, buffer + written, std::size_t(read - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            written += n;
        }
        if (!ok)
            break;
    }
    ok = ::fsync(out) == 0 && ok;
    ::close(out);
    ::close(in);
    return ok;
}

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

QString undoPathOf(const QString &realPath)
{
    const QFileInfo real(realPath);
    return real.absoluteDir().filePath(QStringLiteral(".%1%2").arg(real.fileName(), kUndoMark));
}

void syncFolderOf(const QString &realPath)
{
    syncFile(QFile::encodeName(QFileInfo(realPath).absolutePath()));
}

// An undo copy holds the old content followed by a record of what it
// protects: the identity of the file being written over and the hashes of
// the blocks of its old and of its new content. With them an opening tells a
// half-written file (a prefix of the new content, or of the old one while it
// was being put back: the old content goes back) from one that is complete,
// old or new, or has changed since (the copy is of no use any more).
constexpr qint64 kUndoBlock = 1 << 16;
constexpr qint64 kHashSize = 32;
const QByteArray kUndoRecordMark("CQUNDO2\n", 8);
const QByteArray kUndoEndMark("CQUNDO2E", 8);

struct UndoRecord
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 oldSize = 0;
    qint64 newSize = 0;
    QList<QByteArray> oldHashes;
    QList<QByteArray> newHashes;
};

// The hashes of the blocks of the file at path; nothing when it cannot be read.
std::optional<QList<QByteArray>> blockHashesOf(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> hashes;
    for (;;) {
        const QByteArray block = file.read(kUndoBlock);
        if (block.isEmpty())
            break;
        hashes << QCryptographicHash::hash(block, QCryptographicHash::Sha256);
    }
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return hashes;
}

QByteArray encodeRecord(const UndoRecord &record)
{
    QByteArray data = kUndoRecordMark;
    const auto add = [&data](quint64 value) { data.append(reinterpret_cast<const char *>(&value), sizeof value); };
    add(record.device);
    add(record.inode);
    add(quint64(record.oldSize));
    add(quint64(record.newSize));
    add(quint64(record.oldHashes.size()));
    add(quint64(record.newHashes.size()));
    for (const QByteArray &hash : record.oldHashes + record.newHashes)
        data += hash;
    add(quint64(data.size()));
    data += kUndoEndMark;
    return data;
}

// The record at the end of an undo copy; nothing for a copy without one (of
// an older version of the program) or one that cannot be read.
std::optional<UndoRecord> readRecord(const QString &undoPath)
{
    QFile file(undoPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    constexpr qint64 kTail = 8 + 8;
    if (size < kTail || !file.seek(size - kTail))
        return std::nullopt;
    const QByteArray tail = file.read(kTail);
    if (tail.size() != kTail || tail.mid(8) != kUndoEndMark)
        return std::nullopt;
    quint64 length = 0;
    std::memcpy(&length, tail.constData(), sizeof length);
    constexpr qint64 kFixed = 8 + 6 * 8;
    if (qint64(length) < kFixed || qint64(length) > size - kTail || !file.seek(size - kTail - qint64(length)))
        return std::nullopt;
    const QByteArray data = file.read(qint64(length));
    if (data.size() != qint64(length) || !data.startsWith(kUndoRecordMark))
        return std::nullopt;
    const auto at = [&data](int index) {
        quint64 value = 0;
        std::memcpy(&value, data.constData() + 8 + index * 8, sizeof value);
        return value;
    };
    UndoRecord record;
    record.device = at(0);
    record.inode = at(1);
    record.oldSize = qint64(at(2));
    record.newSize = qint64(at(3));
    const quint64 oldBlocks = at(4);
    const quint64 newBlocks = at(5);
    if (oldBlocks > quint64(length) || newBlocks > quint64(length)
        || qint64(oldBlocks + newBlocks) * kHashSize != qint64(length) - kFixed
        || record.oldSize != size - kTail - qint64(length))
        return std::nullopt;
    for (quint64 i = 0; i < oldBlocks + newBlocks; ++i) {
        const QByteArray hash = data.mid(int(kFixed + qint64(i) * kHashSize), int(kHashSize));
        (i < oldBlocks ? record.oldHashes : record.newHashes) << hash;
    }
    return record;
}

// Where undo copies are noted by the identity of the file they protect, so
// an opening through another link of the file, in another folder, finds them.
QString undoNotesFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QStringLiteral("Vantrel/Coinquill/Undo"));
}

QString undoNotePath(quint64 device, quint64 inode)
{
    const QString folder = undoNotesFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("%1-%2").arg(device).arg(inode));
}

void noteUndo(quint64 device, quint64 inode, const QString &undoPath)
{
    const QString note = undoNotePath(device, inode);
    if (note.isEmpty() || !QDir().mkpath(QFileInfo(note).absolutePath()))
        return;
    QFile file(note);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(QFile::encodeName(undoPath));
}

void dropUndoNote(quint64 device, quint64 inode, const QString &undoPath)
{
    const QString note = undoNotePath(device, inode);
    QFile file(note);
    if (!note.isEmpty() && file.open(QIODevice::ReadOnly) && QFile::decodeName(file.readAll()) == undoPath) {
        file.close();
        QFile::remove(note);
    }
}

void dropUndo(const QString &undoPath, const std::optional<UndoRecord> &record)
{
    ::unlink(QFile::encodeName(undoPath).constData());
    syncFolderOf(undoPath);
    if (record)
        dropUndoNote(record->device, record->inode, undoPath);
}

enum class Match { Complete, Prefix, Other };

// How the file's content stands to content of the given size and block
// hashes. The rewrite truncates the file and writes from its start, so a
// cut-short write leaves a prefix; its last block may be cut anywhere and is
// not compared.
Match compareBlocks(QFile &file, qint64 fileSize, qint64 size, const QList<QByteArray> &hashes)
{
    if (fileSize > size || !file.seek(0))
        return Match::Other;
    for (qint64 index = 0;; ++index) {
        const QByteArray block = file.read(kUndoBlock);
        if (block.isEmpty())
            break;
        if (block.size() < kUndoBlock && qint64(block.size()) + index * kUndoBlock < size)
            break;
        if (index >= hashes.size() || QCryptographicHash::hash(block, QCryptographicHash::Sha256) != hashes.at(index))
            return Match::Other;
    }
    return fileSize == size ? Match::Complete : Match::Prefix;
}

// A copy of this program's own kind whose record cannot be read is never
// taken for an older program's copy: its tail is no content.
bool endsWithRecordMark(const QString &undoPath)
{
    QFile file(undoPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kUndoEndMark.size()
        || !file.seek(file.size() - kUndoEndMark.size()))
        return false;
    return file.read(kUndoEndMark.size()) == kUndoEndMark;
}

enum class UndoState { NotThisFile, HalfWritten, Done };

// Whether the file at path is a whole plain database: as long as its header
// says, and opened without a key (read only, so a hot journal beside it is
// left for the opening to settle) it passes the engine's quick check.
bool opensWhole(const QString &path)
{
    // The engine takes an empty file for a new database, and reads past the
    // end of one cut short as zeros: the header's page count says how long
    // the file should be.
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray head = file.read(100);
        if (head.size() < 100 || !head.startsWith(QByteArray("SQLite format 3\0", 16)))
            return false;
        const auto byte = [&head](int at) { return quint32(quint8(head.at(at))); };
        const quint32 pageSize = (byte(16) << 8 | byte(17)) == 1 ? 65536 : (byte(16) << 8 | byte(17));
        const quint32 pages = byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31);
        if (pageSize < 512 || pages == 0 || qint64(pageSize) * pages > file.size())
            return false;
    }
    sqlite3 *db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    bool whole = sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt *check = nullptr;
    if (whole)
        whole = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK && check
            && sqlite3_step(check) == SQLITE_ROW
            && qstrcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
    sqlite3_finalize(check);
    sqlite3_close(db);
    return whole;
}

// What the undo copy at undoPath is to the file at realPath.
UndoState judgeUndo(const QString &undoPath, const std::optional<UndoRecord> &record, const QString &realPath)
{
    struct stat status {};
    if (::stat(QFile::encodeName(realPath).constData(), &status) != 0)
        return UndoState::NotThisFile;
    // An older program's copy says nothing of its file: only the one beside
    // the file's own name is taken for it, and it goes back only over content
    // cut short. A file that opens and passes the engine's check holds what
    // was written since (perhaps much later), which the copy would undo.
    if (!record) {
        if (undoPath != undoPathOf(realPath) || endsWithRecordMark(undoPath))
            return UndoState::NotThisFile;
        return opensWhole(realPath) ? UndoState::Done : UndoState::HalfWritten;
    }
    if (record->device != quint64(status.st_dev) || record->inode != quint64(status.st_ino))
        return UndoState::NotThisFile;
    QFile file(realPath);
    if (!file.open(QIODevice::ReadOnly))
        return UndoState::NotThisFile;
    const qint64 size = qint64(status.st_size);
    // The new content cut short, or the old one cut short while it was being
    // put back: the old content goes back. Complete content of either kind,
    // or anything else (a change committed since rewrites the first page),
    // has no more use for the copy.
    const Match asNew = compareBlocks(file, size, record->newSize, record->newHashes);
    if (asNew == Match::Prefix)
        return UndoState::HalfWritten;
    if (asNew == Match::Complete)
        return UndoState::Done;
    return compareBlocks(file, size, record->oldSize, record->oldHashes) == Match::Prefix ? UndoState::HalfWritten
                                                                                          : UndoState::Done;
}

// Puts the undo copy's old content back over the file when the file is the
// half-written content the copy was made for, and drops the copy when it is
// complete or changed since. False (the copy kept for the next try) when the
// file cannot be written; a copy of another file is left alone.
bool settleUndo(const QString &undoPath, const QString &realPath)
{
    const std::optional<UndoRecord> record = readRecord(undoPath);
    switch (judgeUndo(undoPath, record, realPath)) {
    case UndoState::NotThisFile:
        // Its own file may still live under another link: left for that.
        return true;
    case UndoState::Done:
        dropUndo(undoPath, record);
        return true;
    case UndoState::HalfWritten:
        break;
    }
    if (!copyContentOver(QFile::encodeName(undoPath), QFile::encodeName(realPath), record ? record->oldSize : -1))
        return false;
    dropUndo(undoPath, record);
    return true;
}

// Writes from over the file at realPath in place, so its other hard links
// see the new content too. The old content is first kept complete under the
// undo name, with a record of the new content, so a crash in the middle
// leaves something to restore: the next opening of the file, through any of
// its links, puts it back.
bool writeOverInPlace(const QByteArray &from, const QString &realPath)
{
    const QByteArray to = QFile::encodeName(realPath);
    const QString undo = undoPathOf(realPath);
    const QByteArray undoName = QFile::encodeName(undo);
    struct stat target {};
    struct stat source {};
    const std::optional<QList<QByteArray>> newHashes = blockHashesOf(from);
    const std::optional<QList<QByteArray>> oldHashes = blockHashesOf(to);
    if (::stat(to.constData(), &target) != 0 || ::stat(from.constData(), &source) != 0 || !newHashes
        || !oldHashes) {
        return false;
    }
    UndoRecord record;
    record.device = quint64(target.st_dev);
    record.inode = quint64(target.st_ino);
    record.oldSize = qint64(target.st_size);
    record.newSize = qint64(source.st_size);
    record.oldHashes = *oldHashes;
    record.newHashes = *newHashes;
    // Owner-only while written; it is renamed to the undo name only once whole.
    FileLock keepingLock;
    const QString keeping = createTemporaryBeside(realPath, nullptr, &keepingLock);
    if (keeping.isEmpty())
        return false;
    const QByteArray keepingName = QFile::encodeName(keeping);
    bool kept = copyContentOver(to, keepingName);
    if (kept) {
        const QByteArray data = encodeRecord(record);
        const int fd = ::open(keepingName.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        kept = fd >= 0 && writeAll(fd, data.constData(), std::size_t(data.size())) && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
    }
    if (kept) {
        noteUndo(record.device, record.inode, undo);
        kept = std::rename(keepingName.constData(), undoName.constData()) == 0;
    }
    if (!kept) {
        const int cause = errno;
        ::unlink(keepingName.constData());
        dropUndoNote(record.device, record.inode, undo);
        errno = cause;
        return false;
    }
    syncFolderOf(realPath);
    if (!copyContentOver(from, to)) {
        const int cause = errno;
        settleUndo(undo, realPath);
        errno = cause;
        return false;
    }
    dropUndo(undo, record);
    return true;
}

// The undo copies that may belong to the file at realPath: the one beside
// its name, those beside other names in its folder, and the one noted under
// its identity (beside a link in another folder).
QStringList undoCandidates(const QString &realPath)
{
    QStringList found;
    const QString own = undoPathOf(realPath);
    if (QFileInfo::exists(own))
        found << own;
    struct stat status {};
    if (::stat(QFile::encodeName(realPath).constData(), &status) != 0 || status.st_nlink < 2)
        return found;
    const QDir dir = QFileInfo(realPath).absoluteDir();
    for (const QString &name :
         dir.entryList({QStringLiteral(".*%1").arg(kUndoMark)}, QDir::Files | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(name);
        if (!found.contains(path))
            found << path;
    }
    QFile note(undoNotePath(quint64(status.st_dev), quint64(status.st_ino)));
    if (note.open(QIODevice::ReadOnly)) {
        const QString noted = QFile::decodeName(note.readAll());
        if (QFileInfo::exists(noted) && !found.contains(noted))
            found << noted;
        else if (!QFileInfo::exists(noted)) {
            note.close();
            note.remove();
        }
    }
    return found;
}

// Gives from the name to, but never in place of a file that has that name
// by now: false with errno EEXIST when one has. A file system that knows no
// such rename gets a hard link made and the old name removed, which refuses
// an existing name alike.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return false;
    // Neither (a file system without links): the name is looked at once
    // more, as close to the rename as can be.
    if (::access(to.constData(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.constData(), to.constData()) == 0;
}

} // namespace

QString realFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A dangling link: follow it as far as it goes, so a new file is made
    // where the link points.
    QFileInfo at = info;
    for (int depth = 0; depth < 40 && at.isSymLink(); ++depth)
        at.setFile(at.symLinkTarget());
    return at.absoluteFilePath();
}

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    FileIdentity file;
    file.device = quint64(status.st_dev);
    file.inode = quint64(status.st_ino);
    file.size = qint64(status.st_size);
    file.modifiedSeconds = qint64(status.st_mtim.tv_sec);
    file.modifiedNanoseconds = qint64(status.st_mtim.tv_nsec);
    return file;
}

TargetAgreement agreementFor(const QString &path)
{
    const std::optional<FileIdentity> file = identityOf(realFilePath(path));
    return file ? TargetAgreement::replacing(*file) : TargetAgreement::nameFree();
}

QString createTemporaryBeside(const QString &target, QString *error, FileLock *hold)
{
    const QFileInfo real(realFilePath(target));
    QTemporaryFile file(real.absoluteDir().filePath(QStringLiteral(".%1%2XXXXXX").arg(real.fileName(), kTemporaryMark)));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return {};
    }
    if (hold && hold->takeOpen(file.handle()) != FileLock::Result::Taken) {
        const int cause = errno;
        if (error)
            *error = systemError();
        file.remove();
        errno = cause;
        return {};
    }
    return file.fileName();
}

bool replaceWithTemporary(const QString &temporary, const QString &target, const TargetAgreement &agreement,
                          QString *error, int sourceMode)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QString realPath = realFilePath(target);
    const QByteArray to = QFile::encodeName(realPath);
    // errno stays that of the failure, for the caller's description of it.
    const auto fail = [&](const QString &message) {
        const int cause = errno;
        if (error)
            *error = message;
        ::unlink(from.constData());
        errno = cause;
        return false;
    };
    // The plain words for the system error just met, naming the target.
    const auto failDescribed = [&] {
        const int cause = errno;
        const QString message = describeFileError(cause, target);
        errno = cause;
        return fail(message);
    };
    // A name the user chose free is only ever taken free: a file that
    // another program put there since is its own, and is not even locked.
    if (agreement.nameWasFree() && ::access(to.constData(), F_OK) == 0) {
        errno = EEXIST;
        return fail(describeFileError(EEXIST, target));
    }
    // Asked as the file is written, not when the user was: another program
    // may have opened the target since. The guard keeps it off the target
    // until the new content has its place, in place over a hard link too.
    TargetGuard guard;
    if (!guard.check(realPath, nullptr)) {
        errno = EBUSY;
        return fail(openElsewhereMessage(target));
    }
    // A file agreed to be replaced is replaced only while it is that file:
    // looked at under the guard, which keeps every other Coinquill off it
    // from here to the rename.
    struct stat old {};
    const bool exists = !agreement.nameWasFree();
    if (exists) {
        const std::optional<FileIdentity> now = identityOf(realPath);
        if (!now || *now != agreement.file() || ::stat(to.constData(), &old) != 0) {
            errno = EEXIST;
            return fail(now ? QStringLiteral("\u201C%1\u201D was changed by another program after you chose to "
                                             "replace it, so it was not written over. Choose another name.")
                                  .arg(QFileInfo(target).fileName())
                            : QStringLiteral("\u201C%1\u201D was moved or removed by another program after you chose "
                                             "to replace it, so nothing was written in its place. Choose another name.")
                                  .arg(QFileInfo(target).fileName()));
        }
    }
    if (!syncFile(from))
        return failDescribed();
    // The old file's journals never meet the new file: they go aside with it.
    // Only an old file that the guard keeps is set aside: under a name that
    // was free at the answer, a file and journals that appeared since are
    // another program's live work, and only the rename that refuses to
    // replace them acts there.
    JournalSetAside journals;
    if (exists) {
        QString message;
        if (!journals.take(realPath, old.st_nlink > 1, &message))
            return fail(message);
    }
    if (exists && old.st_nlink > 1) {
        // A rename would leave the other names with the old content.
        if (!writeOverInPlace(from, realPath))
            return failDescribed();
        ::unlink(from.constData());
        if (sourceMode >= 0)
            ::chmod(to.constData(), old.st_mode & 07777 & mode_t(sourceMode));
        return true;
    }
    if (exists ? std::rename(from.constData(), to.constData()) != 0 : !renameWithoutReplacing(from, to))
        return failDescribed();
    journals.drop();
    // The name was free and is now the new file's, which this process holds:
    // journals beside it are nobody's live work (a writer's file there would
    // have refused the rename), and would be played into the new file.
    if (!exists && holdOf(realPath) == TargetHold::HeldHere)
        removeStrayJournals(realPath);
    // The temporary file stayed owner-only while it had its own name (it may
    // hold clear text the target's readers were never given); the target's
    // mode comes only now.
    mode_t mode = exists ? old.st_mode & 07777 : 0600;
    if (sourceMode >= 0)
        mode = exists ? mode & mode_t(sourceMode) : mode_t(sourceMode);
    ::chmod(to.constData(), mode);
    syncFolderOf(realPath);
    return true;
}

bool removeDataFile(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0)
        return errno == ENOENT;
    TargetGuard guard;
    if (!guard.check(path, nullptr)) {
        if (error)
            *error = openElsewhereMessage(path);
        errno = EBUSY;
        return false;
    }
    // Removed while the guard still keeps everybody else off it.
    if (::unlink(name.constData()) != 0) {
        const int cause = errno;
        if (error)
            *error = systemError();
        errno = cause;
        return false;
    }
    syncFolderOf(QFileInfo(path).absoluteFilePath());
    return true;
}

int removeTemporaryLeftovers(const QString &target)
{
    const QString realPath = realFilePath(target);
    const QFileInfo real(realPath);
    // What lies beside a file another program has open is its work.
    if (holdOf(realPath) == TargetHold::HeldElsewhere)
        return 0;
    // A file written over in place that kept its old content aside and got
    // only part of the new one: the old content goes back first. A copy kept
    // for content that is complete, or has changed since, only goes.
    for (const QString &undo : undoCandidates(realPath))
        settleUndo(undo, realPath);
    // A replacement killed between setting the old file aside and putting
    // the new one in its place: the old file or its journals go back first.
    settleSetAside(target);
    return removeTemporaryLeftoversIn(real.absolutePath(), QRegularExpression::escape(real.fileName()));
}

QString pendingUndoCopy(const QString &target)
{
    const QString realPath = realFilePath(target);
    for (const QString &undo : undoCandidates(realPath)) {
        if (judgeUndo(undo, readRecord(undo), realPath) == UndoState::HalfWritten)
            return undo;
    }
    return {};
}

int removeTemporaryLeftoversIn(const QString &folder, const QString &namePattern)
{
    // The old files of replacements killed before they were done with them.
    settleSetAsidesIn(folder, QRegularExpression(QStringLiteral("^(?:%1)$").arg(namePattern)));
    const QRegularExpression ours(QStringLiteral("^\\.(?:%1)%2[A-Za-z0-9]{6}(-journal|-wal|-shm)?$")
                                      .arg(namePattern, QRegularExpression::escape(kTemporaryMark)));
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList({QStringLiteral(".*%1*").arg(kTemporaryMark)},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch())
            continue;
        const QString base = dir.filePath(name.chopped(int(match.capturedLength(1))));
        // Held by anyone, this process included: a copy still being made.
        if (holdOf(base) != TargetHold::Free)
            continue;
        if (QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

QString describeFileError(int systemError, const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("The disk is full: \u201C%1\u201D could not be written.").arg(name);
    case EROFS:
        return QStringLiteral("\u201C%1\u201D lies on a read-only disk: it cannot be written.").arg(name);
    case EACCES:
    case EPERM:
        return QStringLiteral("\u201C%1\u201D or its folder is read-only: it cannot be written.").arg(name);
    case EIO:
        return QStringLiteral("The disk could not be read or written at \u201C%1\u201D.").arg(name);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("The folder of \u201C%1\u201D does not exist.").arg(name);
    case EISDIR:
        return QStringLiteral("\u201C%1\u201D is a folder.").arg(name);
    case EEXIST:
        return QStringLiteral("\u201C%1\u201D was just created by another program, so it was not written over. "
                              "Choose another name.")
            .arg(name);
    default:
        return QStringLiteral("\u201C%1\u201D could not be written: %2.")
            .arg(name, QString::fromLocal8Bit(std::strerror(systemError)));
    }
}

bool cannotBeDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Every page size of the engine is a multiple of 512; an empty file is a
    // new database to the engine, and refused later for lacking our tables.
    if (size % 512 != 0)
        return true;
    if (size == 0)
        return false;
    const QByteArray head = file.read(512);
    // Signatures of at least four bytes: a salt of an encrypted file matches
    // one of them by chance too rarely to matter.
    static const char *const signatures[] = {
        "PK\x03\x04", "%PDF-", "\x89PNG\r\n\x1A\n", "GIF87a", "GIF89a", "\xFF\xD8\xFF\xE0", "\xFF\xD8\xFF\xE1",
        "\xFF\xD8\xFF\xDB", "\x7F" "ELF", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "Rar!\x1A\x07", "7z\xBC\xAF\x27\x1C",
        "%!PS-", "OFXHEADER", "<?xml", "BZh91AY&SY",
    };
    for (const char *signature : signatures) {
        if (head.startsWith(QByteArray(signature)))
            return true;
    }
    // Text (CSV, QIF, OFX, a note): a whole first page of printable
    // characters, which the random bytes of an encrypted page never are.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        const bool printable = byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte != 0x7F);
        if (!printable)
            return false;
    }
    return true;
}

bool isWholePlainDatabase(const QString &path)
{
    return opensWhole(path);
}

} // namespace sqldb
