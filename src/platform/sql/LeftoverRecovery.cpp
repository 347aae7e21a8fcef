#include "platform/sql/LeftoverRecovery.h"

#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/FileRewrite.h"
#include "platform/sql/FileSetAside.h"
#include "platform/sql/FileSync.h"
#include "platform/sql/LeftoverRecord.h"
#include "platform/sql/NameHold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Invariant of the recovery: a file is removed, renamed or put back only
// where a record of the program's own names it, its process has ended, and
// the files are what the record says: the leftover is the file the record
// made (device and inode, kept by renames), and the name holds the file the
// record allows (the new file a set-aside may be removed beside or a kept
// file put back over, the old file a set-aside gives its journals back to)
// or nothing (a set-aside or kept file then takes it back, never over a
// file that appeared meanwhile). Where anything differs every file stays as
// it lies, the user is told once where a kept copy lies, and the record
// goes. A file without a record, whatever its name, is never touched. A
// record of a live process is passed over, as is a name another program
// holds (its file's lock, or the name's hold of a writer that asked about
// it, with or without a file under it); both stay for a later recovery. Callers: every opening of a data
// file (LoadDatabase), of a remote file and of a backup to restore, before
// any question is asked; never between a question and the write it agreed
// to.
namespace sqldb {

namespace {

QByteArray pathBytes(const QString &path)
{
    return QFile::encodeName(path);
}

bool anythingAt(const QString &path)
{
    struct stat status {};
    return ::lstat(pathBytes(path).constData(), &status) == 0;
}

void removeLeftoverWithJournals(const QString &path)
{
    for (const QString &suffix : journalSuffixes())
        ::unlink(pathBytes(path + suffix).constData());
    ::unlink(pathBytes(path).constData());
    syncFolderOf(path);
}

// The journals beside from go beside to where to has none.
void moveJournals(const QString &from, const QString &to)
{
    for (const QString &suffix : journalSuffixes()) {
        if (anythingAt(from + suffix) && !anythingAt(to + suffix))
            std::rename(pathBytes(from + suffix).constData(), pathBytes(to + suffix).constData());
    }
}

// Where a name's file is, links followed (a name the user made a link).
std::optional<FileSpot> fileAt(const QString &path)
{
    struct stat status {};
    if (::stat(pathBytes(path).constData(), &status) != 0)
        return std::nullopt;
    return FileSpot{quint64(status.st_dev), quint64(status.st_ino)};
}

RecoveryNotice keptCopyNotice(const LeftoverRecord &record)
{
    return {QStringLiteral("A copy of \u201C%1\u201D that Coinquill kept is at:\n\n%2")
                .arg(QFileInfo(record.target).fileName(), QDir::toNativeSeparators(record.leftover)),
            QStringLiteral("A Coinquill program was stopped before it finished replacing that file, and the file "
                           "now under its name is not the one the copy was kept for, so nothing was put back and "
                           "nothing was deleted. The copy may hold what you need: open it with File > Open and "
                           "save it under another name with File > Save As...")};
}

enum class Outcome {
    // Settled as recorded: the record goes.
    Settled,
    // The files are not what the record says: all stay, the user is told,
    // the record goes.
    Differs,
    // Not now (a file that cannot be written yet): the record stays.
    Later,
};

// The old file takes the missing name back: its mode and group first, and
// never over anything that took the name meanwhile.
Outcome putBackUnderMissingName(const LeftoverRecord &record)
{
    giveModeAndGroup(record.leftover, record.mode, record.group);
    if (::renameat2(AT_FDCWD, pathBytes(record.leftover).constData(), AT_FDCWD, pathBytes(record.target).constData(),
                    RENAME_NOREPLACE)
            != 0
        && !(errno == EINVAL && ::link(pathBytes(record.leftover).constData(), pathBytes(record.target).constData()) == 0
             && ::unlink(pathBytes(record.leftover).constData()) == 0)) {
        return errno == EEXIST ? Outcome::Differs : Outcome::Later;
    }
    moveJournals(record.leftover, record.target);
    syncFolderOf(record.target);
    return Outcome::Settled;
}

Outcome settleTemporary(const LeftoverRecord &record)
{
    const std::optional<FileSpot> at = spotOf(record.leftover);
    if (!at) {
        // Its journals were the engine's for it alone.
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    // Made after its record, at a name the record chose: the program's own.
    if (!record.made || *at == *record.made) {
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    if (record.other && record.made && fileAt(record.target) == record.made) {
        // The exchange of the last step was done: what came out is the old
        // file the user agreed to replace, and goes; anything else goes back.
        if (*at == *record.other) {
            removeLeftoverWithJournals(record.leftover);
            return Outcome::Settled;
        }
        if (::renameat2(AT_FDCWD, pathBytes(record.leftover).constData(), AT_FDCWD,
                        pathBytes(record.target).constData(), RENAME_EXCHANGE)
            == 0) {
            if (spotOf(record.leftover) == record.made)
                removeLeftoverWithJournals(record.leftover);
            syncFolderOf(record.target);
            return Outcome::Settled;
        }
    }
    return Outcome::Differs;
}

// A set-aside (kept == false) or a kept old file.
Outcome settleAside(const LeftoverRecord &record, bool kept)
{
    const std::optional<FileSpot> at = spotOf(record.leftover);
    if (!at)
        return Outcome::Settled;
    if (!record.made || *at != *record.made)
        return Outcome::Differs;
    const std::optional<FileSpot> name = spotOf(record.target);
    if (!name)
        return putBackUnderMissingName(record);
    if (*name == *record.made) {
        // Stopped before the new file took the name: the old file is there
        // still and gets its journals back (the opening then plays them).
        moveJournals(record.leftover, record.target);
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    if (!record.other || *name != *record.other)
        return Outcome::Differs;
    if (!kept) {
        // The new file has the name: the replacement was done.
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    // The unfinished file the old one was kept for: the old file goes back
    // over it with its mode and group, and the unfinished file's journals
    // are never played into it.
    for (const QString &suffix : journalSuffixes())
        ::unlink(pathBytes(record.target + suffix).constData());
    giveModeAndGroup(record.leftover, record.mode, record.group);
    if (std::rename(pathBytes(record.leftover).constData(), pathBytes(record.target).constData()) != 0)
        return Outcome::Later;
    moveJournals(record.leftover, record.target);
    syncFolderOf(record.target);
    return Outcome::Settled;
}

Outcome settleUndo(const LeftoverRecord &record, const QString &opening)
{
    const std::optional<FileSpot> at = spotOf(record.leftover);
    if (!at)
        return Outcome::Settled;
    if (record.made && *at != *record.made)
        return Outcome::Differs;
    QString file;
    for (const QString &candidate : {record.target, opening}) {
        if (!candidate.isEmpty() && record.other && fileAt(candidate) == record.other) {
            file = candidate;
            break;
        }
    }
    // Its file may live on under another link: the record waits for it.
    if (file.isEmpty())
        return record.made ? Outcome::Later : Outcome::Settled;
    switch (judgeUndoCopy(record.leftover, file)) {
    case UndoState::NotThisFile:
        return Outcome::Later;
    case UndoState::Finished:
        // Killed between the complete new content and its mode.
        if (record.mode >= 0)
            ::chmod(pathBytes(file).constData(), mode_t(record.mode));
        break;
    case UndoState::Done:
        break;
    case UndoState::HalfWritten:
        if (!putBackUndoCopy(record.leftover, file))
            return Outcome::Later;
        break;
    }
    ::unlink(pathBytes(record.leftover).constData());
    syncFolderOf(record.leftover);
    return Outcome::Settled;
}

Outcome settleWorkingCopy(const LeftoverRecord &record)
{
    const std::optional<FileSpot> at = spotOf(record.leftover);
    // Without its place noted (killed as the copy took its name), a copy in
    // a folder made for it alone is the program's all the same.
    const bool inItsFolder = !record.madeFolder.isEmpty()
                             && QFileInfo(record.leftover).absolutePath() == record.madeFolder;
    if (at && ((record.made && *at == *record.made) || (!record.made && inItsFolder)))
        removeLeftoverWithJournals(record.leftover);
    if (!record.madeFolder.isEmpty())
        QDir().rmdir(record.madeFolder);
    return Outcome::Settled;
}

} // namespace

QList<RecoveryNotice> recoverLeftovers(const QString &opening)
{
    QList<RecoveryNotice> notices;
    // One file left under several names (the old file under the temporary
    // name after the exchange, and its set-aside link) is told of once,
    // under the name of a copy kept aside rather than a temporary one.
    QList<std::pair<std::optional<FileSpot>, bool>> told;
    for (const LeftoverRecord &record : leftoverRecords()) {
        if (madeByLiveProcess(record))
            continue;
        // A file another program has open, or is replacing, is its work;
        // so is a name another Coinquill holds from its question to its
        // rename, with or without a file under it.
        TargetGuard guard;
        if (!record.target.isEmpty() && !guard.check(record.target, nullptr))
            continue;
        NameHold name;
        if (!record.target.isEmpty() && name.take(record.target) == NameHold::Result::HeldElsewhere)
            continue;
        Outcome outcome = Outcome::Later;
        switch (record.kind) {
        case LeftoverKind::Temporary:
            outcome = settleTemporary(record);
            break;
        case LeftoverKind::SetAside:
            outcome = settleAside(record, false);
            break;
        case LeftoverKind::Kept:
            outcome = settleAside(record, true);
            break;
        case LeftoverKind::Undo:
            outcome = settleUndo(record, opening);
            break;
        case LeftoverKind::WorkingCopy:
            outcome = settleWorkingCopy(record);
            break;
        }
        if (outcome == Outcome::Later)
            continue;
        if (outcome == Outcome::Differs && anythingAt(record.leftover)) {
            const bool temporary = record.kind == LeftoverKind::Temporary;
            const std::optional<FileSpot> spot = spotOf(record.leftover);
            const auto same = std::find_if(told.begin(), told.end(),
                                           [&](const auto &entry) { return spot && entry.first == spot; });
            if (same == told.end()) {
                notices << keptCopyNotice(record);
                told.append({spot, temporary});
            } else if (same->second && !temporary) {
                notices[same - told.begin()] = keptCopyNotice(record);
                same->second = false;
            }
        }
        dropLeftoverRecord(record.id);
    }
    return notices;
}

QString pendingUndoCopy(const QString &target, QString *madeFor)
{
    const std::optional<FileSpot> file = fileAt(target);
    if (!file)
        return {};
    for (const LeftoverRecord &record : leftoverRecords()) {
        if (record.kind != LeftoverKind::Undo || record.other != file || !record.made
            || spotOf(record.leftover) != record.made)
            continue;
        if (judgeUndoCopy(record.leftover, target) == UndoState::HalfWritten) {
            if (madeFor)
                *madeFor = record.target;
            return record.leftover;
        }
    }
    return {};
}

} // namespace sqldb
