#pragma once

#include <QString>

namespace DataHelpers {

// Copies source to target whole: the bytes go to a temporary file in the
// target's folder, which is renamed over target only once it is complete, so
// an older target survives any failure. The copy is readable by no more
// people than the source: a new target takes the source's mode, an older
// one keeps its own narrowed to the source's. Gives 0 on success, else the
// failing step's file error code (QFileDevice::FileError, never 0).
int CopyFileWhole(const QString &source, const QString &target);

// The first half of CopyFileWhole, for work that changes the copy before it
// takes target's place: source's bytes in a new owner-only temporary file of
// the program's own name beside target (one the clean-up of target's
// leftovers knows). Gives its path, or an empty text with *code set.
QString CopyToTemporaryBeside(const QString &source, const QString &target, int *code);

// The permission bits of the file at path (links followed); -1 when it
// cannot be read.
int FileMode(const QString &path);

// Whether both paths name the same existing file (links followed).
bool IsSameFile(const QString &a, const QString &b);

} // namespace DataHelpers
