#include "store/lifecycle/Backup.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/SaveTarget.h"
#include "store/lifecycle/FileCopy.h"
#include "store/lifecycle/RemoteFile.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

const QString kDataExtension = QString::fromLatin1(MainFileTypes::kDataExtension);
const QString kDemoFileName = QStringLiteral("Demo Database.cqd");

} // namespace

namespace DataHelpers {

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

namespace {

// The name a backup restores to goes into the backup's own copy (at path,
// opened with key), never into the open data file: the program's bookkeeping
// is no change of the user's, and a working copy opened only to look must
// stay as it was copied. A copy that holds the name already is not written.
// False after a failure the error window has shown.
bool stampOriginalName(const QString &path, const QByteArray &key, const QString &name)
{
    AppDatabase copy;
    copy.setDatabaseFile(path);
    copy.setEncryptionKey(key);
    if (!copy.connect()) {
        App::ShowError(QStringLiteral("Error copying database file"), copy.errorCode(), QStringLiteral("FileBackup"));
        return false;
    }
    // The copy is written once, under a name nobody else uses, and goes
    // whole if anything fails: no journal of it on disk.
    copy.execute(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    try {
        auto rows = copy.SqlSelectFailsafe(QStringLiteral("SELECT ID, OriginalFilename FROM VantrelCoinquill"));
        if (!rows->eof() && rows->field(QStringLiteral("OriginalFilename")).stringValue() != name) {
            EditFailsafe(*rows, copy);
            rows->setField(QStringLiteral("OriginalFilename"), name);
            UpdateFailsafe(*rows, copy, true);
        }
    } catch (const DatabaseException &) {
        copy.close();
        return false;
    }
    copy.close();
    return true;
}

bool somethingAt(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// MakeBackup; with nameTaken, a name that was free at the agreement and was
// taken by another program before the copy got it is not shown as a
// failure: *nameTaken is set instead, for the caller to try another name.
bool writeBackup(AppDatabase *db, const QString &target, const sqldb::TargetAgreement &agreement, bool *nameTaken)
{
    if (BackupTargetRefused(db, target))
        return false;
    const QString dataFile = db->databaseFile();
    // The name is this program's until the copy has it (handed on from the
    // question that asked about it, taken here for any other caller).
    sqldb::NameHold holdingName;
    if (const sqldb::NameHold::Result held = holdingName.take(target); held != sqldb::NameHold::Result::Taken) {
        if (held == sqldb::NameHold::Result::HeldElsewhere && nameTaken) {
            *nameTaken = true;
            return false;
        }
        Interaction::current().message(nullptr, holdingName.refusal(target));
        return false;
    }
    QString name = QFileInfo(dataFile).fileName();
    if (!name.endsWith(QStringLiteral("cqd")))
        name += kDataExtension;
    // Nothing is recovered here, between the answer and the write: what a
    // crash left is settled from its records at the openings, before any
    // question.
    QString reason;
    bool shown = false;
    const QByteArray key = db->encryptionKey();
    const int code = CopyFileWhole(dataFile, target, agreement, &reason,
                                   [&](const QString &copy, QString *) {
                                       if (stampOriginalName(copy, key, name))
                                           return 0;
                                       shown = true;
                                       return int(QFileDevice::WriteError);
                                   });
    if (shown)
        return false;
    if (code == kTargetHeldElsewhere) {
        AppDatabase::TellOpenElsewhere(target, nullptr);
        return false;
    }
    if (code != 0 && nameTaken && agreement.nameWasFree() && somethingAt(target)) {
        *nameTaken = true;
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

} // namespace

bool MakeBackup(AppDatabase *db, const QString &target)
{
    // As the windows do: the name held first, then what lies there taken.
    AgreedTarget held;
    if (!HoldTarget(nullptr, target, &held))
        return false;
    return MakeBackup(db, target, held.agreement);
}

bool MakeBackup(AppDatabase *db, const QString &target, const sqldb::TargetAgreement &agreement)
{
    return writeBackup(db, target, agreement, nullptr);
}

QString WithBackupExtension(const QString &path)
{
    const QString extension = QString::fromLatin1(MainFileTypes::kBackupExtension);
    const QString trimmed = path.trimmed();
    if (trimmed.endsWith(extension, Qt::CaseInsensitive))
        return trimmed;
    return trimmed + extension;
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
    const sqldb::NameHold::Result held = holdingName.take(target);
    if (held == sqldb::NameHold::Result::Unusable) {
        Interaction::current().message(nullptr, holdingName.refusal(target));
        return;
    }
    const bool heldElsewhere = held == sqldb::NameHold::Result::HeldElsewhere;
    const sqldb::TargetAgreement agreement = sqldb::agreementFor(target);
    if ((heldElsewhere || !agreement.nameWasFree()) && attempt != 3) {
        holdingName.release();
        MakeAutomatedBackup(db, attempt + 1);
        return;
    }
    // The third name of a day is replaced in place; the new copy is renamed
    // over it, so the old one stays until the new one is complete. A free
    // name another program took meanwhile is that program's: the day's
    // backup goes to the next name.
    bool nameTaken = false;
    if (!writeBackup(db, target, agreement, attempt != 3 ? &nameTaken : nullptr) && nameTaken)
        MakeAutomatedBackup(db, attempt + 1);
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
        App::ShowError(
            CopyFailureMessage(
                QStringLiteral("Error getting remote folder item"),
                QStringLiteral("The folder of the remote file \u201C%1\u201D can no longer be found: it was moved or "
                               "removed, or its disk is no longer there. Your work was not written back and is still "
                               "open; to keep it, save it under another name with File > Save As...")
                    .arg(QDir::toNativeSeparators(remote.absoluteFilePath()))),
            0, QStringLiteral("CopyRemoteFileBack"));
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
