#pragma once

#include <QString>

// Paths as the system resolves them.
namespace sqldb {

// The file a path names with every symbolic link followed; for a name where
// no file is (nothing, or a link that points nowhere) the name itself in its
// folder's real path: a new file is made at the name, never where a link
// points.
QString realFilePath(const QString &path);

} // namespace sqldb
