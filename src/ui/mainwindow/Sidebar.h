#pragma once

#include "core/Money.h"

#include <QHash>
#include <QString>

class ContentsList;

// Each account's current balance in its own currency, by account id. Filled
// at every sidebar rebuild; the register and transaction commands overwrite
// single entries after edits. Readers never query balances themselves.
using AccountBalanceDict = QHash<int, Money>;

// What the sidebar needs of the main window: the preparation of each page,
// the title, the page panel and the register page's controls. The main window
// implements it; tests record the calls.
class SidebarHost
{
public:
    virtual ~SidebarHost();

    // While true, a selection change does nothing (set around a selection from
    // code that must not prepare the page again).
    virtual bool NoRefreshRight() const = 0;
    virtual void CloseInlineWindows() = 0;
    virtual void HideSearchField(bool hide) = 0;
    virtual void UpdateOverviewPage() = 0;
    virtual void PopulateReportLists() = 0;
    virtual void LoadSavedReport(int reportId) = 0;
    virtual void RefreshPage() = 0;
    // Reconcile for every account but an investment account, Portfolio for that.
    virtual void ShowRegisterButtons(bool reconcile, bool portfolio) = 0;
    virtual void PopulateConfigurationLists() = 0;
    virtual void UpdateWindowTitle(const QString &section) = 0;
    virtual void RefreshBalances(bool sidebar, bool registerList) = 0;
    // Shows page 0 to 4 in the page panel.
    virtual void ShowPage(int page) = 0;
    virtual void ResetSearchField() = 0;
    virtual void FocusRegisterList() = 0;
};

// The sidebar's logic over the list: building its rows and folders, filling
// the balance dictionary, writing the balance column, remembering which
// folders are open, and switching the page when the selection changes.
// Database errors are shown by the fail-safe wrappers and thrown on as
// DatabaseException; nothing here catches them, so an interrupted rebuild
// keeps the rows it had added.
class Sidebar final
{
public:
    // Opening a folder of the list adds its children from then on. The owner
    // connects the list's selection change to ContentsList_Change, which it
    // also calls itself when a row is chosen again.
    Sidebar(ContentsList &list, AccountBalanceDict &balances, SidebarHost &host);
    Sidebar(const Sidebar &) = delete;
    Sidebar &operator=(const Sidebar &) = delete;

    // Rebuilds every row and refills the balance dictionary; opens each folder
    // as its preference says. Leaves no row selected. Needs an open data file.
    void PopulateContentsList();
    // Adds the children of the folder at row (raised when a folder opens).
    void ContentsList_ExpandRow(int row);
    // Copies the open state of each folder into its preference.
    void RememberContentsListExpanded();
    // Writes column 1: each account's balance in its own currency, each
    // account-type folder's total in the base currency.
    void PopulateContentsListBalances();
    // The page switch for the selected row: decides the page and account from
    // the row's tag, prepares the page, and shows it.
    void ContentsList_Change();

    // The folder caption of an account type 0 to 6, empty for any other.
    static QString FolderCaption(int accountType);

private:
    void StoreBalance(int accountId);

    ContentsList &m_list;
    AccountBalanceDict &m_balances;
    SidebarHost &m_host;
    // During a rebuild each account's balance was just read; a folder opened
    // by the rebuild uses that value instead of reading it a second time.
    bool m_rebuilding = false;
};
