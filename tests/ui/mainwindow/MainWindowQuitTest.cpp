// The whole program's start and quit around the main window: launched with a
// data file, Ctrl+Q quits through the close sequence.
#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Starts the program twice on one data file within the same fixed day, quits each time with
// Ctrl+Q, then checks what the two quits left on disk. The preferences are read back as raw lines,
// so the check covers what was written to the file and not the values in memory. An unreadable
// file gives an empty list, which fails the later lookups.
QStringList prefsLines()
{
    QFile file(Preferences::PreferencesFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(MainWindowQuitTest, CtrlQQuitsAndEachQuitOfTheDayLeavesItsOwnBackup)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // The fixed date is the one expected in the backup names below.
    Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(9, 30)));
    ScopedScriptedInteraction user;
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Household.cqd"));
    ASSERT_TRUE(AppDatabase::CreateNewDatabase(path));
    _Startup();

    for (int run = 1; run <= 2; ++run) {
        App::ResetState();
        RunLaunchEvents({path});
        auto *window = qobject_cast<MainWindow *>(App::MainWindowPointer);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), MainWindow::WindowTitleFor(path, App::GetVersion()));
        EXPECT_EQ(App::CurrentPage, MainWindow::PageOverview);

        TestWindows::activate(window);
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        // The pointer turning null marks the end of the close; stopping here on a timeout keeps
        // the second launch from starting over a live window.
        ASSERT_TRUE(QTest::qWaitFor([] { return App::MainWindowPointer == nullptr; })) << run;
    }
    const QStringList lines = prefsLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("LastFile=") + path));
    for (const char *key : {"X=", "Y=", "Width=", "Height=", "Splitter="}) {
        const auto stored = std::find_if(lines.cbegin(), lines.cend(), [key](const QString &line) {
            return line.startsWith(QString::fromLatin1(key));
        });
        // Must stop the test when the key is missing, since the next line dereferences the
        // iterator.
        ASSERT_NE(stored, lines.cend()) << key;
        EXPECT_NE(stored->mid(stored->indexOf(QLatin1Char('=')) + 1), QString::number(Preferences::NotStored)) << key;
    }
    // Entries come sorted by name, and a space sorts before a dot, so "(2)" precedes the
    // unnumbered backup.
    EXPECT_EQ(QDir(App::GetBackupFolder()).entryList(QDir::Files),
              (QStringList{QStringLiteral("Household 2024-05-01 (2).cqb"), QStringLiteral("Household 2024-05-01.cqb")}));
    EXPECT_TRUE(user->errors.isEmpty());
    MenuBinding::Clear();
    Clock::reset();
}

} // namespace
