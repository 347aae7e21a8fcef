/*
 * Checks the application's menu bar against tables of what a user should see, then checks which
 * commands are enabled and who answers them. Each test runs on state shared by the whole process,
 * namely the App statics, the MenuBinding handlers and the one MainMenuBar instance, so the
 * fixture resets the first two around every test. Tests change that state by opening a database,
 * choosing a page or binding a handler, then refresh the menus and read the result back from the
 * QActions. The last two tests follow a command from its trigger through window and application
 * handlers, including handlers that throw.
 */
#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/MenuItems.h"
#include "app/Startup.h"
#include "core/App.h"
#include "core/RuntimeException.h"
#include "store/AppDatabase.h"
#include "platform/sql/SqlDatabase.h"
#include "store/DatabaseException.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSet>
#include <QTest>

namespace {

// One expected entry of a menu. The members point at string literals, so the table can hold them
// without owning or copying text.
struct Item
{
    // Compared with the action's objectName. Separators carry names too, and those take part in
    // the uniqueness check.
    const char *name;
    const char *caption; // "-" for a separator
    // Written in Qt's portable form, such as "Ctrl+Shift+I"; an empty string means the item must
    // have no shortcut.
    const char *shortcut;
};

// One expected top-level menu. The position of a menu in kBar and of an item in its list is part
// of the expectation, because the test compares them index by index.
struct Menu
{
    const char *name;
    const char *caption;
    std::vector<Item> items;
};

// The bar as the user sees it after start-up.
const std::vector<Menu> kBar = {
    {"FileMenu",
     "&File",
     {{"FileNew", "&New...", "Ctrl+N"},
      {"FileOpen", "&Open...", "Ctrl+O"},
      {"FileOpenRemoteFile", "Open Remote File...", ""},
      {"UntitledSeparator4", "-", ""},
      {"FileCloseWindow", "Close Window", "Ctrl+W"},
      {"UntitledSeparator13", "-", ""},
      {"FileSave", "&Save", "Ctrl+S"},
      {"FileSaveAs", "Save &As...", ""},
      {"UntitledSeparator0", "-", ""},
      {"FilePageSetup", "Page Set&up...", ""},
      {"FilePrint", "&Print...", "Ctrl+P"},
      {"FilePrintChecks", "Print Checks...", ""},
      {"UntitledSeparator14", "-", ""},
      {"FileImportOfx", "Import OFX/QFX...", ""},
      {"FileImportQif", "Import QIF...", ""},
      {"FileImportCsv", "Import CSV...", ""},
      {"FileDirectConnect", "Direct Connect...", ""},
      {"UntitledSeparator19", "-", ""},
      {"FileExportQif", "Export QIF...", ""},
      {"UntitledSeparator20", "-", ""},
      {"FileArchiveAccounts", "Archive Accounts", ""},
      {"UntitledSeparator3", "-", ""},
      {"FileBackup", "&Backup...", ""},
      {"FileRestore", "Res&tore...", ""},
      {"UntitledSeparator5", "-", ""},
      {"FilePassword", "Password...", ""},
      {"UntitledSeparator6", "-", ""},
      {"FileQuit", "&Quit", "Ctrl+Q"}}},
    {"EditMenu",
     "&Edit",
     {{"EditAddItem", "Add &Item...", "Ctrl+I"},
      {"EditEditItem", "&Edit Item...", "Ctrl+Shift+I"},
      {"EditViewItem", "&View Item", "Ctrl+Return"},
      {"UntitledSeparator11", "-", ""},
      {"EditCut", "Cu&t", "Ctrl+X"},
      {"EditCopy2", "&Copy", "Ctrl+C"},
      {"EditCopytoSpreadsheet", "Copy to Spreadsheet", "Ctrl+L"},
      {"EditPaste", "&Paste", "Ctrl+V"},
      {"EditDelete", "&Delete", ""},
      {"UntitledSeparator9", "-", ""},
      {"EditSetCategory", "Set Category...", ""},
      {"EditSetPayee", "Set Payee...", ""},
      {"EditSetNumber", "Set Number...", ""},
      {"EditSetMemo", "Set Memo...", ""},
      {"UntitledSeparator1", "-", ""},
      {"EditMarkCleared", "&Mark Items as Cleared", "Ctrl+="},
      {"EditMarkUncleared", "Mark Items as &Uncleared", "Ctrl+Backspace"},
      {"UntitledMenu0", "-", ""},
      {"EditFind", "Find...", "Ctrl+F"},
      {"UntitledSeparator17", "-", ""},
      {"EditSelectAll", "Select &All", "Ctrl+A"},
      {"EditDeselectAll", "De&select All", "Ctrl+Shift+A"}}},
    {"ViewMenu",
     "&View",
     {{"ViewOverview", "&Overview...", "Ctrl+1"},
      {"ViewToolsAndReports", "&Reports...", "Ctrl+2"},
      {"ViewConfiguration", "&Configuration...", "Ctrl+3"},
      {"UntitledSeparator7", "-", ""},
      {"ViewPayeeInfo", "Payee &Info", ""}}},
    {"ToolsMenu",
     "&Tools",
     {{"ToolsReconcile", "&Reconcile...", ""},
      {"UntitledSeparator2", "-", ""},
      {"ToolsBalanceForecast", "Balance &Forecast...", ""},
      {"UntitledSeparator8", "-", ""},
      {"ToolsNotes", "Notes...", "Ctrl+J"},
      {"ToolsCalculator", "&Calculator", "Ctrl+K"},
      {"UntitledSeparator", "-", ""},
      {"ToolsPortfolio", "Portfolio...", "Ctrl+U"},
      {"UntitledSeparator18", "-", ""},
      {"ToolsCurrencies", "Currencies...", ""},
      {"UntitledSeparator10", "-", ""},
      {"ToolsOnlineBillPay", "Online Bill Pay...", ""},
      {"UntitledSeparator23", "-", ""},
      {"ToolsOptions", "&Preferences...", ""}}},
    {"HelpMenu",
     "&Help",
     {{"HelpSupport", "&Get Support", ""},
      {"HelpFeedback", "&Report Bug/Suggestion", ""},
      {"HelpLicenseAgreement", "&License Agreement", ""},
      {"UntitledSeparator21", "-", ""},
      {"HelpAbout", "&About Coinquill", ""},
      {"HelpUpdate", "&Check for Update...", ""}}},
};

// Available whenever the menus show, with or without a data file (Check for
// Update once its window is bound).
const QSet<QString> kAlwaysEnabled = {
    // Open Remote File is always offered too, but answered by the main window (none here).
    QStringLiteral("FileNew"),         QStringLiteral("FileOpen"),
    QStringLiteral("FileCloseWindow"), QStringLiteral("FilePageSetup"),  QStringLiteral("FileRestore"),
    QStringLiteral("FileQuit"),        QStringLiteral("ToolsCalculator"), QStringLiteral("ToolsOptions"),
    QStringLiteral("HelpSupport"),     QStringLiteral("HelpFeedback"),   QStringLiteral("HelpLicenseAgreement"),
    QStringLiteral("HelpAbout"),
};

// What the application enables once a file is open, on any page but the
// register (Direct Connect, Archive Accounts, Online Bill Pay and Save As once
// their windows are bound).
const QSet<QString> kEnabledWithAFile = kAlwaysEnabled + QSet<QString>{
    QStringLiteral("FilePassword"),        QStringLiteral("FileSave"),          QStringLiteral("ToolsNotes"),
    QStringLiteral("FileImportQif"),       QStringLiteral("FileImportCsv"),     QStringLiteral("FileImportOfx"),
    QStringLiteral("FileExportQif"),       QStringLiteral("FilePrintChecks"),
    QStringLiteral("ToolsPortfolio"),
    QStringLiteral("EditFind"),            QStringLiteral("ViewOverview"),      QStringLiteral("ViewToolsAndReports"),
    QStringLiteral("ViewConfiguration"),   QStringLiteral("FileBackup"),
    QStringLiteral("ToolsBalanceForecast"),
};

// Gives each test a freshly started application with no handlers or open file left from the test
// before. The menu bar itself is reached through Instance(), so tests must not assume that changes
// made to its actions vanish by themselves.
class MenuBarTest : public ::testing::Test
{
protected:
    // The old state is dropped before _Startup runs, so whatever start-up sets up is what the test
    // sees. Clearing afterwards would undo bindings made during start-up.
    void SetUp() override
    {
        App::ResetState();
        MenuBinding::Clear();
        _Startup();
        // The table test expects no menu to begin or end with a separator, so the bar is tidied
        // before anything is compared.
        MainMenuBar::Instance()->RemoveDanglingSeparators();
    }
    // Handlers bound by a test may capture its local variables by reference, and those are gone by
    // now, so the bindings must not live on into the next test.
    void TearDown() override
    {
        MenuBinding::Clear();
        App::ResetState();
    }

    // Gives nullptr for an unknown name, as FindItem does, so a misspelt name crashes a test that
    // dereferences the result.
    static QAction *item(const char *name) { return MainMenuBar::Instance()->FindItem(QLatin1String(name)); }

    // Collects the names of the enabled commands over all menus. Returning the whole set lets a
    // test compare for equality, which catches an item wrongly enabled as well as one wrongly
    // disabled.
    static QSet<QString> enabledItems()
    {
        // The enabled flags are only as fresh as the last update, so they are recomputed here;
        // callers can change App state or bindings and call this directly.
        MenuBinding::UpdateMenus();
        QSet<QString> enabled;
        for (QAction *menuAction : MainMenuBar::Instance()->actions()) {
            for (QAction *action : menuAction->menu()->actions()) {
                // Separators are actions as well and may count as enabled, so they are left out to
                // keep the set to real commands.
                if (!action->isSeparator() && action->isEnabled())
                    enabled.insert(action->objectName());
            }
        }
        return enabled;
    }

    // A data file with one bank account (id 1) and one investment account (id 2).
    static void givenOpenFileWithAccounts()
    {
        auto db = std::make_shared<AppDatabase>();
        // The path has to be known before createDatabaseFile can create anything there.
        db->setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("Home.cqd")));
        // ASSERT macros return from the enclosing function, which is why this helper returns void.
        // A failure here ends the helper only, leaving App::MainDatabase unset.
        ASSERT_TRUE(db->createDatabaseFile());
        db->SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Accounts (ID INTEGER PRIMARY KEY, Type INTEGER)"), true);
        // Type 6 is the investment account and type 0 the bank account; the register cases below
        // rely on ids 1 and 2 having these types.
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (ID, Type) VALUES (1, 0), (2, 6)"), true);
        // Published last, so the application sees the file only once its Accounts table is filled.
        // The shared pointer keeps the database alive after this function returns.
        App::MainDatabase = db;
    }
};

} // namespace

TEST_F(MenuBarTest, MenusItemsCaptionsAndShortcuts)
{
    MainMenuBar *bar = MainMenuBar::Instance();
    const QList<QAction *> menus = bar->actions();
    // A fatal check, because the loop indexes menus by positions taken from kBar; a missing menu
    // would otherwise lead to reading past the end.
    ASSERT_EQ(menus.size(), static_cast<qsizetype>(kBar.size()));
    QSet<QString> names;
    for (size_t m = 0; m < kBar.size(); ++m) {
        const Menu &expected = kBar[m];
        QMenu *menu = menus[static_cast<qsizetype>(m)]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QLatin1String(expected.name));
        EXPECT_EQ(menu->title(), QLatin1String(expected.caption));
        EXPECT_EQ(bar->FindMenu(QLatin1String(expected.name)), menu);
        const QList<QAction *> actions = menu->actions();
        // Fatal for the same reason: the item loop reads actions[i] for each expected entry.
        ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.items.size())) << expected.name;
        for (size_t i = 0; i < expected.items.size(); ++i) {
            const Item &want = expected.items[i];
            const QAction *action = actions[static_cast<qsizetype>(i)];
            EXPECT_EQ(action->objectName(), QLatin1String(want.name));
            EXPECT_FALSE(action->menu()) << want.name; // no submenus
            if (QLatin1String(want.caption) == QLatin1String("-")) {
                EXPECT_TRUE(action->isSeparator()) << want.name;
            } else {
                EXPECT_EQ(action->text(), QString::fromUtf8(want.caption)) << want.name;
                // PortableText keeps the comparison independent of platform and language.
                // shortcut() gives only the first key sequence, so View Item still compares as
                // "Ctrl+Return" although it has two.
                EXPECT_EQ(action->shortcut().toString(QKeySequence::PortableText), QLatin1String(want.shortcut))
                    << want.name;
                EXPECT_FALSE(action->isCheckable()) << want.name;
            }
            names.insert(action->objectName());
            EXPECT_EQ(bar->FindItem(action->objectName()), action);
        }
        EXPECT_FALSE(actions.constFirst()->isSeparator());
        EXPECT_FALSE(actions.constLast()->isSeparator());
    }
    // Names are unique across the whole bar.
    qsizetype itemCount = 0;
    for (const Menu &menu : kBar)
        itemCount += static_cast<qsizetype>(menu.items.size());
    // A set keeps one copy of a repeated name, so a duplicate makes it smaller than the sum of the
    // menu sizes. Here that sum is 28 + 22 + 5 + 14 + 6 = 75.
    EXPECT_EQ(names.size(), itemCount);
    // The accessors find items by name, inside the menus too.
    EXPECT_EQ(MenuItems::FileSave(), item("FileSave"));
    // Asking twice must give the same action, not a new one for each call.
    EXPECT_EQ(MenuItems::FileSave(), MenuItems::FileSave());
    EXPECT_EQ(MenuItems::HelpMenu(), bar->FindMenu(QStringLiteral("HelpMenu")));
    EXPECT_EQ(bar->FindItem(QStringLiteral("NoSuchItem")), nullptr);
    // View Item answers the keypad's Enter as well as Return.
    EXPECT_EQ(item("EditViewItem")->shortcuts().size(), 2);
}

TEST_F(MenuBarTest, EnablingFollowsTheOpenFileAndPage)
{
    // No data file: only the items that are always available.
    EXPECT_EQ(enabledItems(), kAlwaysEnabled);

    givenOpenFileWithAccounts();
    // Pages 1 to 3 share one expectation; page 4, the register, is covered separately because
    // there the account matters too.
    for (int page : {1, 2, 3}) {
        App::CurrentPage = page;
        EXPECT_EQ(enabledItems(), kEnabledWithAFile) << page;
    }
    struct RegisterCase
    {
        int account;
        bool importCsv;
    };
    // CSV import on the register depends on the account: -1 matches no account and gives false, 1
    // is the bank account and gives true, 2 is the investment account and gives false.
    for (const RegisterCase c : {RegisterCase{-1, false}, RegisterCase{1, true}, RegisterCase{2, false}}) {
        App::CurrentPage = 4;
        App::CurrentAccountID = c.account;
        EXPECT_EQ(enabledItems().contains(QStringLiteral("FileImportCsv")), c.importCsv) << c.account;
    }
    // Runs with what the last case left behind, page 4 and account 2.
    EXPECT_FALSE(enabledItems().contains(QStringLiteral("EditViewItem")));

    // A file closed again: back to the always-available items only.
    App::MainDatabase.reset();
    App::CurrentPage = 0;
    EXPECT_EQ(enabledItems(), kAlwaysEnabled);
}

// A command is offered only once something answers it; binding it later
// (its window's code) is all it takes.
TEST_F(MenuBarTest, ACommandNothingAnswersIsNotOffered)
{
    givenOpenFileWithAccounts();
    App::CurrentPage = 1;
    for (const char *name : {"HelpUpdate", "FileArchiveAccounts", "FileDirectConnect", "ToolsOnlineBillPay"}) {
        EXPECT_FALSE(enabledItems().contains(QLatin1String(name))) << name;
        // The handler is never run here; its presence alone moves the command from not offered to
        // offered. The bindings stay in place for the checks after the loop.
        MenuBinding::AddAppHandler(QLatin1String(name), [] { return true; });
        EXPECT_TRUE(enabledItems().contains(QLatin1String(name))) << name;
    }
    QWidget window;
    // The window is never shown or activated, so a handler bound to a window that is not in front
    // is enough for Save As to be offered.
    MenuBinding::AddWindowHandler(&window, QStringLiteral("FileSaveAs"), [] { return true; });
    EXPECT_TRUE(enabledItems().contains(QStringLiteral("FileSaveAs")));
    // The rules still hold: nothing of a file without one.
    App::MainDatabase.reset();
    App::CurrentPage = 0;
    // Both commands are still bound from the loop, so the difference comes from the file alone:
    // archiving needs one, checking for an update does not.
    EXPECT_FALSE(enabledItems().contains(QStringLiteral("FileArchiveAccounts")));
    EXPECT_TRUE(enabledItems().contains(QStringLiteral("HelpUpdate")));
}

TEST_F(MenuBarTest, FrontWindowHandlerRunsBeforeTheApplications)
{
    // Records which handlers ran and in what order, so each check can tell "window only" from
    // "window, then app".
    QStringList calls;
    MenuBinding::AddAppHandler(QStringLiteral("FilePrint"), [&calls] {
        calls << QStringLiteral("app");
        return true;
    });
    QWidget front;
    bool windowHandles = true;
    // The return value decides what follows: true ends the search for a handler, false hands the
    // command on to the application.
    MenuBinding::AddWindowHandler(&front, QStringLiteral("FilePrint"), [&] {
        calls << QStringLiteral("window");
        return windowHandles;
    });
    bool windowEnables = false;
    // Consulted when the menus are updated. With no file open Print is otherwise disabled, so the
    // flag alone controls whether this window offers it.
    MenuBinding::SetWindowEnableHandler(&front, [&windowEnables] {
        if (windowEnables)
            MainMenuBar::Instance()->EnableItem(QStringLiteral("FilePrint"));
    });
    front.show();
    TestWindows::activate(&front);
    // Window activation arrives asynchronously, and the choice of handler depends on the active
    // window, so the test waits before triggering anything.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));

    item("FilePrint")->trigger(); // disabled items do not trigger
    EXPECT_TRUE(calls.isEmpty());
    windowEnables = true;
    MenuBinding::UpdateMenus();
    ASSERT_TRUE(item("FilePrint")->isEnabled());

    item("FilePrint")->trigger();
    EXPECT_EQ(calls, QStringList{QStringLiteral("window")});
    calls.clear();
    windowHandles = false; // a window that declines passes the command on
    item("FilePrint")->trigger();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("window"), QStringLiteral("app")}));

    // Another window in front: the application's handler alone.
    QWidget other;
    other.show();
    TestWindows::activate(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    calls.clear();
    // Run is called directly instead of triggering the action, so the outcome does not depend on
    // whether the item is enabled for this window. It returns true because the application's
    // handler did.
    EXPECT_TRUE(MenuBinding::Run(QStringLiteral("FilePrint")));
    EXPECT_EQ(calls, QStringList{QStringLiteral("app")});
    EXPECT_FALSE(MenuBinding::Run(QStringLiteral("EditCut"))); // nobody binds it there
}

TEST_F(MenuBarTest, AnExceptionInAHandlerShowsOneErrorWindowAndTheProgramGoesOn)
{
    ScopedScriptedInteraction user;
    int later = 0;
    // The three commands bound here are in kAlwaysEnabled, so they can be triggered without
    // opening a file.
    MenuBinding::AddAppHandler(QStringLiteral("ToolsCalculator"), []() -> bool {
        RuntimeException failure(QStringLiteral("Calculator not found"), 7);
        // The entry put on the stack here is what the error window must report as its location.
        failure.Stack = QStringList{QStringLiteral("App._ToolsCalculator_Action")};
        throw failure;
    });
    MenuBinding::AddAppHandler(QStringLiteral("HelpSupport"), []() -> bool {
        sqldb::Database db;
        throw DatabaseException(db, QStringLiteral("SELECT 1"));
    });
    // Counts its runs and returns true, since the incremented value is above zero.
    MenuBinding::AddAppHandler(QStringLiteral("HelpFeedback"), [&later] { return ++later > 0; });

    item("ToolsCalculator")->trigger();
    // Fatal, because the next lines read errors[0].
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message,
              QStringLiteral("Unhandled Exception: RuntimeException - Calculator not found"));
    EXPECT_EQ(user->errors[0].code, 7);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("App._ToolsCalculator_Action"));

    // A database error was shown where it happened: nothing more appears.
    item("HelpSupport")->trigger();
    EXPECT_EQ(user->errors.size(), 1);

    // Menus still work afterwards.
    item("HelpFeedback")->trigger();
    EXPECT_EQ(later, 1);
    item("ToolsCalculator")->trigger();
    // The same failure is reported again on a second trigger, giving one error for each run of the
    // calculator handler and none for the database one.
    EXPECT_EQ(user->errors.size(), 2);
}
