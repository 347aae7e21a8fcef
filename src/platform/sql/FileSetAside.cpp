#include "platform/sql/FileSetAside.h"

#include "platform/sql/DataFileJournals.h"
#include "platform/sql/FileErrors.h"
#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileModes.h"
#include "platform/sql/FileSync.h"
#include "platform/sql/LastStep.h"
#include "platform/sql/LeftoverRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool existsAt(const QString &path, struct stat *status = nullptr)
{
    struct stat own {};
    return ::lstat(encoded(path).constData(), status ? status : &own) == 0;
}

// Never over anything that holds the name to.
bool moveToFreeName(const QString &from, const QString &to)
{
    return takeFreeName(encoded(from), encoded(to));
}

void removePath(const QString &path)
{
    ::unlink(encoded(path).constData());
}

// The file first, its journals after it: a kill in between never leaves a
// set-aside that could be put back without them.
void removeWithJournals(const QString &path)
{
    removePath(path);
    for (const QString &suffix : journalSuffixes())
        removePath(path + suffix);
}

} // namespace

FileSetAside::~FileSetAside()
{
    undo();
}

bool FileSetAside::take(const QString &realPath, bool writtenInPlace, const FileIdentity &newFile, QString *error)
{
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
        syncFolderOf(realPath);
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
    return setAside(realPath, present, LeftoverKind::SetAside, newFile, error);
}

bool FileSetAside::keep(const QString &realPath, const FileIdentity &newFile, QString *error)
{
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
    return setAside(realPath, present, LeftoverKind::Kept, newFile, error);
}

bool FileSetAside::setAside(const QString &realPath, const QStringList &present, LeftoverKind kind,
                            const FileIdentity &newFile, QString *error)
{
    const auto failWith = [&](int cause) {
        if (error)
            *error = describeFileError(cause, realPath);
        errno = cause;
        return false;
    };
    struct stat old {};
    if (::stat(encoded(realPath).constData(), &old) != 0)
        return failWith(errno);
    const std::optional<FileIdentity> oldFile = identityOf(realPath, false);
    if (!oldFile)
        return failWith(errno);
    const QString aside = leftoverNameBeside(realPath, kind);
    // On disk before the set-aside is: whatever a kill leaves is recorded,
    // with the old file as it is (nothing writes it from here; its links
    // and renames move only its change time).
    LeftoverRecord record;
    record.kind = kind;
    record.leftover = aside;
    record.made = oldFile;
    record.target = realPath;
    record.atTarget = newFile;
    const ModeAndGroup own = finalModeAndGroup(&old);
    record.mode = int(own.mode);
    record.group = own.group ? qint64(*own.group) : -1;
    if (!m_record.write(record))
        return failWith(errno);
    bool moved = false;
    if (::link(encoded(realPath).constData(), encoded(aside).constData()) != 0) {
        // A folder without second links: the old file itself goes aside, and
        // the name stays free until the new file takes it (the recovery puts
        // the old one back should that never happen). Never over a file
        // that took the set-aside's name meanwhile.
        if (!moveToFreeName(realPath, aside)) {
            const int cause = errno;
            m_record.drop();
            return failWith(cause);
        }
        moved = true;
    }
    m_realPath = realPath;
    m_aside = aside;
    m_moved = moved;
    for (const QString &suffix : present) {
        if (!moveToFreeName(realPath + suffix, aside + suffix)) {
            const int cause = errno;
            undo();
            return failWith(cause);
        }
        m_journalSuffixes << suffix;
    }
    syncFolderOf(realPath);
    return true;
}

bool FileSetAside::newFileWritten()
{
    if (m_aside.isEmpty() || !m_record.held())
        return false;
    const std::optional<FileIdentity> now = identityOf(m_realPath, false);
    if (!now)
        return false;
    if (m_record.record().atTarget == now)
        return true;
    // Only the new file itself, written in place: a file another program
    // put under the name is never taken for it.
    if (m_record.record().atTarget && !now->sameFileAs(*m_record.record().atTarget))
        return false;
    m_record.record().atTarget = now;
    return m_record.update();
}

bool FileSetAside::renamedOver()
{
    if (m_aside.isEmpty())
        return true;
    m_moved = true;
    // Through another link the old file stays where its user put it, with
    // its mode; here it is this program's alone until it goes back, and its
    // record keeps the mode it goes back with.
    const int fd = ::open(encoded(m_aside).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    const std::optional<FileIdentity> made = m_record.record().made;
    if (ok && made && FileSpot{quint64(status.st_dev), quint64(status.st_ino)} != FileSpot{made->device, made->inode}) {
        errno = EEXIST;
        ok = false;
    }
    if (ok && status.st_nlink == 1)
        ok = ::fchmod(fd, 0600) == 0;
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return ok;
}

void FileSetAside::keepForRecovery()
{
    m_record.release();
    m_aside.clear();
}

void FileSetAside::drop()
{
    if (m_aside.isEmpty())
        return;
    // Only the program's own set-aside goes: its record says which file it is.
    const std::optional<FileIdentity> made = m_record.record().made;
    if (made && spotOf(m_aside) == FileSpot{made->device, made->inode})
        removeWithJournals(m_aside);
    syncFolderOf(m_aside);
    m_record.drop();
    m_aside.clear();
}

bool FileSetAside::undo(QString *error)
{
    if (m_aside.isEmpty())
        return true;
    const int cause = errno;
    bool back = true;
    if (m_moved) {
        const LeftoverRecord &record = m_record.record();
        // Its mode and group come back before its name does.
        giveModeAndGroup(m_aside, record.mode, record.group);
        if (!identityAtName(m_realPath)) {
            back = moveToFreeName(m_aside, m_realPath);
        } else if (!record.atTarget) {
            back = false;
        } else {
            // Over the new file only while it is the new file as the program
            // last wrote it; the new file then comes out under the
            // set-aside's name and goes.
            switch (exchangeWithAgreed(encoded(m_aside), encoded(m_realPath), *record.atTarget)) {
            case ExchangeResult::Exchanged:
                removePath(m_aside);
                break;
            case ExchangeResult::RenamedOver:
                break;
            case ExchangeResult::NotAgreed:
            case ExchangeResult::NotUndone:
            case ExchangeResult::Failed:
                back = false;
                break;
            }
        }
    }
    // Its journals follow it, never over a journal that appeared there.
    QString journalLeft;
    for (const QString &suffix : std::as_const(m_journalSuffixes)) {
        if (back && !moveToFreeName(m_aside + suffix, m_realPath + suffix))
            journalLeft = m_aside + suffix;
    }
    if (!back || !journalLeft.isEmpty()) {
        // What could not go back stays where it lies, with the record for
        // the recovery; the caller tells the user where it is.
        if (error && !back)
            *error = QStringLiteral("\u201C%1\u201D could not be put back under its name: another program put a "
                                    "file of its own there, or the folder refused it. Nothing was deleted: the old "
                                    "file is at \u201C%2\u201D.")
                         .arg(QDir::toNativeSeparators(m_realPath), QDir::toNativeSeparators(m_aside));
        else if (error)
            *error = QStringLiteral("\u201C%1\u201D is back under its name, but the changes it was in the middle of "
                                    "could not join it, because another program put a file where they belong. "
                                    "Nothing was deleted: they are at \u201C%2\u201D.")
                         .arg(QDir::toNativeSeparators(m_realPath), QDir::toNativeSeparators(journalLeft));
        syncFolderOf(m_realPath);
        keepForRecovery();
        errno = cause;
        return false;
    }
    if (!m_moved)
        removePath(m_aside);
    syncFolderOf(m_realPath);
    m_record.drop();
    m_aside.clear();
    errno = cause;
    return true;
}

} // namespace sqldb
