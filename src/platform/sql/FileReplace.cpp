#include "platform/sql/FileReplace.h"

#include "platform/sql/FileModes.h"
#include "platform/sql/FileRewrite.h"
#include "platform/sql/FileSetAside.h"
#include "platform/sql/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The one place a name is given a new whole file. Invariant: from
// createTemporaryBeside to the last step, the new content lies under a name
// of its record's choosing, with that record on disk (LeftoverRecord,
// Temporary) and its folder kept open by this process; the name itself is
// touched only by the last step, which either takes a free name without
// following or replacing anything (RENAME_NOREPLACE), or exchanges the name
// with the temporary file (RENAME_EXCHANGE) and gives back at once what was
// not the agreed file. Whatever a kill leaves is settled from the records
// by the recovery (LeftoverRecovery.h), never by a look at names.
namespace sqldb {

namespace {


QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

FileSpot spotOfStatus(const struct stat &status)
{
    return FileSpot{quint64(status.st_dev), quint64(status.st_ino)};
}

// A temporary file this process made and has not yet renamed or removed:
// the folder it was made in (open), its name there and its record.
struct Temporary
{
    int folder = -1;
    QByteArray name;
    FileSpot made;
    HeldLeftoverRecord record;

    ~Temporary()
    {
        if (folder >= 0)
            ::close(folder);
    }
};

QMutex &temporariesMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QString, std::shared_ptr<Temporary>> &temporaries()
{
    static auto *table = new QHash<QString, std::shared_ptr<Temporary>>();
    return *table;
}

std::shared_ptr<Temporary> temporaryAt(const QString &path)
{
    QMutexLocker locker(&temporariesMutex());
    return temporaries().value(path);
}

std::shared_ptr<Temporary> takeTemporary(const QString &path)
{
    QMutexLocker locker(&temporariesMutex());
    return temporaries().take(path);
}

// The temporary file's place now, through its folder wherever it went.
std::optional<FileSpot> spotInFolder(const Temporary &file)
{
    struct stat status {};
    if (::fstatat(file.folder, file.name.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return spotOfStatus(status);
}

// Removes the temporary file at path: through its folder, and only while
// it is the file made there (a file of anybody else's that has its name by
// now stays). Its record goes with it.
void removeTemporary(const QString &path)
{
    const std::shared_ptr<Temporary> file = takeTemporary(path);
    if (!file) {
        ::unlink(QFile::encodeName(path).constData());
        return;
    }
    if (spotInFolder(*file) == file->made) {
        ::unlinkat(file->folder, file->name.constData(), 0);
        ::fsync(file->folder);
    }
}

// Opens the temporary file to give it its mode and group, or to sync it:
// through its folder when it is this process's, and never through a link.
int openTemporary(const QString &path, const Temporary *file, int flags)
{
    return file ? ::openat(file->folder, file->name.constData(), flags | O_NOFOLLOW | O_CLOEXEC)
                : ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC);
}

bool syncTemporary(const QString &path, const Temporary *file)
{
    const int fd = openTemporary(path, file, O_RDONLY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool giveTemporary(const QString &path, const Temporary *file, mode_t mode, qint64 group)
{
    const int fd = openTemporary(path, file, O_RDONLY);
    if (fd < 0)
        return false;
    if (group >= 0)
        (void)::fchown(fd, uid_t(-1), gid_t(group));
    const bool ok = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Gives from the name to, but never in place of anything that has that
// name by now (a file, a link): false with errno EEXIST when something has.
// A file system that knows no such rename gets a hard link made (which
// refuses an existing name alike, and follows no link there) and the old
// name removed.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return false;
    // Neither (a file system without links): the name itself is looked at
    // once more, as close to the rename as can be.
    struct stat status {};
    if (::lstat(to.constData(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.constData(), to.constData()) == 0;
}

bool exchangeUnsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

QString changedMessage(const QString &target, bool gone)
{
    return gone ? QStringLiteral("\u201C%1\u201D was moved or removed by another program after you chose to replace "
                                 "it, so nothing was written in its place. Choose another name.")
                      .arg(QFileInfo(target).fileName())
                : QStringLiteral("\u201C%1\u201D was changed by another program after you chose to replace it, so "
                                 "it was not written over. Choose another name.")
                      .arg(QFileInfo(target).fileName());
}

// The last step over an existing file: the new content at from takes the
// name to, and the file that comes out of the name is the agreed one, or it
// goes straight back. On success the old file lies under from (the caller
// removes it); false with errno EEXIST when the name held another file
// (nothing changed then), or the system's error.
bool exchangeWithAgreed(const QByteArray &from, const QByteArray &to, const FileIdentity &agreed)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        const std::optional<FileIdentity> out = identityOf(QFile::decodeName(from));
        if (out && out->sameContentAs(agreed))
            return true;
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
        errno = EEXIST;
        return false;
    }
    if (!exchangeUnsupported(errno))
        return false;
    // A file system without the exchange (some network shares): the name
    // is looked at once more, as close to the rename as can be; the name is
    // never without a file.
    const std::optional<FileIdentity> now = identityOf(QFile::decodeName(to));
    if (!now || *now != agreed) {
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
    // No file there (a dangling link included): the name itself, in its
    // folder's real place.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

TargetAgreement agreementFor(const QString &path)
{
    const QString real = realFilePath(path);
    // A link that leads to no file: the link is what lies at the name.
    if (struct stat status {}; ::stat(QFile::encodeName(real).constData(), &status) != 0) {
        if (const std::optional<FileIdentity> link = linkIdentityOf(real))
            return TargetAgreement::replacingLinkToNothing(*link, real);
    }
    const std::optional<FileIdentity> file = identityOf(real);
    return file ? TargetAgreement::replacing(*file, real) : TargetAgreement::nameFree();
}

qsizetype temporaryNameExtra()
{
    return leftoverNameExtra();
}

QString createTemporaryBeside(const QString &target, QString *error, FileLock *hold)
{
    const auto failWith = [&](int cause) {
        if (error)
            *error = describeFileError(cause, target);
        errno = cause;
        return QString();
    };
    const QString realPath = realFilePath(target);
    const QString path = leftoverNameBeside(realPath, LeftoverKind::Temporary);
    auto file = std::make_shared<Temporary>();
    file->folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file->folder < 0)
        return failWith(errno);
    file->name = QFile::encodeName(QFileInfo(path).fileName());
    LeftoverRecord record;
    record.kind = LeftoverKind::Temporary;
    record.leftover = path;
    record.target = realPath;
    // On disk before the file is: a kill at any step leaves a record of it.
    // Its identity comes once its content is complete (the last step):
    // until then the record allows only the removal of what lies at the
    // random name it chose.
    if (!file->record.write(record))
        return failWith(errno);
    const int fd = ::openat(file->folder, file->name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
    if (fd < 0)
        return failWith(errno);
    struct stat status {};
    bool ok = ::fstat(fd, &status) == 0;
    if (ok)
        file->made = spotOfStatus(status);
    if (ok && hold && hold->takeOpen(fd) != FileLock::Result::Taken)
        ok = false;
    const int cause = errno;
    ::close(fd);
    if (!ok) {
        ::unlinkat(file->folder, file->name.constData(), 0);
        if (error)
            *error = systemError();
        errno = cause;
        return {};
    }
    QMutexLocker locker(&temporariesMutex());
    temporaries().insert(path, file);
    return path;
}

void discardTemporary(const QString &temporary)
{
    removeTemporary(temporary);
}

namespace {

// replaceWithTemporary over a link that leads to no file: the link itself
// goes, exchanged for the new file only while it is the link the user
// agreed to replace; nothing is ever written where it points.
bool replaceLinkToNothing(const QString &temporary, const QString &target, const TargetAgreement &agreement,
                          QString *error, int newFileMode)
{
    const std::shared_ptr<Temporary> made = temporaryAt(temporary);
    const QByteArray from = QFile::encodeName(temporary);
    const QString realPath = agreement.realTarget();
    const QByteArray to = QFile::encodeName(realPath);
    const auto fail = [&](const QString &message) {
        const int cause = errno;
        if (error)
            *error = message;
        removeTemporary(temporary);
        errno = cause;
        return false;
    };
    const auto failDescribed = [&] {
        const int cause = errno;
        const QString message = describeFileError(cause, target);
        errno = cause;
        return fail(message);
    };
    const auto stillTheLink = [&](const QByteArray &at, bool exact) {
        const std::optional<FileIdentity> now = linkIdentityOf(QFile::decodeName(at));
        return now && (exact ? *now == agreement.file() : now->sameContentAs(agreement.file()));
    };
    if (!stillTheLink(to, true)) {
        struct stat status {};
        errno = EEXIST;
        return fail(changedMessage(target, ::lstat(to.constData(), &status) != 0));
    }
    if (!syncTemporary(temporary, made.get()))
        return failDescribed();
    // A new file, as under a free name.
    if (!giveTemporary(temporary, made.get(), finalModeAndGroup(nullptr, newFileMode).mode, -1))
        return failDescribed();
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        if (!stillTheLink(from, false)) {
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
            errno = EEXIST;
            return fail(changedMessage(target, false));
        }
        // The link, now under the temporary name, goes; its target stays.
        ::unlink(from.constData());
    } else if (!exchangeUnsupported(errno)) {
        return failDescribed();
    } else {
        if (!stillTheLink(to, true)) {
            errno = EEXIST;
            return fail(changedMessage(target, false));
        }
        if (std::rename(from.constData(), to.constData()) != 0)
            return failDescribed();
    }
    takeTemporary(temporary);
    if (holdOf(realPath) == TargetHold::HeldHere)
        removeStrayJournals(realPath);
    syncFolderOf(realPath);
    return true;
}

} // namespace

bool replaceWithTemporary(const QString &temporary, const QString &target, const TargetAgreement &agreement,
                          QString *error, int newFileMode)
{
    if (agreement.linkToNothing())
        return replaceLinkToNothing(temporary, target, agreement, error, newFileMode);
    const std::shared_ptr<Temporary> made = temporaryAt(temporary);
    const QByteArray from = QFile::encodeName(temporary);
    const bool exists = !agreement.nameWasFree();
    // A free name is the name itself; an agreed file is where it was when
    // the question was asked.
    const QString realPath = exists && !agreement.realTarget().isEmpty() ? agreement.realTarget()
                                                                          : realFilePath(target);
    const QByteArray to = QFile::encodeName(realPath);
    // errno stays that of the failure, for the caller's description of it.
    const auto fail = [&](const QString &message) {
        const int cause = errno;
        if (error)
            *error = message;
        removeTemporary(temporary);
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
    // A name the user chose free is only ever taken free: anything that
    // another program put there since (a file, a link) is its own, and is
    // not even locked.
    struct stat named {};
    if (!exists && ::lstat(to.constData(), &named) == 0) {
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
    // looked at under the guard, and once more as it comes out of the name.
    struct stat old {};
    if (exists) {
        const std::optional<FileIdentity> now = identityOf(realPath);
        if (!now || *now != agreement.file() || ::stat(to.constData(), &old) != 0) {
            errno = EEXIST;
            return fail(changedMessage(target, !now));
        }
    }
    if (!syncTemporary(temporary, made.get()))
        return failDescribed();
    const std::optional<FileIdentity> newFile = identityOf(temporary, false);
    if (!newFile)
        return failDescribed();
    // The old file's journals never meet the new file: they go aside with it.
    // Only an old file that the guard keeps is set aside: under a name that
    // was free at the answer, a file and journals that appeared since are
    // another program's live work, and only the rename that refuses to
    // replace them acts there.
    FileSetAside journals;
    if (exists) {
        QString message;
        if (!journals.take(realPath, old.st_nlink > 1, *newFile, &message))
            return fail(message);
    }
    if (exists && old.st_nlink > 1) {
        // A rename would leave the other names with the old content. The
        // rewrite holds to the agreed file through a descriptor of its own.
        const InPlaceResult written = writeOverInPlace(from, realPath, agreement.file());
        if (written == InPlaceResult::Failed)
            return failDescribed();
        if (written != InPlaceResult::Written) {
            errno = EEXIST;
            return fail(changedMessage(target, written == InPlaceResult::Gone));
        }
        removeTemporary(temporary);
        return true;
    }
    // The final mode and group before the name: whatever a kill leaves under
    // the name is already as it must be. A new file stays owner-only.
    const ModeAndGroup final = finalModeAndGroup(exists ? &old : nullptr, newFileMode);
    if (!giveTemporary(temporary, made.get(), final.mode, final.group ? qint64(*final.group) : -1))
        return failDescribed();
    if (exists) {
        // From here the temporary name may hold the old file: its record says
        // which one, and knows the new content as complete, for a kill
        // before it goes. Without that record nothing is exchanged.
        if (made) {
            made->record.record().made = identityOf(temporary, false);
            made->record.record().other = identityOf(realPath, false);
            if (!made->record.record().made || !made->record.record().other || !made->record.update()) {
                if (errno == 0)
                    errno = EIO;
                return failDescribed();
            }
        }
        if (!exchangeWithAgreed(from, to, agreement.file())) {
            if (errno == EEXIST)
                return fail(changedMessage(target, false));
            return failDescribed();
        }
        // The old file, now under the temporary name, goes.
        ::unlink(from.constData());
    } else if (!renameWithoutReplacing(from, to)) {
        return failDescribed();
    }
    takeTemporary(temporary);
    journals.drop();
    // The name was free and is now the new file's, which this process holds:
    // journals beside it are nobody's live work (a writer's file there would
    // have refused the rename), and would be played into the new file.
    if (!exists && holdOf(realPath) == TargetHold::HeldHere)
        removeStrayJournals(realPath);
    syncFolderOf(realPath);
    return true;
}

bool replaceKeepingOld(const QString &temporary, const QString &realPath, const FileSpot &agreed,
                       FileSetAside &aside, QString *error)
{
    const std::shared_ptr<Temporary> made = temporaryAt(temporary);
    const QByteArray from = QFile::encodeName(temporary);
    const QByteArray to = QFile::encodeName(realPath);
    const auto failWith = [&](int cause, const QString &message) {
        if (error)
            *error = message;
        errno = cause;
        return false;
    };
    // Only the file the user agreed to overwrite is replaced: the caller's
    // lock keeps other Coinquill windows off it, but another program may
    // have put a file of its own under the name meanwhile.
    struct stat named {};
    if (::stat(to.constData(), &named) != 0 || spotOfStatus(named) != agreed)
        return failWith(EEXIST, describeFileError(EEXIST, realPath));
    const std::optional<FileIdentity> newFile = identityOf(temporary, false);
    if (!newFile)
        return failWith(errno, describeFileError(errno, realPath));
    if (!aside.keep(realPath, *newFile, error))
        return false;
    // The old file's mode and group, as every file written over keeps them.
    const ModeAndGroup final = finalModeAndGroup(&named);
    if (!giveTemporary(temporary, made.get(), final.mode, final.group ? qint64(*final.group) : -1)) {
        const int cause = errno;
        aside.undo();
        return failWith(cause, describeFileError(cause, realPath));
    }
    if (made) {
        made->record.record().made = identityOf(temporary, false);
        made->record.record().other = identityOf(realPath, false);
        if (!made->record.record().made || !made->record.record().other || !made->record.update()) {
            const int cause = errno == 0 ? EIO : errno;
            aside.undo();
            return failWith(cause, describeFileError(cause, realPath));
        }
    }
    bool placed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0;
    if (placed) {
        // What came out of the name is the agreed file, or it goes back.
        if (spotOf(temporary) != agreed) {
            ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
            aside.undo();
            return failWith(EEXIST, describeFileError(EEXIST, realPath));
        }
        // Its second name goes; the set-aside keeps it.
        ::unlink(from.constData());
    } else if (exchangeUnsupported(errno)) {
        // Without the exchange: the old file is kept aside already, and the
        // name was looked at under the caller's lock just now.
        placed = std::rename(from.constData(), to.constData()) == 0;
    }
    if (!placed) {
        const int cause = errno;
        aside.undo();
        return failWith(cause, describeFileError(cause, realPath));
    }
    takeTemporary(temporary);
    aside.renamedOver();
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

} // namespace sqldb
