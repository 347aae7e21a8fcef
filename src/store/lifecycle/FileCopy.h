#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace sqldb {
class FileLock;
class TargetAgreement;
}

namespace DataHelpers {

// Copies source to target whole: the bytes go to a temporary file in the
// target's folder, which is renamed over target only once it is complete, so
// an older target survives any failure. A target written over keeps its own
// mode and group; a new one is owner-only (sqldb::finalModeAndGroup). Gives
// 0 on success, else the failing step's file error code
// (QFileDevice::FileError, never 0), with *reason (when given) saying in
// plain words what went wrong and where: the disk is full, the file or
// folder is read-only, the disk failed.
// A target that another program holds is refused as the copy takes its
// place (the one check every write of a data file goes through): the result
// is kTargetHeldElsewhere, *reason the opening's message, and the target
// unchanged.
// The agreement is what the user agreed to for target when choosing it: a
// name taken since is never replaced (RenameError, *reason saying so).
// A beforeRename step works on the complete copy under its temporary name
// (what a copy must hold of its own); it gives 0, or a file error code that
// ends the copy with the temporary file removed and target untouched.
constexpr int kTargetHeldElsewhere = 1000;
using CopyStep = std::function<int(const QString &temporary, QString *reason)>;
int CopyFileWhole(const QString &source, const QString &target, const sqldb::TargetAgreement &agreement,
                  QString *reason = nullptr, const CopyStep &beforeRename = {});
// For a file that no user chose (a working copy in the program's own folder):
// the agreement is what the name holds as the copy starts.
int CopyFileWhole(const QString &source, const QString &target, QString *reason = nullptr);

// Data files the program makes are their owner's alone.
constexpr int kDataFileMode = 0600;

// The first half of CopyFileWhole, for work that changes the copy before it
// takes target's place: source's bytes in a new owner-only temporary file of
// the program's own name beside target, with its record (by which the
// recovery settles it should the program stop; while this process runs, no
// recovery takes it). Gives its path, or an empty text with *code (and
// *reason, when given) set. With hold the file is locked from its making
// while it is worked on.
QString CopyToTemporaryBeside(const QString &source, const QString &target, int *code, QString *reason = nullptr,
                              sqldb::FileLock *hold = nullptr);

// The error window's message for a failed copy: the message, then the
// reason CopyFileWhole gave on a line of its own (when it gave one).
QString CopyFailureMessage(const QString &message, const QString &reason);

// Whether the data file at path opens with key and passes the engine's
// quick check.
bool OpensWhole(const QString &path, const QByteArray &key);

// The permission bits of the file at path (links followed); -1 when it
// cannot be read.
int FileMode(const QString &path);

// Whether both paths name the same existing file: links followed, and two
// hard links of one file are the same file.
bool IsSameFile(const QString &a, const QString &b);

} // namespace DataHelpers
