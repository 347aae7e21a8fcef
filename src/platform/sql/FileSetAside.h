#pragma once

#include <QString>
#include <QStringList>

class QRegularExpression;

// The engine pairs a database file with the journals beside its name
// ("-journal", "-wal", "-shm"), not with the file itself: a new file that
// takes a name whose old file left a hot journal behind has that journal
// played into it and is damaged. So before a new file takes the name, the old
// file and its journals go aside together, under the program's own name
// ".<name>.cqold" (the old file through a second link, so the name holds the
// old file until the new one is renamed over it). A kill in between is
// settled at the next opening of the name or of another file in its folder.
namespace sqldb {

class JournalSetAside final
{
public:
    JournalSetAside() = default;
    ~JournalSetAside();
    JournalSetAside(const JournalSetAside &) = delete;
    JournalSetAside &operator=(const JournalSetAside &) = delete;

    // Before a new file is renamed over realPath (whose lock the caller
    // holds): a set-aside a kill left is settled first, then the old file and
    // its journals go aside when it has any (stray journals of a missing file
    // simply go). With writtenInPlace (the old file keeps its identity, its
    // other links seeing the new content) journals cannot follow the old
    // content: a file with a journal of some length is refused then. False
    // with *error set when nothing could be set aside; realPath is as it was.
    bool take(const QString &realPath, bool writtenInPlace, QString *error);
    // Sets the old file at realPath (whose lock the caller holds) aside with
    // its journals, whether it has any or not, to be kept until drop() or
    // undo(): the name holds the old file until the new one is renamed over
    // it. Kept under ".<name>.cqkept": should the program stop before
    // drop(), the next opening puts the old file back over the new one. False with *error set (errno EEXIST for a set-aside that stands in
    // the way) when it could not be done; realPath is as it was.
    bool keep(const QString &realPath, QString *error);
    // The new file has been renamed over the name: the set-aside is now the
    // old file's only name here and is made owner-only. undo() (and the
    // destructor) then put the old file back under its name, over the new
    // one, with its journals and its mode; drop() lets it go.
    void renamedOver();
    // The new file has the name: the old file and its journals go.
    void drop();
    // The new file did not take the name: the journals go back beside the
    // old file (also done by the destructor unless drop() was called).
    void undo();

private:
    QString m_realPath;
    QString m_aside;
    // The old file was renamed aside (its folder keeps no second links), so
    // the name is free until the new file takes it.
    bool m_moved = false;
    QStringList m_journalSuffixes;
    // The old file's mode, to give back after renamedOver(); -1 otherwise.
    int m_mode = -1;

    bool setAside(const QString &realPath, const QStringList &present, QString *error, const QString &aside);
};

// The journal suffixes the engine uses beside a database file.
const QStringList &journalSuffixes();

// Removes the journals beside realPath's name; for a name whose file is
// missing, or that holds a new file of this process's which no one else has
// opened yet.
void removeStrayJournals(const QString &realPath);

// Settles what a replacement killed half-way left beside target: the
// program's own set-aside (".<name>.cqold", with its journals) and the older
// set-aside "<name>.tmp" of a restore. A set-aside whose name is missing is
// put back under it (its journals with it); one beside the very old file
// gives the old file its journals back and goes; one beside a new file goes,
// unless a live process keeps it locked. A "<name>.tmp" (which may as well
// be the user's own copy) is only put back under a missing name, never
// removed, and anything that cannot be a database file stays. Call it
// holding target's lock when target exists; beside a file another program
// holds it does nothing.
void settleSetAside(const QString &target);

class Database;

// Removes the "-journal" left beside db's file by a write killed after it was
// finished with (the engine leaves one that holds no change to put back in
// place, where it stands in the way of any replacement written in place).
// For an opening, once the engine has read the file, while db holds the
// file's lock and no transaction; true when one went.
bool removeStaleJournal(Database &db);

// settleSetAside for every target in folder whose name matches names and
// that has a set-aside of this program's own name beside it, each under its
// target's lock. Gives the number of set-asides that went.
int settleSetAsidesIn(const QString &folder, const QRegularExpression &names);

} // namespace sqldb
