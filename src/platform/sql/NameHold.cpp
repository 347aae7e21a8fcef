#include "platform/sql/NameHold.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

struct HeldName
{
    int fd = -1;
    int holders = 0;
};

// The names this process holds, by key, with how many holders share each.
QHash<QString, HeldName> &namesHeldHere()
{
    static QHash<QString, HeldName> held;
    return held;
}

QMutex &namesHeldLock()
{
    static QMutex mutex;
    return mutex;
}

QString nameHoldsFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return {};
    return QDir(base).filePath(QStringLiteral("Vantrel/Coinquill/Holds"));
}

// The name as every program sees it: the real folder, then the last part as
// it stands (never followed).
QString heldNameKey(const QString &path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    QString folder = info.absolutePath();
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (!real.isEmpty())
        folder = real;
    const QByteArray name = QFile::encodeName(QDir(folder).filePath(info.fileName()));
    return QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Sha256).toHex());
}

// The keys a writer to path must hold: the name, and where the name is a
// link, the file it leads to as well.
QStringList heldNameKeysOf(const QString &path)
{
    QStringList keys{heldNameKey(path)};
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat status {};
    if (::lstat(QFile::encodeName(absolute).constData(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // Followed hop by hop, so a dangling link gives the name it would make.
        QString target = absolute;
        for (int hops = 0; hops < 40 && QFileInfo(target).isSymLink(); ++hops)
            target = QFileInfo(target).symLinkTarget();
        const QString key = heldNameKey(target);
        if (!keys.contains(key))
            keys << key;
    }
    return keys;
}

// The lock file's path for a key; empty when there is no folder for it.
QString nameLockPath(const QString &key)
{
    const QString folder = nameHoldsFolder();
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(key + QStringLiteral(".hold"));
}

// Why the folder of holds cannot be used, in words for the user; empty
// when it can. The folder is made owner-only through a descriptor opened
// without following a link, so nothing is ever changed where a link points.
QString whyNoHoldsFolder(const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    const QString parent = QFileInfo(folder).absolutePath();
    if (!QDir().mkpath(parent))
        return QStringLiteral("its folder \u201C%1\u201D cannot be made.").arg(QDir::toNativeSeparators(parent));
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("the folder \u201C%1\u201D cannot be made: %2.")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat named {};
    if (::lstat(name.constData(), &named) != 0)
        return QStringLiteral("the folder \u201C%1\u201D cannot be read: %2.")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(named.st_mode))
        return QStringLiteral("\u201C%1\u201D is a link, and Coinquill keeps its holds only in a folder of its "
                              "own. Remove the link; the folder is made again at the next try.")
            .arg(shown);
    if (!S_ISDIR(named.st_mode))
        return QStringLiteral("\u201C%1\u201D is not a folder. Move or remove it; the folder is made again at the "
                              "next try.")
            .arg(shown);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("the folder \u201C%1\u201D cannot be opened: %2.")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat opened {};
    QString why;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        why = QStringLiteral("the folder \u201C%1\u201D changed while it was opened.").arg(shown);
    else if (opened.st_uid != ::geteuid())
        why = QStringLiteral("the folder \u201C%1\u201D belongs to another user.").arg(shown);
    // Owner-only: the names a user writes are nobody else's business.
    else if ((opened.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        why = QStringLiteral("the folder \u201C%1\u201D cannot be made private: %2.")
                  .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return why;
}

// Takes one key's lock for this process (mutex held); *why says what stood
// in the way when the folder or the lock file cannot be used.
NameHold::Result takeNameKey(const QString &key, QString *why)
{
    auto found = namesHeldHere().find(key);
    if (found != namesHeldHere().end()) {
        ++found->holders;
        return NameHold::Result::Taken;
    }
    const QString path = nameLockPath(key);
    if (path.isEmpty()) {
        *why = QStringLiteral("there is no folder for the program's own data.");
        return NameHold::Result::Unusable;
    }
    *why = whyNoHoldsFolder(QFileInfo(path).absolutePath());
    if (!why->isEmpty())
        return NameHold::Result::Unusable;
    const QByteArray encoded = QFile::encodeName(path);
    const auto unusable = [&](int cause) {
        *why = QStringLiteral("the lock file \u201C%1\u201D cannot be made: %2.")
                   .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(cause)));
        return NameHold::Result::Unusable;
    };
    // A holder removes its lock file while holding it: a lock taken on a
    // file that is no longer the one under its name holds nothing, so the
    // take is tried again on the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return unusable(errno);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int cause = errno;
            ::close(fd);
            return cause == EWOULDBLOCK ? NameHold::Result::HeldElsewhere : unusable(cause);
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd, &locked) == 0 && ::lstat(encoded.constData(), &named) == 0
            && locked.st_dev == named.st_dev && locked.st_ino == named.st_ino) {
            namesHeldHere().insert(key, HeldName{fd, 1});
            return NameHold::Result::Taken;
        }
        ::close(fd);
    }
    return unusable(EAGAIN);
}

void releaseNameKey(const QString &key)
{
    auto found = namesHeldHere().find(key);
    if (found == namesHeldHere().end())
        return;
    if (--found->holders > 0)
        return;
    const QString path = nameLockPath(key);
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
    ::close(found->fd);
    namesHeldHere().erase(found);
}

} // namespace

NameHold::~NameHold()
{
    release();
}

NameHold::NameHold(NameHold &&other) noexcept
    : m_keys(std::move(other.m_keys)), m_last(other.m_last), m_why(std::move(other.m_why))
{
    other.m_keys.clear();
}

NameHold &NameHold::operator=(NameHold &&other) noexcept
{
    if (this != &other) {
        release();
        m_keys = std::move(other.m_keys);
        m_last = other.m_last;
        m_why = std::move(other.m_why);
        other.m_keys.clear();
    }
    return *this;
}

NameHold::Result NameHold::take(const QString &path)
{
    release();
    m_why.clear();
    const QMutexLocker locker(&namesHeldLock());
    QStringList taken;
    for (const QString &key : heldNameKeysOf(path)) {
        const Result result = takeNameKey(key, &m_why);
        if (result == Result::Taken) {
            taken << key;
            continue;
        }
        for (const QString &back : taken)
            releaseNameKey(back);
        m_last = result;
        return result;
    }
    m_keys = taken;
    m_last = Result::Taken;
    return Result::Taken;
}

QString NameHold::refusal(const QString &path) const
{
    switch (m_last) {
    case Result::Taken:
        return {};
    case Result::HeldElsewhere:
        return heldElsewhereMessage(path);
    case Result::Unusable:
        break;
    }
    return QStringLiteral("Coinquill cannot keep \u201C%1\u201D for this window while it writes it, so nothing was "
                          "written: %2")
        .arg(QFileInfo(path).fileName(), m_why);
}

void NameHold::release()
{
    if (m_keys.isEmpty())
        return;
    const QMutexLocker locker(&namesHeldLock());
    for (const QString &key : std::as_const(m_keys))
        releaseNameKey(key);
    m_keys.clear();
}

QString NameHold::heldElsewhereMessage(const QString &path)
{
    return QStringLiteral("Another Coinquill window is writing \u201C%1\u201D right now. Choose another name, or try "
                          "again when it has finished.")
        .arg(QFileInfo(path).fileName());
}

QString NameHold::lockFileFor(const QString &path)
{
    return nameLockPath(heldNameKey(path));
}

} // namespace sqldb
