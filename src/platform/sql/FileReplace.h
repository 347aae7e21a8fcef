#pragma once

#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileLock.h"

#include <QString>

#include <optional>

// Whole files written beside their targets (re-keyed data files, backups,
// copies): a temporary file of the program's own name in the target's real
// folder, renamed over the real file only once it is complete and on disk.
namespace sqldb {

class FileSetAside;

// Makes a new, empty, owner-only file beside target's real file, under a
// random name ".<name>.cqtmp-…" that its record (LeftoverRecord, on
// disk before the file is) chose. Gives its path, or an empty text with
// *error set. The process keeps the file's folder open until the temporary
// file is renamed or discarded, so a refusal removes it wherever the folder
// went. With hold, the new file is locked there before it is given back.
// With descriptor, *descriptor is the read-write descriptor the file was
// made with (O_EXCL, O_NOFOLLOW), the caller's to write through and close;
// nothing else reopens it by its path.
QString createTemporaryBeside(const QString &target, QString *error, FileLock *hold = nullptr,
                              int *descriptor = nullptr);
// How many bytes the longest name of a leftover beside a target (a
// temporary file, a set-aside, a kept or undo copy) adds to the target's own
// name: a target whose name leaves no room for that and its journal cannot
// be written whole, and is refused at its opening.
qsizetype temporaryNameExtra();

// Removes a temporary file of createTemporaryBeside's (through the folder it
// was made in, and only the very file made there) and its record. Any other
// path is left alone.
void discardTemporary(const QString &temporary);

// FileIdentity and identityOf: FileIdentity.h.

// What the user agreed to for a target's name, taken when the question is
// asked (or, for a free name, at the answer): the name was free, or this
// very file may be replaced. The replacement holds to it at its last step,
// whatever another program did in between.
class TargetAgreement final
{
public:
    // A free name: only ever taken free, the name itself (never through a
    // link). The default, which replaces nothing.
    TargetAgreement() = default;
    static TargetAgreement nameFree() { return {}; }
    // realTarget: the real file the question was about (a link the user
    // chose followed as chosen); empty to follow the name at the last step.
    static TargetAgreement replacing(const FileIdentity &file, const QString &realTarget = QString())
    {
        TargetAgreement agreement;
        agreement.m_file = file;
        agreement.m_realTarget = realTarget;
        return agreement;
    }

    // A link at the name that leads to no file (dangling or looping): the
    // link itself may be replaced (path: the link in its folder's real
    // place), never anything where it points.
    static TargetAgreement replacingLinkToNothing(const FileIdentity &link, const QString &path)
    {
        TargetAgreement agreement = replacing(link, path);
        agreement.m_linkToNothing = true;
        return agreement;
    }

    bool nameWasFree() const { return !m_file.has_value(); }
    bool linkToNothing() const { return m_linkToNothing; }
    // The file agreed to be replaced; meaningful when the name was not free.
    const FileIdentity &file() const { return *m_file; }
    // Where that file was when the agreement was taken; may be empty.
    const QString &realTarget() const { return m_realTarget; }

private:
    std::optional<FileIdentity> m_file;
    QString m_realTarget;
    bool m_linkToNothing = false;
};

// The agreement for what path names right now: replacing the file there as
// it is (its real path recorded), replacing a link there that leads to no
// file, or a free name when nothing is there. Take it when the question is
// asked.
TargetAgreement agreementFor(const QString &path);

// Puts a finished temporary file in the place of target's real file: a link
// stays a link, and a file with more than one hard link keeps them (its
// content is written over instead, with the old content kept aside under
// ".<name>.cqundo-…" until the new one is complete; the copy records the
// file's identity and the new content, so it is only ever put back over the
// half-written content it was made for). The old file keeps its mode and
// group; a new file is owner-only, or takes newFileMode when one is given
// (FileModes.h). The temporary file gets its final mode and group before it
// has the target's name, and nothing sets them on the name afterwards. At
// the last step the name and the temporary file are exchanged and what came
// out is looked at (exchangeWithAgreed, LastStep.h): anything but the agreed
// file goes back under the name; a file rewritten in place is written only
// while the name still leads to the agreed file, through a descriptor of it
// checked against the agreement. The temporary file is gone afterwards. On
// failure the target is as it was, the temporary file removed, false
// returned and *error set to the words for the user, naming the target:
// describeFileError's for a system error, or the refusal's own (a hot
// journal that must be settled first, EAGAIN). The one exception: an
// exchange back that the system refused leaves the new content under the
// name and the file that was there under the temporary name, with its
// record kept for the recovery; *error then says so and where each file is
// (notUndoneMessage), errno is the exchange back's. Only a temporary file of
// createTemporaryBeside's is placed (EINVAL).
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
                          QString *error, int newFileMode = -1);

// The set-up assistant's overwrite: puts temporary in the place of the file
// at realPath, which must still be the file agreed (the file the user
// agreed to overwrite, locked by the caller, by its content), while aside
// keeps that old file until aside.drop() (Finish) or aside.undo() (Cancel).
// The same last step as replaceWithTemporary's. False with errno (EEXIST:
// the name holds another file now) and *error set; realPath is then as it
// was and the temporary file stays the caller's, but for an exchange back
// the system refused (see replaceWithTemporary), whose files and records
// stay for the recovery.
bool replaceKeepingOld(const QString &temporary, const QString &realPath, const FileIdentity &agreed,
                       FileSetAside &aside, QString *error);

// Removes the data file at path (a link itself, not what it points to),
// under the same check as replaceWithTemporary: one that another program
// holds stays, with errno EBUSY and *error the opening's message. True when
// nothing is left at path (also when nothing was there).
bool removeDataFile(const QString &path, QString *error);

} // namespace sqldb
