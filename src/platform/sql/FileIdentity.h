#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace sqldb {

// A file's identity as a replacement holds to it, and as a leftover's record
// knows the files it may act on: a file under the same name with another
// device, inode, size, modification or change time, or other first bytes (a
// data file's first page, which every commit changes: its change counter;
// the first block of any other file) is another file, or the same one
// changed since. The change time and the first bytes see a same-size rewrite
// within one timestamp tick and a modification time put back (cp -p, rsync
// -t); the first bytes see a `cp` over the file, which keeps its inode.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    // A digest of the first page (block).
    QByteArray head;

    bool operator==(const FileIdentity &) const = default;
    // The same file with the same content, whatever its change time: a
    // rename (the exchange of the last step) moves the change time only.
    bool sameContentAs(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode && size == other.size
               && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds
               && head == other.head;
    }
    // The same content, its change time not earlier: only names of it were
    // made, moved or removed since (a link or rename moves the change time,
    // and nothing puts it back).
    bool unchangedSince(const FileIdentity &other) const
    {
        return sameContentAs(other)
               && (changedSeconds > other.changedSeconds
                   || (changedSeconds == other.changedSeconds && changedNanoseconds >= other.changedNanoseconds));
    }
    bool sameFileAs(const FileIdentity &other) const { return device == other.device && inode == other.inode; }
};

// The identity of the file path names (with followLinks, links followed;
// without, a link is never opened and has the identity of the link itself);
// nothing when no file is there.
std::optional<FileIdentity> identityOf(const QString &path, bool followLinks = true);
// The identity of the file open as fd, read through it.
std::optional<FileIdentity> identityOfOpen(int fd);
// The identity of the link path names itself (never followed), its head the
// digest of where it points; nothing when path is no link.
std::optional<FileIdentity> linkIdentityOf(const QString &path);

} // namespace sqldb
