#pragma once

// Another program that acts the moment this one makes a new file in a
// folder (its temporary copy, say): a thread told by the kernel (inotify) of
// each name created there runs the act once, while this program is still
// busy with that file. The act runs on the thread, so it must touch only the
// file system.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

class WhenANameAppears final
{
public:
    // act gets the new name's path; its answer is kept for acted().
    WhenANameAppears(const QString &folder, std::function<bool(const QString &)> act)
        : m_fd(::inotify_init1(IN_CLOEXEC))
    {
        if (m_fd < 0 || ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE) < 0)
            return;
        m_thread = std::thread([this, folder, act = std::move(act)] {
            alignas(inotify_event) char buffer[4096];
            struct pollfd waiting {m_fd, POLLIN, 0};
            // However slow the machine, but not for ever.
            if (::poll(&waiting, 1, 60000) <= 0)
                return;
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                return;
            const auto *event = reinterpret_cast<const inotify_event *>(buffer);
            const QString name = event->len > 0 ? QFile::decodeName(QByteArray(event->name)) : QString();
            m_acted = act(folder + QLatin1Char('/') + name);
        });
    }
    ~WhenANameAppears() { wait(); }
    WhenANameAppears(const WhenANameAppears &) = delete;
    WhenANameAppears &operator=(const WhenANameAppears &) = delete;

    bool watching() const { return m_thread.joinable(); }
    // Waits for the act (or the thread's end without one).
    void wait()
    {
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    bool acted()
    {
        wait();
        return m_acted;
    }

private:
    int m_fd = -1;
    std::atomic<bool> m_acted{false};
    std::thread m_thread;
};
