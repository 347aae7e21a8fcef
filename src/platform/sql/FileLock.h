#pragma once

#include <QString>

#include <sys/types.h>

namespace sqldb {

// Keeps every other Coinquill process off one data file for as long as it
// is held: an exclusive open-file-description lock on one byte far beyond
// anything the engine locks, so the engine's own locks on the file are never
// disturbed. The lock belongs to the file itself (its inode): it is found
// through any link to it, it survives the file being written over in place,
// and the system drops it when the process dies, so a crash leaves nothing
// that a later start has to clear away. A second lock taken in the same
// process on the same file is refused like another program's.
class FileLock final
{
public:
    enum class Result {
        Taken,
        // Another process, or another open file of this one, holds the file.
        HeldElsewhere,
        // The file cannot be opened at all (missing, no permission); the
        // opening then reports that itself.
        Failed,
    };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the lock without waiting. A lock already held is released first.
    Result take(const QString &path);
    // Takes the lock on the file open at fd (a file this process has just
    // made, before anybody else can see it); fd itself stays the caller's.
    Result takeOpen(int fd);
    void release();
    bool held() const { return m_fd >= 0; }
    // The identity of the locked file; meaningful only while held.
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

private:
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// True when another process (or another lock of this one) holds the file at
// path. A missing file is held by nobody.
bool isLockedElsewhere(const QString &path);

} // namespace sqldb
