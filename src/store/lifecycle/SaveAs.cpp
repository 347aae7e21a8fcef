#include "store/lifecycle/SaveAs.h"

#include "app/core/App.h"
#include "app/core/Interaction.h"
#include "app/core/MainFileTypes.h"
#include "platform/sql/FileReplace.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Archive.h"
#include "store/lifecycle/FileCopy.h"

#include <QDir>
#include <QFileInfo>

namespace DataHelpers {

bool SaveDataFileAs(QWidget *parent)
{
    Interaction &ui = Interaction::current();
    if (!App::RemoteFile.isEmpty()) {
        ui.message(parent, QStringLiteral("This option is disabled for remote files."));
        return false;
    }
    const std::shared_ptr<AppDatabase> open = App::MainDatabase;
    if (!open)
        return false;
    const FileType *kind = MainFileTypes::VantrelCoinquillData();
    const QString chosen = ui.chooseSaveFile(parent, QStringLiteral("Save As"),
                                             QDir(App::GetDataFolder()).filePath(QStringLiteral("Untitled.cqd")),
                                             kind ? kind->filter() : QString());
    if (chosen.isEmpty())
        return false;
    const QString dataFile = open->databaseFile();
    const QString named = WithDataExtension(chosen);
    if (sqldb::realFilePath(dataFile) == sqldb::realFilePath(named))
        return false;
    const QString target = ChosenDataFile(parent, chosen);
    if (target.isEmpty())
        return false;
    sqldb::removeTemporaryLeftovers(target);
    const int code = CopyFileWhole(dataFile, target);
    if (code != 0) {
        App::ShowError(QStringLiteral("Error copying database file"), code, QStringLiteral("FileSaveAs"));
        return false;
    }
    if (kind)
        kind->writeTypeAndCreator(target);
    std::shared_ptr<AppDatabase> copy = AppDatabase::LoadDatabase(target, parent, false);
    if (!copy)
        return false; // the user has been told; the file open before stays in use
    App::MainDatabase = copy;
    return true;
}

} // namespace DataHelpers
