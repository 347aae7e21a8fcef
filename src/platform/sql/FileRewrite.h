#pragma once

#include <QByteArray>
#include <QString>

// The in-place rewrite of a file that has more than one hard link (a rename
// would leave its other names with the old content), with its undo copy.
namespace sqldb {

// Writes the file from over the file at realPath in place, so its other
// hard links see the new content too. The old content is first kept whole
// in an undo copy beside it, with its record, so a kill in the middle
// leaves something to put back: the recovery, at the next opening of the
// file through any of its links. False with errno set on failure; the file
// then holds its old content (or, when even that could not be written, the
// copy and its record stay for the recovery). With a finalMode, the file
// takes that mode the moment its new content is complete, before the copy
// goes; the copy's record holds it too, so a kill in between leaves the
// recovery to give it.
bool writeOverInPlace(const QByteArray &from, const QString &realPath, int finalMode = -1);

enum class UndoState {
    // The file at realPath is not the one the copy was made for.
    NotThisFile,
    // The file holds a prefix of the new content (or of the old one being
    // put back): the copy's old content goes back.
    HalfWritten,
    // The file holds the complete new content: the copy has no more use,
    // and the file is given the mode its rewrite was to end with.
    Finished,
    // The file holds the complete old content, or changed since: the copy
    // has no more use.
    Done,
};
UndoState judgeUndoCopy(const QString &undoPath, const QString &realPath);
// Writes the copy's old content back over the file at realPath.
bool putBackUndoCopy(const QString &undoPath, const QString &realPath);

} // namespace sqldb
