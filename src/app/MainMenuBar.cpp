/*
 * Builds the menu bar from tables of rows and keeps its items' enabled state. The constructor runs
 * the five menu methods, and buildMenu turns their rows into named actions whose trigger, except
 * for Quit, passes the item's name to MenuBinding::Run. Before a menu shows,
 * MenuBinding::UpdateMenus calls ResetEnabling, which restores the AutoEnable values stored here,
 * and then lets enable handlers switch further items on. Names tie the tables to handlers and
 * lookups, so renaming a row means changing the code that uses the name.
 */
#include "app/MainMenuBar.h"

#include "app/MenuBinding.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

namespace {

// Turns null by itself when the bar is destroyed, for example along with the main window that owns
// it, so Instance() then builds a new bar instead of returning a dead pointer.
QPointer<MainMenuBar> g_instance;

enum class Kind { Plain, Separator, About, Preferences, Quit };

struct ItemSpec
{
    const char *name;
    const char *caption; // nullptr for a separator
    const char *shortcut; // portable text, Ctrl standing for the Command key
    bool autoEnable;
    Kind kind = Kind::Plain;
};

// Separators count as auto-enabled, so ResetEnabling leaves them on.
ItemSpec sep(const char *name)
{
    return {name, nullptr, "", true, Kind::Separator};
}

QMenu *buildMenu(MainMenuBar *bar, const char *name, const char *caption, std::initializer_list<ItemSpec> items)
{
    auto *menu = new QMenu(QString::fromLatin1(caption), bar);
    menu->setObjectName(QString::fromLatin1(name));
    // FindItem and FindMenu compare the name of the menu's action, not of the menu, so the action
    // needs it as well.
    menu->menuAction()->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setProperty("AutoEnable", true);
    bar->addMenu(menu);
    for (const ItemSpec &item : items) {
        QAction *action = nullptr;
        if (item.kind == Kind::Separator) {
            action = menu->addSeparator();
        } else {
            action = menu->addAction(QString::fromUtf8(item.caption));
            const QString shortcut = QString::fromLatin1(item.shortcut);
            if (shortcut == QLatin1String("Ctrl+Enter")) {
                // Both the main Return key and the keypad's Enter.
                action->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
            } else if (!shortcut.isEmpty()) {
                action->setShortcut(QKeySequence::fromString(shortcut, QKeySequence::PortableText));
            }
            // Shortcuts act from every window of the program, as on a
            // single application menu bar; modal dialogs still block them.
            action->setShortcutContext(Qt::ApplicationShortcut);
            // On macOS Qt moves items with the first three roles into the application menu. NoRole
            // is set explicitly because Qt would otherwise guess from the caption and could take
            // "&Configuration..." for the preferences item. UpdateMenus also relies on QuitRole to
            // leave the quit item enabled without a bound handler.
            action->setMenuRole(item.kind == Kind::About         ? QAction::AboutRole
                                : item.kind == Kind::Preferences ? QAction::PreferencesRole
                                : item.kind == Kind::Quit        ? QAction::QuitRole
                                                                 : QAction::NoRole);
            // closeAllWindows stops at a window that refuses, such as a notes window whose text
            // could not be saved, and the program then stays open.
            if (item.kind == Kind::Quit) {
                // The platform's quit: every window is asked to close, and the
                // main window's close decides whether the program ends.
                QObject::connect(action, &QAction::triggered, bar, [] { QApplication::closeAllWindows(); });
            } else {
                // The lambda outlives the row, so it holds its own copy of the name.
                const QString itemName = QString::fromLatin1(item.name);
                QObject::connect(action, &QAction::triggered, bar, [itemName] { MenuBinding::Run(itemName); });
            }
        }
        action->setObjectName(QString::fromLatin1(item.name));
        // ResetEnabling reads this value back later: FileSave begins off and returns to off,
        // FileOpen returns to on.
        action->setProperty("AutoEnable", item.autoEnable);
        action->setEnabled(item.autoEnable);
    }
    // Menus and shortcuts come up to date just before they are used.
    QObject::connect(menu, &QMenu::aboutToShow, bar, [] { MenuBinding::UpdateMenus(); });
    return menu;
}

} // namespace

// The bar is created without a parent; the main window becomes its owner through setMenuBar. Being
// a widget, it needs the QApplication to exist before the first call.
MainMenuBar *MainMenuBar::Instance()
{
    if (!g_instance)
        g_instance = new MainMenuBar();
    return g_instance;
}

MainMenuBar::MainMenuBar(QWidget *parent)
    : QMenuBar(parent)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    Untitled4();
}

void MainMenuBar::Untitled0()
{
    buildMenu(this, "FileMenu", "&File",
              {
                  {"FileNew", "&New...", "Ctrl+N", true},
                  {"FileOpen", "&Open...", "Ctrl+O", true},
                  {"FileOpenRemoteFile", "Open Remote File...", "", true},
                  sep("UntitledSeparator4"),
                  {"FileCloseWindow", "Close Window", "Ctrl+W", true},
                  sep("UntitledSeparator13"),
                  {"FileSave", "&Save", "Ctrl+S", false},
                  {"FileSaveAs", "Save &As...", "", false},
                  sep("UntitledSeparator0"),
                  {"FilePageSetup", "Page Set&up...", "", true},
                  {"FilePrint", "&Print...", "Ctrl+P", false},
                  {"FilePrintChecks", "Print Checks...", "", false},
                  sep("UntitledSeparator14"),
                  {"FileImportOfx", "Import OFX/QFX...", "", false},
                  {"FileImportQif", "Import QIF...", "", false},
                  {"FileImportCsv", "Import CSV...", "", false},
                  {"FileDirectConnect", "Direct Connect...", "", false},
                  sep("UntitledSeparator19"),
                  {"FileExportQif", "Export QIF...", "", false},
                  sep("UntitledSeparator20"),
                  {"FileArchiveAccounts", "Archive Accounts", "", false},
                  sep("UntitledSeparator3"),
                  {"FileBackup", "&Backup...", "", false},
                  {"FileRestore", "Res&tore...", "", true},
                  sep("UntitledSeparator5"),
                  {"FilePassword", "Password...", "", false},
                  sep("UntitledSeparator6"),
                  {"FileQuit", "&Quit", "Ctrl+Q", true, Kind::Quit},
              });
}

// No command here is auto-enabled, so after a reset they are all off until enable handlers name
// the items they can serve. The Ctrl+Enter of EditViewItem is the text buildMenu expands to two
// keys.
void MainMenuBar::Untitled1()
{
    buildMenu(this, "EditMenu", "&Edit",
              {
                  {"EditAddItem", "Add &Item...", "Ctrl+I", false},
                  {"EditEditItem", "&Edit Item...", "Ctrl+Shift+I", false},
                  {"EditViewItem", "&View Item", "Ctrl+Enter", false},
                  sep("UntitledSeparator11"),
                  {"EditCut", "Cu&t", "Ctrl+X", false},
                  {"EditCopy2", "&Copy", "Ctrl+C", false},
                  {"EditCopytoSpreadsheet", "Copy to Spreadsheet", "Ctrl+L", false},
                  {"EditPaste", "&Paste", "Ctrl+V", false},
                  {"EditDelete", "&Delete", "", false},
                  sep("UntitledSeparator9"),
                  {"EditSetCategory", "Set Category...", "", false},
                  {"EditSetPayee", "Set Payee...", "", false},
                  {"EditSetNumber", "Set Number...", "", false},
                  {"EditSetMemo", "Set Memo...", "", false},
                  sep("UntitledSeparator1"),
                  {"EditMarkCleared", "&Mark Items as Cleared", "Ctrl+=", false},
                  {"EditMarkUncleared", "Mark Items as &Uncleared", "Ctrl+Backspace", false},
                  sep("UntitledMenu0"),
                  {"EditFind", "Find...", "Ctrl+F", false},
                  sep("UntitledSeparator17"),
                  {"EditSelectAll", "Select &All", "Ctrl+A", false},
                  {"EditDeselectAll", "De&select All", "Ctrl+Shift+A", false},
              });
}

void MainMenuBar::Untitled2()
{
    buildMenu(this, "ViewMenu", "&View",
              {
                  {"ViewOverview", "&Overview...", "Ctrl+1", false},
                  {"ViewToolsAndReports", "&Reports...", "Ctrl+2", false},
                  {"ViewConfiguration", "&Configuration...", "Ctrl+3", false},
                  sep("UntitledSeparator7"),
                  {"ViewPayeeInfo", "Payee &Info", "", false},
              });
}

void MainMenuBar::Untitled3()
{
    buildMenu(this, "ToolsMenu", "&Tools",
              {
                  {"ToolsReconcile", "&Reconcile...", "", false},
                  sep("UntitledSeparator2"),
                  {"ToolsBalanceForecast", "Balance &Forecast...", "", false},
                  sep("UntitledSeparator8"),
                  {"ToolsNotes", "Notes...", "Ctrl+J", false},
                  {"ToolsCalculator", "&Calculator", "Ctrl+K", true},
                  sep("UntitledSeparator"),
                  {"ToolsPortfolio", "Portfolio...", "Ctrl+U", false},
                  sep("UntitledSeparator18"),
                  {"ToolsCurrencies", "Currencies...", "", false},
                  sep("UntitledSeparator10"),
                  {"ToolsOnlineBillPay", "Online Bill Pay...", "", false},
                  sep("UntitledSeparator23"),
                  {"ToolsOptions", "&Preferences...", "", true, Kind::Preferences},
              });
}

// The closing separator has nothing after it; RemoveDanglingSeparators takes it out unless items
// have been added behind it by then.
void MainMenuBar::Untitled4()
{
    buildMenu(this, "HelpMenu", "&Help",
              {
                  {"HelpSupport", "&Get Support", "", true},
                  {"HelpFeedback", "&Report Bug/Suggestion", "", true},
                  {"HelpLicenseAgreement", "&License Agreement", "", true},
                  sep("UntitledSeparator21"),
                  {"HelpAbout", "&About Coinquill", "", true, Kind::About},
                  {"HelpUpdate", "&Check for Update...", "", true},
                  sep("UntitledSeparator22"),
              });
}

// Searches one level deep in bar order and returns the first match, testing a menu's own name
// before its items. Names must therefore stay unique across the bar, separators included, or the
// later one cannot be reached.
QAction *MainMenuBar::FindItem(const QString &name) const
{
    for (QAction *menuAction : actions()) {
        if (menuAction->objectName() == name)
            return menuAction;
        if (QMenu *menu = menuAction->menu()) {
            for (QAction *item : menu->actions()) {
                if (item->objectName() == name)
                    return item;
            }
        }
    }
    return nullptr;
}

// Looks at the top level only, so an item name such as FileSave gives nullptr.
QMenu *MainMenuBar::FindMenu(const QString &name) const
{
    for (QAction *menuAction : actions()) {
        if (menuAction->objectName() == name)
            return menuAction->menu();
    }
    return nullptr;
}

// Only switches on; the way back is ResetEnabling, so an enable handler has to call this again on
// each update.
void MainMenuBar::EnableItem(const QString &name)
{
    if (QAction *item = FindItem(name))
        item->setEnabled(true);
}

void MainMenuBar::ResetEnabling()
{
    for (QAction *menuAction : actions()) {
        if (QMenu *menu = menuAction->menu()) {
            // An action without the property reads as false, so an item added to a menu elsewhere
            // needs AutoEnable set, or a reset turns it off.
            for (QAction *item : menu->actions())
                item->setEnabled(item->property("AutoEnable").toBool());
        }
    }
}

// Deletes the separators it removes, so pointers to them obtained earlier become invalid.
// Separators between two commands stay: in the Help menu UntitledSeparator22 goes and
// UntitledSeparator21 remains.
void MainMenuBar::RemoveDanglingSeparators()
{
    for (QAction *menuAction : actions()) {
        QMenu *menu = menuAction->menu();
        if (!menu)
            continue;
        // A copy of the list, shortened in step with the menu, so removing actions does not
        // disturb the loops. With nothing but separators in a menu, the first loop empties the
        // list and the second does nothing.
        QList<QAction *> items = menu->actions();
        while (!items.isEmpty() && items.constFirst()->isSeparator()) {
            QAction *separator = items.takeFirst();
            menu->removeAction(separator);
            // removeAction only detaches the action from the menu; without the delete it would
            // live on as the menu's child.
            delete separator;
        }
        while (!items.isEmpty() && items.constLast()->isSeparator()) {
            QAction *separator = items.takeLast();
            menu->removeAction(separator);
            delete separator;
        }
    }
}
