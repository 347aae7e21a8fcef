#include "platform/sql/FilePaths.h"

#include <QDir>
#include <QFileInfo>

namespace sqldb {

QString realFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // No file there (a dangling link included): the name itself, in its
    // folder's real place.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return QDir(folder.isEmpty() ? info.absolutePath() : folder).filePath(info.fileName());
}

} // namespace sqldb
