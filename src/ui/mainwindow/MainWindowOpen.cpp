#include "ui/mainwindow/MainWindowOpen.h"

#include "app/core/App.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Working copies of remote files live here for the whole run (mode 0700).
QTemporaryDir &workingFolder()
{
    static QTemporaryDir folder;
    return folder;
}

std::shared_ptr<AppDatabase> load(QWidget *parent, const QString &file)
{
    try {
        return AppDatabase::LoadDatabase(file, parent, false);
    } catch (const DatabaseException &) {
        return nullptr; // shown by the wrapper; the file stays closed
    }
}

} // namespace

namespace MainWindowOpen {

std::shared_ptr<AppDatabase> OpenDatabaseFile(QWidget *parent, const QString &path, bool remote)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    if (!remote)
        return load(parent, path);
    if (!workingFolder().isValid()) {
        App::ShowError(QStringLiteral("Error copying remote database to local temporary database."), 0,
                       QStringLiteral("MainWindow.InitiateWindow"));
        return nullptr;
    }
    const QString local = QDir(workingFolder().path()).filePath(QFileInfo(path).fileName());
    if (QFileInfo::exists(local) && !QFile::remove(local)) {
        App::ShowError(QStringLiteral("Error deleting local temporary database."), 0,
                       QStringLiteral("MainWindow.InitiateWindow"));
        return nullptr;
    }
    QFile source(path);
    if (!source.copy(local)) {
        App::ShowError(QStringLiteral("Error copying remote database to local temporary database."), source.error(),
                       QStringLiteral("MainWindow.InitiateWindow"));
        return nullptr;
    }
    return load(parent, local);
}

} // namespace MainWindowOpen
