#pragma once

#include <QString>

#include <functional>
#include <memory>

class AppDatabase;
class QWidget;

namespace MainWindowOpen {

// Opens the data file at path for the main window, or gives null. A path that
// names no file gives null without a message; every other failure has been
// shown. A remote file is worked on as a copy in a private temporary folder.
std::shared_ptr<AppDatabase> OpenDatabaseFile(QWidget *parent, const QString &path, bool remote);

// What runs on a file that has just been opened, before the sidebar is built
// (the catch-up of automatic reminders). Registered at start-up; a failing
// select inside it has been shown and does not stop the opening.
using LoadedFileStep = std::function<void(AppDatabase &db)>;
void RegisterLoadedFileStep(LoadedFileStep step);
void RunLoadedFileStep(AppDatabase &db);

} // namespace MainWindowOpen
