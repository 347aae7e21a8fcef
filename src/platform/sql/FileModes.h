#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

// The mode and group a file written at a name ends with, for every writer
// of a whole file (a replacement, the rewrite in place over a hard-linked
// file, the assistant's new file over a kept old one, an old file put back):
// a file written over keeps its own mode and group, whatever the mode of the
// file its content came from; a new file is its owner's alone (0600) with
// the group the system gives a new file in its folder (the folder's own
// where the folder is set-group-ID, otherwise the user's), which the file
// made in that folder already has.
namespace sqldb {

struct ModeAndGroup
{
    mode_t mode = 0600;
    // The group to give; nothing to leave the one the file was made with.
    std::optional<gid_t> group;

    bool operator==(const ModeAndGroup &) const = default;
};

// The final mode and group at a name, given the status of what the name
// holds now (nullptr: nothing). A new file is owner-only unless its writer
// remembers another mode for the name (newFileMode, when not negative: a
// remote file that went while it was open comes back as it was copied).
ModeAndGroup finalModeAndGroup(const struct stat *there, int newFileMode = -1);

// Gives the open file fd that mode and group, the group first (a change of
// group may clear the set-group-ID bit, which the mode then gives back). A
// group the user is no member of cannot be given and is left as it is: the
// mode, the file's readers, is what counts. Nothing is called for what the
// file has already. False with errno set when the mode could not be given.
bool applyModeAndGroup(int fd, const ModeAndGroup &wanted);

// Gives a file the mode and group recorded for it (-1: left as it is)
// through an open descriptor of the file at path, before it gets a name;
// false when it cannot be opened without following a link.
bool giveModeAndGroup(const QString &path, int mode, qint64 group);

} // namespace sqldb
