#pragma once

#include <QString>

// The words for the user of every writer of a file.
namespace sqldb {

// Plain words, naming the file, for a system error met while reading or
// writing it: the disk is full, the file or its folder is read-only, the
// disk could not be read or written.
QString describeFileError(int systemError, const QString &file);

} // namespace sqldb
