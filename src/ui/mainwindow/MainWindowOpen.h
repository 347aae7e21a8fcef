#pragma once

#include <QString>

#include <memory>

class AppDatabase;
class QWidget;

namespace MainWindowOpen {

// Opens the data file at path for the main window, or gives null. A path that
// names no file gives null without a message; every other failure has been
// shown. A remote file is worked on as a copy in a private temporary folder.
std::shared_ptr<AppDatabase> OpenDatabaseFile(QWidget *parent, const QString &path, bool remote);

} // namespace MainWindowOpen
