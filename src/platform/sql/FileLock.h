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
// process on the same file is refused like another program's (take gives
// HeldElsewhere); holdOf tells the two apart.
//
// Every lock this process holds is also recorded process-wide by the file's
// identity (device and inode) from take/takeOpen until release, destruction
// or a move away, so holdOf can say whether a holder is this very process.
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
    // Hands the lock on to this process's next take() of the same file (its
    // own next step: the opening of a file it has just written under this
    // lock), which then gets this very lock instead of being refused by it.
    // The file stays locked throughout. The returned offer withdraws and
    // releases a lock nobody took when it ends. Nothing held, nothing offered.
    class HandOn;
    HandOn handOn();
    // The identity of the locked file; meaningful only while held.
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }

private:
    int m_fd = -1;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

class FileLock::HandOn final
{
public:
    HandOn() = default;
    ~HandOn();
    HandOn(HandOn &&other) noexcept;
    HandOn &operator=(HandOn &&other) noexcept;
    HandOn(const HandOn &) = delete;
    HandOn &operator=(const HandOn &) = delete;
    // Whether a take() has had the lock.
    bool taken() const;

private:
    friend class FileLock;
    void withdraw();
    int m_fd = -1;
    // Its number among the offers; 0 for a lock that could not be offered.
    unsigned long long m_number = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

// Who holds the file a path names (through any link to it).
enum class TargetHold {
    // Nobody; also a missing file.
    Free,
    // A FileLock of this very process: its own data file, a remote file it
    // keeps, a temporary file it is writing. Never "elsewhere".
    HeldHere,
    // Another process.
    HeldElsewhere,
};
TargetHold holdOf(const QString &path);

// holdOf(path) == TargetHold::HeldElsewhere: another process holds the file.
bool isLockedElsewhere(const QString &path);

// Keeps a target from every other process while this one creates, replaces,
// writes over or removes it: the one check of a data file's lock that every
// such write goes through. check() takes the target's lock when nobody holds
// it (kept until the guard goes, so nobody can open the file in between),
// passes a target this process holds already, and refuses one that another
// process holds, with the opening's own message for it in *error. A missing
// target, or anything but a plain file, passes: it holds nobody's work.
class TargetGuard final
{
public:
    TargetGuard() = default;
    bool check(const QString &path, QString *error);
    TargetHold hold() const { return m_hold; }
    // The lock check() took (none when it passed the target without taking
    // one), for handing on to the next step.
    FileLock &lock() { return m_lock; }

private:
    FileLock m_lock;
    TargetHold m_hold = TargetHold::Free;
};

// The opening's message for a data file another program holds.
QString openElsewhereMessage(const QString &path);

} // namespace sqldb
