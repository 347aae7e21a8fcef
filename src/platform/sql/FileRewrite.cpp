#include "platform/sql/FileRewrite.h"

#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/FileSync.h"
#include "platform/sql/LeftoverRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The in-place rewrite of a file with more than one hard link, and its undo
// copy. Invariant: while the file's content is being written over, its old
// content lies whole in the undo copy (".<name>.cqundo-<random>"), and a
// record of the copy (LeftoverRecord, kind Undo: the copy's own identity,
// once it is whole, and that of the file it was made for) was on disk
// before the copy was. The copy ends
// with a record of its own of the old and the new content's block hashes,
// so the recovery puts it back only over the half-written content it was
// made for, and drops it once the file is complete or changed since.
namespace sqldb {

namespace {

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

} // namespace

UndoState judgeUndoCopy(const QString &undoPath, const QString &realPath)
{
    struct stat status {};
    if (::stat(QFile::encodeName(realPath).constData(), &status) != 0)
        return UndoState::NotThisFile;
    // A copy whose own record cannot be read was cut short before the file
    // was touched: the rewrite starts only once the copy is whole.
    const std::optional<UndoRecord> record = readRecord(undoPath);
    if (!record)
        return UndoState::Done;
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
        return UndoState::Finished;
    return compareBlocks(file, size, record->oldSize, record->oldHashes) == Match::Prefix ? UndoState::HalfWritten
                                                                                          : UndoState::Done;
}

bool putBackUndoCopy(const QString &undoPath, const QString &realPath)
{
    const std::optional<UndoRecord> record = readRecord(undoPath);
    return record && copyContentOver(QFile::encodeName(undoPath), QFile::encodeName(realPath), record->oldSize);
}

bool writeOverInPlace(const QByteArray &from, const QString &realPath, int finalMode)
{
    const QByteArray to = QFile::encodeName(realPath);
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
    // A name nobody can foresee, so no file of anybody else's comes to
    // have it between the record and the copy.
    const QString undo = leftoverNameBeside(realPath, LeftoverKind::Undo);
    const QByteArray undoName = QFile::encodeName(undo);
    HeldLeftoverRecord noted;
    LeftoverRecord leftover;
    leftover.kind = LeftoverKind::Undo;
    leftover.leftover = undo;
    leftover.target = realPath;
    leftover.other = identityOf(realPath, false);
    leftover.mode = finalMode;
    if (!noted.write(leftover))
        return false;
    // Owner-only; whole (its record at its end) before the file is touched.
    const int fd = ::open(undoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    bool kept = copyContentOver(to, undoName);
    if (kept) {
        const QByteArray data = encodeRecord(record);
        const int out = ::open(undoName.constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
        kept = out >= 0 && writeAll(out, data.constData(), std::size_t(data.size())) && ::fsync(out) == 0;
        if (out >= 0)
            ::close(out);
    }
    // Whole: the record knows the copy as it is from here (nothing writes
    // it again), before the file is touched.
    if (kept) {
        noted.record().made = identityOf(undo, false);
        kept = noted.record().made.has_value() && noted.update();
    }
    if (!kept) {
        const int cause = errno;
        ::unlink(undoName.constData());
        syncFolderOf(realPath);
        errno = cause;
        return false;
    }
    syncFolderOf(realPath);
    if (!copyContentOver(from, to)) {
        const int cause = errno;
        // The old content back while this process still can; should that
        // fail too, the copy and its record stay for the next opening.
        if (judgeUndoCopy(undo, realPath) == UndoState::HalfWritten && !putBackUndoCopy(undo, realPath)) {
            noted.release();
            errno = cause;
            return false;
        }
        ::unlink(undoName.constData());
        syncFolderOf(realPath);
        errno = cause;
        return false;
    }
    if (finalMode >= 0)
        ::chmod(to.constData(), mode_t(finalMode));
    ::unlink(undoName.constData());
    syncFolderOf(realPath);
    return true;
}

} // namespace sqldb
