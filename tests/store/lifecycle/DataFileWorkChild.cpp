// Another Coinquill program at work, for the trials that stop or kill one at a
// named step:
//   data_file_work_child open-remote <remote file> [idle]
//     opens the remote file as a working copy, records work in the copy that
//     is not written back (none when idle), prints the copy's path and
//     "ready", and waits for its input to close (the trials kill it first).
//     Exits 3 when the file does not open.
//   data_file_work_child save-as <data file> <new name>
//     opens the data file and saves it under the new name as File > Save As
//     does, printing every message and error the user would read, one a
//     line. Exits 0 when it works in the copy afterwards, 1 when not.
//   data_file_work_child backup <data file> <backup name>
//     File > Backup… of the data file to the name. Exits 0 when the backup
//     is in place, 1 when not.
//   data_file_work_child archive <data file> <archive name>
//     Archive Accounts of the data file to the name, with the window's
//     defaults (up to the end of last month, archived transactions deleted).
//     Exits 0 when the archive is complete, 1 when not.
//   data_file_work_child restore <data folder> <backup>
//     restores the backup into the data folder (a question answered Yes).
//     Exits 0 when the restored file is open, 1 when not.
//   data_file_work_child assistant <data folder> <name>
//     the set-up assistant makes a new file of the name in the data folder
//     (Yes to overwrite a file of that name), then is cancelled (Yes).
//     Exits 0 when it got past its first page, 1 when not.
//   data_file_work_child qif-export <data file> <qif file>
//     File > Export > QIF of every account to the file (Yes when asked to
//     replace it). Exits 0 when the window said nothing (it wrote the file).
//   data_file_work_child auto-backup <data file> <backup folder>
//     the automated backup at quit into the folder. Exits 0 when a backup
//     of the day is there.
//   data_file_work_child rekey <data file>
//     opens the data file and gives it the password "new secret". Exits 0
//     when the password was changed.
//   data_file_work_child write-back <remote file>
//     opens the remote file as a working copy, records work in it, prints
//     the copy's path, and copies it back over the remote. Exits 0 when it
//     was written back.
//   data_file_work_child hold-name <name>
//     holds the name as a writer does from its question to its rename,
//     prints "ready" (or "refused" when another program holds it), and
//     waits for its input to close.
//   All but open-remote and hold-name print what the user read as save-as does; save-as and
//   archive answer Yes when asked whether to replace a file of the name.
#include "core/App.h"
#include "platform/sql/NameHold.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/DataFilePassword.h"
#include "store/lifecycle/RemoteFile.h"
#include "importexport/assistants/ExportQifWindow.h"
#include "store/lifecycle/ArchiveWindow.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/SaveAs.h"
#include "store/lifecycle/WizardWindow.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ButtonBars.h"

#include "support/ScriptedInteraction.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstdio>
#include <cstring>

namespace {

void say(const QString &line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

int openRemote(const QString &remote, bool idle)
{
    App::MainDatabase = DataHelpers::OpenDatabaseFile(nullptr, remote, true);
    if (!App::MainDatabase)
        return 3;
    App::RemoteFile = remote;
    if (!idle)
        App::MainDatabase->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Memo, Withdrawal) "
                           "VALUES (1, '2024-05-01 00:00:00', ?, 12.5)"),
            {QStringLiteral("unsaved work")}, true);
    say(App::MainDatabase->databaseFile());
    say(QStringLiteral("ready"));
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

// Opened as a plain connection: nothing is written to the disk before the
// work itself, so a trial can count its steps from the start.
bool openPlain(const QString &source)
{
    auto db = std::make_shared<AppDatabase>();
    db->setDatabaseFile(source);
    if (!db->connect())
        return false;
    App::MainDatabase = db;
    return true;
}

// Every message and error the user would have read, one a line.
void tellAll(const ScriptedInteraction &user)
{
    for (const auto &message : user.messages)
        say(message.text + QLatin1Char(' ') + message.explanation);
    for (const auto &error : user.errors)
        say(error.message);
}

int saveAs(const QString &source, const QString &target, ScriptedInteraction &user)
{
    if (!openPlain(source))
        return 3;
    user.files.enqueue(target);
    user.answers.enqueue(0); // Yes, replace it, when asked
    const bool saved = DataHelpers::SaveDataFileAs(nullptr);
    tellAll(user);
    return saved && App::MainDatabase && App::MainDatabase->databaseFile() == target ? 0 : 1;
}

int backup(const QString &source, const QString &target, ScriptedInteraction &user)
{
    if (!openPlain(source))
        return 3;
    const bool made = DataHelpers::MakeBackup(App::MainDatabase.get(), target);
    tellAll(user);
    return made ? 0 : 1;
}

int archive(const QString &source, const QString &target, ScriptedInteraction &user)
{
    if (!openPlain(source))
        return 3;
    Preferences::DataFolderPath = QFileInfo(source).absolutePath();
    user.files.enqueue(target);
    user.answers.enqueue(0); // Yes, replace it, when asked
    bool done = false;
    {
        ArchiveWindow window;
        window.show();
        window.OkCancelButtonsContainer1()->OkButton()->click();
        done = window.Succeeded();
    }
    tellAll(user);
    return done ? 0 : 1;
}

int restore(const QString &folder, const QString &backupFile, ScriptedInteraction &user)
{
    Preferences::DataFolderPath = folder;
    user.answers.enqueue(0);
    App::MainDatabase = DataHelpers::OpenDatabaseFile(nullptr, backupFile, false);
    tellAll(user);
    return App::MainDatabase ? 0 : 1;
}

int assistant(const QString &folder, const QString &name, ScriptedInteraction &user)
{
    Preferences::DataFolderPath = folder;
    WizardWindow::SetPageTurnPauses(0, 0);
    bool made = false;
    {
        WizardWindow wizard;
        wizard.EnsureOpen();
        wizard.FilenameField()->setText(name);
        user.answers.enqueue(0); // Yes, overwrite, when asked
        wizard.NextButton()->click();
        made = wizard.CurrentPage() == 1;
        user.answers.clear();
        user.answers.enqueue(0); // Yes, cancel
        wizard.CancelButton()->click();
    }
    tellAll(user);
    return made ? 0 : 1;
}

int qifExport(const QString &source, const QString &target, ScriptedInteraction &user)
{
    if (!openPlain(source))
        return 3;
    user.answers.enqueue(0); // Yes, replace it, when asked
    {
        ExportQifWindow window;
        window.show();
        window.FilenameField()->setText(target);
        window.OKButton()->click();
    }
    tellAll(user);
    return user.errors.isEmpty() && user.messages.isEmpty() && QFileInfo::exists(target) ? 0 : 1;
}

int autoBackup(const QString &source, const QString &folder, ScriptedInteraction &user)
{
    if (!openPlain(source))
        return 3;
    Preferences::BackupFolderPath = folder;
    DataHelpers::MakeAutomatedBackup(App::MainDatabase.get(), 1);
    tellAll(user);
    return user.errors.isEmpty() ? 0 : 1;
}

int rekey(const QString &source, ScriptedInteraction &user)
{
    App::MainDatabase = AppDatabase::LoadDatabase(source, nullptr, false);
    if (!App::MainDatabase) {
        tellAll(user);
        return 3;
    }
    const bool changed =
        DataHelpers::SetDataFilePassword(*App::MainDatabase, QStringLiteral("new secret"), QStringLiteral("Test"));
    tellAll(user);
    return changed ? 0 : 1;
}

int writeBack(const QString &remote, ScriptedInteraction &user)
{
    App::MainDatabase = DataHelpers::OpenDatabaseFile(nullptr, remote, true);
    if (!App::MainDatabase) {
        tellAll(user);
        return 3;
    }
    App::RemoteFile = remote;
    App::MainDatabase->SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Memo, Withdrawal) "
                       "VALUES (1, '2024-05-01 00:00:00', 'written back', 12.5)"),
        true);
    say(App::MainDatabase->databaseFile());
    const bool written = DataHelpers::CopyRemoteFileBack(App::MainDatabase.get());
    tellAll(user);
    return written ? 0 : 1;
}

int holdName(const QString &name)
{
    sqldb::NameHold hold;
    say(hold.take(name) == sqldb::NameHold::Result::Taken ? QStringLiteral("ready") : QStringLiteral("refused"));
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Coinquill"));
    ScriptedInteraction user;
    Interaction::install(&user);
    int code = 2;
    if (std::strcmp(argv[1], "hold-name") == 0)
        code = holdName(QFile::decodeName(argv[2]));
    else if (std::strcmp(argv[1], "open-remote") == 0)
        code = openRemote(QFile::decodeName(argv[2]), argc > 3 && std::strcmp(argv[3], "idle") == 0);
    else if (std::strcmp(argv[1], "save-as") == 0 && argc == 4)
        code = saveAs(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), user);
    else if (std::strcmp(argv[1], "backup") == 0 && argc == 4)
        code = backup(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), user);
    else if (std::strcmp(argv[1], "archive") == 0 && argc == 4)
        code = archive(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), user);
    else if (std::strcmp(argv[1], "restore") == 0 && argc == 4)
        code = restore(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), user);
    else if (std::strcmp(argv[1], "qif-export") == 0 && argc == 4)
        code = qifExport(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), user);
    else if (std::strcmp(argv[1], "auto-backup") == 0 && argc == 4)
        code = autoBackup(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), user);
    else if (std::strcmp(argv[1], "rekey") == 0)
        code = rekey(QFile::decodeName(argv[2]), user);
    else if (std::strcmp(argv[1], "write-back") == 0)
        code = writeBack(QFile::decodeName(argv[2]), user);
    else if (std::strcmp(argv[1], "assistant") == 0 && argc == 4)
        code = assistant(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), user);
    if (App::MainDatabase)
        App::MainDatabase->close();
    App::MainDatabase.reset();
    Interaction::install(nullptr);
    return code;
}
