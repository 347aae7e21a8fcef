#include "store/lifecycle/DataFileOpening.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/NameHold.h"
#include "platform/sql/SqlDatabase.h"
#include "platform/sql/SqlRecordSet.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/FileCopy.h"
#include "store/lifecycle/RemoteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace DataHelpers {

namespace {

const QString kDataExtension = QString::fromLatin1(MainFileTypes::kDataExtension);
const QString kRestoreLocation = QStringLiteral("RestoreFile");
const QString kRemoteLocation = QStringLiteral("MainWindow.InitiateWindow");

// Closes the backup whichever way the restore leaves.
struct CloseOnExit
{
    std::shared_ptr<AppDatabase> db;
    ~CloseOnExit()
    {
        if (db)
            db->close();
    }
};

QString readStoredName(AppDatabase &backup)
{
    RecordSetPtr rows = backup.SqlSelectFailsafe(QStringLiteral("SELECT OriginalFilename FROM VantrelCoinquill"));
    return rows->eof() ? QString() : rows->field(QStringLiteral("OriginalFilename")).stringValue();
}

void makeWritable(const QString &path)
{
    QFile file(path);
    const QFileDevice::Permissions permissions = file.permissions();
    if (!(permissions & QFileDevice::WriteOwner))
        file.setPermissions(permissions | QFileDevice::WriteOwner);
}

// Tells the user when the restore target is held (hold) by another program
// or by this one; true then.
bool refuseHeldTarget(sqldb::TargetHold hold, const QString &target, QWidget *parent)
{
    switch (hold) {
    case sqldb::TargetHold::Free:
        return false;
    case sqldb::TargetHold::HeldElsewhere:
        AppDatabase::TellOpenElsewhere(target, parent);
        // Nothing was changed: the file open before comes back.
        AppDatabase::MarkOpenCancelled();
        return true;
    case sqldb::TargetHold::HeldHere:
        Interaction::current().message(parent,
                                       QStringLiteral("\u201C%1\u201D is open in this window: a backup cannot be "
                                                      "restored over it.")
                                           .arg(QFileInfo(target).fileName()));
        return true;
    }
    return true;
}

// Why a restore refused to take its name: another program put a file at a
// name that was free, or changed, moved or removed the file the user agreed
// to replace. The way on is that file's, not another name.
QString refusedRestoreWords(const QString &target, const sqldb::TargetAgreement &agreement)
{
    const QString name = QFileInfo(target).fileName();
    struct stat status {};
    const bool somethingThere = ::lstat(QFile::encodeName(target).constData(), &status) == 0;
    if (agreement.nameWasFree())
        return QStringLiteral("A file named \u201C%1\u201D was just put in your data folder by another program, so "
                              "it was not written over. Move or rename that file, then restore again.")
            .arg(name);
    if (!somethingThere)
        return QStringLiteral("\u201C%1\u201D was moved or removed by another program after you chose to replace "
                              "it, so nothing was written in its place. Restore again to put the backup there.")
            .arg(name);
    return QStringLiteral("\u201C%1\u201D was changed by another program after you chose to replace it, so it was "
                          "not written over. Move or rename that file, then restore again.")
        .arg(name);
}

std::shared_ptr<AppDatabase> restoreBackup(QWidget *parent, const QString &backupPath)
{
    std::shared_ptr<AppDatabase> opened = AppDatabase::LoadDatabase(backupPath, parent, true);
    if (!opened)
        return nullptr;
    CloseOnExit backup{opened};

    const QString targetName = RestoreTargetName(readStoredName(*backup.db));
    if (targetName.isEmpty()) {
        Interaction::current().message(
            parent, QStringLiteral("This backup file cannot be restored."),
            QStringLiteral("It does not record a usable name for the data file it was made from."));
        return nullptr;
    }
    const QString folder = App::GetDataFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        App::ShowError(QStringLiteral("Error getting folder item"), 0, kRestoreLocation);
        return nullptr;
    }
    const QString target = QDir(folder).absoluteFilePath(targetName);
    // Until the restored file has the name, whatever stops the restore
    // leaves everything as it was: the file open before comes back.
    struct ReopenUnlessReplaced
    {
        bool replaced = false;
        ~ReopenUnlessReplaced()
        {
            if (!replaced)
                AppDatabase::MarkOpenCancelled();
        }
    } reopen;

    Interaction &ui = Interaction::current();
    ui.message(parent, QStringLiteral("You have selected a Coinquill backup file (ending in \".cqb\"). Coinquill will "
                                      "now restore your backup file into your data folder, under the name of the "
                                      "data file it was made from:")
                           + QStringLiteral("\n\n") + QDir::toNativeSeparators(target));

    // A backup that already lies where it restores to needs no copy.
    const bool inPlace = IsSameFile(backupPath, target);
    // The data file of that name open in another window is not replaced
    // under it: said before the question, and made sure of once it is
    // answered, since the file may have been opened meanwhile.
    if (!inPlace && refuseHeldTarget(sqldb::holdOf(target), target, parent))
        return nullptr;
    // What an earlier restore killed half-way left is settled first, from
    // its records, before the question: an old file set aside gets its name
    // back (and is then asked about), one beside a whole file goes.
    if (!inPlace)
        AppDatabase::RecoverLeftovers(QString(), parent);
    // The name is this program's from before its question until the
    // restored file has it: another window choosing it is told so at once.
    sqldb::NameHold holdingName;
    if (!inPlace && holdingName.take(target) != sqldb::NameHold::Result::Taken) {
        ui.message(parent, holdingName.refusal(target));
        AppDatabase::MarkOpenCancelled();
        return nullptr;
    }
    // Kept from the answer until the new file has the name.
    sqldb::TargetGuard keepingTarget;
    // What the user agrees to, taken before the question is asked: a free
    // name is taken only free, and the file the question was about is
    // replaced only while it is that file.
    sqldb::TargetAgreement agreement;
    if (!inPlace)
        agreement = sqldb::agreementFor(target);
    if (!inPlace && !agreement.nameWasFree()) {
        const int answer = ui.askWithIcon(
            parent,
            agreement.linkToNothing()
                ? QStringLiteral("You are restoring a backup file to your data folder, however '%1' there is a link "
                                 "to nothing: no file is where it points. Do you want to replace the link with the "
                                 "backup file?")
                      .arg(targetName)
                : QStringLiteral("You are restoring a backup file to your data folder, however a file named '%1' "
                                 "already exists in your data folder. Do you want to replace the old file with the "
                                 "backup file?")
                      .arg(targetName),
            QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1, QStringLiteral("Restore Backup"),
            Interaction::QuestionIcon::Note);
        if (answer != 0)
            return nullptr;
        keepingTarget.check(target, nullptr);
        if (refuseHeldTarget(keepingTarget.hold(), target, parent))
            return nullptr;
    }
    // The restored file is the backup under another name: the password the
    // user has just given opens it without a second question.
    const QByteArray key = backup.db->encryptionKey();
    backup.db->close();
    // The copy's lock, from its creation until the restored file is open.
    sqldb::FileLock working;

    if (!inPlace) {
        // The copy is made whole beside the target and checked there; one
        // rename then puts it in the old file's place (the old file's
        // journals going aside with it), so the name holds the old file or
        // the restored one at every moment.
        QString reason;
        int code = 0;
        const QString copy = CopyToTemporaryBeside(backupPath, target, &code, &reason, &working);
        if (copy.isEmpty()) {
            App::ShowError(CopyFailureMessage(QStringLiteral("Error copying database file"), reason), code,
                           kRestoreLocation);
            return nullptr;
        }
        if (!OpensWhole(copy, key)) {
            // Through the folder it was made in, wherever that went.
            sqldb::discardTemporary(copy);
            Interaction::current().message(
                parent, QStringLiteral("The backup file could not be restored: its copy in the data folder does not open."),
                QStringLiteral("The data file \u201C%1\u201D was left as it was.").arg(targetName));
            return nullptr;
        }
        // A data file written over keeps its mode and group; a new one is
        // owner-only.
        QString error;
        if (!sqldb::replaceWithTemporary(copy, target, agreement, &error)) {
            if (errno == EBUSY) {
                // Opened by another program meanwhile.
                AppDatabase::TellOpenElsewhere(target, parent);
                AppDatabase::MarkOpenCancelled();
                return nullptr;
            }
            // Refused for what another program did to the name since the
            // question: there is no other name to choose, only that file to
            // move out of the way.
            if (errno == EEXIST)
                error = refusedRestoreWords(target, agreement);
            App::ShowError(CopyFailureMessage(QStringLiteral("Error copying database file"), error),
                           QFileDevice::RenameError, kRestoreLocation);
            return nullptr;
        }
    }
    reopen.replaced = true;
    if (const FileType *kind = MainFileTypes::VantrelCoinquillData())
        kind->writeTypeAndCreator(target);

    // The locks kept so far go on to the opening, which is this program's
    // own next step and not refused by them: the target's (still the file
    // under the name after a rewrite in place, over a second hard link) and
    // the copy's (the file under the name after a rename). The file is never
    // unlocked in between.
    const sqldb::FileLock::HandOn keptTarget = keepingTarget.lock().handOn();
    const sqldb::FileLock::HandOn keptCopy = working.handOn();
    std::shared_ptr<AppDatabase> restored = AppDatabase::LoadDatabase(target, parent, false, key);
    // The opening has said why a file did not open; success is not claimed.
    if (!restored)
        return nullptr;
    ui.message(parent, QStringLiteral("You have successfully restored your backup file. Now your restored backup file "
                                      "is located at '%1', please launch this file from now on (not the original "
                                      "backup file).")
                           .arg(QDir::toNativeSeparators(target)));
    return restored;
}

std::shared_ptr<AppDatabase> openRemote(QWidget *parent, const QString &remotePath)
{
    // A write-back killed between its renames on a folder without hard links
    // left the work aside under the program's own name: it gets its name back.
    if (!QFileInfo::exists(remotePath))
        AppDatabase::RecoverLeftovers(QString(), parent);
    const QFileInfo remote(remotePath);
    if (!remote.isFile())
        return nullptr;
    QString folder = RemoteWorkingFolder();
    if (folder.isEmpty())
        return nullptr;
    QString local = QDir(folder).filePath(remote.fileName());
    // A file picked from inside the working folder would be its own copy.
    if (IsSameFile(local, remotePath) || remote.canonicalPath() == QFileInfo(folder).canonicalFilePath()) {
        App::ShowError(QStringLiteral("Error copying remote database to local temporary database."), 0,
                       kRemoteLocation);
        return nullptr;
    }
    // A copy of that name already there holds an earlier copy's work (left
    // for the user, or by a copy that was never let go): it is never written
    // over, the new copy goes into a folder of its own.
    if (QFileInfo(local).exists() || QFileInfo(local).isSymLink()) {
        folder = NewRemoteWorkingFolder();
        if (folder.isEmpty())
            return nullptr;
        local = QDir(folder).filePath(remote.fileName());
    }
    // The remote file stays locked from here until its working copy is
    // closed.
    int code = 0;
    QString reason;
    switch (CopyRemoteFileIn(remotePath, local, &code, &reason)) {
    case RemoteCopyIn::Copied:
        break;
    case RemoteCopyIn::HeldElsewhere:
        AppDatabase::TellOpenElsewhere(remotePath, parent);
        return nullptr;
    case RemoteCopyIn::Failed:
        App::ShowError(
            CopyFailureMessage(QStringLiteral("Error copying remote database to local temporary database."), reason),
            code, kRemoteLocation);
        return nullptr;
    }
    // Work that an earlier program left unwritten is never lost from sight.
    TellLeftWorkingCopies(remotePath, parent);
    // A working copy that does not open is closed: the remote file goes free.
    struct ReleaseUnlessOpened
    {
        std::shared_ptr<AppDatabase> db;
        ~ReleaseUnlessOpened()
        {
            if (!db)
                ReleaseRemoteFile();
        }
    } opening;
    makeWritable(local);
    opening.db = AppDatabase::LoadDatabase(local, parent, false);
    if (opening.db)
        NoteWorkingCopyOpened(local);
    return opening.db;
}

} // namespace

bool RefuseRestoreBeforeClosing(QWidget *mainWindow, const QString &path)
{
    const QFileInfo file(path);
    if (!file.isFile() || file.fileName().contains(kDataExtension, Qt::CaseInsensitive))
        return false;
    QString stored;
    {
        // Read only and without a key: a protected backup is refused, if at
        // all, once its password has been given.
        sqldb::Database backup;
        backup.setDatabaseFile(file.absoluteFilePath());
        if (!backup.connectReadOnly())
            return false;
        RecordSetPtr rows = backup.select(QStringLiteral("SELECT OriginalFilename FROM VantrelCoinquill"));
        if (!rows || rows->eof())
            return false;
        stored = rows->fieldAt(0).stringValue();
        rows.reset();
        backup.close();
    }
    const QString folder = App::GetDataFolder();
    const QString name = RestoreTargetName(stored);
    if (folder.isEmpty() || name.isEmpty())
        return false;
    const QString target = QDir(folder).absoluteFilePath(name);
    if (IsSameFile(file.absoluteFilePath(), target) || sqldb::holdOf(target) != sqldb::TargetHold::HeldElsewhere)
        return false;
    AppDatabase::TellOpenElsewhere(target, mainWindow);
    return true;
}

QString RestoreTargetName(const QString &storedName)
{
    QString name = storedName;
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    if (!name.endsWith(QStringLiteral("cqd"), Qt::CaseInsensitive))
        name += kDataExtension;
    return name;
}

namespace {

// This run's working folder, made when first asked for; what is in it when
// the program ends is work left for the next opening to name.
struct WorkingFolder
{
    QString path;
    ~WorkingFolder()
    {
        if (!path.isEmpty())
            ::rmdir(QFile::encodeName(path).constData());
    }
};

WorkingFolder &workingFolder()
{
    static WorkingFolder folder;
    return folder;
}

} // namespace

QString NewRemoteWorkingFolder()
{
    WorkingFolder &folder = workingFolder();
    const QString base = WorkingCopiesFolder();
    if (base.isEmpty())
        return {};
    // Named here, made by the copy once its record is on disk (a kill
    // before leaves no folder without a record); a name nobody foresees.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name;
    do {
        name.clear();
        for (int i = 0; i < 12; ++i)
            name += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    } while (QFileInfo::exists(QDir(base).filePath(name)));
    // The folder before, when empty, is nobody's.
    if (!folder.path.isEmpty())
        ::rmdir(QFile::encodeName(folder.path).constData());
    folder.path = QDir::cleanPath(QDir(base).filePath(name));
    return folder.path;
}

QString RemoteWorkingFolder()
{
    const WorkingFolder &folder = workingFolder();
    // Named for this run, whether or not a copy has made it yet.
    if (!folder.path.isEmpty() && (QFileInfo(folder.path).isDir() || !QFileInfo::exists(folder.path)))
        return folder.path;
    return NewRemoteWorkingFolder();
}

std::shared_ptr<AppDatabase> OpenDatabaseFile(QWidget *mainWindow, const QString &path, bool remote)
{
    if (path.isEmpty())
        return nullptr;
    // Whoever named it (a dialog, the command line, the remembered file), a
    // folder, a pipe or a looping link is said to be no data file; only a
    // name that names nothing leads to the welcome page unsaid. A remote
    // file with a name too long for its copy's journal is refused before it
    // is copied; a local one at its opening.
    if (AppDatabase::RefuseUnopenable(path, mainWindow, remote))
        return nullptr;
    if (remote)
        return openRemote(mainWindow, path);
    // A data file whose replacement was killed after its old file was set
    // aside is found under its name again.
    if (QFileInfo(path).fileName().contains(kDataExtension, Qt::CaseInsensitive) && !QFileInfo::exists(path))
        AppDatabase::RecoverLeftovers(QString(), mainWindow);
    const QFileInfo file(path);
    if (!file.isFile())
        return nullptr;
    if (file.fileName().contains(kDataExtension, Qt::CaseInsensitive))
        return AppDatabase::LoadDatabase(file.absoluteFilePath(), mainWindow, false);
    return restoreBackup(mainWindow, file.absoluteFilePath());
}

} // namespace DataHelpers
