#include "platform/sql/LastStep.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

std::atomic<const LastStepTrial *> g_trial{nullptr};

bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

bool sameSpot(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int exchange(const QByteArray &from, const QByteArray &to)
{
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE);
}

} // namespace

void setLastStepTrial(const LastStepTrial *trial)
{
    g_trial.store(trial);
}

std::optional<FileIdentity> identityAtName(const QString &path)
{
    if (std::optional<FileIdentity> link = linkIdentityOf(path))
        return link;
    return identityOf(path, false);
}

bool takeFreeName(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (!unsupported(errno))
        return false;
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0) {
        if (::unlink(from.constData()) == 0)
            return true;
        // The file under both names: the new one goes again, and only while
        // it is this very file.
        const int cause = errno;
        struct stat made {};
        struct stat named {};
        if (::lstat(from.constData(), &made) == 0 && ::lstat(to.constData(), &named) == 0 && sameSpot(made, named))
            ::unlink(to.constData());
        errno = cause;
        return false;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return false;
    // Neither (a share without links): the name itself is looked at once
    // more, as close to the rename as can be.
    struct stat status {};
    if (::lstat(to.constData(), &status) == 0) {
        errno = EEXIST;
        return false;
    }
    return std::rename(from.constData(), to.constData()) == 0;
}

ExchangeResult exchangeWithAgreed(const QByteArray &from, const QByteArray &to, const FileIdentity &agreed)
{
    const LastStepTrial *trial = g_trial.load();
    if (trial && trial->beforeExchange)
        trial->beforeExchange();
    const auto isAgreed = [&agreed](const QByteArray &at) {
        const std::optional<FileIdentity> now = identityAtName(QFile::decodeName(at));
        return now && now->sameContentAs(agreed);
    };
    if (exchange(from, to) == 0) {
        if (isAgreed(from))
            return ExchangeResult::Exchanged;
        if (trial && trial->exchangeBackFails) {
            errno = EIO;
            return ExchangeResult::NotUndone;
        }
        if (exchange(from, to) != 0)
            return ExchangeResult::NotUndone;
        errno = EEXIST;
        return ExchangeResult::NotAgreed;
    }
    if (!unsupported(errno))
        return ExchangeResult::Failed;
    // A file system without the exchange (some network shares): the name is
    // looked at once more, as close to the rename as can be; it is never
    // without a file.
    if (!isAgreed(to)) {
        errno = EEXIST;
        return ExchangeResult::NotAgreed;
    }
    if (std::rename(from.constData(), to.constData()) != 0)
        return ExchangeResult::Failed;
    return ExchangeResult::RenamedOver;
}

QString notUndoneMessage(const QString &target, const QString &otherAt)
{
    return QStringLiteral("\u201C%1\u201D was changed by another program at the moment Coinquill replaced it, and "
                          "the replacement could not be undone. \u201C%1\u201D now holds the file Coinquill wrote; "
                          "the file that was under that name is at \u201C%2\u201D. Nothing was deleted: move that "
                          "file back with your file manager if you need it.")
        .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(otherAt));
}

} // namespace sqldb
