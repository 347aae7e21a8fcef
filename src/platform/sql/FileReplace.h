#pragma once

#include <QString>

// Whole files written beside their targets (re-keyed data files, backups,
// copies): a temporary file of the program's own name in the target's real
// folder, renamed over the real file only once it is complete and on disk.
namespace sqldb {

// The file a path names with every symbolic link followed; the absolute path
// itself when nothing exists there.
QString realFilePath(const QString &path);

// Makes a new, empty, owner-only file beside target's real file, named
// ".<name>.cqtmp-XXXXXX". Gives its path, or an empty text with *error set.
QString createTemporaryBeside(const QString &target, QString *error);

// Puts a finished temporary file in the place of target's real file: a link
// stays a link, the old file's mode is kept, and a file with more than one
// hard link keeps them (its content is written over instead). The temporary
// file is gone afterwards. On failure the target is as it was, the temporary
// file removed, *error set and false returned.
bool replaceWithTemporary(const QString &temporary, const QString &target, QString *error);

// Removes what a crash may have left of createTemporaryBeside's files beside
// target's real file, their journals included. Gives the number removed.
int removeTemporaryLeftovers(const QString &target);

// True when the file cannot be a database of any key: its size is not a
// whole number of 512-byte pages, or it starts with another format's
// signature or with text. Missing or unreadable files give false (the
// opening reports those itself).
bool cannotBeDatabase(const QString &path);

} // namespace sqldb
