#pragma once

#include <QString>

namespace sqldb {

// Flushes to disk the folder that holds path's name, so a rename, link or
// removal of that name there outlives a power cut. Failures are not
// reported: the folder's own writes then stand as the system has them.
void syncFolderOf(const QString &path);

} // namespace sqldb
