#pragma once

// The names of the files made in a folder while an object of this class
// lives, as the kernel reports them (inotify): temporary files that exist
// only for a moment are seen too, so a test can leave copies of them behind
// as a crash at that moment would, and check that the recovery settles them.

#include <QDir>
#include <QFile>
#include <QSet>
#include <QString>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

class CreatedNames
{
public:
    explicit CreatedNames(const QString &folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE | IN_MOVED_TO);
    }
    ~CreatedNames()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CreatedNames(const CreatedNames &) = delete;
    CreatedNames &operator=(const CreatedNames &) = delete;

    bool isWatching() const { return m_fd >= 0; }

    // Every name made so far (created or renamed into the folder).
    QSet<QString> names()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0)
                    m_names.insert(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            }
        }
        return m_names;
    }

private:
    int m_fd = -1;
    QSet<QString> m_names;
};

// Makes a small file of each name in folder that does not exist there now:
// what a crash would have left of the names a piece of work used for a moment.
inline QStringList leaveBehind(const QString &folder, const QSet<QString> &names)
{
    QStringList left;
    for (const QString &name : names) {
        QFile file(QDir(folder).filePath(name));
        if (file.exists())
            continue;
        if (file.open(QIODevice::WriteOnly)) {
            file.write("left by a crash");
            left << name;
        }
    }
    left.sort();
    return left;
}
