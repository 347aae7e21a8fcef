#pragma once

#include "platform/sql/FileLock.h"

#include <QString>

#include <optional>

// Whole files written beside their targets (re-keyed data files, backups,
// copies): a temporary file of the program's own name in the target's real
// folder, renamed over the real file only once it is complete and on disk.
namespace sqldb {

// The file a path names with every symbolic link followed; the absolute path
// itself when nothing exists there.
QString realFilePath(const QString &path);

// Makes a new, empty, owner-only file beside target's real file, named
// ".<name>.cqtmp-XXXXXX". Gives its path, or an empty text with *error set.
// With hold, the new file is locked there before it is given back: the
// clean-up of leftovers passes over a locked file, the work of a live
// process. Keep the lock for as long as the file is worked on.
QString createTemporaryBeside(const QString &target, QString *error, FileLock *hold = nullptr);

// A file's identity as a replacement holds to it: a file under the same
// name with another device, inode, size or modification time is another
// file, or the same one changed since.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const FileIdentity &) const = default;
};

// The identity of the file path names (links followed); nothing when no
// file is there.
std::optional<FileIdentity> identityOf(const QString &path);

// What the user agreed to for a target's name, taken when the user answered
// (the save dialog closed, Yes to a question about the existing file): the
// name was free, or this very file may be replaced. The replacement holds to
// it at its last step, whatever another program did in between.
class TargetAgreement final
{
public:
    // A free name: only ever taken free. The default, which replaces nothing.
    TargetAgreement() = default;
    static TargetAgreement nameFree() { return {}; }
    static TargetAgreement replacing(const FileIdentity &file)
    {
        TargetAgreement agreement;
        agreement.m_file = file;
        return agreement;
    }

    bool nameWasFree() const { return !m_file.has_value(); }
    // The file agreed to be replaced; meaningful when the name was not free.
    const FileIdentity &file() const { return *m_file; }

private:
    std::optional<FileIdentity> m_file;
};

// The agreement for what path names right now: replacing the file there as
// it is, or a free name when nothing is there. Take it at the user's answer.
TargetAgreement agreementFor(const QString &path);

// Puts a finished temporary file in the place of target's real file: a link
// stays a link, and a file with more than one hard link keeps them (its
// content is written over instead, with the old content kept aside under
// ".<name>.cqundo" until the new one is complete; the copy records the
// file's identity and the new content, so it is only ever put back over the
// half-written content it was made for). The old file's mode is
// kept; a new file is owner-only. With a sourceMode (the mode of the file
// the content was copied from) a new file takes that mode and an old file's
// mode is narrowed to it, so a copy is never readable by more people than
// its source. The temporary file stays owner-only until it has the target's
// name, and is gone afterwards. On failure the target is as it was, the
// temporary file removed, false returned and *error set to the words for the
// user, naming the target: describeFileError's for a system error, or the
// refusal's own (a hot journal that must be settled first, EAGAIN; a
// set-aside left by a stopped replacement, EEXIST).
// A target that another program holds (holdOf, checked as the file is
// written, the target then kept locked until it is) is refused: errno is
// EBUSY and *error the opening's message for a file open elsewhere. A target
// this process holds is written: the caller decides whether it may be.
// The agreement decides between creating and replacing, never a look at the
// name now: under a name that was free the new file is only ever created (a
// rename that refuses to replace), and a file that another program put
// there since is left as it is, its journals too, with errno EEXIST and
// *error saying that the name was just taken. A file agreed to be replaced
// is replaced only while the name still holds it with the identity taken
// at the answer; otherwise nothing is replaced, errno is EEXIST and *error
// says that the file was changed or moved meanwhile. Either way the caller
// asks for another name.
bool replaceWithTemporary(const QString &temporary, const QString &target, const TargetAgreement &agreement,
                          QString *error, int sourceMode = -1);

// Removes the data file at path (a link itself, not what it points to),
// under the same check as replaceWithTemporary: one that another program
// holds stays, with errno EBUSY and *error the opening's message. True when
// nothing is left at path (also when nothing was there).
bool removeDataFile(const QString &path, QString *error);

// Mends and removes what a crash may have left beside target's real file:
// an in-place rewrite that did not finish is undone (the old content put
// back, from beside any link of the file that this program can find), an
// undo copy whose rewrite finished or whose file changed since is removed,
// then createTemporaryBeside's files go, their journals included. Gives the
// number of temporary files removed. Call it only while holding the file's
// lock: another process may be in the middle of writing these files. Beside
// a file that another program holds it removes nothing.
int removeTemporaryLeftovers(const QString &target);

// The undo copy of target's file that is still waiting to be put back (one
// that could not be written back, or lies where removeTemporaryLeftovers may
// not act on it); empty when there is none. The file then holds half of a
// rewrite, which no password opens.
QString pendingUndoCopy(const QString &target);

// Removes the leftovers of createTemporaryBeside's files in folder for every
// target whose whole name the regular expression namePattern matches (files
// of a series, such as the dated backups of one data file), and settles the
// set-asides of those targets (settleSetAsidesIn). A file locked by a live
// process, and its journals, are its work and stay. Gives the number of
// temporary files removed.
int removeTemporaryLeftoversIn(const QString &folder, const QString &namePattern);

// Plain words, naming the file, for a system error met while reading or
// writing it: the disk is full, the file or its folder is read-only, the
// disk could not be read or written.
QString describeFileError(int systemError, const QString &file);

// True when the file cannot be a database of any key: its size is not a
// whole number of 512-byte pages, or it starts with another format's
// signature or with text. Missing or unreadable files give false (the
// opening reports those itself).
bool cannotBeDatabase(const QString &path);

// True when the file at path is a plain database file as long as its header
// says that passes the engine's quick check (opened read only).
bool isWholePlainDatabase(const QString &path);

} // namespace sqldb
