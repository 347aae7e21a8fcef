#include "store/lifecycle/Backup.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/lifecycle/FileCopy.h"
#include "store/lifecycle/RemoteFile.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kDataExtension = QString::fromLatin1(MainFileTypes::kDataExtension);
const QString kDemoFileName = QStringLiteral("Demo Database.cqd");

} // namespace

namespace DataHelpers {

bool MakeBackup(AppDatabase *db, const QString &target)
{
    return MakeBackup(db, target, sqldb::agreementFor(target));
}

bool BackupTargetRefused(AppDatabase *db, const QString &target)
{
    if (!db || target.isEmpty())
        return true;
    const QString dataFile = db->databaseFile();
    // Replacing the open data file by its own copy could only lose it; so
    // could replacing any other file this program holds (its remote file).
    if (sqldb::realFilePath(dataFile) == sqldb::realFilePath(target) || IsSameFile(dataFile, target)
        || sqldb::holdOf(target) == sqldb::TargetHold::HeldHere) {
        Interaction::current().message(
            nullptr, QStringLiteral("\u201C%1\u201D is the open data file: a backup cannot be written over it. "
                                    "Choose another name.")
                         .arg(QFileInfo(target).fileName()));
        return true;
    }
    return false;
}

bool MakeBackup(AppDatabase *db, const QString &target, const sqldb::TargetAgreement &agreement)
{
    if (BackupTargetRefused(db, target))
        return false;
    const QString dataFile = db->databaseFile();
    // The name is this program's until the copy has it (handed on from the
    // question that asked about it, taken here for any other caller).
    sqldb::NameHold holdingName;
    if (holdingName.take(target) == sqldb::NameHold::Result::HeldElsewhere) {
        Interaction::current().message(nullptr, sqldb::NameHold::heldElsewhereMessage(target));
        return false;
    }
    try {
        auto rows = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, OriginalFilename FROM VantrelCoinquill"));
        if (!rows->eof()) {
            QString name = QFileInfo(dataFile).fileName();
            if (!name.endsWith(QStringLiteral("cqd")))
                name += kDataExtension;
            EditFailsafe(*rows, *db);
            rows->setField(QStringLiteral("OriginalFilename"), name);
            UpdateFailsafe(*rows, *db, true);
        }
    } catch (const DatabaseException &) {
        return false;
    }
    // No sweep here, between the answer and the write: what a crash left is
    // settled from its records at the openings, before any question.
    QString reason;
    const int code = CopyFileWhole(dataFile, target, agreement, &reason);
    if (code == kTargetHeldElsewhere) {
        AppDatabase::TellOpenElsewhere(target, nullptr);
        return false;
    }
    if (code != 0) {
        App::ShowError(CopyFailureMessage(QStringLiteral("Error copying database file"), reason), code,
                       QStringLiteral("FileBackup"));
        return false;
    }
    if (const FileType *kind = MainFileTypes::VantrelCoinquillBackup())
        kind->writeTypeAndCreator(target);
    return true;
}

QString AutomatedBackupName(const QString &dataFile, const QDate &day, int attempt)
{
    QString name = MainFileTypes::WithoutDataExtension(QFileInfo(dataFile).fileName());
    name += QLatin1Char(' ') + day.toString(QStringLiteral("yyyy-MM-dd"));
    if (attempt != 1)
        name += QStringLiteral(" (%1)").arg(attempt);
    return name + QLatin1String(MainFileTypes::kBackupExtension);
}

void MakeAutomatedBackup(AppDatabase *db, int attempt)
{
    if (!db)
        return;
    const QString dataFile = db->databaseFile();
    if (QFileInfo(dataFile).fileName() == kDemoFileName)
        return;
    const QString folder = App::GetBackupFolder();
    if (folder.isEmpty())
        return;
    const QString target = QDir(folder).filePath(AutomatedBackupName(dataFile, Clock::today(), attempt));
    // Decided here, once, with the name held first: a free name is only
    // taken free, and the third name's file is replaced only while it is the
    // one found here. A name another window is writing is not free.
    sqldb::NameHold holdingName;
    const bool heldElsewhere = holdingName.take(target) == sqldb::NameHold::Result::HeldElsewhere;
    const sqldb::TargetAgreement agreement = sqldb::agreementFor(target);
    if ((heldElsewhere || !agreement.nameWasFree()) && attempt != 3) {
        holdingName.release();
        MakeAutomatedBackup(db, attempt + 1);
        return;
    }
    // The third name of a day is replaced in place; MakeBackup renames the new
    // copy over it, so the old one stays until the new one is complete.
    MakeBackup(db, target, agreement);
}

bool CopyRemoteFileBack(AppDatabase *db)
{
    if (App::RemoteFile.isEmpty())
        return true;
    const QFileInfo remote(App::RemoteFile);
    // A copy the user never changed holds nothing to write back: a close
    // never stops on it, whatever became of the remote file.
    if (db && WorkingCopyUnchanged(db->databaseFile(), remote.absoluteFilePath()))
        return true;
    if (!db || !remote.absoluteDir().exists()) {
        NoteRemoteWriteBackFailed();
        App::ShowError(QStringLiteral("Error getting remote folder item"), 0, QStringLiteral("CopyRemoteFileBack"));
        return false;
    }
    int code = 0;
    QString reason;
    switch (WriteRemoteFileBack(db->databaseFile(), remote.absoluteFilePath(), &code, &reason)) {
    case RemoteWriteBack::Written:
        return true;
    case RemoteWriteBack::Changed:
        TellRemoteFileChanged(remote.absoluteFilePath(), App::MainWindowPointer);
        return false;
    case RemoteWriteBack::Failed:
        break;
    }
    App::ShowError(CopyFailureMessage(QStringLiteral("Error copying file."), reason), code,
                   QStringLiteral("CopyRemoteFileBack"));
    return false;
}

} // namespace DataHelpers
