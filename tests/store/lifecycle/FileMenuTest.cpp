// The File menu's data file commands, driven as the user would.
#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/ChangePasswordWindow.h"
#include "ui/toolkit/ButtonBars.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

namespace {

// Runs the File menu's backup and password actions against a new data file in a test folder, with
// a scripted user standing in for the dialogs. Each test queues its answers first, then calls the
// action and reads back what the user was shown and what lies on disk. The open database is shared
// through App's static state, so both ends of a test reset it.
class FileMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
        folder = newTestFolder();
        App::MainDatabase = AppDatabase::CreateNewDatabase(QDir(folder).filePath(QStringLiteral("Finances.cqd")));
        ASSERT_TRUE(App::MainDatabase);
    }
    void TearDown() override
    {
        // Runs even when the assertion in SetUp failed, so there may be no database to close.
        if (App::MainDatabase)
            App::MainDatabase->close();
        App::ResetState();
        Clock::reset();
    }

    ScopedScriptedInteraction user;
    QString folder;
};

TEST_F(FileMenuTest, BackupWritesTheChosenFileAndNothingWhenCancelled)
{
    // With no file queued, the save dialog counts as cancelled.
    EXPECT_TRUE(App::_FileBackup_Action());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("Finances.cqd")});
    ASSERT_EQ(user->fileDialogs.size(), 1);
    EXPECT_EQ(user->fileDialogs[0].caption, QStringLiteral("Backup File"));
    EXPECT_EQ(user->fileDialogs[0].prompt, QStringLiteral("Select the Backup Location"));
    EXPECT_TRUE(user->fileDialogs[0].place.endsWith(QStringLiteral(".cqb")));
    EXPECT_TRUE(user->fileDialogs[0].filter.contains(QStringLiteral("*.cqb")));
    EXPECT_TRUE(user->messages.isEmpty());

    const QString target = QDir(folder).filePath(QStringLiteral("Finances 2024-05-01.cqb"));
    user->files.enqueue(target);
    EXPECT_TRUE(App::_FileBackup_Action());
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(user->errors.isEmpty());
    // The user is told when it is done, and where the backup went.
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("The backup is complete."));
    EXPECT_TRUE(user->messages[0].explanation.contains(QDir::toNativeSeparators(target)));

    // A backup that cannot be made says why, not that it is done.
    user->files.enqueue(App::MainDatabase->databaseFile());
    // The action returns true for a cancelled, a finished and a refused backup alike, so only the
    // messages tell them apart.
    EXPECT_TRUE(App::_FileBackup_Action());
    EXPECT_TRUE(user->errors.isEmpty());
    // The list was not cleared, so the refusal is the second entry, at index 1.
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_TRUE(user->messages[1].text.endsWith(QStringLiteral("is the open data file: a backup cannot be written "
                                                               "over it. Choose another name.")));
}

TEST_F(FileMenuTest, PasswordRunsTheChangeDialogOnTheOpenFile)
{
    // Set before the action, which runs the dialog modally. A failed assertion in here leaves only
    // the lambda, not the test.
    user->onModal = [](QWidget *window) {
        auto *dialog = qobject_cast<ChangePasswordWindow *>(window);
        ASSERT_TRUE(dialog);
        dialog->NewField()->setText(QStringLiteral("Secret"));
        dialog->VerifyField()->setText(QStringLiteral("Secret"));
        dialog->OkCancelButtonsContainer1()->OkButton()->click();
    };
    EXPECT_TRUE(App::_FilePassword_Action());
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("ChangePasswordWindow")});
    // Read from the file on disk while the database is still open.
    EXPECT_FALSE(sqldb::hasPlainSqliteHeader(App::MainDatabase->databaseFile()));
}

} // namespace
