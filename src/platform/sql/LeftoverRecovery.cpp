#include "platform/sql/LeftoverRecovery.h"

#include "platform/sql/DataFileJournals.h"
#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileModes.h"
#include "platform/sql/FileRewrite.h"
#include "platform/sql/FileSync.h"
#include "platform/sql/LastStep.h"
#include "platform/sql/LeftoverRecord.h"
#include "platform/sql/NameHold.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Invariant of the recovery: a file is removed, renamed or put back only
// where a record of the program's own names it, its process has ended, the
// record proves its leftover (beside its target under a name the program
// gives that kind, with a random part, or in the folder the record made),
// and the files are what the record says in every part of their identity
// (FileIdentity: device, inode, size, modification time, first page; the
// change time no earlier than recorded, since the program's own links and
// renames after its last write move it): the leftover is the file the
// record made as the program last wrote it, and the name holds the file
// the record allows (the new file a set-aside may be removed beside or a
// kept file put back over, the old file a set-aside gives its journals
// back to) or nothing (a set-aside or kept file then takes it back, never
// over a file that appeared meanwhile). A record without the leftover's
// identity (written before the program's last write to it) allows only the
// removal of a temporary or undo copy at the random name it chose, or of a
// working copy in the folder it made. A file is put back only whole: a
// set-aside's journals go only after the file itself has gone. Where
// anything differs every file stays as it lies, the user is told once,
// naming the copy and the name and which file lies under the name, and the
// record goes. A record that proves nothing is moved aside and acts on
// nothing. A file without a record, whatever its name, is never touched. A
// record of a live process is passed over, as is a name another program
// holds (its file's lock, or the name's hold of a writer that asked about
// it, with or without a file under it); both stay for a later recovery.
// Callers: every opening of a data file (LoadDatabase), of a remote file
// and of a backup to restore, before any question is asked; never between
// a question and the write it agreed to.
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

// The file first, its journals after it: a kill in between leaves no file
// that could be put back without them.
void removeLeftoverWithJournals(const QString &path)
{
    ::unlink(pathBytes(path).constData());
    for (const QString &suffix : journalSuffixes())
        ::unlink(pathBytes(path + suffix).constData());
    syncFolderOf(path);
}

// The journals beside from go beside to where to has none.
void moveJournals(const QString &from, const QString &to)
{
    for (const QString &suffix : journalSuffixes()) {
        if (anythingAt(from + suffix))
            takeFreeName(pathBytes(from + suffix), pathBytes(to + suffix));
    }
}

// The identity of what lies at path itself, no link followed, as the last
// step judges it (a link by where it points).
std::optional<FileIdentity> lyingAt(const QString &path)
{
    return identityAtName(path);
}

// The file is the one recorded, as the program last wrote it.
bool asRecorded(const std::optional<FileIdentity> &now, const std::optional<FileIdentity> &recorded)
{
    return now && recorded && now->unchangedSince(*recorded);
}

// Where a name's file is, links followed (a name the user made a link).
std::optional<FileSpot> fileAt(const QString &path)
{
    struct stat status {};
    if (::stat(pathBytes(path).constData(), &status) != 0)
        return std::nullopt;
    return FileSpot{quint64(status.st_dev), quint64(status.st_ino)};
}

bool sameFileAt(const QString &path, const FileIdentity &file)
{
    return fileAt(path) == FileSpot{file.device, file.inode};
}

RecoveryNotice keptCopyNotice(const LeftoverRecord &record)
{
    const QString name = QFileInfo(record.target).fileName();
    const QString copy = QDir::toNativeSeparators(record.leftover);
    const QString target = QDir::toNativeSeparators(record.target);
    const std::optional<FileIdentity> under = lyingAt(record.target);
    const std::optional<FileIdentity> aside = lyingAt(record.leftover);
    QString found;
    if (under && aside && under->sameFileAs(*aside)) {
        found = QStringLiteral("The copy is another name of the file now under \u201C%1\u201D, and that file was "
                               "changed after Coinquill set it aside, so nothing was put back and nothing was "
                               "deleted. The file under \u201C%1\u201D is the one you put there; the copy holds the "
                               "same content and nothing more of the old file's.")
                    .arg(target);
    } else {
        const QString whatIsUnder = under ? QStringLiteral("The file under \u201C%1\u201D is yours: it is not the "
                                                           "file Coinquill left there, and it stays as it is.")
                                                .arg(target)
                                          : QStringLiteral("Nothing is under \u201C%1\u201D now.").arg(target);
        const QString whatIsAside = asRecorded(aside, record.made)
                                        ? QStringLiteral("The copy at \u201C%1\u201D is the one Coinquill kept.").arg(copy)
                                        : QStringLiteral("The file at \u201C%1\u201D is not as Coinquill left it: it "
                                                         "was changed or replaced since.")
                                              .arg(copy);
        found = QStringLiteral("A Coinquill program was stopped before it finished replacing \u201C%1\u201D, and "
                               "the files are not as it left them, so nothing was put back and nothing was deleted. "
                               "%2 %3 The copy may hold what you need: open it with File > Open and save it under "
                               "another name with File > Save As...")
                    .arg(name, whatIsUnder, whatIsAside);
    }
    return {QStringLiteral("A copy of \u201C%1\u201D that Coinquill kept is at:\n\n%2").arg(name, copy), found};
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
    if (!takeFreeName(pathBytes(record.leftover), pathBytes(record.target)))
        return errno == EEXIST ? Outcome::Differs : Outcome::Later;
    moveJournals(record.leftover, record.target);
    syncFolderOf(record.target);
    return Outcome::Settled;
}

Outcome settleTemporary(const LeftoverRecord &record)
{
    const std::optional<FileIdentity> at = lyingAt(record.leftover);
    if (!at) {
        // Its journals were the engine's for it alone.
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    const std::optional<FileIdentity> name = lyingAt(record.target);
    // A second name of the very file under the target (killed between the
    // exchange and the removal of its second name, the file since put
    // back): its going loses nothing.
    if (name && at->sameFileAs(*name) && (asRecorded(at, record.made) || asRecorded(at, record.atTarget))) {
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    // Still being written (no identity yet) at the random name the record
    // chose, or complete as the program left it: the program's own.
    if (!record.made || asRecorded(at, record.made)) {
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    if (record.atTarget && asRecorded(name, record.made)) {
        // The exchange of the last step was done: what came out is the old
        // file the user agreed to replace, and goes; anything else goes back.
        if (asRecorded(at, record.atTarget)) {
            removeLeftoverWithJournals(record.leftover);
            return Outcome::Settled;
        }
        // Anything else goes back under the name, the new content coming out
        // to go, only while it is the new content as recorded.
        switch (exchangeWithAgreed(pathBytes(record.leftover), pathBytes(record.target), *record.made)) {
        case ExchangeResult::Exchanged:
            removeLeftoverWithJournals(record.leftover);
            return Outcome::Settled;
        case ExchangeResult::RenamedOver:
            syncFolderOf(record.target);
            return Outcome::Settled;
        case ExchangeResult::NotAgreed:
        case ExchangeResult::NotUndone:
            return Outcome::Differs;
        case ExchangeResult::Failed:
            return Outcome::Later;
        }
    }
    return Outcome::Differs;
}

// A set-aside (kept == false) or a kept old file.
Outcome settleAside(const LeftoverRecord &record, bool kept)
{
    const std::optional<FileIdentity> at = lyingAt(record.leftover);
    if (!at) {
        // The set-aside went before its journals: they follow it.
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    if (!asRecorded(at, record.made))
        return Outcome::Differs;
    const std::optional<FileIdentity> name = lyingAt(record.target);
    if (!name)
        return putBackUnderMissingName(record);
    if (asRecorded(name, record.made)) {
        // Stopped before the new file took the name: the old file is there
        // still and gets its journals back (the opening then plays them).
        moveJournals(record.leftover, record.target);
        removeLeftoverWithJournals(record.leftover);
        return Outcome::Settled;
    }
    if (!asRecorded(name, record.atTarget))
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
    switch (exchangeWithAgreed(pathBytes(record.leftover), pathBytes(record.target), *record.atTarget)) {
    case ExchangeResult::Exchanged:
        // The old file has its name; the unfinished one, out under the
        // kept file's name, goes once the old file's journals are back.
        moveJournals(record.leftover, record.target);
        ::unlink(pathBytes(record.leftover).constData());
        break;
    case ExchangeResult::RenamedOver:
        moveJournals(record.leftover, record.target);
        break;
    case ExchangeResult::NotAgreed:
    case ExchangeResult::NotUndone:
        return Outcome::Differs;
    case ExchangeResult::Failed:
        return Outcome::Later;
    }
    syncFolderOf(record.target);
    return Outcome::Settled;
}

Outcome settleUndo(const LeftoverRecord &record, const QString &opening)
{
    const std::optional<FileIdentity> at = lyingAt(record.leftover);
    if (!at)
        return Outcome::Settled;
    // Made, not yet whole, at the random name its record chose: the file
    // it was made for has not been touched.
    if (!record.made) {
        ::unlink(pathBytes(record.leftover).constData());
        syncFolderOf(record.leftover);
        return Outcome::Settled;
    }
    if (!asRecorded(at, record.made))
        return Outcome::Differs;
    QString file;
    for (const QString &candidate : {record.target, opening}) {
        if (!candidate.isEmpty() && record.atTarget && sameFileAt(candidate, *record.atTarget)) {
            file = candidate;
            break;
        }
    }
    // Its file may live on under another link: the record waits for it.
    if (file.isEmpty())
        return Outcome::Later;
    switch (judgeUndoCopy(record.leftover, file)) {
    case UndoState::NotThisFile:
        return Outcome::Later;
    case UndoState::Finished:
        // Killed between the complete new content and its mode: the copy
        // and its record stay until the mode is given.
        if (record.mode >= 0 && ::chmod(pathBytes(file).constData(), mode_t(record.mode)) != 0)
            return Outcome::Later;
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
    const std::optional<FileIdentity> at = lyingAt(record.leftover);
    // Held no work: being made (no identity yet, in the folder made for it
    // alone), as copied, opened or written back, or gone already. A copy
    // with work in it stays recorded, to be named at the next opening of
    // its remote file (the remote file's own opening does that).
    if (at && record.made && !asRecorded(at, record.made))
        return Outcome::Later;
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
    // A working copy's folder goes once empty: the leftovers made in it
    // (the copy's own temporary file) are settled first.
    QList<LeftoverRecord> records = leftoverRecords();
    std::stable_partition(records.begin(), records.end(),
                          [](const LeftoverRecord &record) { return record.kind != LeftoverKind::WorkingCopy; });
    for (const LeftoverRecord &record : std::as_const(records)) {
        if (madeByLiveProcess(record))
            continue;
        // A record that does not prove its leftover acts on nothing.
        if (!recordProvesItsLeftover(record, opening)) {
            refuseLeftoverRecord(record);
            continue;
        }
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
        dropLeftoverRecord(record);
    }
    return notices;
}

QString pendingUndoCopy(const QString &target, QString *madeFor)
{
    if (!fileAt(target))
        return {};
    for (const LeftoverRecord &record : leftoverRecords()) {
        if (record.kind != LeftoverKind::Undo || !record.atTarget || !sameFileAt(target, *record.atTarget)
            || !asRecorded(lyingAt(record.leftover), record.made))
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
