/*
 * Copies the open data file to a backup, or a working copy back over its remote file. Both go
 * through CopyFileWhole, where any result but 0 is shown as an error. MakeBackup changes the open
 * database first, storing the file's own name, and copies afterwards, so the order of the two
 * steps decides what the backup contains.
 */
#include "store/lifecycle/BackupCopies.h"

#include "app/core/App.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/FileTypeCodes.h"
#include "store/lifecycle/FileCopy.h"

#include <QDir>
#include <QFileInfo>

namespace DataHelpers {

namespace {
const QString kDataExtension = QStringLiteral(".cqd");
constexpr const char *kBackupType = "VCQB";
} // namespace

QString OriginalFilenameFor(const QString &dataFile)
{
    QString name = QFileInfo(dataFile).fileName();
    if (!name.endsWith(QStringLiteral("cqd"), Qt::CaseInsensitive))
        name += kDataExtension;
    return name;
}

QString SuggestedBackupName(const QString &dataFile, const QDate &day)
{
    QString name = QFileInfo(dataFile).fileName();
    // Only the first match goes, in any case: "Home.CQD" on 5 March 2024 gives "Home
    // 2024-03-05.cqb".
    const qsizetype at = name.indexOf(kDataExtension, 0, Qt::CaseInsensitive);
    if (at >= 0)
        name.remove(at, kDataExtension.size());
    return name + QLatin1Char(' ') + day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".cqb");
}

void MakeBackup(AppDatabase *db, const QString &target)
{
    if (!db || target.isEmpty())
        return;
    const QString dataFile = db->databaseFile();
    // Replacing the open data file by a copy of itself could only lose it.
    if (IsSameFile(dataFile, target)) {
        App::ShowError(QStringLiteral("Error copying database file"), 0, QStringLiteral("FileBackup"));
        return;
    }
    try {
        // The name must be committed before the file is copied, or the backup would lack it. With
        // no metadata row the copy is made without a name.
        RecordSetPtr rows = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, OriginalFilename FROM VantrelCoinquill"));
        if (!rows->eof()) {
            EditFailsafe(*rows, *db);
            rows->setField(QStringLiteral("OriginalFilename"), OriginalFilenameFor(dataFile));
            UpdateFailsafe(*rows, *db, true);
        }
    } catch (const DatabaseException &) {
        return;
    }
    const int code = CopyFileWhole(dataFile, target);
    if (code != 0) {
        App::ShowError(QStringLiteral("Error copying database file"), code, QStringLiteral("FileBackup"));
        return;
    }
    // Reached only with a complete copy, so a failed one never has its type set.
    FileTypeCodes::Set(target, FileTypeCodes::kDataCreator, kBackupType);
}

bool CopyRemoteFileBack(AppDatabase *db)
{
    if (App::RemoteFile.isEmpty())
        return true;
    const QFileInfo remote(App::RemoteFile);
    // A relative path would be resolved against the current directory and could name another
    // folder, so it counts as a failure.
    if (!db || !remote.isAbsolute() || !remote.absoluteDir().exists()) {
        App::ShowError(QStringLiteral("Error getting remote folder item"), 0, QStringLiteral("CopyRemoteFileBack"));
        return false;
    }
    const int code = CopyFileWhole(db->databaseFile(), remote.absoluteFilePath());
    if (code != 0) {
        App::ShowError(QStringLiteral("Error copying file."), code, QStringLiteral("CopyRemoteFileBack"));
        return false;
    }
    return true;
}

} // namespace DataHelpers
