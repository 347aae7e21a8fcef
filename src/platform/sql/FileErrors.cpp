/*
 * Turns an errno value into one sentence for the user, grouping causes that call for the same
 * words and quoting the file by its last path component. A value without a case of its own falls
 * back to the system's text.
 */
#include "platform/sql/FileErrors.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

// The plain words for the system errors met while a file is read or
// written, naming the file: one wording for every writer.
namespace sqldb {

QString describeFileError(int systemError, const QString &file)
{
    const QString name = QFileInfo(file).fileName();
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("The disk is full: \u201C%1\u201D could not be written.").arg(name);
    case EROFS:
        return QStringLiteral("\u201C%1\u201D lies on a read-only disk: it cannot be written.").arg(name);
    case EACCES:
    case EPERM:
        return QStringLiteral("\u201C%1\u201D or its folder is read-only: it cannot be written.").arg(name);
    case EIO:
        return QStringLiteral("The disk could not be read or written at \u201C%1\u201D.").arg(name);
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("The folder of \u201C%1\u201D does not exist.").arg(name);
    case EISDIR:
        return QStringLiteral("\u201C%1\u201D is a folder.").arg(name);
    case EEXIST:
        return QStringLiteral("\u201C%1\u201D was just created by another program, so it was not written over. "
                              "Choose another name.")
            .arg(name);
    // Both places are filled by one arg call, so a file name that itself contains %2 is kept
    // literally; chained calls would put the system's text into it.
    default:
        return QStringLiteral("\u201C%1\u201D could not be written: %2.")
            .arg(name, QString::fromLocal8Bit(std::strerror(systemError)));
    }
}

} // namespace sqldb
