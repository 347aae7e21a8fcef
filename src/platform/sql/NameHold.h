#pragma once

#include <QString>
#include <QStringList>

namespace sqldb {

// Keeps a file name, whether or not a file is there, for the one writer of
// this program that asked the user about it, from the question (or, for a
// name that was free, the answer) until the new content has the name.
//
// Invariant: while a NameHold is held, no other Coinquill process of this
// user holds the same name, so no other Coinquill writer of this user
// replaces, creates or removes the file under it. What the user agreed to
// (the identity taken at the question) therefore stays true of every such
// program; programs that know nothing of the hold, and a Coinquill of
// another user (whose holds live in its own data folder), can still change
// the file, which the agreement's check at the last step catches.
//
// The hold is an flock on a small lock file in an owner-only folder of the
// application-data location (never reached through a link: a folder of holds
// that is a link, or that is not this user's folder, is refused in words), named by a digest of the name's real folder
// and its last part (the name itself is never followed: a link chosen at
// the question is held as the name and as its real target, so a writer
// through either meets the other). The system drops the lock when the
// process dies, so a crash leaves nothing that holds a name. The lock file
// is removed by its holder while it still holds it; a taker that finds it
// removed under its lock tries again, so no two holders ever hold two
// different lock files for one name.
//
// Inside one process the hold is handed on, never taken twice: a take of a
// name this process holds already is given at once and counted, and the
// name is let go when the last holder goes. So the window that asked and
// the engine that writes can each hold it, and the engine's own take never
// refuses the window's.
class NameHold final
{
public:
    enum class Result {
        Taken,
        // Another Coinquill process holds the name.
        HeldElsewhere,
        // The folder of holds cannot be used (it is a link, which is never
        // followed, or no folder, or not this user's, or the lock file
        // cannot be made there: no application-data folder, a full disk):
        // nothing is held, and the writer stops with refusal()'s words.
        Unusable,
    };

    NameHold() = default;
    ~NameHold();
    NameHold(NameHold &&other) noexcept;
    NameHold &operator=(NameHold &&other) noexcept;
    NameHold(const NameHold &) = delete;
    NameHold &operator=(const NameHold &) = delete;

    // Takes the name path gives (and its real target when it is a link)
    // without waiting. A hold already held is released first.
    Result take(const QString &path);
    void release();
    bool held() const { return !m_keys.isEmpty(); }

    // Words for the user when another window holds the name.
    static QString heldElsewhereMessage(const QString &path);
    // Words for the user when the last take() of path did not give the
    // name: another window holds it, or the folder of holds cannot be used
    // (and why). Empty after a take that gave it.
    QString refusal(const QString &path) const;
    // The lock file that holds path's name, for tests that stand in for
    // another program.
    static QString lockFileFor(const QString &path);

private:
    QStringList m_keys;
    Result m_last = Result::Taken;
    QString m_why;
};

} // namespace sqldb
