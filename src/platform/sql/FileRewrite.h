#pragma once

#include "platform/sql/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The in-place rewrite of a file that has more than one hard link (a rename
// would leave its other names with the old content), with its undo copy.
namespace sqldb {

enum class InPlaceResult {
    Written,
    // The name no longer holds the agreed file as it was agreed to (another
    // file, a link, or the same file changed): nothing was written over.
    Changed,
    // Nothing is at the name any more: nothing was written.
    Gone,
    // A system error, errno set: the file holds its old content (or, when
    // even that could not be written back, the undo copy and its record stay
    // for the recovery).
    Failed,
};

// Writes the complete new content at from over the file at realPath in
// place, so its other hard links see the new content too, while the name
// still holds the file the user agreed to replace (agreed). The file is
// opened once, without following a link, and everything is done through
// that descriptor: it is checked against agreed (and the name against it,
// judged without following links); it is given its final mode and group
// (FileModes.h) before anything else; its old content is kept whole in an
// undo copy beside it, with its record, read from it; the name is looked at
// once more; then it is truncated, written and flushed. A kill in the
// middle leaves the copy for the recovery at the next opening of the file
// through any of its links.
InPlaceResult writeOverInPlace(const QByteArray &from, const QString &realPath, const FileIdentity &agreed);

enum class UndoState {
    // The file at realPath is not the one the copy was made for.
    NotThisFile,
    // The file holds a prefix of the new content (or of the old one being
    // put back): the copy's old content goes back.
    HalfWritten,
    // The file holds the complete new content: the copy has no more use.
    Finished,
    // The file holds the complete old content, or changed since: the copy
    // has no more use.
    Done,
};
UndoState judgeUndoCopy(const QString &undoPath, const QString &realPath);
// Writes the copy's old content back over the file at realPath, opened
// without following a link, and only while it is the file the copy was
// made for.
bool putBackUndoCopy(const QString &undoPath, const QString &realPath);

namespace RewriteHooks {
// Called while the undo copy is being made (its old content copied, its
// record not yet written), with the path being rewritten; empty: nothing.
void SetDuringUndoCopy(std::function<void(const QString &realPath)> step);
} // namespace RewriteHooks

} // namespace sqldb
