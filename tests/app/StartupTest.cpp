/*
 * Checks how the program starts, takes documents and quits, by sending it the same launch events a
 * real start would. The fixture removes the preferences file and resets the global state before
 * _Startup, so each test begins as a first run. Launch events then fill in the settings, make the
 * main window and remember a document. Closing that window writes the settings, which the tests
 * read back as plain lines. Since all this state is global, a test that launches repeatedly has to
 * close, reset and start up again between launches.
 */
#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "prefs/Preferences.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class StartupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        // Removed before anything is started, so settings left by an earlier test cannot be
        // loaded.
        QFile::remove(Preferences::PreferencesFilePath());
        App::ResetState();
        MenuBinding::Clear();
        // An empty folder path is what makes the launch fill in the default, so values from
        // earlier tests must go.
        Preferences::DataFolderPath.clear();
        Preferences::BackupFolderPath.clear();
        _Startup();
    }
    void TearDown() override
    {
        closeMainWindow();
        MenuBinding::Clear();
        App::ResetState();
    }

    static void closeMainWindow()
    {
        if (QWidget *window = App::MainWindowPointer) {
            window->close();
            // The global pointer becomes null only some time after the close, so the event loop is
            // run until it does. Resetting earlier would pull the state away from a window that
            // still exists.
            EXPECT_TRUE(QTest::qWaitFor([] { return App::MainWindowPointer == nullptr; }));
        }
    }
    // A missing file gives an empty list, so a test that expects settings fails on the count.
    static QStringList prefsLines()
    {
        QFile file(Preferences::PreferencesFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QString defaultDataFolder()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
            .filePath(QStringLiteral("Vantrel Coinquill"));
    }
};

} // namespace

TEST_F(StartupTest, FirstRunStartsWithDefaultsAndTheFirstQuitWritesThem)
{
    Preferences::GridFontSize = 30; // left over from nowhere: the defaults replace it
    RunLaunchEvents({});

    EXPECT_EQ(Preferences::GridFontSize, 12);
    EXPECT_EQ(Preferences::DataFolderPath, defaultDataFolder());
    EXPECT_EQ(Preferences::BackupFolderPath, defaultDataFolder() + QStringLiteral("/Automated Backup"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The notes window is centred at its default width of 400: on a screen with 1920 pixels
    // available, its left edge is (1920 - 400) / 2 = 760.
    EXPECT_EQ(Preferences::NotesWindowLeft, (available.width() - 400) / 2);
    EXPECT_EQ(Preferences::ReconcileWindowTop, (available.height() - 600) / 2);

    // The Help menu ends with its last command, not with a separator.
    const QList<QAction *> help = MainMenuBar::Instance()->FindMenu(QStringLiteral("HelpMenu"))->actions();
    EXPECT_EQ(help.constLast()->objectName(), QStringLiteral("HelpUpdate"));

    // One main window, made by the first document event only.
    QWidget *window = App::MainWindowPointer;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(App::CurrentPage, 0);
    App::Event_NewDocument();
    // The first document event has already settled that there is no initial file, so this later
    // one must not set it.
    App::Event_OpenDocument(QStringLiteral("/elsewhere/Other.cqd"));
    EXPECT_EQ(App::MainWindowPointer, window);
    EXPECT_TRUE(App::InitialFilename.isEmpty());
    // Launching alone writes nothing, so the lines read further down can only come from the quit.
    EXPECT_FALSE(QFile::exists(Preferences::PreferencesFilePath()));

    // Quitting closes the main window, which writes every setting once.
    closeMainWindow();
    const QStringList lines = prefsLines();
    ASSERT_EQ(lines.size(), 135); // 141 keys less the six dates never set
    // The first and last lines are checked as well as the count, so a change in the order of the
    // keys shows up too.
    EXPECT_EQ(lines.constFirst(), QStringLiteral("TextColor=#000000"));
    EXPECT_EQ(lines.constLast(), QStringLiteral("HideReconciled=false"));
    EXPECT_TRUE(lines.contains(QStringLiteral("DataFolderPath=") + defaultDataFolder()));
    EXPECT_TRUE(lines.contains(QStringLiteral("LastFile=")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Maximized=false")));
}

TEST_F(StartupTest, StoredSettingsWinAndAnEmptyDataFolderGetsTheDefaultAgain)
{
    {
        QFile file(Preferences::PreferencesFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only four keys are stored, and one of them is empty. The others must keep their
        // defaults, and the file is closed at the end of the block so that it is complete when
        // read.
        file.write("NotesWindowWidth=600\nDataFolderPath=\nLastFile=/data/Home.cqd\nGridFontSize=15\n");
    }
    App::Event_Open();
    EXPECT_EQ(Preferences::GridFontSize, 15);
    EXPECT_EQ(Preferences::NotesWindowWidth, 600);
    // The left edge stays where centring the default 400-pixel window put it.
    EXPECT_EQ(Preferences::NotesWindowLeft,
              (QGuiApplication::primaryScreen()->availableGeometry().width() - 400) / 2);
    EXPECT_EQ(App::LastFile, QStringLiteral("/data/Home.cqd"));
    EXPECT_EQ(Preferences::DataFolderPath, defaultDataFolder());
}

TEST_F(StartupTest, LaunchWithADocumentRemembersItOnce)
{
    App::RemoteFile = QStringLiteral("/remote/Shared.cqd");
    RunLaunchEvents({QStringLiteral("Home.cqd")});
    // The relative name is made absolute against the current folder, so it stays valid if that
    // folder changes later.
    EXPECT_EQ(App::InitialFilename, QDir::current().absoluteFilePath(QStringLiteral("Home.cqd")));
    ASSERT_NE(App::MainWindowPointer, nullptr);
    QWidget *window = App::MainWindowPointer;
    App::Event_OpenDocument(QStringLiteral("/elsewhere/Other.cqd"));
    // Only the first document is remembered; the second event changes neither the name nor the
    // window.
    EXPECT_EQ(App::InitialFilename, QDir::current().absoluteFilePath(QStringLiteral("Home.cqd")));
    EXPECT_EQ(App::MainWindowPointer, window);
}

// A document named on the command line that is no file to open (a pipe, a
// folder, a symbolic link that loops) is refused in plain words at once, and
// the welcome page follows; before, it was only the welcome page.
TEST_F(StartupTest, ADocumentThatIsNoFileIsRefusedInPlainWordsAtLaunch)
{
    const QString folder = newTestFolder(QStringLiteral("odd"));
    const struct
    {
        const char *name;
        const char *words;
    } kinds[] = {{"Pipe.cqd", "pipe"}, {"Folder.cqd", "folder"}, {"Loop.cqd", "loop"}};
    // Opening a pipe that nobody writes to can block, so a launch that simply tried to open it
    // might hang here instead of refusing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(folder).filePath(QStringLiteral("Pipe.cqd"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("Folder.cqd")));
    // The link names itself, relative to its own folder, so following it never arrives at a file.
    ASSERT_EQ(::symlink("Loop.cqd", QFile::encodeName(QDir(folder).filePath(QStringLiteral("Loop.cqd"))).constData()),
              0);
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        // New for each kind, so the single message counted below belongs to this launch alone.
        ScopedScriptedInteraction user;
        RunLaunchEvents({QDir(folder).filePath(QString::fromLatin1(kind.name))});
        ASSERT_NE(App::MainWindowPointer, nullptr);
        EXPECT_FALSE(App::MainDatabase);
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages[0].text,
                  QStringLiteral("The data file \u201C%1\u201D could not be opened.").arg(QString::fromLatin1(kind.name)));
        EXPECT_TRUE(user->messages[0].explanation.contains(QString::fromLatin1(kind.words)))
            << user->messages[0].explanation.toStdString();
        // Does the work of TearDown and SetUp between two kinds. Without it the next launch would
        // find the main window already made and ignore its document.
        closeMainWindow();
        App::ResetState();
        MenuBinding::Clear();
        _Startup();
    }
}

TEST_F(StartupTest, ActivationBeforeTheMainWindowChangesNothing)
{
    App::Event_Activate();
    App::Event_Deactivate();
    EXPECT_EQ(App::MainWindowPointer, nullptr);
    // With no main window there is nothing to hold up quitting, so the answer is that closing is
    // not cancelled.
    EXPECT_FALSE(App::Event_CancelClose());
}
