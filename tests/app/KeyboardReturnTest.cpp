#include "app/GuiInteraction.h"

#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "importexport/assistants/ExportQifWindow.h"
#include "importexport/assistants/SelectImportAccountWindow.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/RemoteFile.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowReset.h"
#include "ui/toolkit/UIHelpersOpeners.h"
#include "ui/toolkit/UIHelpersWindows.h"
#include "ui/toolkit/ProgressWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "support/TestFolders.h"
#include "support/ActiveWindow.h"

#include <functional>

#include <dlfcn.h>

namespace {

// How long a window may take to get the keyboard on a busy machine: the
// window system hands it on in its own time.
constexpr int kPatienceMs = 10000;

// A main window with a File menu, the one that had the keyboard before a
// dialog opened.
class MainWithMenu
{
public:
    MainWithMenu()
    {
        file = window.menuBar()->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("&Open..."));
        window.setCentralWidget(new QWidget);
        window.show();
        window.activateWindow();
        App::MainWindowPointer = &window;
    }
    ~MainWithMenu() { App::MainWindowPointer = nullptr; }
    MainWithMenu(const MainWithMenu &) = delete;
    MainWithMenu &operator=(const MainWithMenu &) = delete;

    // Alt+F typed where the keyboard is (the window system hands keys to the
    // window it has made active) opens the File menu.
    bool altFOpensFile()
    {
        QWindow *focus = QGuiApplication::focusWindow();
        if (!focus)
            return false;
        QTest::keyClick(focus, Qt::Key_F, Qt::AltModifier);
        const bool opened = QTest::qWaitFor([this] { return file->isVisible(); }, kPatienceMs);
        file->hide();
        return opened;
    }

    QMainWindow window;
    QMenu *file = nullptr;
};

// Presses Escape in the dialog that the next modal run shows, as the user
// would; remembers whether one showed.
class EscapeInTheNextDialog
{
public:
    EscapeInTheNextDialog()
    {
        QTimer::singleShot(0, [this] { press(); });
    }
    bool shown() const { return !m_class.isEmpty(); }
    QString dialogClass() const { return m_class; }

private:
    void press()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            // Not up yet: look again once it has shown.
            if (++m_tries < 200)
                QTimer::singleShot(10, [this] { press(); });
            return;
        }
        m_class = QString::fromLatin1(modal->metaObject()->className());
        static_cast<void>(QTest::qWaitFor([modal] { return modal->isActiveWindow(); }, kPatienceMs));
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && modal->isAncestorOf(focus) ? focus : modal, Qt::Key_Escape);
    }

    QString m_class;
    int m_tries = 0;
};

// Plays the user's keys in the windows that come up one after the other:
// each step waits for a modal window of its class, then for the keyboard to
// be with that window, and types there. A window that does not get the
// keyboard is noted and closed, and the steps after it are not played.
class KeysInEachWindow
{
public:
    struct Step
    {
        const char *windowClass;
        std::function<void(QWindow *keyboard)> keys;
    };

    explicit KeysInEachWindow(QList<Step> steps)
        : m_steps(std::move(steps))
    {
        QTimer::singleShot(0, [this] { next(); });
    }
    // Every step played; otherwise what went wrong first.
    bool allPlayed() const { return m_failure.isEmpty() && m_played == m_steps.size(); }
    std::string failure() const
    {
        if (!m_failure.isEmpty())
            return m_failure.toStdString();
        return QStringLiteral("%1 of %2 windows came up").arg(m_played).arg(m_steps.size()).toStdString();
    }

private:
    void next()
    {
        if (m_played == m_steps.size() || !m_failure.isEmpty())
            return;
        const Step &step = m_steps.at(m_played);
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(step.windowClass)) {
            // Not up yet: look again once it has shown.
            if (++m_tries < 1000)
                QTimer::singleShot(10, [this] { next(); });
            return;
        }
        m_tries = 0;
        const bool keyboardThere = QTest::qWaitFor(
            [modal] { return modal->isActiveWindow() && QGuiApplication::focusWindow() == modal->windowHandle(); },
            kPatienceMs);
        if (!keyboardThere) {
            m_failure = QStringLiteral("%1 (step %2) did not get the keyboard").arg(QLatin1String(step.windowClass)).arg(m_played + 1);
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject(); // the run goes on
            return;
        }
        ++m_played;
        // The keys may open the next window and wait in it.
        QTimer::singleShot(0, [this] { next(); });
        step.keys(QGuiApplication::focusWindow());
    }

    QList<Step> m_steps;
    int m_played = 0;
    int m_tries = 0;
    QString m_failure;
};

void press(QWindow *keyboard, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(keyboard, key, modifiers);
}

// Types text into the field that has the keyboard, over what it held.
void typeOver(QWindow *keyboard, const QString &text)
{
    press(keyboard, Qt::Key_A, Qt::ControlModifier);
    QWidget *field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, text);
}

// Return pressed and let go on the X server's own keyboard, as a user's
// key comes: through the server, to the window that has its input focus,
// the release arriving in its own time. False where there is no X server
// with the XTest extension (the caller then sends the key itself).
bool realReturnKey()
{
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    static void *x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    static void *xtest = ::dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!x11 || !xtest)
        return false;
    using OpenDisplay = void *(*)(const char *);
    using KeysymToKeycode = unsigned char (*)(void *, unsigned long);
    using FakeKey = int (*)(void *, unsigned int, int, unsigned long);
    using Flush = int (*)(void *);
    using CloseDisplay = int (*)(void *);
    const auto open = reinterpret_cast<OpenDisplay>(::dlsym(x11, "XOpenDisplay"));
    const auto keycodeOf = reinterpret_cast<KeysymToKeycode>(::dlsym(x11, "XKeysymToKeycode"));
    const auto flush = reinterpret_cast<Flush>(::dlsym(x11, "XFlush"));
    const auto close = reinterpret_cast<CloseDisplay>(::dlsym(x11, "XCloseDisplay"));
    const auto fake = reinterpret_cast<FakeKey>(::dlsym(xtest, "XTestFakeKeyEvent"));
    if (!open || !keycodeOf || !flush || !close || !fake)
        return false;
    void *server = open(display.constData());
    if (!server)
        return false;
    const unsigned int key = keycodeOf(server, 0xff0d); // XK_Return
    const bool sent = key != 0 && fake(server, key, 1, 0) != 0 && fake(server, key, 0, 0) != 0;
    flush(server);
    close(server);
    return sent;
}

} // namespace

// The system's file, print, page set-up and colour dialogs, closed with
// Escape, give the keyboard back to the window below, so its menu keys work
// at once, with no window manager to hand it on.
TEST(KeyboardReturn, EverySystemDialogClosedWithEscapeHandsTheKeyboardBack)
{
    MainWithMenu main;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    ASSERT_TRUE(main.altFOpensFile());

    QTemporaryDir folder;
    GuiInteraction screen;
    Interaction &ui = screen;
    QPrinter printer;
    int colour = 0x336699;
    struct Chooser
    {
        const char *name;
        std::function<void()> run;
    };
    const QList<Chooser> choosers = {
        {"open", [&] { EXPECT_TRUE(ui.chooseOpenFile(&main.window, QStringLiteral("Open"), folder.path(), QStringLiteral("Data (*.cqd)")).isEmpty()); }},
        {"open with a prompt", [&] { EXPECT_TRUE(ui.chooseOpenFile(&main.window, QStringLiteral("Open"), folder.path(), QString(), QStringLiteral("Select the file")).isEmpty()); }},
        {"save", [&] { EXPECT_TRUE(ui.chooseSaveFile(&main.window, QStringLiteral("Save As"), folder.filePath(QStringLiteral("a.cqd")), QStringLiteral("Data (*.cqd)")).isEmpty()); }},
        {"folder", [&] { EXPECT_TRUE(ui.chooseFolder(&main.window, QStringLiteral("Folder"), folder.path()).isEmpty()); }},
        {"folder without a parent", [&] { EXPECT_TRUE(ui.chooseFolder(nullptr, QStringLiteral("Folder"), folder.path()).isEmpty()); }},
        {"print", [&] { EXPECT_FALSE(ui.choosePrinter(&printer, &main.window)); }},
        {"page setup", [&] { EXPECT_FALSE(ui.choosePageSetup(&printer, &main.window)); }},
        {"colour", [&] { EXPECT_FALSE(ui.chooseColour(&main.window, QStringLiteral("Colour"), colour)); }},
    };
    for (const Chooser &chooser : choosers) {
        SCOPED_TRACE(chooser.name);
        const EscapeInTheNextDialog escape;
        chooser.run();
        EXPECT_TRUE(escape.shown());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main.window; }, kPatienceMs))
            << escape.dialogClass().toStdString();
        EXPECT_TRUE(main.altFOpensFile());
        // The next dialog starts from the main window again, as the user's does.
        main.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    }
    EXPECT_EQ(colour, 0x336699);
}

// A question that a system dialog asks by itself (a save over an existing
// file answered No, an open of a file that is not there, the printer's
// properties) hands the keyboard back to that dialog when it closes, so
// Escape closes the dialog at once; then the main window has the keyboard,
// with no window manager to hand it on.
TEST(KeyboardReturn, AQuestionASystemDialogAsksItselfHandsTheKeyboardBackToThatDialog)
{
    MainWithMenu main;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    QTemporaryDir folder;
    const QString existing = folder.filePath(QStringLiteral("Existing.cqd"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    GuiInteraction screen;
    Interaction &ui = screen;
    QPrinter printer;
    using Step = KeysInEachWindow::Step;
    const auto escapeIn = [](const char *windowClass) {
        return Step{windowClass, [](QWindow *keyboard) { press(keyboard, Qt::Key_Escape); }};
    };
    struct Case
    {
        const char *name;
        QList<Step> steps;
        std::function<void()> run;
    };
    const QList<Case> cases = {
        // The save dialog leaves its question about a file there to the
        // program, which asks it once it holds the name.
        {"save over an existing file: the dialog asks nothing itself",
         {{"QFileDialog", [&](QWindow *keyboard) { typeOver(keyboard, existing); press(keyboard, Qt::Key_Return); }}},
         [&] { EXPECT_EQ(ui.chooseSaveFile(&main.window, QStringLiteral("Save As"), folder.filePath(QStringLiteral("New.cqd")), QStringLiteral("Data (*.cqd)")), existing); }},
        {"open of a file that is not there",
         {{"QFileDialog", [&](QWindow *keyboard) { typeOver(keyboard, QStringLiteral("Missing.cqd")); press(keyboard, Qt::Key_Return); }},
          {"QMessageBox", [](QWindow *keyboard) { press(keyboard, Qt::Key_Return); }},
          escapeIn("QFileDialog")},
         [&] { EXPECT_TRUE(ui.chooseOpenFile(&main.window, QStringLiteral("Open"), folder.path(), QStringLiteral("Data (*.cqd)")).isEmpty()); }},
        {"the printer's properties",
         {{"QPrintDialog", [](QWindow *keyboard) { press(keyboard, Qt::Key_R, Qt::AltModifier); }},
          escapeIn("QPrintPropertiesDialog"),
          escapeIn("QPrintDialog")},
         [&] { EXPECT_FALSE(ui.choosePrinter(&printer, &main.window)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const KeysInEachWindow keys(c.steps);
        c.run();
        EXPECT_TRUE(keys.allPlayed()) << keys.failure();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main.window; }, kPatienceMs));
        EXPECT_TRUE(main.altFOpensFile());
        main.window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    }
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
}

// A message the work raises after the user cancelled it, while its progress
// window is still up, takes the keyboard: Return or Escape typed where the
// keyboard is answers it. Afterwards the keyboard goes back to the window the
// work ran in.
TEST(KeyboardReturn, AMessageRaisedUnderAProgressWindowTakesTheKeyboard)
{
    for (const Qt::Key answer : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(answer == Qt::Key_Return ? "Return" : "Escape");
        MainWithMenu main;
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
        GuiInteraction ui;
        QDialog review(&main.window);
        bool activeBox = false;
        bool answeredByKey = false;
        bool progressTookItBack = false;
        QWidget *activeAfterWork = nullptr;
        QTimer::singleShot(0, &review, [&] {
            {
                ProgressWindow progress(QStringLiteral("Removing the duplicate transactions..."), &review);
                QElapsedTimer clock;
                clock.start();
                while (!progress.isVisible() && clock.elapsed() < kPatienceMs) {
                    static_cast<void>(progress.CancelRequested());
                    QTest::qSleep(5);
                }
                static_cast<void>(QTest::qWaitFor([&] { return progress.isActiveWindow(); }, kPatienceMs));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                ASSERT_TRUE(progress.CancelRequested());
                QTimer::singleShot(0, [&] {
                    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                    if (!box)
                        return;
                    activeBox = QTest::qWaitFor([box] { return box->isActiveWindow(); }, kPatienceMs);
                    if (QWindow *focus = QGuiApplication::focusWindow())
                        QTest::keyClick(focus, answer);
                    QApplication::processEvents();
                    answeredByKey = !box->isVisible();
                    if (!answeredByKey)
                        box->reject(); // the run goes on
                });
                ui.message(&review, QStringLiteral("Removing the duplicate transactions was cancelled. Nothing was changed."),
                           QString(), QString());
                progressTookItBack = QTest::qWaitFor([&] { return progress.isActiveWindow(); }, kPatienceMs);
            }
            static_cast<void>(QTest::qWaitFor([&] { return review.isActiveWindow(); }, kPatienceMs));
            activeAfterWork = QApplication::activeWindow();
            review.reject();
        });
        ui.runModal(&review, &main.window);
        EXPECT_TRUE(activeBox);
        EXPECT_TRUE(answeredByKey);
        EXPECT_TRUE(progressTookItBack);
        EXPECT_EQ(activeAfterWork, &review);
    }
}

namespace {

class KeyboardReturnInTheProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QFile::remove(Preferences::PreferencesFilePath());
        _Startup();
        App::ResetState();
    }
    void TearDown() override
    {
        Interaction::install(nullptr);
        if (App::MainWindowPointer) {
            TestWindows::activate(App::MainWindowPointer);
            QTest::keyClick(App::MainWindowPointer, Qt::Key_Q, Qt::ControlModifier);
            EXPECT_TRUE(QTest::qWaitFor([] { return App::MainWindowPointer == nullptr; }));
        }
        MenuBinding::Clear();
        App::ResetState();
    }

    // The program on a file with one account and its register on show.
    MainWindow *openRegister()
    {
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Keys.cqd"));
        {
            auto db = AppDatabase::CreateNewDatabase(path);
            if (!db)
                return nullptr;
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Checking', 0, 1)"),
                                   {}, true);
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal) "
                                                  "VALUES (1, '2024-03-01', 10)"),
                                   {}, true);
            db->close();
        }
        RunLaunchEvents({path});
        auto *window = qobject_cast<MainWindow *>(App::MainWindowPointer);
        if (!window)
            return nullptr;
        window->SwitchPage(MainWindow::PageRegister, 1);
        window->activateWindow();
        return QTest::qWaitForWindowActive(window) ? window : nullptr;
    }
};

// With no window manager: Ctrl+O and Ctrl+P on a register, each dialog closed
// with Escape, and Alt+F opens the File menu right after.
TEST_F(KeyboardReturnInTheProgram, CtrlOAndCtrlPClosedWithEscapeLeaveTheKeyboardInTheMainWindow)
{
    MainWindow *window = openRegister();
    ASSERT_NE(window, nullptr);
    GuiInteraction screen;
    Interaction::install(&screen);
    QMenu *file = MainMenuBar::Instance()->FindMenu(QStringLiteral("FileMenu"));
    ASSERT_NE(file, nullptr);
    for (const Qt::Key key : {Qt::Key_O, Qt::Key_P}) {
        SCOPED_TRACE(key == Qt::Key_O ? "Ctrl+O" : "Ctrl+P");
        MenuBinding::UpdateMenus();
        const EscapeInTheNextDialog escape;
        QWindow *typedIn = QGuiApplication::focusWindow();
        ASSERT_NE(typedIn, nullptr);
        QTest::keyClick(typedIn, key, Qt::ControlModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return escape.shown() && !QApplication::activeModalWidget(); }, kPatienceMs));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, kPatienceMs))
            << escape.dialogClass().toStdString();
        QWindow *focus = QGuiApplication::focusWindow();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, kPatienceMs));
        file->hide();
        // The next command starts from the main window again, as the user's does.
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
}

// With no window manager: File > Backup..., the name of an existing file and
// Return, and the question whether to replace it answered No. The chooser
// comes back with that name and has the keyboard again (Escape closes it),
// then the main window has it; the file is as it was.
TEST_F(KeyboardReturnInTheProgram, ABackupNotMadeOverAnExistingFileGivesTheKeyboardBack)
{
    MainWindow *window = openRegister();
    ASSERT_NE(window, nullptr);
    GuiInteraction screen;
    Interaction::install(&screen);
    const QString existing = QDir(newTestFolder()).filePath(QStringLiteral("Kept.cqb"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    QAction *backup = MainMenuBar::Instance()->FindItem(QStringLiteral("FileBackup"));
    ASSERT_NE(backup, nullptr);
    MenuBinding::UpdateMenus();
    ASSERT_TRUE(backup->isEnabled());
    QStringList offeredAgain;
    const KeysInEachWindow keys({
        {"QFileDialog", [&](QWindow *keyboard) { typeOver(keyboard, existing); press(keyboard, Qt::Key_Return); }},
        {"QMessageBox", [](QWindow *keyboard) { press(keyboard, Qt::Key_N); }},
        {"QFileDialog",
         [&](QWindow *keyboard) {
             if (auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                 offeredAgain = chooser->selectedFiles();
             press(keyboard, Qt::Key_Escape);
         }},
    });
    backup->trigger();
    EXPECT_TRUE(keys.allPlayed()) << keys.failure();
    EXPECT_EQ(offeredAgain, QStringList{existing}) << "the chooser did not come back with the name asked about";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == window; }, kPatienceMs));
    QWindow *focus = QGuiApplication::focusWindow();
    ASSERT_NE(focus, nullptr);
    QMenu *file = MainMenuBar::Instance()->FindMenu(QStringLiteral("FileMenu"));
    ASSERT_NE(file, nullptr);
    QTest::keyClick(focus, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([file] { return file->isVisible(); }, kPatienceMs));
    file->hide();
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
}

// With no window manager: the QIF export's chooser, the name of an existing
// file and Return, the question answered No, then Escape in the chooser
// that comes back: the assistant, which asked, has the keyboard again (Tab
// and Space in it close it), not the main window behind it.
TEST_F(KeyboardReturnInTheProgram, TheQifAssistantKeepsTheKeyboardAfterNoToAFileThere)
{
    MainWindow *window = openRegister();
    ASSERT_NE(window, nullptr);
    GuiInteraction screen;
    Interaction::install(&screen);
    const QString existing = QDir(newTestFolder()).filePath(QStringLiteral("Kept.qif"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    UIHelpers::FileExportQifAction();
    QWidget *assistant = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("ExportQifWindow") && widget->isVisible())
            assistant = widget;
    }
    ASSERT_NE(assistant, nullptr);
    assistant->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(assistant));
    auto *browse = assistant->findChild<QPushButton *>(QStringLiteral("BrowseButton"));
    ASSERT_NE(browse, nullptr);
    QStringList offeredAgain;
    const KeysInEachWindow keys({
        {"QFileDialog", [&](QWindow *keyboard) { typeOver(keyboard, existing); press(keyboard, Qt::Key_Return); }},
        {"QMessageBox", [](QWindow *keyboard) { press(keyboard, Qt::Key_N); }},
        {"QFileDialog",
         [&](QWindow *keyboard) {
             if (auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                 offeredAgain = chooser->selectedFiles();
             press(keyboard, Qt::Key_Escape);
         }},
    });
    browse->click();
    EXPECT_TRUE(keys.allPlayed()) << keys.failure();
    EXPECT_EQ(offeredAgain, QStringList{existing});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == assistant; }, kPatienceMs))
        << "the keyboard went to "
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "nobody");
    EXPECT_TRUE(assistant->isVisible());
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    assistant->close();
}

} // namespace

// The import's account chooser, asked with or without the import's progress
// window up, closes with Escape typed where the keyboard is, as Cancel: no
// account is chosen.
TEST(KeyboardReturn, EscapeCancelsTheImportAccountChooser)
{
    App::MainDatabase = AppDatabase::CreateNewDatabase(QDir(newTestFolder()).filePath(QStringLiteral("Import.cqd")));
    ASSERT_TRUE(App::MainDatabase);
    App::MainDatabase->SqlExecuteFailsafe(
        QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Checking', 0, 1)"), {}, true);
    MainWithMenu main;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main.window));
    GuiInteraction screen;
    Interaction::install(&screen);
    using Use = SelectImportAccountWindow::Use;
    for (const Use use : {Use::Csv, Use::Qif, Use::Ofx, Use::OfxInvestmentTransfer}) {
        for (const bool underProgress : {false, true}) {
            SCOPED_TRACE(static_cast<int>(use) * 10 + (underProgress ? 1 : 0));
            std::unique_ptr<ProgressWindow> progress;
            if (underProgress) {
                progress = std::make_unique<ProgressWindow>(QStringLiteral("Importing..."), &main.window);
                QElapsedTimer clock;
                clock.start();
                while (!progress->isVisible() && clock.elapsed() < kPatienceMs) {
                    static_cast<void>(progress->CancelRequested());
                    QTest::qSleep(5);
                }
                ASSERT_TRUE(QTest::qWaitFor([&] { return progress->isActiveWindow(); }, kPatienceMs));
            }
            SelectImportAccountWindow window(use);
            window.Initialize();
            bool closedByKey = false;
            QTimer::singleShot(0, &window, [&] {
                static_cast<void>(QTest::qWaitFor([&] { return window.isActiveWindow(); }, kPatienceMs));
                if (QWindow *focus = QGuiApplication::focusWindow())
                    QTest::keyClick(focus, Qt::Key_Escape);
                QApplication::processEvents();
                closedByKey = !window.isVisible();
                if (!closedByKey)
                    window.close(); // the run goes on
            });
            EXPECT_EQ(UIHelpers::OpenWindow(&window, true, false, nullptr), ButtonResultCancel);
            EXPECT_TRUE(closedByKey);
            if (progress) {
                EXPECT_FALSE(progress->WasCancelled());
            }
        }
    }
    Interaction::install(nullptr);
    App::MainDatabase.reset();
}

// The reminder of work left in a working copy, shown by Open Remote File...
// once the remote file is chosen, stays until it is answered: whether the
// chooser was confirmed with Return or with a click on Open.
TEST(KeyboardReturn, TheReminderOfLeftWorkStaysUntilItIsAnswered)
{
    for (const bool byReturn : {true, false}) {
        SCOPED_TRACE(byReturn ? "Return" : "a click on Open");
        App::ResetState();
        MainWindow window;
        App::MainWindowPointer = &window;
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        const QString remote = QDir(newTestFolder(QStringLiteral("remote"))).filePath(QStringLiteral("Shared.cqd"));
        {
            auto made = AppDatabase::CreateNewDatabase(remote);
            ASSERT_TRUE(made);
            made->close();
        }
        // Work a program left in its working copy when it ended.
        {
            auto copy = DataHelpers::OpenDatabaseFile(nullptr, remote, true);
            ASSERT_TRUE(copy);
            copy->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Memo) "
                                                    "VALUES (1, '2024-05-01 00:00:00', 'left')"),
                                     true);
            DataHelpers::LeaveWorkingCopy();
            copy->close();
        }
        ASSERT_EQ(DataHelpers::LeftWorkingCopies(remote).size(), 1);
        UIHelpers::FileOpenerServices services;
        services.OpenDatabaseFile = &DataHelpers::OpenDatabaseFile;
        services.ResetApp = &App::ResetApp;
        services.InitiateLoadedFile = [&window] { window.InitiateLoadedFile(); };
        UIHelpers::RegisterFileOpenerServices(services);
        GuiInteraction screen;
        Interaction::install(&screen);
        bool stayed = false;
        bool realKeys = false;
        using Step = KeysInEachWindow::Step;
        const KeysInEachWindow keys({
            {"QFileDialog",
             [&](QWindow *keyboard) {
                 typeOver(keyboard, remote);
                 if (byReturn) {
                     // Typed as a user types: the chooser's completion comes
                     // up and has the keys.
                     static_cast<void>(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000));
                     realKeys = realReturnKey();
                     if (realKeys)
                         return;
                     QWindow *now = QGuiApplication::focusWindow();
                     QTest::keyPress(now ? now : keyboard, Qt::Key_Return);
                     return;
                 }
                 auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                 ASSERT_NE(dialog, nullptr);
                 auto *buttons = dialog->findChild<QDialogButtonBox *>();
                 ASSERT_NE(buttons, nullptr);
                 QTest::mouseClick(buttons->buttons().constFirst(), Qt::LeftButton);
             }},
            Step{"QMessageBox",
                 [&](QWindow *keyboard) {
                     QWidget *box = QApplication::activeModalWidget();
                     if (byReturn && !realKeys)
                         QTest::keyRelease(keyboard, Qt::Key_Return);
                     // Time for whatever the chooser's closing still sends.
                     QTest::qWait(300);
                     stayed = box->isVisible();
                     press(keyboard, Qt::Key_Return);
                 }},
        });
        UIHelpers::OpenOpenFileWindow(&window, true);
        EXPECT_TRUE(keys.allPlayed()) << keys.failure();
        EXPECT_TRUE(stayed) << "the reminder closed before it was answered";
        ASSERT_TRUE(App::MainDatabase);
        Interaction::install(nullptr);
        MainWindowReset::ForgetDataFile();
        App::MainWindowPointer = nullptr;
        UIHelpers::ResetFileOpenerServices();
    }
}
