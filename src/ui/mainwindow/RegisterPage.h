#pragma once

#include "app/core/Money.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPoint;
class QTimer;
class QWidget;
class RegisterListBox;

// What the register page needs of the window that shows it (the main window):
// its register list, its balance cache and sidebar, its Edit button and menus.
class RegisterPageHost
{
public:
    virtual ~RegisterPageHost();

    // The window that owns the list: parent of questions, forms and inline editors.
    virtual QWidget *PageWindow() = 0;
    virtual RegisterListBox *RegisterList() = 0;
    // The cache of account balances the sidebar and overview draw from.
    virtual void StoreAccountBalance(int accountId, Money balance) = 0;
    // Redraws the sidebar's balances from that cache.
    virtual void PopulateContentsListBalances() = 0;
    // Pushes the register's Edit button, as a click would.
    virtual void PushEditTxBtn() = 0;
    // The Edit menu, and the View menu's Payee Info item.
    virtual QMenu *EditMenu() = 0;
    virtual QAction *ViewPayeeInfoItem() = 0;
    // Brings every menu item's enabled state up to date.
    virtual void UpdateMenus() = 0;
    // Runs the handler bound to a menu item's name, as choosing it from the menu bar does.
    virtual void RunMenuItem(const QString &name) = 0;
    // The portfolio window (modal).
    virtual void OpenPortfolio() = 0;
    // The window's timer that carries out a double-click; none: the page keeps its own.
    virtual QTimer *DoubleClickTimerControl() { return nullptr; }
};

// The register page of the main window: building the register of the current
// account, its balances, opening transactions from it, and the list's events.
// All of it runs on the interface thread; database errors have been shown by
// the fail-safe wrappers and end the action (DatabaseException passes on to
// the application's handler unless a step below says otherwise).
class RegisterPage final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RegisterPage)

public:
    // Wires itself to the host's register list.
    explicit RegisterPage(RegisterPageHost &host, QObject *parent = nullptr);
    // The same, keeping the host for its own lifetime.
    explicit RegisterPage(std::unique_ptr<RegisterPageHost> host, QObject *parent = nullptr);
    ~RegisterPage() override;

    // Builds the register of App::CurrentAccountID for its date range, sorted
    // by the preferred column, with balances, and selects the newest row.
    // Does nothing unless page 4 shows an account.
    void RefreshPage();
    // register: recompute the list's balance columns and store the current
    // account's balance in the cache; sidebar: redraw the sidebar's balances.
    void RefreshBalances(bool sidebar, bool registerList);

    // Opens a transaction ("-1" new, a row tag as text) in the transaction
    // form after the questions that come first, waits for it, then rewrites
    // the transaction's rows and refreshes the balances of every account it
    // touched before or after the edit.
    void OpenTransaction(const QString &itemId, int row, bool cleared, bool hideAddMore, bool inWindow,
                         int focusColumn);
    // The Add button: a new transaction (after asking in a closed account).
    void AddTxBtn_Action();
    // The Edit button without its popup (a double-click, Edit > Edit Item):
    // opens the selected row, the focus in the column under the pointer.
    void EditSelectedRow();
    // The selected row's transaction, opened from the keyboard (no column).
    void OpenSelectedRowFromKeyboard();
    bool mNoEditPopup = false;

    // Events of the register list.
    void RegisterList_Open();
    void RegisterList_CellAction(int row, int column);
    void RegisterList_DoubleClick();
    void DoubleClickTimer_Action();
    // True refuses the sort.
    bool RegisterList_HeaderPressed(int column);
    void RegisterList_HeaderResized(int column);
    void RegisterList_Scrolled();
    // The contextual menu's items (name and text) as they stand now.
    QList<QPair<QString, QString>> ContextMenuItems();
    // Shows the contextual menu at a global position and runs the chosen item.
    void ShowContextMenu(const QPoint &globalPosition);

    QTimer *DoubleClickTimer() const { return m_doubleClickTimer; }
    // How a built popup is shown (tests answer it); by default QMenu::exec.
    void SetPopupRunner(std::function<QAction *(QMenu &menu, const QPoint &at)> runner)
    {
        m_popupRunner = std::move(runner);
    }

    // The accounts a transaction touches: the account it is written in and
    // the accounts its category or split lines transfer to.
    static QList<int> TouchedAccounts(int transactionId);

    // ---- commands on the selected rows (RegisterCommands.cpp) ----
    // Each tells the user to select rows first when none is, and runs its
    // changes in one database transaction that a database error (already
    // shown) rolls back whole. Every account whose balance a change moves has
    // its cached balance and sidebar figure refreshed.
    void MarkCleared(bool cleared);
    // Deletes the selected rows' transactions after the user agreed.
    void DeleteTxBtn_Action();
    // The Edit button: its popup of row commands, or with suppressed (a
    // double-click, Edit > Edit Item) the selected row opened at once.
    void EditTxBtn_Action(bool suppressed);
    enum class BulkKind { Category, Memo, Number, Payee };
    // Asks for the value and sets it on every selected row's transaction.
    void OpenSetBulkWindow(BulkKind kind);
    void ViewPayeeInfo();
    // False when no account is shown or no row is selected.
    bool CreateReminderFromTransaction();
    // The transaction clipboard: copies of the selected rows' transactions,
    // each once, kept for Paste into any register of the same open file.
    void CopyTransactions();
    void CutTransactions();
    // False when nothing was pasted (a database error rolled the paste back).
    bool PasteTransactions();
    bool CanPaste() const;
    // The names of the menu items these commands enable on the page as it
    // stands (the Edit menu's row commands, View > Payee Info). Reads the
    // data file only when another account is shown.
    QStringList EnabledMenuItems();
    // Runs the command of a menu item or popup item name; false off the
    // register page, for a name that is not one of these commands, and for a
    // paste that stored nothing, so the item's other handlers may run.
    bool RunCommand(const QString &itemName);
    // How the payee card opens (the card's window registers itself here);
    // without one the payee opens in its editor.
    static void SetPayeeInfoOpener(std::function<void(int payeeId)> opener);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Clipboard;
    // Deletes the transactions of the selected rows inside one database
    // transaction, then takes their rows out of the list and refreshes the
    // balances of every account they touched. False after a rollback.
    bool DeleteSelectedTransactions();
    QList<int> SelectedTransactionIds() const;
    // Asks before a split line of another account's transaction takes that
    // whole transaction with it; true to go on.
    bool ConfirmWholeTransactions(const QString &verb);
    void StoreBalancesOf(const QList<int> &accounts);
    std::shared_ptr<Clipboard> m_clipboard; // shared: complete only where the commands live
    int m_typeCacheAccount = -1;
    int m_typeCacheType = 0;
    const void *m_typeCacheFile = nullptr;

    bool AskYesNo(const QString &text, const QString &title = QString());
    void StoreSortPreferences();

    std::unique_ptr<RegisterPageHost> m_ownedHost;
    RegisterPageHost &m_host;
    QTimer *m_doubleClickTimer;
    QPointer<QWidget> m_viewport;
    // The list itself, for its keys: Return opens the selected row, Delete
    // deletes the selection.
    QPointer<QWidget> m_listKeys;
    std::function<QAction *(QMenu &menu, const QPoint &at)> m_popupRunner;
};
