#include "platform/sql/FileLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <map>
#include <mutex>
#include <utility>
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

// The files this process holds a lock on, by identity, with the number of
// its locks on each (the writer's guard and an open file may hold one each
// for a moment).
class HeldHereRecord
{
public:
    void add(dev_t device, ino_t inode)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        ++m_held[{device, inode}];
    }
    void remove(dev_t device, ino_t inode)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_held.find({device, inode});
        if (found != m_held.end() && --found->second <= 0)
            m_held.erase(found);
    }
    bool contains(dev_t device, ino_t inode) const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        return m_held.count({device, inode}) != 0;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::pair<dev_t, ino_t>, int> m_held;
};

// Never destroyed: a lock kept by a static object may be let go after the
// program's other statics are gone.
HeldHereRecord &heldHere()
{
    static auto *record = new HeldHereRecord();
    return *record;
}

// The locks handed on and not yet taken, by the identity of their file, each
// with the number of its offer.
struct Offer
{
    int fd = -1;
    quint64 number = 0;
};

class Offers
{
public:
    quint64 add(dev_t device, ino_t inode, int fd)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        if (m_offers.count({device, inode}) != 0)
            return 0;
        const quint64 number = ++m_last;
        m_offers[{device, inode}] = Offer{fd, number};
        return number;
    }
    // The descriptor of the lock offered on the file; -1 when none is.
    int claim(dev_t device, ino_t inode)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_offers.find({device, inode});
        if (found == m_offers.end())
            return -1;
        const int fd = found->second.fd;
        m_offers.erase(found);
        return fd;
    }
    // Takes back the offer of that number; false when it has been claimed.
    bool withdraw(dev_t device, ino_t inode, quint64 number)
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_offers.find({device, inode});
        if (found == m_offers.end() || found->second.number != number)
            return false;
        m_offers.erase(found);
        return true;
    }
    bool contains(dev_t device, ino_t inode, quint64 number) const
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        const auto found = m_offers.find({device, inode});
        return found != m_offers.end() && found->second.number == number;
    }

private:
    mutable std::mutex m_mutex;
    quint64 m_last = 0;
    std::map<std::pair<dev_t, ino_t>, Offer> m_offers;
};

Offers &offers()
{
    static auto *record = new Offers();
    return *record;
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
        heldHere().remove(m_device, m_inode);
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
        struct stat opened {};
        if (::fstat(fd, &opened) == 0) {
            // This process's own lock handed on from the step before: taken
            // over as it is, the file never unlocked in between.
            const int offered = offers().claim(opened.st_dev, opened.st_ino);
            if (offered >= 0) {
                ::close(fd);
                m_fd = offered;
                m_device = opened.st_dev;
                m_inode = opened.st_ino;
                return Result::Taken;
            }
        }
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
            heldHere().add(m_device, m_inode);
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
    heldHere().add(m_device, m_inode);
    return Result::Taken;
}

FileLock::HandOn FileLock::handOn()
{
    HandOn offer;
    if (m_fd < 0)
        return offer;
    offer.m_fd = m_fd;
    offer.m_device = m_device;
    offer.m_inode = m_inode;
    m_fd = -1;
    // A file offered already keeps that offer, and one removed since it was
    // locked is nobody's next step (its inode number may come back for
    // another file): this lock then only stays held until the offer ends.
    struct stat status {};
    if (::fstat(offer.m_fd, &status) == 0 && status.st_nlink > 0)
        offer.m_number = offers().add(offer.m_device, offer.m_inode, offer.m_fd);
    return offer;
}

FileLock::HandOn::~HandOn()
{
    withdraw();
}

FileLock::HandOn::HandOn(HandOn &&other) noexcept
    : m_fd(other.m_fd), m_number(other.m_number), m_device(other.m_device), m_inode(other.m_inode)
{
    other.m_fd = -1;
}

FileLock::HandOn &FileLock::HandOn::operator=(HandOn &&other) noexcept
{
    if (this != &other) {
        withdraw();
        m_fd = other.m_fd;
        m_number = other.m_number;
        m_device = other.m_device;
        m_inode = other.m_inode;
        other.m_fd = -1;
    }
    return *this;
}

bool FileLock::HandOn::taken() const
{
    return m_fd >= 0 && m_number != 0 && !offers().contains(m_device, m_inode, m_number);
}

void FileLock::HandOn::withdraw()
{
    if (m_fd < 0)
        return;
    // A lock taken over belongs to its taker now.
    if (m_number == 0 || offers().withdraw(m_device, m_inode, m_number)) {
        heldHere().remove(m_device, m_inode);
        ::close(m_fd);
    }
    m_fd = -1;
}

TargetHold holdOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    // Only a plain file can be a data file; opening a pipe would wait.
    struct stat named {};
    if (::stat(name.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return TargetHold::Free;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return TargetHold::Free;
    struct stat status {};
    TargetHold hold = TargetHold::Free;
    if (::fstat(fd, &status) == 0 && heldHere().contains(status.st_dev, status.st_ino)) {
        hold = TargetHold::HeldHere;
    } else {
        struct flock request = lockRequest(F_WRLCK);
        if (::fcntl(fd, F_OFD_GETLK, &request) == 0 && request.l_type != F_UNLCK)
            hold = TargetHold::HeldElsewhere;
    }
    ::close(fd);
    return hold;
}

bool isLockedElsewhere(const QString &path)
{
    return holdOf(path) == TargetHold::HeldElsewhere;
}

QString openElsewhereMessage(const QString &path)
{
    return QStringLiteral("%1 is open in another Coinquill window.").arg(QFileInfo(path).fileName());
}

bool TargetGuard::check(const QString &path, QString *error)
{
    m_lock.release();
    // Taken, not only looked at: between this check and the write nobody
    // else can open the file. A file that cannot be opened at all (gone
    // meanwhile, no permission) holds nobody's lock; a lock let go between
    // the look and the taking is looked at again.
    struct stat status {};
    const bool plainFile = ::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
    for (int attempt = 0; attempt < 4; ++attempt) {
        m_hold = holdOf(path);
        if (m_hold != TargetHold::Free || !plainFile || m_lock.take(path) != FileLock::Result::HeldElsewhere)
            break;
        // Taken by someone between the look and the taking.
        m_hold = TargetHold::HeldElsewhere;
    }
    if (m_hold != TargetHold::HeldElsewhere)
        return true;
    if (error)
        *error = openElsewhereMessage(path);
    return false;
}

} // namespace sqldb
