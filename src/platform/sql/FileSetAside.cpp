#include "platform/sql/FileSetAside.h"

#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/SqlDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

const QString kAsideMark = QStringLiteral(".cqold");
// An old file kept aside until the work that replaced it is finished (the
// set-up assistant's Finish): should that work stop first, the old file is
// what the user still has, and it goes back under its name.
const QString kKeptMark = QStringLiteral(".cqkept");
// The set-aside name an older restore used: the target's name and ".tmp".
const QString kOlderAsideSuffix = QStringLiteral(".tmp");

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool existsAt(const QString &path, struct stat *status = nullptr)
{
    struct stat own {};
    return ::lstat(encoded(path).constData(), status ? status : &own) == 0;
}

bool renamePath(const QString &from, const QString &to)
{
    return std::rename(encoded(from).constData(), encoded(to).constData()) == 0;
}

void removePath(const QString &path)
{
    ::unlink(encoded(path).constData());
}

void syncFolder(const QString &path)
{
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString asidePathOf(const QString &realPath, const QString &mark = kAsideMark)
{
    const QFileInfo real(realPath);
    return real.absoluteDir().filePath(QStringLiteral(".%1%2").arg(real.fileName(), mark));
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Moves the journals beside from to the same suffixes beside to; a journal
// whose place is taken already stays where it is.
void moveJournals(const QString &from, const QString &to)
{
    for (const QString &suffix : journalSuffixes()) {
        if (existsAt(from + suffix) && !existsAt(to + suffix))
            renamePath(from + suffix, to + suffix);
    }
}

void removeWithJournals(const QString &path)
{
    for (const QString &suffix : journalSuffixes())
        removePath(path + suffix);
    removePath(path);
}

// The name is missing: the set-aside at aside takes it back, with its
// journals, while locked so that no other program works on it meanwhile.
void putBack(const QString &aside, const QString &name)
{
    FileLock lock;
    if (lock.take(aside) == FileLock::Result::HeldElsewhere)
        return;
    if (renamePath(aside, name))
        moveJournals(aside, name);
    syncFolder(name);
}

// What a replacement stopped half-way left at aside beside realPath. Under a
// missing name it goes back; beside the very old file it gives the old file
// its journals back and goes. Beside a new file, a set-aside held by a live
// replacement is its work and stays; otherwise a plain set-aside goes, and
// an old file kept until unfinished work was done (kKeptMark) goes back over
// the new file that work never finished.
void settleAside(const QString &realPath, const QString &aside, bool keptUntilDone)
{
    struct stat asideStatus {};
    if (!existsAt(aside, &asideStatus))
        return;
    struct stat nameStatus {};
    if (!existsAt(realPath, &nameStatus)) {
        putBack(aside, realPath);
        return;
    }
    if (::stat(encoded(realPath).constData(), &nameStatus) == 0 && sameFile(nameStatus, asideStatus)) {
        // Stopped before the new file took the name: the old file is there
        // still and gets its journals back (the opening then plays them).
        moveJournals(aside, realPath);
        removeWithJournals(aside);
        syncFolder(realPath);
        return;
    }
    // Locked while it is settled; a live replacement (the set-up assistant
    // until its Finish) holds it itself.
    FileLock lock;
    if (lock.take(aside) != FileLock::Result::Taken)
        return;
    if (keptUntilDone) {
        for (const QString &suffix : journalSuffixes())
            removePath(realPath + suffix);
        if (renamePath(aside, realPath))
            moveJournals(aside, realPath);
    } else {
        removeWithJournals(aside);
    }
    syncFolder(realPath);
}

void settleOwnSetAside(const QString &realPath)
{
    settleAside(realPath, asidePathOf(realPath, kKeptMark), true);
    settleAside(realPath, asidePathOf(realPath), false);
}

void settleOlderSetAside(const QString &target)
{
    const QString name = QFileInfo(target).absoluteFilePath();
    const QString aside = name + kOlderAsideSuffix;
    struct stat asideStatus {};
    // Only a file of the engine's kind is taken for a set-aside data file.
    if (!existsAt(aside, &asideStatus) || !S_ISREG(asideStatus.st_mode) || QFileInfo(aside).size() == 0
        || cannotBeDatabase(aside))
        return;
    // Nothing tells this program's old set-aside from a copy the user keeps
    // under that name: it only ever gets a missing name back, and is
    // otherwise left where it is.
    if (!existsAt(name))
        putBack(aside, name);
}

} // namespace

const QStringList &journalSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

JournalSetAside::~JournalSetAside()
{
    undo();
}

bool JournalSetAside::take(const QString &realPath, bool writtenInPlace, QString *error)
{
    settleSetAside(realPath);
    QStringList present;
    for (const QString &suffix : journalSuffixes()) {
        if (existsAt(realPath + suffix))
            present << suffix;
    }
    if (present.isEmpty())
        return true;
    auto removePresent = [&] {
        for (const QString &suffix : present)
            removePath(realPath + suffix);
        syncFolder(realPath);
    };
    struct stat old {};
    if (!existsAt(realPath, &old)) {
        // Journals of no file: nothing is theirs to mend.
        removePresent();
        return true;
    }
    if (writtenInPlace) {
        // The old content is written over where it lies, so no journal of it
        // can be kept beside it; an empty one holds nothing.
        for (const QString &suffix : present) {
            if (QFileInfo(realPath + suffix).size() > 0) {
                if (error)
                    *error = QStringLiteral("\u201C%1\u201D holds changes that a program stopped in the middle of "
                                            "writing. Open it in Coinquill once, so they are settled, then try "
                                            "again.")
                                 .arg(QFileInfo(realPath).fileName());
                errno = EAGAIN;
                return false;
            }
        }
        removePresent();
        return true;
    }
    return setAside(realPath, present, error, asidePathOf(realPath));
}

bool JournalSetAside::keep(const QString &realPath, QString *error)
{
    settleSetAside(realPath);
    if (!existsAt(realPath)) {
        if (error)
            *error = describeFileError(ENOENT, realPath);
        errno = ENOENT;
        return false;
    }
    QStringList present;
    for (const QString &suffix : journalSuffixes()) {
        if (existsAt(realPath + suffix))
            present << suffix;
    }
    return setAside(realPath, present, error, asidePathOf(realPath, kKeptMark));
}

bool JournalSetAside::setAside(const QString &realPath, const QStringList &present, QString *error,
                               const QString &aside)
{
    if (existsAt(aside)) {
        // Left by a replacement that could not be settled: never written over.
        if (error)
            *error = QStringLiteral("\u201C%1\u201D, left beside \u201C%2\u201D by a replacement that was stopped, "
                                    "could not be put back or removed, so \u201C%2\u201D was not replaced. Move "
                                    "it away, then try again.")
                         .arg(QFileInfo(aside).fileName(), QFileInfo(realPath).fileName());
        errno = EEXIST;
        return false;
    }
    bool moved = false;
    if (::link(encoded(realPath).constData(), encoded(aside).constData()) != 0) {
        // A folder without second links: the old file itself goes aside, and
        // the name stays free until the new file takes it (an opening puts
        // the old one back should that never happen).
        if (!renamePath(realPath, aside)) {
            const int cause = errno;
            if (error)
                *error = describeFileError(cause, realPath);
            errno = cause;
            return false;
        }
        moved = true;
    }
    m_realPath = realPath;
    m_aside = aside;
    m_moved = moved;
    for (const QString &suffix : present) {
        if (!renamePath(realPath + suffix, aside + suffix)) {
            const int cause = errno;
            undo();
            if (error)
                *error = describeFileError(cause, realPath);
            errno = cause;
            return false;
        }
        m_journalSuffixes << suffix;
    }
    syncFolder(realPath);
    return true;
}

void JournalSetAside::renamedOver()
{
    if (m_aside.isEmpty())
        return;
    m_moved = true;
    struct stat status {};
    // Through another link the old file stays where its user put it, with
    // its mode; here it is this program's alone until it goes back.
    if (existsAt(m_aside, &status) && status.st_nlink == 1) {
        m_mode = int(status.st_mode & 07777);
        ::chmod(encoded(m_aside).constData(), 0600);
    }
}

void JournalSetAside::drop()
{
    if (m_aside.isEmpty())
        return;
    removeWithJournals(m_aside);
    syncFolder(m_aside);
    m_aside.clear();
}

void JournalSetAside::undo()
{
    if (m_aside.isEmpty())
        return;
    const int cause = errno;
    if (m_moved) {
        if (m_mode >= 0)
            ::chmod(encoded(m_aside).constData(), mode_t(m_mode));
        renamePath(m_aside, m_realPath);
    }
    for (const QString &suffix : std::as_const(m_journalSuffixes))
        renamePath(m_aside + suffix, m_realPath + suffix);
    if (!m_moved)
        removePath(m_aside);
    syncFolder(m_realPath);
    m_aside.clear();
    m_mode = -1;
    errno = cause;
}

void removeStrayJournals(const QString &realPath)
{
    bool removed = false;
    for (const QString &suffix : journalSuffixes()) {
        if (existsAt(realPath + suffix)) {
            removePath(realPath + suffix);
            removed = true;
        }
    }
    if (removed)
        syncFolder(realPath);
}

bool removeStaleJournal(Database &db)
{
    const QString journal = realFilePath(db.databaseFile()) + QStringLiteral("-journal");
    if (!existsAt(journal) || db.inTransaction() || !db.holdsFileLock())
        return false;
    // The engine has read the file, so a hot journal has been played back
    // and is gone; what is left is no change to put back. With the engine's
    // own write lock taken nobody else, of any program, is writing the file
    // with it as a live journal.
    if (!db.execute(QStringLiteral("BEGIN IMMEDIATE"))) {
        db.clearError();
        return false;
    }
    const bool removed = ::unlink(encoded(journal).constData()) == 0;
    db.execute(QStringLiteral("ROLLBACK"));
    db.clearError();
    if (removed)
        syncFolder(journal);
    return removed;
}

int settleSetAsidesIn(const QString &folder, const QRegularExpression &names)
{
    const QDir dir(folder);
    int settled = 0;
    const QStringList found =
        dir.entryList({QStringLiteral(".*%1").arg(kAsideMark), QStringLiteral(".*%1").arg(kKeptMark)},
                      QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &asideName : found) {
        const QString mark = asideName.endsWith(kKeptMark) ? kKeptMark : kAsideMark;
        const QString name = asideName.mid(1).chopped(int(mark.size()));
        if (name.isEmpty() || !names.match(name).hasMatch())
            continue;
        const QString target = dir.filePath(name);
        // Under the name's lock: a file another program has open, or is
        // replacing, is its work. A missing name has no lock; the put-back
        // takes the set-aside's own.
        TargetGuard guard;
        if (!guard.check(target, nullptr))
            continue;
        settleSetAside(target);
        if (!existsAt(dir.filePath(asideName)))
            ++settled;
    }
    return settled;
}

void settleSetAside(const QString &target)
{
    const QString realPath = realFilePath(target);
    if (holdOf(realPath) == TargetHold::HeldElsewhere)
        return;
    settleOwnSetAside(realPath);
    settleOlderSetAside(target);
}

} // namespace sqldb
