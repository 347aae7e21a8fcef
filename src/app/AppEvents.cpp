// The events of the application object that need windows or the menu bar.
#include "core/App.h"

#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/MenuItems.h"
#include "app/ReconcileBinding.h"
#include "app/Startup.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowMenus.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

constexpr int kInvestmentAccount = 6;
// The value of App::CurrentPage while an account's register is on show.
constexpr int kRegisterPage = 4;

// Commands whose windows are not part of this build yet are not offered.
void enable(QAction *item)
{
    // Only switches items on. An item that is missing or has no handler bound to it is left as it
    // is.
    if (item && MenuBinding::IsBound(item->objectName()))
        item->setEnabled(true);
}

// Asked through the main window's cache: the menus come up to date before
// every shortcut is matched, so on every key press.
bool currentAccountIsInvestment()
{
    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
        return main->CurrentAccountType() == kInvestmentAccount;
    // Reached when there is no main window of the expected type. Without an open file or a chosen
    // account (-1) the answer is no; otherwise the database is asked directly.
    if (!App::MainDatabase || App::CurrentAccountID == -1)
        return false;
    return App::MainDatabase->GetAccountType(App::CurrentAccountID) == kInvestmentAccount;
}

void setSidebarActive(bool active)
{
    if (!App::MainWindowPointer)
        return;
    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
        main->ContentsList()->SetIsActive(active);
}

} // namespace

// Connects the window's commands to the menu bar in two parts: what an item does, and when it is
// enabled. It has to run before the window is used, and openMainWindow does so before showing it.
void BindMainWindowMenus(MainWindow *window)
{
    const QList<MainWindowMenus::Command> commands = MainWindowMenus::Commands(*window);
    for (const MainWindowMenus::Command &command : commands) {
        // A command without a handler gets no binding but stays in the list that decides what to
        // enable.
        if (command.handler)
            MenuBinding::AddWindowHandler(window, command.item, command.handler);
    }
    // The list is captured by value because it must outlive this function. The window's state is
    // read afresh on each call, so the items follow the current page and selection.
    MenuBinding::SetWindowEnableHandler(window, [window, commands] {
        MainMenuBar *bar = MainMenuBar::Instance();
        for (const QString &item : MainWindowMenus::ItemsToEnable(commands, MainWindowMenus::StateOf(*window)))
            bar->EnableItem(item);
    });
}

namespace {

void openMainWindow()
{
    // Set before the window is built, so that a document event arriving meanwhile does not open a
    // second one. Nothing here sets it back when the window closes.
    App::mInitialized = true;
    auto *window = new MainWindow();
    window->SetMenuBar(MainMenuBar::Instance());
    BindMainWindowMenus(window);
    BindReconcile(*window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Set before show and InitiateWindow, so that code run from either finds the main window
    // through App.
    App::MainWindowPointer = window;
    // Closing deletes the window, and this clears the pointer so that later checks see null and
    // not a dangling address.
    QObject::connect(window, &QObject::destroyed, qApp, [] { App::MainWindowPointer = nullptr; });
    window->show();
    window->InitiateWindow();
}

} // namespace

void App::Event_Open()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // Defaults come first, so a setting the file does not hold keeps a sensible value. They depend
    // on the screen's size, taken as 1024 by 768 when there is no screen.
    Preferences::AssignDefaults(available.width(), available.height());
    Preferences::LoadOptions();
    // Filled in only after the load, so a folder chosen by the user wins and an empty one falls
    // back to the default.
    if (Preferences::DataFolderPath.isEmpty())
        Preferences::DataFolderPath = GetDefaultDataFolder();
    if (Preferences::BackupFolderPath.isEmpty())
        Preferences::BackupFolderPath = GetDefaultBackupFolder();
    // About, Check for Update, Preferences and Quit stay in their own menus
    // here, so only a separator left standing at a menu's end goes.
    MainMenuBar::Instance()->RemoveDanglingSeparators();
    MenuBinding::UpdateMenus();
}

void App::Event_NewDocument()
{
    if (mInitialized)
        return;
    openMainWindow();
}

void App::Event_OpenDocument(const QString &path)
{
    if (mInitialized)
        return; // a second document while running is not opened
    // Stored before the window opens, so it is there when the window starts up. The path is made
    // absolute now, so a later change of the working directory does not alter which file is meant.
    InitialFilename = QFileInfo(path).absoluteFilePath();
    openMainWindow();
}

void App::Event_Activate()
{
    setSidebarActive(true);
}

void App::Event_Deactivate()
{
    setSidebarActive(false);
}

bool App::Event_CancelClose()
{
    return false;
}

void App::Event_Close()
{
}

void App::Event_EnableMenuItems()
{
    // On page 0 this handler enables nothing.
    if (CurrentPage == 0)
        return;
    using namespace MenuItems;
    for (QAction *item : {FilePassword(), FileSave(), ToolsNotes(), FileImportQif(), FileImportOfx(),
                          FileDirectConnect(), FileExportQif(), FilePrintChecks(), ToolsPortfolio(),
                          FileArchiveAccounts(), ToolsOnlineBillPay(), EditFind(), FileRestore(), ViewOverview(),
                          ViewToolsAndReports(), ViewConfiguration(), FileSaveAs(), FileBackup(),
                          ToolsBalanceForecast()})
        enable(item);
    // On the register page CSV import needs a chosen account that is not an investment account; on
    // the other pages it is offered regardless. The order of the tests avoids asking for the
    // account's type when it does not matter.
    if (CurrentPage != kRegisterPage || (CurrentAccountID != -1 && !currentAccountIsInvestment()))
        enable(FileImportCsv());
    if (const QWidget *front = MenuBinding::FrontWindow()) {
        const QString kind = QString::fromLatin1(front->metaObject()->className());
        // The front window is recognised by its class name as text, so renaming one of these
        // classes means changing the name here too, or Print stays off for it.
        if (kind == QLatin1String("BalanceForecastWindow2") || kind == QLatin1String("ReconcileWindow2") ||
            kind == QLatin1String("FindWindow"))
            enable(FilePrint());
    }
}
