// The financial-institution database: a small SQLite file of institutions and
// their Direct Connect servers that the program only ever reads. The schema
// migration of older data files looks institutions up in it.
#include "core/App.h"
#include "platform/sql/SqlDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kFileName = QStringLiteral("VantrelCoinquillFi.dat");

} // namespace

QString App::ShippedFiDbPath()
{
    // "Resources" beside the folder that holds the program.
    const QString programFolder =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(programFolder).absoluteFilePath(QStringLiteral("../Resources/") + kFileName);
}

QString App::AppDataFiDbPath()
{
    const QString appData = GetAppDataFolder();
    return appData.isEmpty() ? QString() : QDir(appData).filePath(kFileName);
}

bool App::ConnectFiDb(bool close)
{
    if (!OfxFiDb)
        OfxFiDb = std::make_shared<sqldb::Database>();
    if (close) {
        OfxFiDb->close();
        return true;
    }
    QString path = AppDataFiDbPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = ShippedFiDbPath();
    OfxFiDb->setDatabaseFile(path);
    // The program may run without an institution database (the institution
    // list then comes from the list host alone); only a copy that is there
    // but cannot be read is worth an error window.
    if (!QFileInfo::exists(path)) {
        OfxFiDb->close();
        return false;
    }
    if (!OfxFiDb->connectReadOnly()) {
        ShowError(QStringLiteral("Error loading Financial Institutions:\n") + OfxFiDb->errorMessage(),
                  OfxFiDb->errorCode(), QStringLiteral("App.ConnectFiDb"));
        return false;
    }
    return true;
}
