#include "platform/sql/FileReplace.h"

#include "platform/sql/DataFileJournals.h"
#include "platform/sql/FileErrors.h"
#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileModes.h"
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileRewrite.h"
#include "platform/sql/FileSetAside.h"
#include "platform/sql/FileSync.h"
#include "platform/sql/LastStep.h"
#include "platform/sql/LeftoverRecord.h"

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
// touched only by the last step (LastStep.h), which either takes a free
// name without following or replacing anything (takeFreeName), or exchanges
// the name with the temporary file and gives back at once what was not the
// agreed file (exchangeWithAgreed). Whatever a kill leaves is settled from
// the records by the recovery (LeftoverRecovery.h), never by a look at names.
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
// now stays), with the engine's journals of it. Its record goes with it.
// A path this process made no temporary file at (or gave up, its record
// kept) is left alone.
void removeTemporary(const QString &path)
{
    const std::shared_ptr<Temporary> file = takeTemporary(path);
    if (!file)
        return;
    if (spotInFolder(*file) == file->made) {
        ::unlinkat(file->folder, file->name.constData(), 0);
        // The engine's journals of the temporary file were its alone.
        for (const char *suffix : {"-journal", "-wal", "-shm"})
            ::unlinkat(file->folder, (file->name + suffix).constData(), 0);
        ::fsync(file->folder);
    }
}

// Opens the temporary file to give it its mode and group, or to sync it:
// through its folder, never through a link, and only the very file made.
int openTemporary(const Temporary &file, int flags)
{
    const int fd = ::openat(file.folder, file.name.constData(), flags | O_NOFOLLOW | O_CLOEXEC);
    struct stat status {};
    if (fd >= 0 && (::fstat(fd, &status) != 0 || spotOfStatus(status) != file.made)) {
        ::close(fd);
        errno = EEXIST;
        return -1;
    }
    return fd;
}

// Flushes the temporary file, and gives it its final mode and group
// (mode < 0: as it is; group < 0: as it is). A group the user is no member
// of is not given (the mode is all the same); every other failure counts.
bool finishTemporary(const Temporary &file, int mode, qint64 group)
{
    const int fd = openTemporary(file, O_RDONLY);
    if (fd < 0)
        return false;
    if (group >= 0)
        (void)::fchown(fd, uid_t(-1), gid_t(group));
    const bool ok = (mode < 0 || ::fchmod(fd, mode_t(mode)) == 0) && ::fsync(fd) == 0;
    const int cause = errno;
    ::close(fd);
    errno = cause;
    return ok;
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

// The record of the temporary file knows it as complete and the file under
// the name it is exchanged with, before the exchange: a kill after it
// leaves the recovery the means to tell which is which.
bool noteExchange(Temporary &file, const QString &temporary, const QString &realPath)
{
    LeftoverRecord &record = file.record.record();
    record.made = identityAtName(temporary);
    record.atTarget = identityAtName(realPath);
    if (record.made && record.atTarget && file.record.update())
        return true;
    if (errno == 0)
        errno = EIO;
    return false;
}

// An exchange back that failed: the temporary file's name holds the file
// that was under the name. Nothing removes it: its record stays for the
// recovery, and the caller's words say where each file is.
void keepAfterNotUndone(const QString &temporary)
{
    if (const std::shared_ptr<Temporary> file = takeTemporary(temporary))
        file->record.release();
}

// The last step of a finished temporary file in place of the agreed file at
// realPath. From the note on, the temporary name may hold the old file: its
// record says which one, and without that note nothing is exchanged
// (Failed). After the exchange the old file's second name, now under the
// temporary name, goes; should that fail, its record leaves it to the
// recovery. After an exchange back that failed (NotUndone) the record stays
// for the recovery, and the caller says where each file is.
ExchangeResult exchangeTemporary(Temporary &made, const QString &temporary, const QString &realPath,
                                 const FileIdentity &agreed)
{
    if (!noteExchange(made, temporary, realPath))
        return ExchangeResult::Failed;
    const QByteArray from = QFile::encodeName(temporary);
    const ExchangeResult result = exchangeWithAgreed(from, QFile::encodeName(realPath), agreed);
    const int cause = errno;
    if (result == ExchangeResult::Exchanged && ::unlink(from.constData()) != 0)
        made.record.release();
    else if (result == ExchangeResult::NotUndone)
        keepAfterNotUndone(temporary);
    errno = cause;
    return result;
}


} // namespace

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


QString createTemporaryBeside(const QString &target, QString *error, FileLock *hold, int *descriptor)
{
    if (descriptor)
        *descriptor = -1;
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
    if (!ok) {
        ::close(fd);
        ::unlinkat(file->folder, file->name.constData(), 0);
        if (error)
            *error = systemError();
        errno = cause;
        return {};
    }
    // The caller writes through the very descriptor the file was made with.
    if (descriptor)
        *descriptor = fd;
    else
        ::close(fd);
    QMutexLocker locker(&temporariesMutex());
    temporaries().insert(path, file);
    return path;
}

void discardTemporary(const QString &temporary)
{
    removeTemporary(temporary);
}

// The steps of one replacement, top-down. Each check of the name judges
// what lies there itself (identityAtName, no link followed); the name is
// touched only by the last step (LastStep.h), and the temporary file only
// through its folder.
bool replaceWithTemporary(const QString &temporary, const QString &target, const TargetAgreement &agreement,
                          QString *error, int newFileMode)
{
    const bool exists = !agreement.nameWasFree();
    const bool link = agreement.linkToNothing();
    // A free name is the name itself; an agreed file (or link to nothing)
    // is where it was when the question was asked.
    const QString realPath = exists && !agreement.realTarget().isEmpty() ? agreement.realTarget()
                                                                          : realFilePath(target);
    const QByteArray from = QFile::encodeName(temporary);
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

    // 1. Only a temporary file of createTemporaryBeside's is placed.
    const std::shared_ptr<Temporary> made = temporaryAt(temporary);
    if (!made) {
        errno = EINVAL;
        return fail(describeFileError(EINVAL, target));
    }

    // 2. The name as agreed. A name the user chose free is only ever taken
    // free: anything another program put there since (a file, a link) is its
    // own, and is not even locked.
    const std::optional<FileIdentity> named = identityAtName(realPath);
    if (!exists && named) {
        errno = EEXIST;
        return fail(describeFileError(EEXIST, target));
    }
    // Asked as the file is written, not when the user was: another program
    // may have opened the target since. The guard keeps it off the target
    // until the new content has its place, in place over a hard link too. A
    // link to nothing has no file to hold.
    TargetGuard guard;
    if (!link && !guard.check(realPath, nullptr)) {
        errno = EBUSY;
        return fail(openElsewhereMessage(target));
    }
    // A file agreed to be replaced is replaced only while it is that file:
    // looked at under the guard, and once more as it comes out of the name.
    struct stat old {};
    if (exists) {
        const std::optional<FileIdentity> now = link ? named : identityAtName(realPath);
        if (!now || *now != agreement.file() || ::lstat(to.constData(), &old) != 0) {
            errno = EEXIST;
            return fail(changedMessage(target, !now));
        }
    }
    const bool replacingFile = exists && !link;

    // 3. The new content on disk.
    if (!finishTemporary(*made, -1, -1))
        return failDescribed();
    const std::optional<FileIdentity> newFile = identityAtName(temporary);
    if (!newFile)
        return failDescribed();

    // 4. The old file's journals never meet the new file: they go aside
    // with it. Only an old file that the guard keeps is set aside: under a
    // name that was free at the answer, a file and journals that appeared
    // since are another program's live work, and only the rename that
    // refuses to replace them acts there.
    FileSetAside journals;
    if (replacingFile) {
        QString message;
        if (!journals.take(realPath, old.st_nlink > 1, *newFile, &message))
            return fail(message);
    }

    // 5. A file with other hard links is written over in place: a rename
    // would leave the other names with the old content. The rewrite holds
    // to the agreed file through a descriptor of its own.
    if (replacingFile && old.st_nlink > 1) {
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

    // 6. The final mode and group before the name: whatever a kill leaves
    // under the name is already as it must be. A file written over keeps
    // its mode and group; a new file (also one in place of a link to
    // nothing) is owner-only (FileModes.h).
    const ModeAndGroup final = finalModeAndGroup(replacingFile ? &old : nullptr, newFileMode);
    if (!finishTemporary(*made, int(final.mode), final.group ? qint64(*final.group) : -1))
        return failDescribed();

    // 7. The last step.
    if (!exists) {
        if (!takeFreeName(from, to))
            return failDescribed();
    } else {
        // The old file (or link) goes with the exchange.
        switch (exchangeTemporary(*made, temporary, realPath, agreement.file())) {
        case ExchangeResult::Exchanged:
        case ExchangeResult::RenamedOver:
            break;
        case ExchangeResult::NotAgreed:
            return fail(changedMessage(target, false));
        case ExchangeResult::NotUndone: {
            const int cause = errno;
            if (error)
                *error = notUndoneMessage(realPath, temporary);
            errno = cause;
            return false;
        }
        case ExchangeResult::Failed:
            return failDescribed();
        }
    }

    // 8. Done: the record goes, the old journals with the set-aside.
    takeTemporary(temporary);
    journals.drop();
    // A name that held no file is now the new file's, which this process
    // holds: journals beside it are nobody's live work (a writer's file
    // there would have refused the last step), and would be played into the
    // new file.
    if (!replacingFile && holdOf(realPath) == TargetHold::HeldHere)
        removeStrayJournals(realPath);
    syncFolderOf(realPath);
    return true;
}

bool replaceKeepingOld(const QString &temporary, const QString &realPath, const FileIdentity &agreed,
                       FileSetAside &aside, QString *error)
{
    const std::shared_ptr<Temporary> made = temporaryAt(temporary);
    const QByteArray to = QFile::encodeName(realPath);
    const auto failWith = [&](int cause, const QString &message) {
        if (error)
            *error = message;
        errno = cause;
        return false;
    };
    const auto undoAndFail = [&] {
        const int cause = errno == 0 ? EIO : errno;
        aside.undo();
        return failWith(cause, describeFileError(cause, realPath));
    };
    if (!made)
        return failWith(EINVAL, describeFileError(EINVAL, realPath));
    // Only the file the user agreed to overwrite is replaced: the caller's
    // lock keeps other Coinquill windows off it, but another program may
    // have put a file of its own under the name meanwhile.
    const std::optional<FileIdentity> now = identityAtName(realPath);
    struct stat named {};
    if (!now || !now->sameContentAs(agreed) || ::lstat(to.constData(), &named) != 0)
        return failWith(EEXIST, describeFileError(EEXIST, realPath));
    const std::optional<FileIdentity> newFile = identityAtName(temporary);
    if (!newFile)
        return failWith(errno, describeFileError(errno, realPath));
    if (!aside.keep(realPath, *newFile, error))
        return false;
    // The old file's mode and group, as every file written over keeps them.
    const ModeAndGroup final = finalModeAndGroup(&named);
    if (!finishTemporary(*made, int(final.mode), final.group ? qint64(*final.group) : -1))
        return undoAndFail();
    // The old file's second name goes with the exchange; the set-aside
    // keeps it.
    switch (exchangeTemporary(*made, temporary, realPath, agreed)) {
    case ExchangeResult::Exchanged:
    case ExchangeResult::RenamedOver:
        break;
    case ExchangeResult::NotAgreed:
        aside.undo();
        return failWith(EEXIST, describeFileError(EEXIST, realPath));
    case ExchangeResult::NotUndone: {
        const int cause = errno;
        const QString keptAt = aside.asidePath();
        aside.keepForRecovery();
        return failWith(cause, notUndoneMessage(realPath, temporary) + QLatin1Char(' ')
                                   + QStringLiteral("The file you agreed to overwrite is kept at \u201C%1\u201D.")
                                         .arg(QDir::toNativeSeparators(keptAt)));
    }
    case ExchangeResult::Failed:
        return undoAndFail();
    }
    takeTemporary(temporary);
    // The set-aside is the old file's only name here from now on.
    if (!aside.renamedOver()) {
        const int cause = errno;
        aside.undo();
        return failWith(cause, describeFileError(cause, realPath));
    }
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
