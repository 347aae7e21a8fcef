/*
 * Drives the archive window through its buttons against a real data file in a fresh folder, with
 * the clock fixed and the user's dialogs answered from a script. A test queues its answers in
 * `user` first, then clicks OK, since the click runs the whole command before it returns. The
 * outcome is read from three places: what the script recorded, whether the window is still
 * visible, and what the open data file and its folder now hold.
 */
#include "store/lifecycle/ArchiveWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The open database and the clock are program-wide, so both are set up afresh for each test and
// put back afterwards.
class ArchiveWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        folder = newTestFolder();
        Preferences::DataFolderPath = folder;
        // Must precede the making of any window: the proposed date comes from this clock, so 15
        // January 2010 gives 31 December 2009.
        Clock::setFixed(QDateTime(QDate(2010, 1, 15), QTime(10, 0)));
        dataFile = QDir(folder).filePath(QStringLiteral("My Finances.cqd"));
        App::MainDatabase = AppDatabase::CreateNewDatabase(dataFile);
        // A fatal failure in SetUp skips the test body, so the tests may use the database without
        // checking it.
        ASSERT_TRUE(App::MainDatabase);
        App::MainDatabase->SqlExecuteFailsafe(
            QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance) VALUES ('Cash', 2, 5)"), true);
        // The dates straddle the proposed cut-off of 31 December 2009: one before it, one on the
        // day itself, one after. Archiving with that date therefore leaves 1 of 3, and shows that
        // the cut-off day is included.
        for (const char *date : {"2009-11-30", "2009-12-31", "2010-01-02"})
            App::MainDatabase->SqlExecuteFailsafe(
                QStringLiteral("INSERT INTO Transactions (AccountID, Deposit, TransactionDate, Status) "
                               "VALUES (1, 10, ?, 1)"),
                {QString::fromLatin1(date)}, true);
    }
    void TearDown() override
    {
        Clock::reset();
        App::ResetState();
    }
    // Counts in the open data file, not in an archive: 3 means nothing was taken out.
    int transactions() const
    {
        auto rows = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM Transactions"));
        return rows->fieldAt(0).integerValue();
    }
    QString in(const QString &name) const { return QDir(folder).filePath(name); }

    // As a member it exists before SetUp runs and outlives TearDown.
    ScopedScriptedInteraction user;
    QString folder;
    QString dataFile;
};

TEST_F(ArchiveWindowTest, TheWindowIsLaidOutAndStartsAtTheEndOfLastMonth)
{
    ArchiveWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Archive Accounts"));
    EXPECT_EQ(window.size(), QSize(444, 195));
    EXPECT_EQ(window.DateField()->DateValue(), QDate(2009, 12, 31));
    EXPECT_EQ(window.DateField()->geometry(), QRect(210, 14, 214, 23));
    EXPECT_TRUE(window.DeleteRadio()->isChecked());
    EXPECT_FALSE(window.KeepRadio()->isChecked());
    EXPECT_TRUE(window.PleaseWaitLabel()->isHidden());
    EXPECT_TRUE(window.OkCancelButtonsContainer1()->OkButton()->isDefault());
    window.KeepRadio()->setChecked(true);
    EXPECT_FALSE(window.DeleteRadio()->isChecked());

    // The last day of the previous month has to be worked out, not assumed: from 1 March 2012, a
    // leap year, it is 29 February. A second window is needed to pick up the new time.
    Clock::setFixed(QDateTime(QDate(2012, 3, 1), QTime(0, 0)));
    ArchiveWindow leap;
    EXPECT_EQ(leap.DateField()->DateValue(), QDate(2012, 2, 29));
}

TEST_F(ArchiveWindowTest, TheMenuOpensItModallyAndOkArchivesAndRefreshes)
{
    int refreshed = 0;
    QString suggestedSeen;
    // Given without an extension; the archive is expected under "Old Years.cqd".
    user->files << in(QStringLiteral("Old Years"));
    // Set before the menu call, which opens the window modally and so gives the test no other
    // chance to press OK. A failed ASSERT here leaves only the lambda, and the checks below still
    // run.
    user->onModal = [&](QWidget *widget) {
        auto *window = qobject_cast<ArchiveWindow *>(widget);
        ASSERT_TRUE(window);
        // Shown first, so that being invisible after the click proves the window closed.
        window->show();
        window->OkCancelButtonsContainer1()->OkButton()->click();
        EXPECT_FALSE(window->isVisible());
    };
    ArchiveWindow::OpenFromMenu(nullptr, [&refreshed] { ++refreshed; });
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("ArchiveWindow")});
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(QFileInfo::exists(in(QStringLiteral("Old Years.cqd"))));
    EXPECT_EQ(transactions(), 1); // the two up to 31 December left the file
    EXPECT_TRUE(user->errors.isEmpty());
    ASSERT_EQ(user->fileDialogs.size(), 1);
    EXPECT_EQ(user->fileDialogs[0].prompt, QStringLiteral("Select file"));
    // It says when it is done, and where the archive went.
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Archiving is complete."));
    EXPECT_TRUE(user->messages[0].explanation.contains(QDir::toNativeSeparators(in(QStringLiteral("Old Years.cqd")))));
}

TEST_F(ArchiveWindowTest, CancellingTheFileDialogClosesTheWindowAndArchivesNothing)
{
    ArchiveWindow window;
    window.show();
    // No file name is queued, so the chooser comes back cancelled.
    window.OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(transactions(), 3);
    // Hidden files are listed too, so a leftover temporary file would fail the comparison.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("My Finances.cqd")});
}

TEST_F(ArchiveWindowTest, AnExistingDataFileNamedOnlyOnceTheExtensionIsAddedNeedsItsOwnYes)
{
    const QString existing = in(QStringLiteral("Old.cqd"));
    {
        // The inner scope closes the file, so its bytes are on disk before the hash is taken.
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("another data file");
    }
    const QByteArray hash = fileHash(existing);
    ArchiveWindow window;
    window.show();
    // "Old" itself is free, and only "Old.cqd" exists, so the question must come after the
    // extension is added. With one name queued, the second chooser is cancelled.
    user->files << in(QStringLiteral("Old"));
    user->answers << 1; // No
    window.OkCancelButtonsContainer1()->OkButton()->click();
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_TRUE(user->questions[0].text.contains(QStringLiteral("Old.cqd")));
    // The chooser comes back with the name asked about; its cancel ends the
    // command, as at the first chooser.
    ASSERT_EQ(user->fileDialogs.size(), 2);
    EXPECT_EQ(user->fileDialogs[1].place, existing);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(fileHash(existing), hash);
    EXPECT_EQ(transactions(), 3);
}

TEST_F(ArchiveWindowTest, AFailureIsShownAndTheWindowStaysWithItsButtons)
{
    ArchiveWindow window;
    window.show();
    int refreshed = 0;
    window.SetRefresh([&refreshed] { ++refreshed; });
    user->files << dataFile; // the open file itself is refused
    window.OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_FALSE(window.Succeeded());
    EXPECT_EQ(user->errors.size(), 1);
    // The window stays usable for another try: buttons back, waiting label gone.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.OkCancelButtonsContainer1()->isVisible());
    EXPECT_TRUE(window.PleaseWaitLabel()->isHidden());
    EXPECT_EQ(transactions(), 3);
}

} // namespace
