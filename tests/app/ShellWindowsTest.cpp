// The shell's own windows and commands: About, Notes, the pictures, and the
// application's menu commands with logic of their own.
#include "app/AboutWindow.h"
#include "app/MenuBinding.h"
#include "app/NotesWindow.h"
#include "app/Startup.h"
#include "core/App.h"
#include "core/Clock.h"
#include "platform/calculator/Calculator.h"
#include "platform/helpviewer/HelpViewer.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/SaveAs.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/toolkit/Pictures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>

namespace {

// Gives each test a started program with a fixed clock and no data file. Tests that need a file
// call openFile, then mostly run menu commands by name and look at the windows, the stored notes
// and what the scripted user recorded.
class ShellWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        // Anything stamped with the current time becomes predictable: 15 March 2024, 9:30 with no
        // seconds.
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        App::ResetState();
        _Startup();
    }
    void TearDown() override
    {
        // Windows are closed while the data file is still there, because closing a notes window
        // may write to it. The list is a copy, so closing windows during the loop does not disturb
        // it.
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        // Windows that delete themselves on close are only queued for deletion, and no event loop
        // runs here to do it. Sending the deletions by hand destroys them before the state they
        // use is reset.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MenuBinding::Clear();
        Clock::reset();
        App::ResetState();
    }

    // An open data file with notes stored with the line ends given.
    void openFile(const QVariant &notes)
    {
        // The folder is new on each call, so a test can open a second file of the same name
        // without touching the first.
        path = QDir(newTestFolder()).filePath(QStringLiteral("Notes.cqd"));
        App::MainDatabase = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(App::MainDatabase);
        // An update is enough because a new file already has row 1. A null QVariant stores NULL,
        // which stands for a file without notes.
        App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET Notes = ? WHERE ID = 1"),
                                              {notes}, true);
    }
    // Reads from whichever file is current, not from the one at path. After a second openFile or a
    // Save As, that is the later file.
    QVariant storedNotes() const
    {
        RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT Notes FROM VantrelCoinquill"));
        return rs->field(QStringLiteral("Notes")).value();
    }
    template <class W> static QList<W *> openWindows()
    {
        QList<W *> found;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            // Hidden windows are left out, so one that has been closed but not yet destroyed is
            // not counted as open.
            if (auto *window = qobject_cast<W *>(w); window && window->isVisible())
                found << window;
        }
        return found;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so it also covers
    // starting up and closing the windows.
    ScopedScriptedInteraction user;
    QString path;
};

} // namespace

TEST_F(ShellWindowsTest, AboutShowsTheVersionAndTheCopyrightAndOpensOnce)
{
    // Here "Coinquill 1.0, " is cut off, "(C)" becomes the sign, and the space between the two
    // sentences becomes a line break.
    EXPECT_EQ(AboutWindow::CopyrightText(QStringLiteral("Coinquill 1.0, Copyright (C) 2026 Vantrel. All rights reserved.")),
              QStringLiteral("Copyright \u00A9 2026 Vantrel.\nAll rights reserved."));
    // Only the first "(C)", whatever its case; the text before the first ", " goes.
    EXPECT_EQ(AboutWindow::CopyrightText(QStringLiteral("x, y, (c) one (C) two")), QStringLiteral("y, \u00A9 one (C) two"));
    // Without a ", " the text comes back untouched; even the "(C)" stays.
    EXPECT_EQ(AboutWindow::CopyrightText(QStringLiteral("no comma (C)")), QStringLiteral("no comma (C)"));

    // The command runs twice on purpose: the second run must find the window already open instead
    // of making another.
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("HelpAbout")));
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("HelpAbout")));
    QApplication::processEvents();
    const QList<AboutWindow *> about = openWindows<AboutWindow>();
    ASSERT_EQ(about.size(), 1);
    EXPECT_EQ(about[0]->windowTitle(), QStringLiteral("About Coinquill"));
    EXPECT_EQ(about[0]->size(), QSize(360, 208));
    EXPECT_EQ(about[0]->VersionLabel()->text(), QStringLiteral("Version ") + App::GetVersion());
    EXPECT_TRUE(about[0]->CopyrightLabel()->text().startsWith(QStringLiteral("Copyright \u00A9 ")));
    EXPECT_EQ(about[0]->AppIcon()->pixmap().size(), QSize(48, 48));
}

TEST_F(ShellWindowsTest, EveryPictureLoadsOnceAndIsShared)
{
    using Accessor = QPixmap (*)();
    const struct
    {
        // Each row pairs an accessor with the edge length its square picture must have.
        Accessor picture;
        int size;
    } pictures[] = {
        {&Pictures::Icon_48, 48},           {&Pictures::currency_48, 48},      {&Pictures::Accounts_48, 48},
        {&Pictures::Reminders_48, 48},      {&Pictures::Budget_48, 48},        {&Pictures::password_48, 48},
        {&Pictures::check_48, 48},          {&Pictures::CheckPortrait_24, 24}, {&Pictures::CheckLandscape_24, 24},
        {&Pictures::search_16, 16},         {&Pictures::cancel_search, 16},
    };
    for (const auto &p : pictures) {
        const QPixmap first = p.picture();
        ASSERT_FALSE(first.isNull());
        EXPECT_EQ(first.size(), QSize(p.size, p.size));
        // Copies of one pixmap share a cache key, while loading the file again would give a new
        // one. Equal keys therefore prove that the second call reused the first picture.
        EXPECT_EQ(p.picture().cacheKey(), first.cacheKey());
    }
    EXPECT_TRUE(Pictures::Named(QStringLiteral("no_such_picture.png")).isNull());
}

TEST_F(ShellWindowsTest, NotesOpenWithPlatformLineEndsAndAreWrittenBackOnClose)
{
    // All three kinds of line end occur in one text, so each must be turned into a plain line feed
    // separately.
    openFile(QStringLiteral("one\r\ntwo\rthree\nfour"));
    Preferences::NotesWindowWidth = 480;
    Preferences::NotesWindowHeight = 300;
    Preferences::NotesWindowLeft = 40;
    Preferences::NotesWindowTop = 50;
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("ToolsNotes")));
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("ToolsNotes")));
    const QList<NotesWindow *> notes = openWindows<NotesWindow>();
    ASSERT_EQ(notes.size(), 1);
    NotesWindow *window = notes[0];
    EXPECT_EQ(window->NotesField()->toPlainText(), QStringLiteral("one\ntwo\nthree\nfour"));
    // In a window of 480 by 300 the field below ends at 20 + 440 = 460 and 46 + 240 = 286, leaving
    // 20 pixels on the right and 14 at the bottom.
    EXPECT_EQ(window->size(), QSize(480, 300));
    // The field keeps its margins.
    EXPECT_EQ(window->NotesField()->geometry(), QRect(20, 46, 440, 240));

    // Insert Date/Time replaces the selected word and keeps the rest.
    QTextCursor cursor = window->NotesField()->textCursor();
    // A line break counts as one position, so "one" and its break fill 0 to 3 and the selection
    // from 4 to 7 is exactly "two".
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    window->NotesField()->setTextCursor(cursor);
    window->DateTimeButton()->click();
    // The clock is fixed, so this gives the same stamp the button has just inserted.
    const QString stamp = NotesWindow::DateTimeStamp(Clock::now());
    // Hours and minutes only.
    EXPECT_TRUE(stamp.contains(QStringLiteral("30"))) << stamp.toStdString();
    // The fixed time is 9:30:00, so a stamp with seconds would contain "30:00".
    EXPECT_FALSE(stamp.contains(QStringLiteral("30:00"))) << stamp.toStdString();
    EXPECT_EQ(window->NotesField()->toPlainText(), QStringLiteral("one\n") + stamp + QStringLiteral("\nthree\nfour"));

    // The new size differs from the one set above, so the checks below can only pass if closing
    // wrote it to the preferences.
    window->resize(500, 320);
    window->close();
    // The stored text now has line feeds only; the carriage returns it was opened with are gone.
    EXPECT_EQ(storedNotes().toString(), QStringLiteral("one\n") + stamp + QStringLiteral("\nthree\nfour"));
    EXPECT_EQ(Preferences::NotesWindowWidth, 500);
    EXPECT_EQ(Preferences::NotesWindowHeight, 320);
    EXPECT_TRUE(user->errors.isEmpty()) << (user->errors.isEmpty() ? "" : user->errors[0].report.toStdString());
}

// Tools > Notes opens with the keyboard in the notes: what is typed first
// goes into them, and Space does not press Insert Date/Time.
TEST_F(ShellWindowsTest, NotesOpenWithTheKeyboardInTheText)
{
    openFile(QStringLiteral("one"));
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("ToolsNotes")));
    const QList<NotesWindow *> notes = openWindows<NotesWindow>();
    ASSERT_EQ(notes.size(), 1);
    NotesWindow *window = notes[0];
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QWidget *focus = QApplication::focusWidget();
    ASSERT_EQ(focus, window->NotesField()) << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    // The keys go to the window rather than straight to the field, so they land wherever the
    // keyboard focus really is. A focused button would take the Space as a click.
    QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Space);
    QTest::keyClick(QGuiApplication::focusWindow(), 'x');
    // The typed characters come first because the cursor starts at the beginning of the text.
    EXPECT_EQ(window->NotesField()->toPlainText(), QStringLiteral(" xone"));
    window->close();
}

// Notes only looked at are no change: closing their window leaves the data
// file byte for byte as it was.
TEST_F(ShellWindowsTest, NotesOnlyLookedAtLeaveTheFileAsItWas)
{
    // In both cases the field's text differs from the stored value: "one\r\ntwo" is shown with a
    // bare line feed and NULL as empty text. Comparing the field with the raw value would see a
    // change that nobody made.
    for (const QVariant &notes : {QVariant(QStringLiteral("one\r\ntwo")), QVariant()}) {
        SCOPED_TRACE(notes.isNull() ? "no notes" : "notes");
        openFile(notes);
        // Taken after openFile has stored the notes, so only what the window does can alter the
        // bytes.
        const QByteArray before = fileBytes(path);
        ASSERT_TRUE(MenuBinding::Run(QStringLiteral("ToolsNotes")));
        const QList<NotesWindow *> open = openWindows<NotesWindow>();
        ASSERT_EQ(open.size(), 1);
        EXPECT_TRUE(open[0]->close());
        // Destroys the closed window at once, so that a write from its destructor would also show
        // in the comparison below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(fileBytes(path) == before) << "the data file was written";
        // A null QVariant reads as an empty string here, so it is the byte comparison above that
        // tells NULL from empty text.
        EXPECT_EQ(storedNotes().toString(), notes.toString());
        App::MainDatabase->close();
        App::MainDatabase.reset();
    }
}

TEST_F(ShellWindowsTest, NotesThatCouldNotBeReadAreNeverOverwritten)
{
    openFile(QStringLiteral("keep me"));
    // The select fails: the table is gone under another name.
    App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("ALTER TABLE VantrelCoinquill RENAME TO Kept"), true);
    auto *window = new NotesWindow;
    // The window is made directly instead of by the command, so the test itself arranges for it to
    // be freed on closing. Deletion is deferred, which keeps the pointer usable after a close that
    // is refused.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(window->NotesField()->toPlainText().isEmpty());
    // With typing and the button both blocked, the empty field cannot be changed and then be
    // mistaken for notes the user has cleared.
    EXPECT_TRUE(window->NotesField()->isReadOnly());
    EXPECT_FALSE(window->DateTimeButton()->isEnabled());
    EXPECT_TRUE(window->close());
    // Nothing was tried, so nothing failed again, and the text is as it was.
    EXPECT_EQ(user->errors.size(), 1);
    RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(QStringLiteral("SELECT Notes FROM Kept"));
    EXPECT_EQ(rs->fieldAt(0).stringValue(), QStringLiteral("keep me"));
}

TEST_F(ShellWindowsTest, NotesThatCouldNotBeReadKeepTheSavedPlace)
{
    openFile(QStringLiteral("keep me"));
    App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("ALTER TABLE VantrelCoinquill RENAME TO Kept"), true);
    Preferences::NotesWindowWidth = 480;
    Preferences::NotesWindowHeight = 300;
    Preferences::NotesWindowLeft = 40;
    Preferences::NotesWindowTop = 50;
    auto *window = new NotesWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    ASSERT_EQ(user->errors.size(), 1);
    // The saved place must be applied even though reading the notes failed. Otherwise closing
    // would store a default place over the saved one.
    EXPECT_EQ(window->size(), QSize(480, 300));
    EXPECT_TRUE(window->close());
    // Closing writes back the place the window had, which is still the saved one.
    EXPECT_EQ(Preferences::NotesWindowWidth, 480);
    EXPECT_EQ(Preferences::NotesWindowHeight, 300);
    EXPECT_EQ(Preferences::NotesWindowLeft, 40);
    EXPECT_EQ(Preferences::NotesWindowTop, 50);
}

TEST_F(ShellWindowsTest, NotesThatCouldNotBeWrittenStayOnScreen)
{
    openFile(QStringLiteral("before"));
    auto *window = new NotesWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->NotesField()->setPlainText(QStringLiteral("typed"));
    // The trigger aborts every update of the table but leaves selects working, so the notes load
    // normally and only writing them back fails.
    App::MainDatabase->SqlExecuteFailsafe(
        QStringLiteral("CREATE TRIGGER NoNotes BEFORE UPDATE ON VantrelCoinquill BEGIN SELECT RAISE(ABORT, 'no'); END"),
        true);
    // A width the window cannot have by chance. If it is still 1 after the refused close, the
    // place was not stored when the notes could not be.
    Preferences::NotesWindowWidth = 1;
    // close() returns false when the window refuses the close event, which is how the typed text
    // stays on screen.
    EXPECT_FALSE(window->close());
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->NotesField()->toPlainText(), QStringLiteral("typed"));
    EXPECT_EQ(Preferences::NotesWindowWidth, 1);

    // Once the file takes it again, closing saves it.
    App::MainDatabase->SqlExecuteFailsafe(QStringLiteral("DROP TRIGGER NoNotes"), true);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(storedNotes().toString(), QStringLiteral("typed"));
}

TEST_F(ShellWindowsTest, NotesOfAFileThatClosedGoNowhereElse)
{
    openFile(QStringLiteral("first"));
    auto *window = new NotesWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->NotesField()->setPlainText(QStringLiteral("first, edited"));
    // Keeps the first file's object alive after openFile replaces the global pointer. The window's
    // file is then no longer the current one, though its object still exists.
    const std::shared_ptr<AppDatabase> first = App::MainDatabase;
    openFile(QStringLiteral("second"));
    // The window closes even with edited text, and the edit must not reach the file that is now
    // current.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(storedNotes().toString(), QStringLiteral("second"));
}

// Save As carries on in the copy with the windows open: the notes follow the
// file there, through more than one Save As.
TEST_F(ShellWindowsTest, NotesTypedAcrossSaveAsGoIntoTheCopy)
{
    openFile(QStringLiteral("first"));
    auto *window = new NotesWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    TestWindows::activate(window);
    window->NotesField()->setFocus();
    // The cursor goes to the end once. The later pieces are typed without moving it or setting the
    // focus again, so both must survive each Save As.
    window->NotesField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(", before"));
    const QString folder = QFileInfo(path).absolutePath();
    // One name for each of the two Save As dialogs, taken in this order. Neither has an extension,
    // and the check on "Again.cqd" shows that it is added.
    user->files << QDir(folder).filePath(QStringLiteral("Copy")) << QDir(folder).filePath(QStringLiteral("Again"));
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(", between"));
    ASSERT_TRUE(DataHelpers::SaveDataFileAs(nullptr));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(", after"));
    EXPECT_TRUE(window->close());
    EXPECT_EQ(QFileInfo(App::MainDatabase->databaseFile()).fileName(), QStringLiteral("Again.cqd"));
    // The opening text and the three typed pieces must all be there in order; a window still tied
    // to an earlier file would leave this one without the last piece.
    EXPECT_EQ(storedNotes().toString(), QStringLiteral("first, before, between, after"));
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(ShellWindowsTest, PageSetupKeepsTheChoiceOnlyWhenConfirmed)
{
    Preferences::PrinterSettings.clear();
    // No handler is set yet, and the dialog then counts as cancelled: it was shown once but
    // nothing is stored.
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("FilePageSetup")));
    EXPECT_EQ(user->pageSetups, 1);
    EXPECT_TRUE(Preferences::PrinterSettings.isEmpty());

    // The handler plays the user: it changes the printer it is given, and its return value says
    // whether the dialog was confirmed.
    user->onPageSetup = [](QPrinter *printer) {
        printer->setPageOrientation(QPageLayout::Landscape);
        return true;
    };
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("FilePageSetup")));
    const QString chosen = Preferences::PrinterSettings;
    EXPECT_FALSE(chosen.isEmpty());
    // The next set-up starts from the stored choice.
    QPageLayout::Orientation seen = QPageLayout::Portrait;
    // The variable starts as Portrait, so Landscape can only come from a printer set up from the
    // stored choice. Returning false cancels, which must leave that choice unchanged.
    user->onPageSetup = [&seen](QPrinter *printer) {
        seen = printer->pageLayout().orientation();
        return false;
    };
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("FilePageSetup")));
    EXPECT_EQ(seen, QPageLayout::Landscape);
    EXPECT_EQ(Preferences::PrinterSettings, chosen);
}

TEST_F(ShellWindowsTest, HelpCommandsOpenTheBookAndTheMakersPages)
{
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("HelpLicenseAgreement")));
    HelpViewer::HelpViewerWindow *help = HelpViewer::openWindow();
    ASSERT_NE(help, nullptr);
    // The license is a place within the help book, so the fragment of the address is what shows
    // that the right page was opened.
    EXPECT_EQ(help->currentSource().fragment(), QStringLiteral("vcqlicenseagreement"));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("License Agreement")));

    App::SetWebHost(QStringLiteral("https://www.vantrel.example"));
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("HelpSupport")));
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("HelpFeedback")));
    ASSERT_EQ(user->openedUrls.size(), 2);
    EXPECT_EQ(user->openedUrls[0], QUrl(QStringLiteral("https://www.vantrel.example/support/")));
    EXPECT_EQ(user->openedUrls[1], QUrl(QStringLiteral("https://www.vantrel.example/feedback/")));
    // A build that names no web host says so instead.
    App::SetWebHost(QString());
    // The number of opened addresses stays at 2 and one message appears, so an empty host never
    // leads to a broken address.
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("HelpSupport")));
    EXPECT_EQ(user->openedUrls.size(), 2);
    EXPECT_EQ(user->messages.size(), 1);
    App::SetWebHost(QStringLiteral("https://www.vantrel.example"));
}

TEST_F(ShellWindowsTest, NewAsksFirstWhileAFileIsOpenAndNoLeavesItOpen)
{
    openFile(QStringLiteral("x"));
    // Kept for comparing the object itself: the same file closed and loaded again would not pass.
    const std::shared_ptr<AppDatabase> open = App::MainDatabase;
    // Queued beforehand, because the question is asked and answered while Run is still working.
    user->answers.enqueue(1); // No
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("FileNew")));
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_TRUE(user->questions[0].text.startsWith(
        QStringLiteral("You have selected to create a new data file. Are you sure?\n\n")));
    EXPECT_TRUE(user->questions[0].text.endsWith(QStringLiteral("Do you want to continue creating a new data file?")));
    EXPECT_EQ(App::MainDatabase, open);
    // Refusing ends the command before any further dialog is shown.
    EXPECT_TRUE(user->modalWindows.isEmpty());
}

TEST_F(ShellWindowsTest, SaveShowsTheWaitCursorAndLeavesALocalFileAlone)
{
    openFile(QStringLiteral("x"));
    const QByteArray before = fileHash(path);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("FileSave")));
    // Only a lower bound is checked, so a slow machine cannot make this fail.
    EXPECT_GE(timer.elapsed(), 450);
    // The counter shows that the wait cursor appeared once, and the flag below that it was taken
    // away again.
    EXPECT_EQ(user->waitCursors, 1);
    EXPECT_FALSE(user->waitCursor);
    EXPECT_EQ(fileHash(path), before);
}

TEST_F(ShellWindowsTest, BackupSuggestsTheFileNameWithTodaysDate)
{
    // The folder and the extension are dropped, whatever the extension's case and even if there is
    // none, and the date given is added in year-month-day order.
    EXPECT_EQ(DataHelpers::AutomatedBackupName(QStringLiteral("/x/Household.cqd"), QDate(2009, 3, 5), 1),
              QStringLiteral("Household 2009-03-05.cqb"));
    EXPECT_EQ(DataHelpers::AutomatedBackupName(QStringLiteral("/x/Household.CQD"), QDate(2009, 3, 5), 1),
              QStringLiteral("Household 2009-03-05.cqb"));
    EXPECT_EQ(DataHelpers::AutomatedBackupName(QStringLiteral("/x/Household"), QDate(2009, 3, 5), 1),
              QStringLiteral("Household 2009-03-05.cqb"));
}

TEST_F(ShellWindowsTest, CalculatorStartsTheFirstOneInstalledAndIsSilentWithoutOne)
{
    // The environment belongs to the whole process, so the old value is kept and put back at the
    // end for the tests that follow.
    const QByteArray oldPath = qgetenv("PATH");
    const QString bin = newTestFolder();
    QStringList started;
    // Records the program instead of launching it, and reports success.
    Calculator::SetStarter([&started](const QString &program) {
        started << program;
        return true;
    });
    // With only an empty folder on the path, a calculator installed on the machine running the
    // test cannot be found.
    qputenv("PATH", bin.toLocal8Bit());
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("ToolsCalculator")));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(user->messages.isEmpty());

    // Two installed: the one earlier in the list is taken.
    for (const char *name : {"xcalc", "kcalc"}) {
        // xcalc is created first and kcalc is still the one started, so the order of creation does
        // not decide.
        QFile program(QDir(bin).filePath(QLatin1String(name)));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\n");
        program.close();
        program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    }
    ASSERT_TRUE(MenuBinding::Run(QStringLiteral("ToolsCalculator")));
    EXPECT_EQ(started, QStringList{QDir(bin).filePath(QStringLiteral("kcalc"))});
    // The starter holds a reference to a local list, so it has to be removed before the test
    // returns.
    Calculator::SetStarter(nullptr);
    qputenv("PATH", oldPath);
}
