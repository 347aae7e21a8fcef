#include "ui/toolkit/UIHelpersOpeners.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "platform/sql/FileLock.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QFileInfo>
#include <QWidget>

namespace UIHelpers {

namespace {

FileOpenerServices &services()
{
    static FileOpenerServices registered;
    return registered;
}

template <typename Function>
void keepUnlessEmpty(Function &into, const Function &from)
{
    if (from)
        into = from;
}

QString filterOf(const FileType *kind)
{
    return kind ? kind->filter() : QString();
}

void showWelcomePage()
{
    if (services().SwitchPage)
        services().SwitchPage(0, -1);
}

// Closes the open file for another one; false when that must not happen.
bool readyToReplaceFile()
{
    if (CheckSetupAssistant())
        return false;
    const FileOpenerServices &use = services();
    if (use.ResetApp)
        return use.ResetApp();
    // Without a reset there is no safe way to close the open file.
    return !App::MainDatabase;
}

// Opens path in place of the open file; true when a file is open afterwards.
bool replaceOpenFile(QWidget *mainWindow, const QString &path, bool remote)
{
    // Refused before the open file is closed for it, which then stays open.
    if (AppDatabase::RefuseNonDataFile(path, mainWindow))
        return false;
    // A remote file another program holds is refused here too, so the open
    // file is not closed for nothing; the opening checks again under its lock.
    if (remote && sqldb::isLockedElsewhere(path)) {
        AppDatabase::TellOpenElsewhere(path, mainWindow);
        return false;
    }
    const FileOpenerServices &use = services();
    if (!remote && use.RefuseBeforeClosing && use.RefuseBeforeClosing(mainWindow, path))
        return false;
    // A local file open now comes back, with its key, when the user cancels
    // the new file's preparation.
    QString previous;
    QByteArray previousKey;
    if (App::MainDatabase && App::RemoteFile.isEmpty()) {
        previous = App::MainDatabase->databaseFile();
        previousKey = App::MainDatabase->encryptionKey();
    }
    if (!readyToReplaceFile())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    AppDatabase::TakeOpenCancelled(); // a mark of an earlier opening is not this one's
    try {
        App::MainDatabase = use.OpenDatabaseFile ? use.OpenDatabaseFile(mainWindow, absolute, remote) : nullptr;
    } catch (const DatabaseException &) {
        // Shown by the wrapper; the file counts as not opened.
        App::MainDatabase.reset();
    }
    if (!App::MainDatabase && AppDatabase::TakeOpenCancelled() && !previous.isEmpty()) {
        try {
            App::MainDatabase = AppDatabase::LoadDatabase(previous, mainWindow, false, previousKey);
        } catch (const DatabaseException &) {
            App::MainDatabase.reset();
        }
        if (App::MainDatabase) {
            if (use.InitiateLoadedFile)
                use.InitiateLoadedFile();
            return false;
        }
    }
    if (!App::MainDatabase) {
        showWelcomePage();
        return false;
    }
    if (remote)
        App::RemoteFile = absolute;
    if (use.InitiateLoadedFile)
        use.InitiateLoadedFile();
    return true;
}

} // namespace

void RegisterFileOpenerServices(const FileOpenerServices &registered)
{
    FileOpenerServices &into = services();
    keepUnlessEmpty(into.OpenDatabaseFile, registered.OpenDatabaseFile);
    keepUnlessEmpty(into.RefuseBeforeClosing, registered.RefuseBeforeClosing);
    keepUnlessEmpty(into.CreateWizardWindow, registered.CreateWizardWindow);
    keepUnlessEmpty(into.ResetApp, registered.ResetApp);
    keepUnlessEmpty(into.InitiateLoadedFile, registered.InitiateLoadedFile);
    keepUnlessEmpty(into.SwitchPage, registered.SwitchPage);
}

void ResetFileOpenerServices()
{
    services() = FileOpenerServices();
}

void OpenOpenFileWindow(QWidget *mainWindow, bool remote)
{
    // Both start in the data folder; a remote file is looked for from there too.
    const QString folder = App::GetDataFolder();
    const QString path = Interaction::current().chooseOpenFile(mainWindow, QStringLiteral("Open File"), folder,
                                                               filterOf(MainFileTypes::VantrelCoinquillData()),
                                                               QStringLiteral("Select the Data File to Open"));
    if (path.isEmpty())
        return;
    replaceOpenFile(mainWindow, path, remote);
}

void OpenRestoreFileWindow(QWidget *mainWindow, const QString &file)
{
    QString path = file;
    if (path.isEmpty()) {
        path = Interaction::current().chooseOpenFile(mainWindow, QStringLiteral("Restore Backup"),
                                                     App::GetBackupFolder(),
                                                     filterOf(MainFileTypes::VantrelCoinquillBackup()),
                                                     QStringLiteral("Select the Backup File to Restore"));
        if (path.isEmpty())
            return;
    }
    replaceOpenFile(mainWindow, path, false);
}

void OpenWizardWindow()
{
    if (!readyToReplaceFile())
        return;
    const FileOpenerServices &use = services();
    if (use.CreateWizardWindow) {
        std::unique_ptr<QWidget> wizard(use.CreateWizardWindow());
        if (wizard)
            OpenWindow(wizard.get(), true, false, nullptr);
    }
    if (!App::MainDatabase) {
        showWelcomePage();
        return;
    }
    if (use.InitiateLoadedFile)
        use.InitiateLoadedFile();
}

} // namespace UIHelpers
