#include "store/lifecycle/DataFileOpening.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/LifecycleServices.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileReplace.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include "OtherProgram.h"
#include "support/EscapeOnProgressWindow.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QFileInfo>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class OpeningTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        OpeningHooks::Reset();
        dataFolder = newTestFolder(QStringLiteral("data"));
        elsewhere = newTestFolder(QStringLiteral("elsewhere"));
        Preferences::DataFolderPath = dataFolder;
    }
    void TearDown() override
    {
        OpeningHooks::Reset();
        UIHelpers::ResetFileOpenerServices();
        Preferences::DataFolderPath.clear();
    }

    // A data file at path holding one account named accountName.
    static void givenDataFile(const QString &path, const QString &accountName, const QByteArray &key = {})
    {
        auto db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES (?, 0)"), {accountName}, true);
        if (!key.isEmpty()) {
            ASSERT_TRUE(db->encrypt(key));
        }
        db->close();
    }

    // A backup in the other folder whose metadata names storedName.
    QString givenBackup(const QString &fileName, const QString &storedName, const QByteArray &key = {})
    {
        const QString path = QDir(elsewhere).filePath(fileName);
        givenDataFile(path, QStringLiteral("From backup"), key);
        AppDatabase db;
        db.setDatabaseFile(path);
        db.setEncryptionKey(key);
        EXPECT_TRUE(db.connect());
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET OriginalFilename = ?"), {storedName}, true);
        db.close();
        return path;
    }

    static QString accountIn(AppDatabase &db)
    {
        RecordSetPtr rows = db.SqlSelectFailsafe(QStringLiteral("SELECT Name FROM Accounts WHERE Type <> 10"));
        return rows->eof() ? QString() : rows->field(QStringLiteral("Name")).stringValue();
    }

    ScopedScriptedInteraction user;
    QString dataFolder;
    QString elsewhere;
};

TEST(RestoreTargetNameTest, KeepsOnlyTheFileNameAndEnsuresTheExtension)
{
    const struct
    {
        const char *stored;
        const char *target;
    } cases[] = {
        {"Finances.cqd", "Finances.cqd"},
        {"Finances", "Finances.cqd"},
        {"Budgetcqd", "Budgetcqd"},
        {"My Finances.CQD", "My Finances.CQD"},
        {"../x", "x.cqd"},
        {"../../etc/Finances.cqd", "Finances.cqd"},
        {"/home/someone/Finances.cqd", "Finances.cqd"},
        {"", ""},
        {"..", ""},
        {".", ""},
        {"a/..", ""},
        {"folder/", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DataHelpers::RestoreTargetName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.target))
            << c.stored;
}

TEST_F(OpeningTest, NamesWithTheDataExtensionAnywhereOpenInPlace)
{
    for (const QString &name : {QStringLiteral("Accounts.cqd"), QStringLiteral("Accounts.cqd.old"),
                               QStringLiteral("Accounts.cqd.tmp")}) {
        const QString path = QDir(elsewhere).filePath(name);
        givenDataFile(path, name);
        auto db = DataHelpers::OpenDatabaseFile(nullptr, path, false);
        ASSERT_TRUE(db) << name.toStdString();
        EXPECT_EQ(db->databaseFile(), path);
        EXPECT_EQ(accountIn(*db), name);
    }
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(QDir(dataFolder).isEmpty());
}

TEST_F(OpeningTest, AMissingFileOpensNothingAndSaysNothing)
{
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, QDir(elsewhere).filePath(QStringLiteral("Gone.cqd")), false));
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, QDir(elsewhere).filePath(QStringLiteral("Gone.cqb")), false));
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, QDir(elsewhere).filePath(QStringLiteral("Gone.cqd")), true));
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(OpeningTest, ABackupIsRestoredIntoTheDataFolderUnderItsRecordedName)
{
    const QString backup = givenBackup(QStringLiteral("Finances 2024-05-01.cqb"), QStringLiteral("Finances.cqd"));
    const QByteArray before = fileBytes(backup);
    // A locked backup still gives a file that can be written.
    QFile::setPermissions(backup, QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    auto db = DataHelpers::OpenDatabaseFile(nullptr, backup, false);

    const QString target = QDir(dataFolder).filePath(QStringLiteral("Finances.cqd"));
    ASSERT_TRUE(db);
    EXPECT_EQ(QFileInfo(db->databaseFile()).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(accountIn(*db), QStringLiteral("From backup"));
    EXPECT_EQ(fileBytes(backup), before) << "the backup is only read";
    ASSERT_EQ(user->messages.size(), 2);
    // The words say where the file goes: this computer's data folder, not
    // wherever the file the backup was made from lay.
    EXPECT_EQ(user->messages[0].text,
              QStringLiteral("You have selected a Coinquill backup file (ending in \".cqb\"). Coinquill will now "
                             "restore your backup file into your data folder, under the name of the data file it "
                             "was made from:\n\n")
                  + QDir::toNativeSeparators(target));
    EXPECT_TRUE(user->messages[1].text.startsWith(QStringLiteral("You have successfully restored your backup file.")));
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(QDir(dataFolder).entryList(QDir::Files), QStringList{QStringLiteral("Finances.cqd")});
    EXPECT_TRUE(QFile::permissions(target) & QFileDevice::WriteOwner);
}

TEST_F(OpeningTest, ABackupNamingAPathOutsideRestoresOnlyInsideTheDataFolder)
{
    // The data folder lies two levels down, so "../x" and "../../x" would
    // land in folders the test can see.
    const QString inner = QDir(dataFolder).filePath(QStringLiteral("one/two"));
    ASSERT_TRUE(QDir().mkpath(inner));
    Preferences::DataFolderPath = inner;
    for (const QString &stored : {QStringLiteral("../x"), QStringLiteral("../../x.cqd")}) {
        const QString backup = givenBackup(QStringLiteral("escape.cqb"), stored);
        user->answers.enqueue(0); // replace the file the first pass restored
        auto db = DataHelpers::OpenDatabaseFile(nullptr, backup, false);
        ASSERT_TRUE(db) << stored.toStdString();
        EXPECT_EQ(QFileInfo(db->databaseFile()).canonicalFilePath(),
                  QFileInfo(QDir(inner).filePath(QStringLiteral("x.cqd"))).canonicalFilePath());
        db->close();
        QFile::remove(backup);
    }
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder).filePath(QStringLiteral("one/x.cqd"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder).filePath(QStringLiteral("x.cqd"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(dataFolder).filePath(QStringLiteral("one/x"))));
}

TEST_F(OpeningTest, ABackupWithoutAUsableNameIsRefusedBeforeAnythingIsCopied)
{
    for (const QString &stored : {QString(), QStringLiteral(".."), QStringLiteral("some/folder/")}) {
        user->messages.clear();
        const QString backup = givenBackup(QStringLiteral("nameless.cqb"), stored);
        EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, backup, false));
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages[0].text, QStringLiteral("This backup file cannot be restored."));
        QFile::remove(backup);
    }
    EXPECT_TRUE(QDir(dataFolder).isEmpty());
}

TEST_F(OpeningTest, ABackupOfANewerSchemaIsRefusedBeforeAnythingIsCopied)
{
    const QString backup = givenBackup(QStringLiteral("Future.cqb"), QStringLiteral("Future.cqd"));
    {
        AppDatabase db;
        db.setDatabaseFile(backup);
        ASSERT_TRUE(db.connect());
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET SchemaVersion = ?"),
                              {AppDatabase::kSchemaVersion + 1}, true);
    }
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, backup, false));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("LoadDB"));
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(QDir(dataFolder).isEmpty());
}

TEST_F(OpeningTest, AnExistingFileIsReplacedOnlyAfterYesAndNoSetAsideFileRemains)
{
    const QString target = QDir(dataFolder).filePath(QStringLiteral("Finances.cqd"));
    givenDataFile(target, QStringLiteral("Current"));
    const QByteArray current = fileBytes(target);
    const QString backup = givenBackup(QStringLiteral("Finances.cqb"), QStringLiteral("Finances.cqd"));

    user->answers.enqueue(1); // No
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, backup, false));
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_TRUE(user->questions[0].text.contains(QStringLiteral("a file named 'Finances.cqd' already exists")));
    EXPECT_EQ(user->questions[0].title, QStringLiteral("Restore Backup"));
    EXPECT_EQ(user->questions[0].icon, Interaction::QuestionIcon::Note);
    EXPECT_EQ(fileBytes(target), current);

    user->answers.enqueue(0); // Yes
    auto db = DataHelpers::OpenDatabaseFile(nullptr, backup, false);
    ASSERT_TRUE(db);
    EXPECT_EQ(accountIn(*db), QStringLiteral("From backup"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".tmp")));
}

// A file under the name an older restore set its old file aside with does not
// stop the restore; one that is no data file is the user's own and stays.
TEST_F(OpeningTest, AFileUnderTheSetAsideNameDoesNotStopTheRestore)
{
    const QString target = QDir(dataFolder).filePath(QStringLiteral("Finances.cqd"));
    givenDataFile(target, QStringLiteral("Current"));
    QFile leftOver(target + QStringLiteral(".tmp"));
    ASSERT_TRUE(leftOver.open(QIODevice::WriteOnly));
    leftOver.write("earlier");
    leftOver.close();
    const QString backup = givenBackup(QStringLiteral("Finances.cqb"), QStringLiteral("Finances.cqd"));

    user->answers.enqueue(0);
    auto db = DataHelpers::OpenDatabaseFile(nullptr, backup, false);
    ASSERT_TRUE(db);
    EXPECT_EQ(accountIn(*db), QStringLiteral("From backup"));
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(fileBytes(target + QStringLiteral(".tmp")), QByteArray("earlier"));
}

// What a stopped replacement set aside beside a data file that another
// program has open is that program's to settle: a restore over the file
// leaves the set-aside and the file as they are, and says why it stops.
TEST_F(OpeningTest, ARestoreOverAFileAnotherProgramHoldsSettlesNothingBesideIt)
{
    const QString target = QDir(dataFolder).filePath(QStringLiteral("T.cqd"));
    const QString aside = QDir(dataFolder).filePath(QStringLiteral(".T.cqd.cqold"));
    givenDataFile(target, QStringLiteral("Current"));
    givenDataFile(aside, QStringLiteral("Set aside"));
    const QByteArray asideBytes = fileBytes(aside);
    const QString backup = givenBackup(QStringLiteral("T.cqb"), QStringLiteral("T.cqd"));
    OtherProgram holder(target);
    ASSERT_TRUE(holder.holds());

    user->answers.enqueue(0); // Yes, were it asked
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, backup, false));
    EXPECT_TRUE(AppDatabase::TakeOpenCancelled());
    ASSERT_FALSE(user->messages.isEmpty());
    EXPECT_TRUE(user->messages.last().text.contains(QStringLiteral("is open in another Coinquill window")))
        << user->messages.last().text.toStdString();
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(fileBytes(aside), asideBytes);
    EXPECT_EQ(holder.finish(), 0) << holder.errors().toStdString();
    EXPECT_EQ(holderWork(target).size(), 2);
}

// A restore refused because another program changed the file it was to
// replace while its question was open says what to do (there is no name to
// choose: that file is in the way), and the file that was open before the
// restore closed it is open again, not the welcome page.
TEST_F(OpeningTest, ARefusedRestoreSaysWhatToDoAndTheFileOpenBeforeIsOpenAgain)
{
    const QString target = QDir(dataFolder).filePath(QStringLiteral("Finances.cqd"));
    givenDataFile(target, QStringLiteral("Current"));
    const QString backup = givenBackup(QStringLiteral("Finances.cqb"), QStringLiteral("Finances.cqd"));
    const QString working = QDir(elsewhere).filePath(QStringLiteral("Working.cqd"));
    givenDataFile(working, QStringLiteral("Working"));
    UIHelpers::FileOpenerServices services;
    services.OpenDatabaseFile = &DataHelpers::OpenDatabaseFile;
    services.ResetApp = [] {
        if (App::MainDatabase)
            App::MainDatabase->close();
        App::MainDatabase.reset();
        return true;
    };
    int welcomePages = 0;
    services.SwitchPage = [&welcomePages](int page, int) { welcomePages += page == 0 ? 1 : 0; };
    UIHelpers::RegisterFileOpenerServices(services);
    App::MainDatabase = AppDatabase::LoadDatabase(working, nullptr, false);
    ASSERT_TRUE(App::MainDatabase);
    // Another program writes into the file while the question is up.
    user->onQuestion = [&target](const ScriptedInteraction::Question &) {
        AppDatabase db;
        db.setDatabaseFile(target);
        ASSERT_TRUE(db.connect());
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Theirs', 0)"), true);
        db.close();
    };
    user->answers.enqueue(0); // Yes
    UIHelpers::OpenRestoreFileWindow(nullptr, backup);
    ASSERT_EQ(user->errors.size(), 1);
    const QString words = user->errors[0].message;
    EXPECT_TRUE(words.contains(QStringLiteral("Move or rename that file, then restore again."))) << words.toStdString();
    EXPECT_FALSE(words.contains(QStringLiteral("Choose another name"))) << words.toStdString();
    ASSERT_TRUE(App::MainDatabase) << "the file open before was not opened again";
    EXPECT_EQ(App::MainDatabase->databaseFile(), working);
    EXPECT_EQ(accountIn(*App::MainDatabase), QStringLiteral("Working"));
    EXPECT_EQ(welcomePages, 0);
    App::MainDatabase->close();
    App::MainDatabase.reset();
}

TEST_F(OpeningTest, AProtectedBackupAsksForItsPasswordOnceAndTheRestoredFileOpensWithIt)
{
    QStringList asked;
    OpeningHooks::SetPasswordPrompt([&asked](const QString &name, QWidget *) -> std::optional<QString> {
        asked << name;
        return QStringLiteral("pw");
    });
    const QString backup = givenBackup(QStringLiteral("Locked 2024-05-01.cqb"), QStringLiteral("Locked.cqd"), "pw");

    const std::shared_ptr<AppDatabase> restored = DataHelpers::OpenDatabaseFile(nullptr, backup, false);

    ASSERT_TRUE(restored);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Locked 2024-05-01.cqb")});
    EXPECT_EQ(restored->databaseFile(), QDir(dataFolder).filePath(QStringLiteral("Locked.cqd")));
    EXPECT_EQ(accountIn(*restored), QStringLiteral("From backup"));
    EXPECT_EQ(user->messages.size(), 2);
    restored->close();

    // The restored file keeps its protection: opened afresh, it asks again.
    asked.clear();
    const std::shared_ptr<AppDatabase> again =
        AppDatabase::LoadDatabase(QDir(dataFolder).filePath(QStringLiteral("Locked.cqd")), nullptr, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Locked.cqd")});
    again->close();
}

TEST_F(OpeningTest, ARemoteFileIsWorkedOnAsAPrivateCopyAndAnOlderCopyIsReplaced)
{
    const QString remote = QDir(elsewhere).filePath(QStringLiteral("Shared"));
    givenDataFile(remote, QStringLiteral("First"));
    const QByteArray original = fileBytes(remote);

    auto db = DataHelpers::OpenDatabaseFile(nullptr, remote, true);
    ASSERT_TRUE(db) << "a remote file is never taken for a backup";
    const QFileInfo local(db->databaseFile());
    EXPECT_NE(local.canonicalFilePath(), QFileInfo(remote).canonicalFilePath());
    EXPECT_EQ(local.fileName(), QStringLiteral("Shared"));
    EXPECT_EQ(QFileInfo(local.absolutePath()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFileDevice::Permissions());
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET Name = 'Changed'"), true);
    db->close();
    EXPECT_EQ(fileBytes(remote), original) << "the remote file is not touched by an open";

    QFile::remove(remote);
    givenDataFile(remote, QStringLiteral("Second"));
    db = DataHelpers::OpenDatabaseFile(nullptr, remote, true);
    ASSERT_TRUE(db);
    EXPECT_EQ(accountIn(*db), QStringLiteral("Second"));
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(OpeningTest, AFileInsideTheWorkingFolderIsNotItsOwnWorkingCopy)
{
    // Made by a copy into it, or, as here, by anybody.
    ASSERT_TRUE(QDir().mkpath(DataHelpers::RemoteWorkingFolder()));
    const QString inside = QDir(DataHelpers::RemoteWorkingFolder()).filePath(QStringLiteral("Inside.cqd"));
    givenDataFile(inside, QStringLiteral("Inside"));
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, inside, true));
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(inside));
}

// The first opening of a large file without indexes builds them under the
// progress window. The window shows on its own timer while the engine gives
// no sign of life (the build is held here before its fourth index, as a sort
// holds it on a large file), and its Escape ends the opening: nothing is
// opened, the file is byte for byte as it was, the program no longer holds
// it, and the next opening asks again.
TEST_F(OpeningTest, CancelWhileTheIndexesAreBuiltLeavesTheFileAsItWasAndOpensNothing)
{
    const QString path = QDir(dataFolder).filePath(QStringLiteral("Large.cqd"));
    {
        auto db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, CategoryID) "
            "SELECT i % 7, date('2020-01-01', '+' || (i % 2000) || ' days'), i % 101, i % 37 FROM n")));
        for (const QString &statement : AppDatabase::IndexCreateStatements())
            ASSERT_TRUE(db->execute(QStringLiteral("DROP INDEX %1").arg(statement.section(u' ', 5, 5))));
        db->close();
    }
    const auto indexes = [&path] {
        sqldb::Database plain;
        plain.setDatabaseFile(path);
        EXPECT_TRUE(plain.connect());
        auto rs = plain.select(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                              "AND name NOT LIKE 'sqlite_autoindex%'"));
        return rs ? rs->fieldAt(0).integerValue() : -1;
    };
    const QByteArray before = fileBytes(path);
    DataHelpers::InstallFileOpeners();

    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    OpeningHooks::SetBusyWorkStep([&](int step) {
        if (step != 3)
            return;
        held = true;
        // Bounded, so a window that never shows fails the test instead of
        // hanging it.
        QElapsedTimer waited;
        waited.start();
        while (!release.load() && waited.elapsed() < 60000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    EscapeOnProgressWindow escape;
    QTimer releaser;
    QObject::connect(&releaser, &QTimer::timeout, [&] {
        if (escape.Pressed())
            release = true;
    });
    releaser.start(5);
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, path, false));
    releaser.stop();
    OpeningHooks::SetBusyWorkStep({});

    EXPECT_TRUE(held.load());
    ASSERT_TRUE(escape.Pressed()) << "the window did not show while the engine was held";
    EXPECT_EQ(escape.Label(), QStringLiteral("Preparing \u201CLarge.cqd\u201D for use\u2026"));
    EXPECT_EQ(ProgressWindow::Current(), nullptr);
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(fileBytes(path) == before) << "the cancelled opening changed the file";
    EXPECT_EQ(sqldb::holdOf(path), sqldb::TargetHold::Free);
    EXPECT_EQ(indexes(), 0);

    // Asked again, and not cancelled this time, the opening builds them.
    auto opened = DataHelpers::OpenDatabaseFile(nullptr, path, false);
    ASSERT_TRUE(opened);
    opened->close();
    EXPECT_EQ(indexes(), AppDatabase::IndexCreateStatements().size());
}

// Files under the program's own kinds of names that no record of the
// program's names are the user's (brought in by a backup or sync tool, or an
// undo copy of an earlier version): an opening of the file beside them, of
// another file in their folder or of a file elsewhere removes, renames or
// puts back none of them, and the opened file keeps its own content.
TEST_F(OpeningTest, FilesUnderTheProgramsNamesWithoutARecordAreTheUsersAtEveryOpening)
{
    const QString home = QDir(dataFolder).filePath(QStringLiteral("Home.cqd"));
    const QString other = QDir(dataFolder).filePath(QStringLiteral("Other.cqd"));
    const QString far = QDir(elsewhere).filePath(QStringLiteral("Far.cqd"));
    const auto at = [this](const QString &name) { return QDir(dataFolder).filePath(name); };
    const QStringList lookAlikes = {QStringLiteral(".Home.cqd.cqkept"), QStringLiteral(".Home.cqd.cqold"),
                                    QStringLiteral(".Home.cqd.cqtmp-abc123"), QStringLiteral("Home.cqd.tmp"),
                                    QStringLiteral(".Home.cqd.cqundo"), QStringLiteral(".Home.cqd.cqtmp-abc123-journal")};
    struct Case
    {
        const char *name;
        QString opened;
    };
    const Case cases[] = {{"the file beside them", home}, {"another file in their folder", other},
                          {"a file elsewhere", far}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(dataFolder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(at(name));
        givenDataFile(home, QStringLiteral("Home"));
        givenDataFile(other, QStringLiteral("Other"));
        if (!QFileInfo::exists(far))
            givenDataFile(far, QStringLiteral("Far"));
        QMap<QString, QByteArray> before;
        for (const QString &name : lookAlikes) {
            // Whole data files of the user's, each its own.
            givenDataFile(at(name), QStringLiteral("User's ") + name);
            before[name] = fileBytes(at(name));
        }
        auto db = AppDatabase::LoadDatabase(c.opened, nullptr, false);
        ASSERT_TRUE(db);
        EXPECT_TRUE(user->messages.isEmpty());
        db->close();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            EXPECT_EQ(fileBytes(at(it.key())), it.value()) << it.key().toStdString() << " was changed or moved";
        auto again = AppDatabase::LoadDatabase(home, nullptr, false);
        ASSERT_TRUE(again);
        EXPECT_EQ(accountIn(*again), QStringLiteral("Home"));
        again->close();
    }
}

class BackupRestoreTest : public OpeningTest
{
protected:
    void SetUp() override
    {
        OpeningTest::SetUp();
        path = QDir(elsewhere).filePath(QStringLiteral("Finances"));
        givenDataFile(path, QStringLiteral("Live"));
        db = AppDatabase::LoadDatabase(path, nullptr, false);
        ASSERT_TRUE(db);
    }
    QString storedName()
    {
        RecordSetPtr rows = db->SqlSelectFailsafe(QStringLiteral("SELECT OriginalFilename FROM VantrelCoinquill"));
        return rows->field(QStringLiteral("OriginalFilename")).stringValue();
    }
    QString path;
    std::shared_ptr<AppDatabase> db;
};

// The backup records the live file's name in its own copy; the live file is
// not written. A live file that already holds its name gives a byte copy.
TEST_F(BackupRestoreTest, ABackupRecordsTheLiveFilesNameInItselfAndRestoresToIt)
{
    const QString target = QDir(newTestFolder(QStringLiteral("backups"))).filePath(QStringLiteral("Finances.cqb"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older backup");
    old.close();

    const QByteArray live = fileBytes(path);
    DataHelpers::MakeBackup(db.get(), target);

    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(storedName(), QString()) << "the live file was written";
    EXPECT_TRUE(fileBytes(path) == live);
    db->SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET OriginalFilename = 'Finances.cqd'"), true);
    DataHelpers::MakeBackup(db.get(), target);
    EXPECT_EQ(fileBytes(target), fileBytes(path));
    db->close();

    auto restored = DataHelpers::OpenDatabaseFile(nullptr, target, false);
    ASSERT_TRUE(restored);
    EXPECT_EQ(QFileInfo(restored->databaseFile()).fileName(), QStringLiteral("Finances.cqd"));
    EXPECT_EQ(accountIn(*restored), QStringLiteral("Live"));
}

// Restore holds the data file's lock from the user's Yes on, and a file with
// a second hard link is written over in place, keeping its lock: that lock
// goes on to the opening of the restored file, which is not refused as if
// another program held it. Both names hold the backup.
TEST_F(OpeningTest, ARestoreOverAHardLinkedFileOpensTheRestoredFile)
{
    const QString target = QDir(dataFolder).filePath(QStringLiteral("T.cqd"));
    givenDataFile(target, QStringLiteral("Current"));
    const QString second = QDir(elsewhere).filePath(QStringLiteral("T second name.cqd"));
    ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(second).constData()), 0);
    const QString backup = givenBackup(QStringLiteral("T.cqb"), QStringLiteral("T.cqd"));

    user->answers.enqueue(0); // Yes
    auto db = DataHelpers::OpenDatabaseFile(nullptr, backup, false);
    ASSERT_TRUE(db);
    EXPECT_EQ(accountIn(*db), QStringLiteral("From backup"));
    ASSERT_FALSE(user->messages.isEmpty());
    EXPECT_TRUE(user->messages.last().text.startsWith(QStringLiteral("You have successfully restored your backup file.")))
        << user->messages.last().text.toStdString();
    for (const auto &message : user->messages)
        EXPECT_FALSE(message.text.contains(QStringLiteral("open in another"))) << message.text.toStdString();
    EXPECT_TRUE(db->holdsFileLock());
    EXPECT_EQ(fileBytes(second), fileBytes(target));
    db->close();
    // Closed, the file is free again: nothing of the restore kept a lock on it.
    EXPECT_EQ(sqldb::holdOf(second), sqldb::TargetHold::Free);
    auto again = AppDatabase::LoadDatabase(second, nullptr, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(accountIn(*again), QStringLiteral("From backup"));
}

// Whatever stands under a data file's name that is no file to open (a pipe,
// a folder, a symbolic link that loops back to itself) is refused in plain
// words, by every road that opens a file (File > Open..., File > Restore...,
// File > Open Remote File..., and the command line or the remembered file
// at start-up), without waiting on it: opening a pipe for reading waits for
// a writer, which a helper plays after a while so that a wait fails the test
// instead of hanging it.
TEST_F(OpeningTest, WhatIsNoFileIsRefusedInPlainWordsWithoutWaitingOnIt)
{
    struct Kind
    {
        const char *name;
        const char *words;
        std::function<void(const QString &)> make;
    };
    const std::vector<Kind> kinds = {
        {"a pipe", "pipe",
         [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"a folder", "folder", [](const QString &path) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"a link that loops", "loop",
         [](const QString &path) {
             ASSERT_EQ(::symlink(QFile::encodeName(QFileInfo(path).fileName()).constData(),
                                 QFile::encodeName(path).constData()),
                       0);
         }},
    };
    enum class Road { OpenDialog, RestoreDialog, RemoteDialog, StartUp, StartUpRemote };
    const struct
    {
        const char *name;
        Road road;
    } roads[] = {{"File > Open...", Road::OpenDialog},
                 {"File > Restore...", Road::RestoreDialog},
                 {"File > Open Remote File...", Road::RemoteDialog},
                 {"the command line", Road::StartUp},
                 {"the remembered remote file", Road::StartUpRemote}};
    UIHelpers::FileOpenerServices services;
    services.OpenDatabaseFile = &DataHelpers::OpenDatabaseFile;
    UIHelpers::RegisterFileOpenerServices(services);
    for (const Kind &kind : kinds) {
        for (const auto &road : roads) {
            SCOPED_TRACE(std::string(kind.name) + " by " + road.name);
            const QString name = road.road == Road::RestoreDialog ? QStringLiteral("Finances 2024-05-01.cqb")
                                                                  : QStringLiteral("Finances.cqd");
            const QString path = QDir(newTestFolder(QStringLiteral("odd"))).filePath(name);
            kind.make(path);
            user->messages.clear();
            // A writer for a pipe that is waited on, once the wait is plain.
            std::atomic<bool> done{false};
            std::atomic<bool> released{false};
            std::thread writer([&] {
                for (int waited = 0; waited < 100 && !done; ++waited)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                // Each wait of the opening is let go, until it ends.
                while (!done) {
                    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        released = true;
                        ::close(fd);
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            std::shared_ptr<AppDatabase> opened;
            switch (road.road) {
            case Road::OpenDialog:
            case Road::RemoteDialog:
                user->files.enqueue(path);
                UIHelpers::OpenOpenFileWindow(nullptr, road.road == Road::RemoteDialog);
                opened = App::MainDatabase;
                break;
            case Road::RestoreDialog:
                user->files.enqueue(path);
                UIHelpers::OpenRestoreFileWindow(nullptr);
                opened = App::MainDatabase;
                break;
            case Road::StartUp:
            case Road::StartUpRemote:
                opened = DataHelpers::OpenDatabaseFile(nullptr, path, road.road == Road::StartUpRemote);
                break;
            }
            done = true;
            writer.join();
            EXPECT_FALSE(released) << "the opening waited on the pipe";
            EXPECT_FALSE(opened);
            ASSERT_EQ(user->messages.size(), 1);
            EXPECT_EQ(user->messages[0].text, QStringLiteral("The data file \u201C%1\u201D could not be opened.").arg(name));
            EXPECT_TRUE(user->messages[0].explanation.contains(QString::fromLatin1(kind.words)))
                << user->messages[0].explanation.toStdString();
            EXPECT_TRUE(user->errors.isEmpty());
            App::MainDatabase.reset();
        }
    }
}

// A data file whose name leaves no room for its journal's name (the name
// with "-journal" added) would open, but no change could ever be saved to
// it: it is refused at the opening in plain words that say how much shorter
// the name must be, and left as it was. One character shorter, it opens and
// takes a change.
TEST_F(OpeningTest, ADataFileWhoseNameLeavesNoRoomForItsJournalIsRefusedInPlainWords)
{
    const qsizetype longest = 255 - qsizetype(sizeof("-journal") - 1);
    const QString tooLong = QDir(elsewhere).filePath(QString(longest + 1 - 4, u'a') + QStringLiteral(".cqd"));
    givenDataFile(QDir(elsewhere).filePath(QStringLiteral("short.cqd")), QStringLiteral("Long"));
    ASSERT_EQ(::rename(QFile::encodeName(QDir(elsewhere).filePath(QStringLiteral("short.cqd"))).constData(),
                       QFile::encodeName(tooLong).constData()),
              0);
    const QByteArray before = fileBytes(tooLong);
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, tooLong, false));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("Its name is too long")))
        << user->messages[0].explanation.toStdString();
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("at least one character shorter")))
        << user->messages[0].explanation.toStdString();
    EXPECT_TRUE(fileBytes(tooLong) == before);
    EXPECT_TRUE(user->errors.isEmpty());

    // Nor a name with room for its journal but none for the changed file
    // written beside it first (a new password, work written back) and that
    // file's journal: it would open, and such a change would fail.
    const qsizetype longestForWork = longest - sqldb::temporaryNameExtra();
    const QString noRoomBeside = QDir(elsewhere).filePath(QString(longestForWork + 1 - 4, u'a') + QStringLiteral(".cqd"));
    ASSERT_EQ(::rename(QFile::encodeName(tooLong).constData(), QFile::encodeName(noRoomBeside).constData()), 0);
    user->messages.clear();
    EXPECT_FALSE(DataHelpers::OpenDatabaseFile(nullptr, noRoomBeside, false));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("Its name is too long")))
        << user->messages[0].explanation.toStdString();
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("at least one character shorter")))
        << user->messages[0].explanation.toStdString();
    EXPECT_TRUE(fileBytes(noRoomBeside) == before);

    const QString fits = QDir(elsewhere).filePath(QString(longestForWork - 4, u'a') + QStringLiteral(".cqd"));
    ASSERT_EQ(::rename(QFile::encodeName(noRoomBeside).constData(), QFile::encodeName(fits).constData()), 0);
    auto db = DataHelpers::OpenDatabaseFile(nullptr, fits, false);
    ASSERT_TRUE(db);
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type) VALUES ('Changed', 0)"), true);
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors[0].message.toStdString();
    db->close();
}

} // namespace
