#pragma once

#include "platform/sql/LeftoverRecord.h"

#include <QString>
#include <QStringList>

// The engine pairs a database file with the journals beside its name
// ("-journal", "-wal", "-shm"), not with the file itself: a new file that
// takes a name whose old file left a hot journal behind has that journal
// played into it and is damaged. So before a new file takes the name, the old
// file and its journals go aside together, under the program's own name
// (".<name>.cqold-<random>", or ".<name>.cqkept-<random>" for an old file
// kept until unfinished work is done): the old file through a second link,
// so the name holds the old file until the new one is renamed over it. The
// set-aside goes before its journals, so none is ever left that could be put
// back without them. Every set-aside has its record (LeftoverRecord)
// on disk before it is made; a kill in between is settled from that record
// by the recovery (LeftoverRecovery.h), never from the name.
namespace sqldb {

class FileSetAside final
{
public:
    FileSetAside() = default;
    ~FileSetAside();
    FileSetAside(const FileSetAside &) = delete;
    FileSetAside &operator=(const FileSetAside &) = delete;

    // Before the new file newFile is renamed over realPath (whose lock the
    // caller holds): the old file and its journals go aside when it has any
    // (stray journals of a missing file simply go). With writtenInPlace (the
    // old file keeps its identity, its other links seeing the new content)
    // journals cannot follow the old content: a file with a journal of some
    // length is refused then (errno EAGAIN). False with *error set when
    // nothing could be set aside; realPath is as it was.
    bool take(const QString &realPath, bool writtenInPlace, const FileIdentity &newFile, QString *error);
    // Sets the old file at realPath (whose lock the caller holds) aside with
    // its journals, whether it has any or not, to be kept until drop() or
    // undo(): the name holds the old file until newFile is renamed over it.
    // Should the program stop before drop(), the recovery puts the old file
    // back over newFile (or under a missing name) with its mode and group.
    // False with *error set when it could not be done; realPath is as it was.
    bool keep(const QString &realPath, const FileIdentity &newFile, QString *error);
    // The program has written to the new file under the name (the set-up
    // assistant's pages): the record knows it as it is now, so that the
    // recovery puts the old file back only over the unfinished file as the
    // program left it, never over a file copied over it or work saved into
    // it since. False when the record could not be written anew, or when
    // the name holds another file than the new one (moved there since).
    bool newFileWritten();
    // The new file has been renamed over the name: the set-aside is now the
    // old file's only name here and is made owner-only (its record keeps its
    // mode and group). undo() (and the destructor) then put the old file
    // back under its name, over the new one, with its journals and its
    // mode; drop() lets it go. False (errno set) when the set-aside could
    // not be made owner-only.
    bool renamedOver();
    // The new file has the name: the old file and its journals go.
    void drop();
    // The new file did not take the name, or is to give it back: the old
    // file takes its name again with its journals (also done by the
    // destructor unless drop() was called). Over the new file only while it
    // is the new file as last known to the record (newFileWritten), through
    // the last step's exchange, and under a missing name only while it is
    // free. False when the old file could not go back: it stays aside with
    // its journals and its record (for the recovery), and *error says where.
    bool undo(QString *error = nullptr);
    // The set-aside and its record stay as they lie, for the recovery (an
    // exchange the system could not undo): nothing here touches them again.
    void keepForRecovery();
    // Where the old file lies aside; empty when nothing is.
    const QString &asidePath() const { return m_aside; }

private:
    QString m_realPath;
    QString m_aside;
    // The old file was renamed aside (its folder keeps no second links), so
    // the name is free until the new file takes it.
    bool m_moved = false;
    QStringList m_journalSuffixes;
    HeldLeftoverRecord m_record;

    bool setAside(const QString &realPath, const QStringList &present, LeftoverKind kind,
                  const FileIdentity &newFile, QString *error);
};

} // namespace sqldb
