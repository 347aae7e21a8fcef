// Every path that creates, replaces or removes a data file leaves one alone
// that another Coinquill program has open: the file keeps its bytes and
// that program keeps its committed work and goes on writing.
#include "core/App.h"
#include "platform/sql/FileReplace.h"
#include "platform/sql/SqlDatabase.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"
#include "store/lifecycle/Archive.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/LifecycleServices.h"
#include "store/lifecycle/SaveAs.h"
#include "store/lifecycle/WizardWindow.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include "OtherProgram.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The parameterised test looks for this text anywhere in what was told, while the refused-restore
// test compares the whole message, a file name followed by this, so the leading space counts.
const QString kOpenElsewhere = QStringLiteral(" is open in another Coinquill window.");

// Leaves a closed data file holding one account, so this program has no hold of its own on it. A
// failed ASSERT here returns only from this helper; the calling test carries on.
void givenDataFile(const QString &path, const QString &accountName)
{
    auto db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES (?, 0)"), {accountName}, true);
    db->close();
}

// Gives only the permission bits, so a result compares directly with an octal literal such as
// 0600. A file that cannot be examined gives -1, which equals no mode.
int modeOf(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 0777);
}

// Each test starts with Mine.cqd open as the main database in the data folder, and a second folder
// for backups. The members are public because the lambdas in the table of side doors are not part
// of the fixture and reach it from outside.
class NoSideDoorTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // This state is global to the process, so it is cleared before the test's own folder and
        // database are put in place, and again in TearDown.
        App::ResetState();
        OpeningHooks::Reset();
        folder = newTestFolder(QStringLiteral("data"));
        elsewhere = newTestFolder(QStringLiteral("elsewhere"));
        Preferences::DataFolderPath = folder;
        WizardWindow::SetPageTurnPauses(0, 0);
        own = in(QStringLiteral("Mine.cqd"));
        App::MainDatabase = AppDatabase::CreateNewDatabase(own);
        ASSERT_TRUE(App::MainDatabase);
        App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Mine', 0)"),
                                              true);
        // The date lies before the 2020-12-31 cut-off the archive tests pass, so there is history
        // to archive. AccountID 1 relies on the account inserted just above being the first in a
        // new file.
        App::MainDatabase->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Transactions (AccountID, Memo, TransactionDate, Status) "
                           "VALUES (1, 'old', '2020-01-01', 1)"),
            true);
    }
    void TearDown() override
    {
        // Tests that call closeOwnFile can end with no database open.
        if (App::MainDatabase)
            App::MainDatabase->close();
        App::ResetState();
        OpeningHooks::Reset();
        Preferences::DataFolderPath.clear();
    }

    // The paths of the table below use these.
    QString in(const QString &name) const { return QDir(folder).filePath(name); }
    // Everything the user was told, messages and error windows alike.
    QString told() const
    {
        QStringList all;
        for (const auto &message : user.ui.messages)
            all << message.text;
        // Errors follow all the messages whatever order they appeared in. If nothing was told the
        // result is empty, and a search for the refusal text then fails.
        for (const auto &error : user.ui.errors)
            all << error.message;
        return all.join(QLatin1Char('\n'));
    }
    // The open file as a new file in this program's hands: none is open.
    static void closeOwnFile()
    {
        // Closing explicitly matters because a test may hold another shared pointer to the
        // database; the reset alone would then leave the file open.
        App::MainDatabase->close();
        App::MainDatabase.reset();
    }
    // Makes a backup whose stored original name is storedName, the name a restore takes for its
    // target. The backup's own file name is fixed, so a test that needs a second one first moves
    // or removes the earlier one.
    QString backupNaming(const QString &storedName)
    {
        const QString path = QDir(elsewhere).filePath(QStringLiteral("Theirs 2024-05-01.cqb"));
        givenDataFile(path, QStringLiteral("From backup"));
        AppDatabase db;
        db.setDatabaseFile(path);
        EXPECT_TRUE(db.connect());
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET OriginalFilename = ?"), {storedName}, true);
        db.close();
        return path;
    }
    // A finished temporary file beside target with other content.
    static QString newContentBeside(const QString &target)
    {
        QString error;
        const QString temporary = sqldb::createTemporaryBeside(target, &error);
        QFile file(temporary);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << error.toStdString();
        // The filler differs from any real data file, so if it reached the target the hash
        // comparison would show it.
        file.write(QByteArray(4096, 'x'));
        file.close();
        return temporary;
    }

    // As a member it exists before SetUp and outlives TearDown. Tests queue answers and file
    // choices in it beforehand and read the recorded messages, errors and questions afterwards.
    ScopedScriptedInteraction user;
    QString folder;
    QString elsewhere;
    QString own;
};

// One way of creating, replacing or removing a data file, run against the
// file another program holds; it gives what the caller or user was told.
struct SideDoor
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char *name;
    std::function<QString(NoSideDoorTest &, const QString &target)> run;
    // The other program opens the file only while the user is being asked.
    bool takenWhileAsked = false;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures, where it
// would otherwise dump the struct's bytes.
void PrintTo(const SideDoor &door, std::ostream *out)
{
    *out << door.name;
}

class EverySideDoor : public NoSideDoorTest, public ::testing::WithParamInterface<SideDoor>
{
};

// Runs one door against Theirs.cqd while another program holds it, then checks the refusal text,
// the file's bytes, the other program's work and leftover temporary files.
TEST_P(EverySideDoor, LeavesAFileAnotherProgramHasOpenAsItIs)
{
    const SideDoor &door = GetParam();
    const QString target = in(QStringLiteral("Theirs.cqd"));
    givenDataFile(target, QStringLiteral("Theirs"));
    std::unique_ptr<OtherProgram> other;
    QByteArray held;
    const auto takeIt = [&] {
        other = std::make_unique<OtherProgram>(target);
        // Hashed only once the other program has started, so anything its start writes belongs to
        // the state that must survive.
        held = fileHash(target);
    };
    if (door.takenWhileAsked)
        user->onQuestion = [&](const ScriptedInteraction::Question &) {
            // Only the first question starts the other program; a later one would replace the
            // holder and its hash and could hide a change made in between.
            if (!other)
                takeIt();
        };
    else
        takeIt();

    const QString said = door.run(*this, target);

    // With takenWhileAsked, a door that asks nothing never starts the other program, so this stops
    // the test before the null pointer is used.
    ASSERT_TRUE(other) << "nothing was asked";
    ASSERT_TRUE(other->holds());
    EXPECT_TRUE(QFileInfo::exists(target));
    // Must come before finish(), after which the other program's further work may change the
    // bytes.
    EXPECT_EQ(fileHash(target), held) << "the held file was written";
    EXPECT_TRUE(said.contains(kOpenElsewhere)) << said.toStdString();
    EXPECT_EQ(other->finish(), 0) << "the other program can no longer write: " << other->errors().toStdString();
    EXPECT_EQ(holderWork(target), (QStringList{QStringLiteral("before"), QStringLiteral("after")}));
    // Matches hidden names only: a leftover such as .Theirs.cqd.x would be listed, Theirs.cqd is
    // not. Without QDir::Hidden, files starting with a dot would be skipped.
    const QStringList left = QDir(folder).entryList({QStringLiteral(".*cq*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// The link is made in the target's own folder because a hard link cannot cross file systems. Both
// names then lead to the same file, so comparing paths does not reveal that it is held.
QString hardLinkOf(const QString &target, const QString &name)
{
    const QString link = QDir(QFileInfo(target).absolutePath()).filePath(name);
    EXPECT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    return link;
}

// Each entry performs its operation, checks that it was refused and returns the text told; the
// checks on the target itself are left to the parameterised test.
const SideDoor kSideDoors[] = {
    {"TheWriterItself",
     [](NoSideDoorTest &, const QString &target) {
         QString error;
         const QString temporary = NoSideDoorTest::newContentBeside(target);
         EXPECT_FALSE(sqldb::replaceWithTemporary(temporary, target, sqldb::agreementFor(target), &error));
         // Read straight after the call, before later system calls can overwrite errno.
         EXPECT_EQ(errno, EBUSY);
         EXPECT_FALSE(QFileInfo::exists(temporary));
         return error;
     }},
    {"TheWriterInPlaceThroughAHardLink",
     [](NoSideDoorTest &, const QString &target) {
         const QString link = hardLinkOf(target, QStringLiteral("Link.cqd"));
         QString error;
         EXPECT_FALSE(sqldb::replaceWithTemporary(NoSideDoorTest::newContentBeside(link), link,
                                                  sqldb::agreementFor(link), &error));
         // Removes only the extra name; the data stays reachable through target.
         QFile::remove(link);
         return error;
     }},
    {"TheSetUpAssistantsOverwriteAndALaterCancel",
     [](NoSideDoorTest &test, const QString &target) {
         NoSideDoorTest::closeOwnFile();
         WizardWindow wizard;
         wizard.EnsureOpen();
         // The wizard takes the name without its suffix: "Theirs" stands for Theirs.cqd here.
         wizard.FilenameField()->setText(QFileInfo(target).completeBaseName());
         test.user->answers << 0; // overwrite: Yes
         wizard.NextButton()->click();
         EXPECT_EQ(wizard.CurrentPage(), 0);
         EXPECT_FALSE(App::MainDatabase);
         // Cancelling after the refused overwrite must not remove the file, since the wizard never
         // created it. The parameterised test confirms this by the target's existence and hash.
         test.user->answers << 0; // cancel the set-up: Yes
         wizard.CancelButton()->click();
         return test.told();
     }},
    {"ArchiveReplacingIt",
     [](NoSideDoorTest &test, const QString &target) {
         EXPECT_FALSE(DataHelpers::ArchiveAccounts(*App::MainDatabase, target, QDate(2020, 12, 31), false));
         return test.told();
     }},
    {"ArchiveReplacingItThroughAHardLinkAndPruningTheDataFile",
     [](NoSideDoorTest &test, const QString &target) {
         const QString link = hardLinkOf(target, QStringLiteral("Link.cqd"));
         EXPECT_FALSE(DataHelpers::ArchiveAccounts(*App::MainDatabase, link, QDate(2020, 12, 31), true));
         QFile::remove(link);
         // The last argument above asks for archived history to be taken out of the open file. One
         // remaining row shows the refusal came before any pruning.
         RecordSetPtr rows = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT count(*) FROM Transactions"));
         EXPECT_EQ(rows->fieldAt(0).integerValue(), 1) << "the archived history left the data file";
         return test.told();
     }},
    {"BackupOntoItsName",
     [](NoSideDoorTest &test, const QString &target) {
         EXPECT_FALSE(DataHelpers::MakeBackup(App::MainDatabase.get(), target));
         return test.told();
     }},
    {"SaveAsOntoIt",
     [](NoSideDoorTest &test, const QString &target) {
         test.user->files << target;
         EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
         // The refused save must not switch the window to the chosen file.
         EXPECT_EQ(QFileInfo(App::MainDatabase->databaseFile()).fileName(), QStringLiteral("Mine.cqd"));
         return test.told();
     }},
    {"RestoreWhenItIsOpenedWhileTheReplaceQuestionIsUp",
     [](NoSideDoorTest &test, const QString &target) {
         NoSideDoorTest::closeOwnFile();
         // The backup stores Theirs.cqd as its original name, so restoring it aims at the target
         // in the data folder.
         const QString backup = test.backupNaming(QFileInfo(target).fileName());
         test.user->answers << 0; // replace the old file: Yes
         EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, backup, false));
         // Checked here because the search for leftovers in the parameterised test lists only
         // names starting with a dot, and Theirs.cqd.tmp does not.
         EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".tmp")));
         return test.told();
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(NoSideDoor, EverySideDoor, ::testing::ValuesIn(kSideDoors),
                         [](const ::testing::TestParamInfo<SideDoor> &info) { return std::string(info.param.name); });

// The two paths differ, so the refusal depends on recognising the same file behind them. It has to
// come before any overwrite question, hence the check that none was asked.
TEST_F(NoSideDoorTest, SaveAsOntoAHardLinkOfTheOpenFileSaysItIsThatFile)
{
    const QByteArray before = fileHash(own);
    hardLinkOf(own, QStringLiteral("Same.cqd"));
    user->files << in(QStringLiteral("Same.cqd"));
    EXPECT_FALSE(DataHelpers::SaveDataFileAs(nullptr));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text,
              QStringLiteral("\u201CSame.cqd\u201D is the file this window has open. Choose another name."));
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(App::MainDatabase->databaseFile(), own);
    EXPECT_EQ(fileHash(own), before);
}

TEST_F(NoSideDoorTest, BackupAndArchiveRefuseAHardLinkOfTheOpenFile)
{
    const QString link = hardLinkOf(own, QStringLiteral("Same.cqd"));
    const QByteArray before = fileHash(own);
    // The two refusals reach the user differently: the backup's as a message, the archive's as an
    // error, so one of each is expected.
    EXPECT_FALSE(DataHelpers::MakeBackup(App::MainDatabase.get(), link));
    EXPECT_FALSE(DataHelpers::ArchiveAccounts(*App::MainDatabase, link, QDate(2020, 12, 31), true));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("\u201CSame.cqd\u201D is the open data file: a backup cannot be "
                                                     "written over it. Choose another name."));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("The archive cannot be written over the open data file."));
    // Closing first lets the hash also catch anything written to the file at closing.
    App::MainDatabase->close();
    EXPECT_EQ(fileHash(own), before);
}

TEST_F(NoSideDoorTest, NewDataFilesAreTheirOwnersAlone)
{
    // Even when the file they come from is readable by others.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0644), 0);
    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*App::MainDatabase, in(QStringLiteral("Archive.cqd")),
                                             QDate(2020, 12, 31), false));
    // The source was just set to 0644, so a new file that copied its mode would fail here.
    EXPECT_EQ(modeOf(in(QStringLiteral("Archive.cqd"))), 0600);

    user->files << in(QStringLiteral("Copy.cqd"));
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    EXPECT_EQ(modeOf(in(QStringLiteral("Copy.cqd"))), 0600);

    closeOwnFile();
    WizardWindow wizard;
    wizard.EnsureOpen();
    wizard.FilenameField()->setText(QStringLiteral("Fresh"));
    wizard.NextButton()->click();
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(modeOf(in(QStringLiteral("Fresh.cqd"))), 0600);
    EXPECT_TRUE(user->errors.isEmpty());
}

// A restore that another program's hold on its data file refuses changes
// nothing: the file open before stays open, the window is not reset, and
// with a protected backup (whose name is read only after its password) the
// file open before comes back.
TEST_F(NoSideDoorTest, ARefusedRestoreKeepsTheFileThatWasOpen)
{
    const QString target = in(QStringLiteral("Theirs.cqd"));
    givenDataFile(target, QStringLiteral("Theirs"));
    OtherProgram other(target);
    ASSERT_TRUE(other.holds()) << other.errors().toStdString();
    DataHelpers::InstallFileOpeners();
    int resets = 0;
    int initiated = 0;
    UIHelpers::FileOpenerServices services;
    // Stands in for the application's reset: it counts the calls and really closes the open file,
    // so a restore that resets too early is noticed.
    services.ResetApp = [&resets] {
        ++resets;
        closeOwnFile();
        return true;
    };
    services.InitiateLoadedFile = [&initiated] { ++initiated; };
    services.SwitchPage = [](int, int) {};
    UIHelpers::RegisterFileOpenerServices(services);
    // Keeps the object alive, so the later pointer comparison proves it is the same database and
    // not a new one at a reused address.
    const std::shared_ptr<AppDatabase> before = App::MainDatabase;

    UIHelpers::OpenRestoreFileWindow(nullptr, backupNaming(QStringLiteral("Theirs.cqd")));
    EXPECT_EQ(resets, 0) << "the open file was closed for a restore that could not happen";
    EXPECT_EQ(App::MainDatabase, before);
    EXPECT_EQ(told(), QStringLiteral("Theirs.cqd") + kOpenElsewhere);

    // Protected: the open file is closed for the password, then comes back.
    const QString locked = QDir(elsewhere).filePath(QStringLiteral("Locked 2024-05-01.cqb"));
    // backupNaming writes to the same path each time, so the first backup is cleared away before
    // the second is made and renamed.
    QFile::remove(QDir(elsewhere).filePath(QStringLiteral("Theirs 2024-05-01.cqb")));
    ASSERT_TRUE(QFile::rename(backupNaming(QStringLiteral("Theirs.cqd")), locked));
    {
        AppDatabase db;
        db.setDatabaseFile(locked);
        ASSERT_TRUE(db.connect());
        ASSERT_TRUE(db.encrypt("pw"));
        db.close();
    }
    OpeningHooks::SetPasswordPrompt([](const QString &, QWidget *) { return std::optional<QString>(QStringLiteral("pw")); });
    // Drops the first refusal so that it does not mix with what the second restore says.
    user->messages.clear();
    UIHelpers::OpenRestoreFileWindow(nullptr, locked);
    EXPECT_EQ(resets, 1);
    ASSERT_TRUE(App::MainDatabase) << "the file open before the refused restore did not come back";
    // Compared by path rather than pointer, because the reset dropped the earlier object and the
    // file was opened again. The single InitiateLoadedFile call below belongs to that reopening.
    EXPECT_EQ(App::MainDatabase->databaseFile(), own);
    EXPECT_EQ(initiated, 1);
    EXPECT_EQ(other.finish(), 0);
    // The registered services hold references to this test's local counters, so they must be gone
    // before it returns.
    UIHelpers::ResetFileOpenerServices();
}

} // namespace
