#include "platform/sql/FileIdentity.h"

#include <QCryptographicHash>
#include <QFile>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

// The bytes read for a file's identity: the engine's default page.
constexpr qint64 kHeadBlock = 4096;

// The place and times of what a status describes; the head is left to the caller.
FileIdentity placeOf(const struct stat &status)
{
    FileIdentity place;
    place.device = quint64(status.st_dev);
    place.inode = quint64(status.st_ino);
    place.size = qint64(status.st_size);
    place.modifiedSeconds = qint64(status.st_mtim.tv_sec);
    place.modifiedNanoseconds = qint64(status.st_mtim.tv_nsec);
    place.changedSeconds = qint64(status.st_ctim.tv_sec);
    place.changedNanoseconds = qint64(status.st_ctim.tv_nsec);
    return place;
}

} // namespace

std::optional<FileIdentity> identityOfOpen(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return std::nullopt;
    FileIdentity file = placeOf(status);
    if (S_ISREG(status.st_mode)) {
        // A plain database's page size is in its header; any other file
        // (an encrypted one, an export) is read by the engine's default.
        QByteArray head(int(kHeadBlock), '\0');
        const ssize_t got = ::pread(fd, head.data(), std::size_t(head.size()), 0);
        head.resize(got > 0 ? int(got) : 0);
        if (head.startsWith(QByteArray("SQLite format 3\0", 16)) && head.size() >= 18) {
            const quint32 pageSize = quint32(quint8(head.at(16))) << 8 | quint32(quint8(head.at(17)));
            const qint64 page = pageSize == 1 ? 65536 : pageSize;
            if (page > kHeadBlock) {
                head.resize(int(page));
                const ssize_t more = ::pread(fd, head.data(), std::size_t(page), 0);
                head.resize(more > 0 ? int(more) : 0);
            }
        }
        file.head = QCryptographicHash::hash(head, QCryptographicHash::Sha256);
    }
    return file;
}

std::optional<FileIdentity> identityOf(const QString &path, bool followLinks)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        // A file that cannot be read is still a file: identified by its place.
        struct stat status {};
        if ((followLinks ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status)) != 0)
            return std::nullopt;
        return placeOf(status);
    }
    std::optional<FileIdentity> file = identityOfOpen(fd);
    ::close(fd);
    return file;
}

std::optional<FileIdentity> linkIdentityOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return std::nullopt;
    QByteArray pointsTo(PATH_MAX, '\0');
    const ssize_t got = ::readlink(name.constData(), pointsTo.data(), std::size_t(pointsTo.size()));
    if (got < 0)
        return std::nullopt;
    pointsTo.resize(int(got));
    FileIdentity link = placeOf(status);
    link.head = QCryptographicHash::hash(pointsTo, QCryptographicHash::Sha256);
    return link;
}

} // namespace sqldb
