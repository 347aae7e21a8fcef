#pragma once

#include <QString>

namespace DataHelpers {

// Copies source to target whole: the bytes go to a temporary file in the
// target's folder, which is renamed over target only once it is complete, so
// an older target survives any failure. Gives 0 on success, else the failing
// step's file error code (QFileDevice::FileError, never 0).
int CopyFileWhole(const QString &source, const QString &target);

// Whether both paths name the same existing file (links followed).
bool IsSameFile(const QString &a, const QString &b);

} // namespace DataHelpers
