#pragma once

#include <QString>

#include <functional>
#include <memory>

class AppDatabase;
class QWidget;

namespace UIHelpers {

// File > Open and the welcome page's Open button (remote false), and
// "Open Remote File..." (remote true): asks for a data file, closes the open
// one and opens the chosen file for the main window. A cancelled dialog, an
// open set-up assistant or a failed close (a remote file that could not be
// written back) change nothing; a file that does not open leaves the welcome
// page without a file.
void OpenOpenFileWindow(QWidget *mainWindow, bool remote);

// File > Restore and the welcome page's Restore button: as OpenOpenFileWindow
// for a backup file, asked for in the backup folder unless file is given.
void OpenRestoreFileWindow(QWidget *mainWindow, const QString &file = QString());

// File > New and the welcome page's set-up button: closes the open file and
// runs the set-up assistant; afterwards the main window shows the new file,
// or the welcome page when the assistant made none.
void OpenWizardWindow();

// What the openers need of the layers above the toolkit, installed at
// start-up by the data file lifecycle and by the main window. A member left
// empty when registering keeps what was registered before.
struct FileOpenerServices
{
    // Opens (restoring a backup, copying a remote file) the file at path;
    // null when nothing was opened.
    std::function<std::shared_ptr<AppDatabase>(QWidget *mainWindow, const QString &path, bool remote)>
        OpenDatabaseFile;
    // True, after telling the user, when the opening of path is known to be
    // refused before the open file is closed for it (a backup whose data
    // file another program holds).
    std::function<bool(QWidget *mainWindow, const QString &path)> RefuseBeforeClosing;
    // Makes the set-up assistant, hidden.
    std::function<QWidget *()> CreateWizardWindow;
    // Closes the open data file and every other window; false, with the file
    // still open, when a remote file could not be written back first.
    std::function<bool()> ResetApp;
    // The main window takes up a newly opened file.
    std::function<void()> InitiateLoadedFile;
    // The main window shows a page (0 the welcome page) for an account (-1 none).
    std::function<void(int page, int accountId)> SwitchPage;
};
void RegisterFileOpenerServices(const FileOpenerServices &services);
// Forgets every registered service (tests).
void ResetFileOpenerServices();

} // namespace UIHelpers
