#pragma once

#include "platform/sql/FileIdentity.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

// The program's own record of every file it leaves lying for a moment beside
// a name (a temporary copy, a set-aside of a replaced file, the set-up
// assistant's kept old file, an undo copy, a working copy being made). The
// record is on disk, with its folder, before the leftover is made, so
// whatever a kill leaves has one; recovery (LeftoverRecovery.h) acts only
// through records. A file with a look-alike name and no record is the
// user's. The records live in the program's data folder
// ("Vantrel/Coinquill/Leftovers"), one file each, owner-only. A record holds
// the full identity (FileIdentity) of each file it may act on as of the
// program's last write to it, since a `cp` over a file keeps its inode, and
// names its leftover in its target's folder under a name the program gives
// that kind, ".<target name>.cq<kind>-<random>" (a working copy: in the
// folder the record made for it). A record that cannot be read, or whose
// names are not of that form, is moved once into "Leftovers/Refused",
// where nothing reads it again, and acts on nothing.
namespace sqldb {

enum class LeftoverKind {
    // A whole file being written under a name of its own beside its target:
    // it only ever goes.
    Temporary,
    // The old file (a second link, or the file itself) and its journals moved
    // aside while a new file takes the name: back under a missing name, its
    // journals back beside the very old file, gone beside the new file.
    SetAside,
    // The old file kept aside until unfinished work (the set-up assistant)
    // is done: back under a missing name or over the unfinished file it was
    // kept for, with its mode and group; otherwise left for the user.
    Kept,
    // The old content of a file written over in place, kept until the new
    // content is complete (judged by the copy's own content record).
    Undo,
    // A working copy of a remote file before its note names it: it goes.
    WorkingCopy,
};

// Where a file is on its disk; what a record holds to. Renames keep it.
struct FileSpot
{
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileSpot &) const = default;
};

struct LeftoverRecord
{
    // The record's own file name; set by writeLeftoverRecord.
    QString id;
    // The names of earlier forms of this record still on disk (a writer
    // killed between writing a new form and removing the one before); read,
    // never written. They go with it (dropLeftoverRecord of the record).
    QStringList earlierForms;
    LeftoverKind kind = LeftoverKind::Temporary;
    // The same for every form of one leftover's record (updateLeftoverRecord
    // writes a new form before the earlier one goes): only the newest form
    // of a series is acted on.
    QString series;
    // Where the leftover lies (for a record written before it is made, the
    // name it will have: chosen free and long enough that no other file
    // comes to have it).
    QString leftover;
    // The leftover as of the program's last write to it; a record without
    // it was written before that (a copy still being written), and allows
    // only the removal of a file at the random name it chose.
    std::optional<FileIdentity> made;
    // The name the leftover belongs to (the target of a replacement, the
    // name a kept file goes back under).
    QString target;
    // The file under the target's name that the leftover is settled against,
    // as of the program's last write to it; without it, only a missing name
    // is the leftover's. For a set-aside or kept file: the new file that
    // takes the name, which a set-aside may be removed beside and a kept file
    // put back over. For a temporary file: the file it is being exchanged
    // with (the temporary's name holds that file once the exchange is done).
    // For an undo copy: the file written over in place that it was made for
    // (by its place: the copy's own content record judges its content).
    // Stored under the key "other", as records written before have it.
    std::optional<FileIdentity> atTarget;
    // A folder the work made for the leftover, to go with it once empty.
    QString madeFolder;
    // The mode and group the leftover must have back (-1: as it is).
    int mode = -1;
    qint64 group = -1;
    // The process that made it and that process's start time (a reused
    // process id is another process).
    qint64 pid = 0;
    quint64 started = 0;
};

// Writes a new record of this process's and syncs it with its folder. False
// (errno set) when it cannot be written: the caller then makes no leftover.
bool writeLeftoverRecord(LeftoverRecord &record);
// Writes the record anew in place of its earlier form (its id changes),
// whole or not at all.
bool updateLeftoverRecord(LeftoverRecord &record);
// The leftover is gone or settled: its record goes.
void dropLeftoverRecord(const QString &id);
// The same, with the earlier forms of the record that were read with it.
void dropLeftoverRecord(const LeftoverRecord &record);
// Every record that can be read, the newest form of each series (with the
// names of its earlier forms). One that cannot be read is moved aside
// (refuseLeftoverRecord), unless it is so young that its writer may still
// be writing it.
QList<LeftoverRecord> leftoverRecords();
// Moves the record aside into the "Refused" folder, owner-only, where no
// recovery reads it again.
void refuseLeftoverRecord(const QString &id);
// The same, its earlier forms moved aside with it.
void refuseLeftoverRecord(const LeftoverRecord &record);
// The process that made the record is still running (this one included;
// not one that has ended and waits to be reaped, state Z).
bool madeByLiveProcess(const LeftoverRecord &record);
// The marks of the kinds that lie beside their target: ".cqtmp-",
// ".cqold-", ".cqkept-", ".cqundo-"; empty for a working copy.
QString leftoverMark(LeftoverKind kind);
// True when the record's leftover lies where the program puts one of its
// kind (see above) and the record names nothing else: absolute, clean
// paths, no link in the way of its folder, neither the target nor the
// opening itself.
bool recordProvesItsLeftover(const LeftoverRecord &record, const QString &opening);
// How many bytes the longest name of a leftover beside a target adds to
// the target's own name.
qsizetype leftoverNameExtra();
// Where a file is, links not followed; nothing when no file is there.
std::optional<FileSpot> spotOf(const QString &path);
// A random name for a leftover of target's of the kind,
// ".<name><mark><random>", in target's folder.
QString leftoverNameBeside(const QString &realTarget, LeftoverKind kind);

// A record this process holds while its leftover lies: dropped when it goes.
class HeldLeftoverRecord final
{
public:
    HeldLeftoverRecord() = default;
    ~HeldLeftoverRecord() { drop(); }
    HeldLeftoverRecord(HeldLeftoverRecord &&other) noexcept;
    HeldLeftoverRecord &operator=(HeldLeftoverRecord &&other) noexcept;
    HeldLeftoverRecord(const HeldLeftoverRecord &) = delete;
    HeldLeftoverRecord &operator=(const HeldLeftoverRecord &) = delete;

    bool write(const LeftoverRecord &record);
    bool update() { return !m_record.id.isEmpty() && updateLeftoverRecord(m_record); }
    void drop();
    // Lets the record outlive this holder: its leftover stays for the
    // recovery.
    void release() { m_record = {}; }
    bool held() const { return !m_record.id.isEmpty(); }
    LeftoverRecord &record() { return m_record; }

private:
    LeftoverRecord m_record;
};

} // namespace sqldb
