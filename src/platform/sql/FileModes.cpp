/*
 * Chooses the permission bits and group a written file ends with, and sets both through an open
 * descriptor, so renaming the path meanwhile cannot redirect the change.
 */
#include "platform/sql/FileModes.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

ModeAndGroup finalModeAndGroup(const struct stat *there, int newFileMode)
{
    if (!there)
        return ModeAndGroup{newFileMode < 0 ? mode_t(0600) : mode_t(newFileMode & 07777), std::nullopt};
    // The mask drops the file type but keeps the set-ID and sticky bits: a regular file's 0100644
    // becomes 0644.
    return ModeAndGroup{mode_t(there->st_mode & 07777), there->st_gid};
}

bool applyModeAndGroup(int fd, const ModeAndGroup &wanted)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    // A refused fchown is passed over; after one that worked the status is read again, since the
    // mode compared below may have changed with the group.
    if (wanted.group && status.st_gid != *wanted.group && ::fchown(fd, uid_t(-1), *wanted.group) == 0
        && ::fstat(fd, &status) != 0) {
        return false;
    }
    if (mode_t(status.st_mode & 07777) == wanted.mode)
        return true;
    return ::fchmod(fd, wanted.mode) == 0;
}

bool giveModeAndGroup(const QString &path, int mode, qint64 group)
{
    if (mode < 0 && group < 0)
        return true;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A group the user is no member of any more is not given back; the mode
    // is all the same.
    if (group >= 0)
        (void)::fchown(fd, uid_t(-1), gid_t(group));
    const bool ok = mode < 0 || ::fchmod(fd, mode_t(mode)) == 0;
    ::close(fd);
    return ok;
}

} // namespace sqldb
