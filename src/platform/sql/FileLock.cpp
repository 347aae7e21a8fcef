#include "platform/sql/FileLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

// The engine locks bytes from 1 GiB on; a file never reaches this offset,
// and a lock may lie beyond the end of a file.
constexpr off_t kLockOffset = off_t(1) << 62;

struct flock lockRequest(short type)
{
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = kLockOffset;
    request.l_len = 1;
    request.l_pid = 0; // required by open-file-description locks
    return request;
}

int setLock(int fd, short type)
{
    struct flock request = lockRequest(type);
    int rc;
    do {
        rc = ::fcntl(fd, F_OFD_SETLK, &request);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

} // namespace

FileLock::~FileLock()
{
    release();
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(other.m_fd), m_device(other.m_device), m_inode(other.m_inode)
{
    other.m_fd = -1;
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_device = other.m_device;
        m_inode = other.m_inode;
        other.m_fd = -1;
    }
    return *this;
}

void FileLock::release()
{
    if (m_fd >= 0) {
        // Closing the last descriptor of the open file description drops its
        // lock; the engine's locks live on descriptors of their own.
        ::close(m_fd);
        m_fd = -1;
    }
}

FileLock::Result FileLock::take(const QString &path)
{
    release();
    const QByteArray name = QFile::encodeName(path);
    // A file that was replaced by a rename between the open and the lock is
    // locked again under its new identity; a few rounds settle any race.
    for (int attempt = 0; attempt < 8; ++attempt) {
        short type = F_WRLCK;
        int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) {
            // A file this user may only read can only be read: a shared lock
            // still keeps it from a program that would write it.
            fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
            type = F_RDLCK;
        }
        if (fd < 0)
            return Result::Failed;
        if (setLock(fd, type) != 0) {
            const int cause = errno;
            ::close(fd);
            return cause == EAGAIN || cause == EACCES ? Result::HeldElsewhere : Result::Failed;
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) != 0) {
            ::close(fd);
            return Result::Failed;
        }
        if (::stat(name.constData(), &named) == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
            m_fd = fd;
            m_device = locked.st_dev;
            m_inode = locked.st_ino;
            return Result::Taken;
        }
        ::close(fd);
    }
    return Result::Failed;
}

FileLock::Result FileLock::takeOpen(int fd)
{
    release();
    // A descriptor of its own on the same open file: the lock outlives the
    // caller's closing of fd.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return Result::Failed;
    struct stat status {};
    if (setLock(own, F_WRLCK) != 0 || ::fstat(own, &status) != 0) {
        const int cause = errno;
        ::close(own);
        return cause == EAGAIN || cause == EACCES ? Result::HeldElsewhere : Result::Failed;
    }
    m_fd = own;
    m_device = status.st_dev;
    m_inode = status.st_ino;
    return Result::Taken;
}

bool isLockedElsewhere(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct flock request = lockRequest(F_WRLCK);
    const bool held = ::fcntl(fd, F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace sqldb
