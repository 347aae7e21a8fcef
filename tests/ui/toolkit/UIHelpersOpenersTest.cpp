/*
 * Checks how a chosen file, a backup or the set-up assistant takes the place of the open file. The
 * fixture registers opener services that write to log, so a test can compare the exact order of
 * steps: reset closes the open file, open loads the new one, and then either initiate hands it to
 * the main window or a page is switched to. opensAs and resetFails decide how open and reset turn
 * out, while user supplies the chosen files and gathers dialogs and messages. App::MainDatabase
 * and the services are global, so each test starts and ends by resetting them.
 */
#include "ui/toolkit/UIHelpersOpeners.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/OpeningHooks.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

// Stands in for the set-up assistant, found by its class name.
class WizardWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WizardWindow)

public:
    using HighContrastFriendlyWindow::HighContrastFriendlyWindow;
};

namespace {

class OpenersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        UIHelpers::ResetFileOpenerServices();
        folder = newTestFolder();
        UIHelpers::FileOpenerServices services;
        services.OpenDatabaseFile = [this](QWidget *, const QString &path, bool remote) {
            // The path is logged relative to the test folder, giving entries such as "open
            // Shared.cqd remote" wherever that folder lies.
            log << QStringLiteral("open %1%2").arg(QDir(folder).relativeFilePath(path), remote ? " remote" : "");
            if (opensAs == QLatin1String("cancelled"))
                return openCancelled(path);
            if (opensAs == QLatin1String("throws"))
                throw DatabaseException(AppDatabase(), QStringLiteral("SELECT OriginalFilename FROM VantrelCoinquill"));
            // An empty opensAs gives null, as for a file that did not open. Any other text names a
            // database created on the spot, whatever path was asked for.
            return opensAs.isEmpty() ? nullptr : AppDatabase::CreateNewDatabase(QDir(folder).filePath(opensAs));
        };
        services.ResetApp = [this] {
            log << QStringLiteral("reset");
            // The call is logged before it fails, and the open database is left untouched.
            if (resetFails)
                return false;
            if (App::MainDatabase)
                App::MainDatabase->close();
            App::MainDatabase.reset();
            // A remote path must therefore be stored after the reset, or it would be lost here.
            App::RemoteFile.clear();
            return true;
        };
        services.InitiateLoadedFile = [this] { log << QStringLiteral("initiate"); };
        services.SwitchPage = [this](int page, int account) { log << QStringLiteral("page %1 %2").arg(page).arg(account); };
        services.CreateWizardWindow = [] { return new WizardWindow(); };
        UIHelpers::RegisterFileOpenerServices(services);
    }
    void TearDown() override
    {
        // Several tests end with a file open, and it is closed before the state that holds it is
        // reset.
        if (App::MainDatabase)
            App::MainDatabase->close();
        App::ResetState();
        UIHelpers::ResetFileOpenerServices();
    }

    // Opens path with its index build cancelled by the user, as the progress
    // window's Cancel does.
    static std::shared_ptr<AppDatabase> openCancelled(const QString &path)
    {
        struct Cancelled final : OpeningHooks::BusyWatch
        {
            // True means that the user has cancelled, so the work is given up at the first poll.
            bool Poll() override { return true; }
        };
        OpeningHooks::SetBusyWindow([](const QString &, QWidget *) -> std::unique_ptr<OpeningHooks::BusyWatch> {
            return std::make_unique<Cancelled>();
        });
        auto db = AppDatabase::LoadDatabase(path, nullptr, false);
        // The hook is global and would otherwise cancel later openings as well.
        OpeningHooks::SetBusyWindow({});
        return db;
    }

    void givenOpenFile()
    {
        App::MainDatabase = AppDatabase::CreateNewDatabase(QDir(folder).filePath(QStringLiteral("Current.cqd")));
        // A failure ends only this helper, not the test that called it.
        ASSERT_TRUE(App::MainDatabase);
    }

    ScopedScriptedInteraction user;
    QString folder;
    QStringList log;
    // Empty, "cancelled" and "throws" select an outcome; other text is the file name of the
    // database to hand back.
    QString opensAs;
    bool resetFails = false;
};

TEST_F(OpenersTest, OpeningAFileClosesTheOpenOneAndHandsTheNewOneToTheMainWindow)
{
    givenOpenFile();
    opensAs = QStringLiteral("Chosen.cqd");
    // No such file exists yet; the opening service creates it.
    user->files.enqueue(QDir(folder).filePath(QStringLiteral("Chosen.cqd")));
    UIHelpers::OpenOpenFileWindow(nullptr, false);
    EXPECT_EQ(log, (QStringList{QStringLiteral("reset"), QStringLiteral("open Chosen.cqd"), QStringLiteral("initiate")}));
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_TRUE(App::MainDatabase->databaseFile().endsWith(QStringLiteral("Chosen.cqd")));
    EXPECT_TRUE(App::RemoteFile.isEmpty());
}

// Cancel while a file is prepared for its first use brings back the file that
// was open before (with its password, asked no more), or the welcome page
// when none was.
TEST_F(OpenersTest, ACancelledOpeningReturnsToTheFileOpenBeforeOrTheWelcomePage)
{
    const QString large = QDir(folder).filePath(QStringLiteral("Large.cqd"));
    {
        auto db = AppDatabase::CreateNewDatabase(large);
        ASSERT_TRUE(db);
        // Without its indexes the file has to be prepared when loaded, which gives the cancel
        // something to interrupt. section(u' ', 5, 5) takes the sixth word, counted from 0, which
        // is the name in a statement of the form CREATE INDEX IF NOT EXISTS name.
        for (const QString &statement : AppDatabase::IndexCreateStatements())
            ASSERT_TRUE(db->execute(QStringLiteral("DROP INDEX %1").arg(statement.section(u' ', 5, 5))));
        db->close();
    }
    const QString current = QDir(folder).filePath(QStringLiteral("Current.cqd"));
    {
        auto db = AppDatabase::CreateNewDatabase(current);
        ASSERT_TRUE(db);
        // Encrypted so that the way back to this file works only if its password was kept.
        ASSERT_TRUE(db->encrypt("secret"));
        db->close();
    }
    App::MainDatabase = AppDatabase::LoadDatabase(current, nullptr, false, "secret");
    ASSERT_TRUE(App::MainDatabase);
    opensAs = QStringLiteral("cancelled");

    user->files.enqueue(large);
    UIHelpers::OpenOpenFileWindow(nullptr, false);
    // There is one open entry although two files were loaded: the earlier file comes back without
    // the opening service, which would have cancelled that one too.
    EXPECT_EQ(log, (QStringList{QStringLiteral("reset"), QStringLiteral("open Large.cqd"), QStringLiteral("initiate")}));
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(App::MainDatabase->databaseFile(), current);
    // The reset dropped the database object, so the key must have been taken from it beforehand.
    EXPECT_TRUE(App::MainDatabase->encryptionKey() == "secret");
    EXPECT_TRUE(user->messages.isEmpty());

    // With nothing open before, the welcome page.
    App::MainDatabase->close();
    // Closed directly and not through the service, so the log holds only what the next opening
    // does.
    App::MainDatabase.reset();
    log.clear();
    user->files.enqueue(large);
    UIHelpers::OpenOpenFileWindow(nullptr, false);
    EXPECT_EQ(log, (QStringList{QStringLiteral("reset"), QStringLiteral("open Large.cqd"), QStringLiteral("page 0 -1")}));
    EXPECT_FALSE(App::MainDatabase);
}

TEST_F(OpenersTest, OpenAndRestoreDialogsCarryTheirTitlesPromptsAndFolders)
{
    // No file is queued, so each dialog ends without a choice and only its texts and folder are
    // left to check.
    UIHelpers::OpenOpenFileWindow(nullptr, false);
    UIHelpers::OpenOpenFileWindow(nullptr, true);
    UIHelpers::OpenRestoreFileWindow(nullptr);
    // Stops the test on a wrong count, since the entries are read by index below.
    ASSERT_EQ(user->fileDialogs.size(), 3);
    const auto &open = user->fileDialogs[0];
    EXPECT_EQ(open.caption, QStringLiteral("Open File"));
    EXPECT_EQ(open.prompt, QStringLiteral("Select the Data File to Open"));
    EXPECT_EQ(open.place, App::GetDataFolder());
    EXPECT_TRUE(open.filter.contains(QStringLiteral("*.cqd")));
    EXPECT_FALSE(open.filter.contains(QStringLiteral("*.cqb")));
    const auto &remote = user->fileDialogs[1];
    EXPECT_EQ(remote.prompt, QStringLiteral("Select the Data File to Open"));
    EXPECT_EQ(remote.caption, QStringLiteral("Open File"));
    EXPECT_EQ(remote.place, App::GetDataFolder()) << "File > Open Remote File starts where File > Open does";
    const auto &restore = user->fileDialogs[2];
    EXPECT_EQ(restore.caption, QStringLiteral("Restore Backup"));
    EXPECT_EQ(restore.prompt, QStringLiteral("Select the Backup File to Restore"));
    EXPECT_EQ(restore.place, App::GetBackupFolder());
    EXPECT_TRUE(restore.filter.contains(QStringLiteral("*.cqb")));
    EXPECT_FALSE(restore.filter.contains(QStringLiteral("*.cqd")));
}

TEST_F(OpenersTest, ARemoteOpenRemembersTheRemotePath)
{
    // The database handed back has another name than the chosen file, so the check on RemoteFile
    // can tell the two apart: it must hold the path of Shared.cqd, not Working.cqd.
    opensAs = QStringLiteral("Working.cqd");
    const QString remote = QDir(folder).filePath(QStringLiteral("Shared.cqd"));
    user->files.enqueue(remote);
    UIHelpers::OpenOpenFileWindow(nullptr, true);
    EXPECT_EQ(log, (QStringList{QStringLiteral("reset"), QStringLiteral("open Shared.cqd remote"),
                                QStringLiteral("initiate")}));
    EXPECT_EQ(App::RemoteFile, remote);
}

TEST_F(OpenersTest, NothingChangesWhenTheDialogIsCancelledTheCloseFailsOrTheAssistantIsOpen)
{
    givenOpenFile();
    UIHelpers::OpenOpenFileWindow(nullptr, false); // no file chosen
    UIHelpers::OpenRestoreFileWindow(nullptr);
    EXPECT_TRUE(log.isEmpty());

    resetFails = true;
    user->files.enqueue(QDir(folder).filePath(QStringLiteral("Chosen.cqd")));
    UIHelpers::OpenOpenFileWindow(nullptr, false);
    // A single reset with no open after it shows that a failed close ends the attempt.
    EXPECT_EQ(log, QStringList{QStringLiteral("reset")});
    UIHelpers::OpenWizardWindow();
    EXPECT_EQ(log, (QStringList{QStringLiteral("reset"), QStringLiteral("reset")}));
    EXPECT_TRUE(App::MainDatabase) << "the file stays open when it cannot be closed";

    log.clear();
    resetFails = false;
    // It is never shown; that it exists is enough for the restore to be refused, before any reset.
    WizardWindow assistant;
    UIHelpers::OpenRestoreFileWindow(nullptr, QDir(folder).filePath(QStringLiteral("Finances.cqb")));
    EXPECT_TRUE(log.isEmpty());
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("You must close the Setup Assistant before continuing."));
    EXPECT_TRUE(App::MainDatabase);
}

TEST_F(OpenersTest, AFileThatDoesNotOpenLeavesTheWelcomePage)
{
    // Null and an exception must end alike. Unlike a cancelled opening, neither brings back the
    // earlier file.
    for (const QString &outcome : {QString(), QStringLiteral("throws")}) {
        log.clear();
        givenOpenFile();
        opensAs = outcome;
        UIHelpers::OpenRestoreFileWindow(nullptr, QDir(folder).filePath(QStringLiteral("Finances.cqb")));
        EXPECT_EQ(log, (QStringList{QStringLiteral("reset"), QStringLiteral("open Finances.cqb"),
                                    QStringLiteral("page 0 -1")}));
        EXPECT_FALSE(App::MainDatabase);
        // The next round creates Current.cqd again.
        QFile::remove(QDir(folder).filePath(QStringLiteral("Current.cqd")));
    }
}

TEST_F(OpenersTest, TheMainWindowTakesUpWhatTheAssistantLeft)
{
    // Left without a file: the welcome page.
    UIHelpers::OpenWizardWindow();
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("WizardWindow")});
    // The open file is closed before the assistant runs, and no file is there afterwards.
    EXPECT_EQ(log, (QStringList{QStringLiteral("reset"), QStringLiteral("page 0 -1")}));

    // Finished with a file: the main window takes it up.
    log.clear();
    // Runs while the assistant is modal, thus after the reset, and leaves a database as a finished
    // assistant would.
    user->onModal = [this](QWidget *) {
        App::MainDatabase = AppDatabase::CreateNewDatabase(QDir(folder).filePath(QStringLiteral("New.cqd")));
    };
    UIHelpers::OpenWizardWindow();
    EXPECT_EQ(log, (QStringList{QStringLiteral("reset"), QStringLiteral("initiate")}));
}

} // namespace

// A file that cannot be a data file of any password (its size is no whole
// number of pages, or it is a picture, an archive or text) is refused before
// the open file is closed, without a password question.
TEST_F(OpenersTest, AFileThatCannotBeADataFileIsRefusedAndTheOpenOneStaysOpen)
{
    QByteArray png("\x89PNG\r\n\x1A\n", 8);
    QByteArray zip("PK\x03\x04", 4);
    QByteArray csv = QByteArrayLiteral("Date,Payee,Amount\n2024-01-02,Grocer,-12.50\n");
    // The first three are filled up or cut to 4096, 1024 and 2048 bytes, sizes that can be whole
    // numbers of pages, so their content must give them away. The text is 43 bytes long and
    // repeated 200 times, ample for the cut. Short.cqd has 1000 bytes, which is no multiple of 512
    // or of a larger power of two.
    const struct
    {
        const char *name;
        QByteArray content;
    } files[] = {
        {"Picture.cqd", png + QByteArray(4096 - png.size(), '\0')},
        {"Archive.cqd", zip + QByteArray(1024 - zip.size(), '\1')},
        {"Export.cqd", csv.repeated(200).left(2048)},
        {"Short.cqd", QByteArray(1000, '\x5A')},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        QFile file(QDir(folder).filePath(QString::fromLatin1(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.content);
        file.close();
        givenOpenFile();
        // Compared by address afterwards: the same object shows that the file was not closed and
        // loaded again.
        const AppDatabase *open = App::MainDatabase.get();
        log.clear();
        // Each round expects exactly one message of its own.
        user->messages.clear();
        user->files.enqueue(file.fileName());
        UIHelpers::OpenOpenFileWindow(nullptr, false);
        // Not even a reset may be logged, as the refusal has to come before the open file is
        // touched.
        EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(App::MainDatabase.get(), open);
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages[0].explanation, QStringLiteral("The file is damaged or is not a Coinquill data file."));
        App::MainDatabase->close();
        App::MainDatabase.reset();
        QFile::remove(QDir(folder).filePath(QStringLiteral("Current.cqd")));
    }
}

#include "UIHelpersOpenersTest.moc"
