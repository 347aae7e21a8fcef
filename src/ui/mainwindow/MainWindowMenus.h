#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class MainWindow;

// The menu commands the main window handles itself (the page, the register
// and its selected rows), each with its handler and the rule that enables
// it. The application binds them to the menu bar by item name while the main
// window is in front; this file is the one place where a command of the main
// window is added.
namespace MainWindowMenus {

// What the enabling rules read. Everything comes from state the window
// already holds, so bringing the menus up to date (before every shortcut is
// matched) never reads the data file.
struct MenuState
{
    int currentPage = 0;     // App::CurrentPage
    int panelPage = 0;       // the page the page panel shows
    int reportPanelPage = 0; // 0 no report, 1 report list, 2 chart, 3 list with details
    int accountId = -1;      // App::CurrentAccountID
    int accountType = -1;    // the current account's type, -1 for none
    bool registerRowSelected = false;
    bool overviewRowSelected = false; // a row of the budget or the reminder list
    bool copiedTransactions = false;  // Edit > Copy or Cut holds transactions
};

struct Command
{
    QString item;
    // Null until the command's window or action exists; such a command is
    // neither bound nor enabled.
    std::function<bool()> handler;
    // Null for items that the window never enables (the application or the
    // menu bar enables them, or they are not in the menu bar).
    std::function<bool(const MenuState &)> enabled;
};

MenuState StateOf(MainWindow &window);

// The main window's commands in binding order.
QList<Command> Commands(MainWindow &window);

// Items the window enables for a state: all whose rule holds, or only those
// with a handler (what the menu bar shows).
QStringList ItemsToEnable(const QList<Command> &commands, const MenuState &state, bool boundOnly = true);

} // namespace MainWindowMenus
