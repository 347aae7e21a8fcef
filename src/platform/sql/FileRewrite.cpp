#include "platform/sql/FileRewrite.h"

#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileModes.h"
#include "platform/sql/FileSync.h"
#include "platform/sql/LeftoverRecord.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

// The in-place rewrite of a file with more than one hard link, and its undo
// copy. Invariant: while the file's content is being written over, its old
// content lies whole in the undo copy (".<name>.cqundo-<random>"), and a
// record of the copy (LeftoverRecord, kind Undo: the copy's own identity,
// once it is whole, and that of the file it was made for) was on disk
// before the copy was. The copy ends with a record of its own of the old
// and the new content's block hashes, so the recovery puts it back only
// over the half-written content it was made for, and drops it once the file
// is complete or changed since. The file is written only through the one
// descriptor that was checked against the agreement, never again by its
// name: a file another program puts under the name meanwhile is never
// written, and the rewrite is refused instead.
namespace sqldb {

namespace {

std::function<void(const QString &)> &duringUndoCopy()
{
    static std::function<void(const QString &)> step;
    return step;
}

// An open file, closed with its holder.
class Descriptor final
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    bool open() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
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

// Reads up to wanted bytes at offset, short only at the end of the file;
// -1 with errno set on failure.
qint64 readAt(int fd, qint64 offset, char *buffer, qint64 wanted)
{
    qint64 got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(fd, buffer + got, std::size_t(wanted - got), off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += n;
    }
    return got;
}

// Reads in from its start, block by block, to its end (or its first limit
// bytes, which it must have), writing what it reads to out at out's offset
// (none when out is negative) and noting each block's hash in hashes (when
// given). The bytes read in total go to *size.
bool copyBlocks(int in, int out, qint64 limit, QList<QByteArray> *hashes, qint64 *size = nullptr)
{
    std::vector<char> buffer(static_cast<std::size_t>(kUndoBlock));
    qint64 offset = 0;
    for (;;) {
        const qint64 wanted = limit < 0 ? kUndoBlock : std::min(kUndoBlock, limit - offset);
        if (wanted == 0)
            break;
        const qint64 got = readAt(in, offset, buffer.data(), wanted);
        if (got < 0)
            return false;
        if (got > 0) {
            if (hashes)
                *hashes << QCryptographicHash::hash(QByteArray::fromRawData(buffer.data(), int(got)),
                                                    QCryptographicHash::Sha256);
            if (out >= 0 && !writeAll(out, buffer.data(), std::size_t(got)))
                return false;
            offset += got;
        }
        if (got < wanted) {
            if (limit >= 0) {
                // Shorter than it must be.
                errno = EIO;
                return false;
            }
            break;
        }
    }
    if (size)
        *size = offset;
    return true;
}

// Writes the first size bytes of in over out's whole content, from its
// start, and flushes them.
bool writeOver(int in, int out, qint64 size)
{
    return ::lseek(out, 0, SEEK_SET) == 0 && ::ftruncate(out, 0) == 0 && copyBlocks(in, out, size, nullptr)
           && ::fsync(out) == 0;
}

// Whether the name (its last component never followed) still leads to file:
// Written when it does, Changed when it leads elsewhere, Gone when nothing
// is there.
InPlaceResult nameLeadsTo(const QByteArray &name, const FileIdentity &file)
{
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0)
        return errno == ENOENT ? InPlaceResult::Gone : InPlaceResult::Failed;
    return quint64(named.st_dev) == file.device && quint64(named.st_ino) == file.inode ? InPlaceResult::Written
                                                                                      : InPlaceResult::Changed;
}

} // namespace

UndoState judgeUndoCopy(const QString &undoPath, const QString &realPath)
{
    const Descriptor fd(
        ::open(QFile::encodeName(realPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!fd.open() || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return UndoState::NotThisFile;
    // A copy whose own record cannot be read was cut short before the file
    // was touched: the rewrite starts only once the copy is whole.
    const std::optional<UndoRecord> record = readRecord(undoPath);
    if (!record)
        return UndoState::Done;
    if (record->device != quint64(status.st_dev) || record->inode != quint64(status.st_ino))
        return UndoState::NotThisFile;
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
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
    if (!record)
        return false;
    const Descriptor in(::open(QFile::encodeName(undoPath).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const Descriptor out(
        ::open(QFile::encodeName(realPath).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!in.open() || !out.open() || ::fstat(out.get(), &status) != 0)
        return false;
    // Only over the file the copy was made for, as it was opened here.
    if (!S_ISREG(status.st_mode) || record->device != quint64(status.st_dev)
        || record->inode != quint64(status.st_ino)) {
        errno = EEXIST;
        return false;
    }
    return writeOver(in.get(), out.get(), record->oldSize);
}

InPlaceResult writeOverInPlace(const QByteArray &from, const QString &realPath, const FileIdentity &agreed)
{
    const QByteArray to = QFile::encodeName(realPath);
    // Opened once, never through a link: from here on this descriptor is
    // the file, whatever happens to the name.
    const Descriptor fd(::open(to.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.open()) {
        if (errno == ENOENT)
            return InPlaceResult::Gone;
        // A link at the name now (or something else that is no file).
        return errno == ELOOP ? InPlaceResult::Changed : InPlaceResult::Failed;
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return InPlaceResult::Failed;
    const std::optional<FileIdentity> opened = identityOfOpen(fd.get());
    if (!opened)
        return InPlaceResult::Failed;
    if (!S_ISREG(status.st_mode) || *opened != agreed)
        return InPlaceResult::Changed;
    if (const InPlaceResult named = nameLeadsTo(to, *opened); named != InPlaceResult::Written)
        return named;
    // Its final mode and group first, on the file itself: whatever a kill
    // leaves, the file has them already.
    if (!applyModeAndGroup(fd.get(), finalModeAndGroup(&status)))
        return InPlaceResult::Failed;
    // The file as it stands from here; nothing but this rewrite may change it.
    const std::optional<FileIdentity> before = identityOfOpen(fd.get());
    const Descriptor in(::open(from.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    UndoRecord record;
    if (!before || !in.open() || !copyBlocks(in.get(), -1, -1, &record.newHashes, &record.newSize))
        return InPlaceResult::Failed;
    record.device = quint64(status.st_dev);
    record.inode = quint64(status.st_ino);
    // A name nobody can foresee, so no file of anybody else's comes to
    // have it between the record and the copy.
    const QString undo = leftoverNameBeside(realPath, LeftoverKind::Undo);
    const QByteArray undoName = QFile::encodeName(undo);
    HeldLeftoverRecord noted;
    LeftoverRecord leftover;
    leftover.kind = LeftoverKind::Undo;
    leftover.leftover = undo;
    leftover.target = realPath;
    leftover.atTarget = before;
    // The mode is given already: the recovery has none to give.
    leftover.mode = -1;
    if (!noted.write(leftover))
        return InPlaceResult::Failed;
    // Owner-only; whole (its record at its end) before the file is touched.
    const Descriptor copy(
        ::open(undoName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy.open())
        return InPlaceResult::Failed;
    // Removes the undo copy (only the very file made here; its record goes
    // with the holder); errno, and the result given, stay.
    const auto discard = [&](InPlaceResult result) {
        const int cause = errno;
        struct stat made {};
        struct stat named {};
        if (::fstat(copy.get(), &made) == 0 && ::lstat(undoName.constData(), &named) == 0
            && named.st_dev == made.st_dev && named.st_ino == made.st_ino) {
            ::unlink(undoName.constData());
        }
        syncFolderOf(realPath);
        errno = cause;
        return result;
    };
    if (!copyBlocks(fd.get(), copy.get(), -1, &record.oldHashes, &record.oldSize))
        return discard(InPlaceResult::Failed);
    if (duringUndoCopy())
        duringUndoCopy()(realPath);
    const QByteArray data = encodeRecord(record);
    if (!writeAll(copy.get(), data.constData(), std::size_t(data.size())) || ::fsync(copy.get()) != 0)
        return discard(InPlaceResult::Failed);
    // Whole: the record knows the copy as it is from here (nothing writes
    // it again), before the file is touched.
    noted.record().made = identityOfOpen(copy.get());
    if (!noted.record().made || !noted.update()) {
        if (errno == 0)
            errno = EIO;
        return discard(InPlaceResult::Failed);
    }
    syncFolderOf(realPath);
    // The last look before the file is written: the same file, unchanged
    // while its copy was made, and still the one the name leads to.
    const std::optional<FileIdentity> now = identityOfOpen(fd.get());
    if (!now)
        return discard(InPlaceResult::Failed);
    if (*now != *before)
        return discard(InPlaceResult::Changed);
    if (const InPlaceResult named = nameLeadsTo(to, *now); named != InPlaceResult::Written)
        return discard(named);
    if (!writeOver(in.get(), fd.get(), record.newSize)) {
        const int cause = errno;
        // The old content back while this process still can; should that
        // fail too, the copy and its record stay for the next opening.
        if (!writeOver(copy.get(), fd.get(), record.oldSize)) {
            noted.release();
            errno = cause;
            return InPlaceResult::Failed;
        }
        errno = cause;
        return discard(InPlaceResult::Failed);
    }
    discard(InPlaceResult::Written);
    return InPlaceResult::Written;
}

namespace RewriteHooks {
void SetDuringUndoCopy(std::function<void(const QString &realPath)> step)
{
    duringUndoCopy() = std::move(step);
}
} // namespace RewriteHooks

} // namespace sqldb
