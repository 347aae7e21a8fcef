#pragma once

#include <memory>

class AppDatabase;
class QWidget;

namespace DataHelpers {

// File > Save As: copies the open data file to a name the user chooses
// (".cqd" ensured) and carries on in the copy, which is then
// App::MainDatabase. The copy is written to a temporary file beside the
// target and renamed over it only when complete; the file open before stays
// open until the copy has opened, and stays in use when it does not. A copy
// of a file with a password has the same password. True when the program now
// works in the copy.
bool SaveDataFileAs(QWidget *parent);

// The open data file when it is file itself or carries on from it through
// one Save As or more; null when another file has been opened since (or none
// is open). Windows that write back later use it to follow the file.
std::shared_ptr<AppDatabase> OpenFileContinuing(const std::weak_ptr<AppDatabase> &file);

} // namespace DataHelpers
