#include "ui/mainwindow/MainWindowOpen.h"

#include "app/core/App.h"
#include "app/core/Interaction.h"
#include "store/AppDatabase.h"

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
    auto db = std::make_shared<AppDatabase>();
    db->setDatabaseFile(file);
    if (!db->connect()) {
        Interaction::current().message(parent,
                                       QStringLiteral("The data file \"%1\" could not be opened.")
                                           .arg(QFileInfo(file).fileName()),
                                       db->errorMessage());
        return nullptr;
    }
    auto rows = db->select(QStringLiteral("SELECT SchemaVersion FROM VantrelCoinquill WHERE ID = ?"), {1});
    if (!rows || rows->eof()) {
        Interaction::current().message(parent,
                                       QStringLiteral("The data file \"%1\" is not a Coinquill data file.")
                                           .arg(QFileInfo(file).fileName()),
                                       db->errorMessage());
        db->close();
        return nullptr;
    }
    const int version = rows->field(QStringLiteral("SchemaVersion")).integerValue();
    rows.reset();
    if (version > AppDatabase::kSchemaVersion) {
        App::ShowError(QStringLiteral("This data file was made by a newer version of Coinquill and cannot be opened."),
                       version, QStringLiteral("LoadDB"));
        db->close();
        return nullptr;
    }
    if (version < AppDatabase::kSchemaVersion) {
        Interaction::current().message(parent,
                                       QStringLiteral("The data file \"%1\" was made by an older version of "
                                                      "Coinquill and cannot be opened by this one.")
                                           .arg(QFileInfo(file).fileName()));
        db->close();
        return nullptr;
    }
    auto decimals = db->select(QStringLiteral("SELECT Decimals FROM Currencies WHERE BaseCurrency = 1"));
    if (decimals && !decimals->eof())
        App::BaseDecimalPlaces = decimals->field(QStringLiteral("Decimals")).integerValue();
    return db;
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
