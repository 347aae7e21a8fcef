/*
 * Opens the parent folder of a path read-only and fsyncs that descriptor.
 */
#include "platform/sql/FileSync.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace sqldb {

void syncFolderOf(const QString &path)
{
    // The parent comes from the path's text, so a name already removed works too.
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace sqldb
