/*
 * Keeps two short codes on a file as extended attributes, one for its creator and one for its
 * type. Failures come back as false or empty text.
 */
#include "store/FileTypeCodes.h"

#include <QFile>

#include <sys/xattr.h>

#include <cstring>

namespace FileTypeCodes {

namespace {

constexpr const char *kCreatorAttribute = "user.coinquill.creator";
constexpr const char *kTypeAttribute = "user.coinquill.type";

bool setAttribute(const QByteArray &path, const char *name, const char *value)
{
    // The terminating zero is not stored; flags of 0 create the attribute or replace it.
    return ::setxattr(path.constData(), name, value, std::strlen(value), 0) == 0;
}

QString readAttribute(const QString &path, const char *name)
{
    const QByteArray file = QFile::encodeName(path);
    // A value longer than 16 bytes makes getxattr fail, which reads as empty text.
    char buffer[16] = {};
    const ssize_t n = ::getxattr(file.constData(), name, buffer, sizeof buffer);
    if (n <= 0)
        return QString();
    return QString::fromLatin1(buffer, static_cast<qsizetype>(n));
}

} // namespace

bool Set(const QString &path, const char *creator, const char *type)
{
    const QByteArray file = QFile::encodeName(path);
    // Both writes are tried before the results are combined, so a failed first one does not skip
    // the second.
    const bool creatorSet = setAttribute(file, kCreatorAttribute, creator);
    const bool typeSet = setAttribute(file, kTypeAttribute, type);
    return creatorSet && typeSet;
}

QString Creator(const QString &path)
{
    return readAttribute(path, kCreatorAttribute);
}

QString Type(const QString &path)
{
    return readAttribute(path, kTypeAttribute);
}

} // namespace FileTypeCodes
