#pragma once

#include <QString>

// What a file is before anything works on it.
namespace sqldb {

// True when the file cannot be a database of any key: its size is not a
// whole number of 512-byte pages, or it starts with another format's
// signature or with text. Missing or unreadable files give false (the
// opening reports those itself).
bool cannotBeDatabase(const QString &path);

// True when the file at path is a plain database file as long as its header
// says that passes the engine's quick check (opened read only).
bool isWholePlainDatabase(const QString &path);

} // namespace sqldb
