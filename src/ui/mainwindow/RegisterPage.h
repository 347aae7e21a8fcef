#pragma once

#include "core/Money.h"
#include "ui/mainwindow/RegisterCommands.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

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
    // The register search in force (trimmed; empty: none): every build and
    // refresh of the list shows the rows it keeps and no others.
    virtual QString RegisterSearch() { return QString(); }
    // Carries out a search the user typed that still waits for its delay, so
    // that a command acts on the rows the user sees.
    virtual void ApplyPendingSearch() {}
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
    // by the preferred column, with balances and the register search applied,
    // and selects the newest row. Does nothing unless page 4 shows an account.
    // Asked for while a refresh of the list runs, it runs once after that one.
    void RefreshPage();
    // register: recompute the list's balance columns and store the current
    // account's balance in the cache; sidebar: redraw the sidebar's balances.
    void RefreshBalances(bool sidebar, bool registerList);
    // The one refresh after transactions changed, from this page or any other
    // window: each transaction's rows are written again from the file and put
    // in their places in the whole register by its one order (rows the search
    // hides counted), then the balance columns are walked again and the
    // current account's balance cached; with sidebar the sidebar's balances
    // are drawn again. Past a hundred transactions the register is rebuilt
    // instead when they are more than a sixteenth of its rows, or when more
    // than a few of their rows move (RegisterRowCommands::RebuildsFor).
    // Either way the list ends as a new build of the same view would show
    // it: the register's date range, Hide Reconciled and search applied, its
    // sort, and the selection and scroll position kept on the rows that are
    // still there. Asked for while a refresh runs (its reads let timers
    // and other windows in), it runs once after that one, never inside it.
    // Does nothing unless page 4 shows an account.
    void RefreshTransactions(const QList<int> &transactionIds, bool sidebar = true);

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

    // ---- commands on the selected rows, which the page owns (RegisterCommands.h) ----
    void MarkCleared(bool cleared) { m_commands->MarkCleared(cleared); }
    void DeleteTxBtn_Action() { m_commands->DeleteTxBtn_Action(); }
    // The Edit button: its popup, or the selected row opened at once when
    // suppressed or mNoEditPopup.
    void EditTxBtn_Action(bool suppressed) { m_commands->EditTxBtn_Action(suppressed || mNoEditPopup); }
    using BulkKind = RegisterRowCommands::BulkKind;
    void OpenSetBulkWindow(BulkKind kind) { m_commands->OpenSetBulkWindow(kind); }
    void ViewPayeeInfo() { m_commands->ViewPayeeInfo(); }
    bool CreateReminderFromTransaction() { return m_commands->CreateReminderFromTransaction(); }
    void CopyTransactions() { m_commands->CopyTransactions(); }
    void CutTransactions() { m_commands->CutTransactions(); }
    bool PasteTransactions() { return m_commands->PasteTransactions(); }
    bool CanPaste() const { return m_commands->CanPaste(); }
    QStringList EnabledMenuItems() { return m_commands->EnabledMenuItems(); }
    bool RunCommand(const QString &itemName) { return m_commands->RunCommand(itemName); }
    static void SetPayeeInfoOpener(std::function<void(int payeeId)> opener)
    {
        RegisterRowCommands::SetPayeeInfoOpener(std::move(opener));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // What the commands take from the page.
    class CommandsHost;
    bool AskYesNo(const QString &text, const QString &title = QString());
    void StoreSortPreferences();
    // Selects the first or last row and shows it (Ctrl+Home, Ctrl+End);
    // extend: from the current row to it (with Shift).
    void SelectAtEnd(bool last, bool extend);
    // The selected row scrolled into view once the list is on screen.
    void ScrollSelectionIntoViewWhenShown();
    // The register built for its date range and Hide Reconciled, sorted,
    // with balances and the search applied.
    void BuildList(bool sidebar);
    // The changed transactions' rows, row by row or by a rebuild, with the
    // selection, the current row and the top row kept by their row tags.
    void UpdateView(const QList<int> &transactionIds, bool sidebar);
    // The balances a walk of the list gave (or, without one, read again),
    // then the search: over the rows of the changed transactions when it
    // already stands and cannot find rows by their balances, else over
    // every row.
    // changedRows: where the rows of the changed transactions stand in the
    // full list, when the caller knows.
    void FinishBalancesAndSearch(const std::optional<Money> &balance, bool sidebar, const QList<int> &changed = {},
                                 const std::vector<int> *changedRows = nullptr);
    struct ViewState
    {
        // The selected rows' tags (a transfer into its own account shows two
        // rows of one tag): the numbers of own rows, the texts of the others;
        // and how many rows they were.
        QSet<int> selectedIds;
        QSet<QString> selected;
        int selectedRows = 0;
        // Where the selected rows and the current one stood.
        QList<int> selectedAt;
        int currentRow = -1;
        QString current;
        QString top;
        int topRow = 0;
        // The scroll bar's value and the rows shown, for the view to the pixel.
        int scrollValue = 0;
        int rowCount = 0;
    };
    ViewState CaptureView() const;
    void RestoreView(const ViewState &view);
    // Runs a refresh, or records it for after the one running; then runs
    // whatever was asked for meanwhile, once.
    void RunRefresh(const QList<int> &transactionIds, bool sidebar, bool newPage);

    std::unique_ptr<RegisterPageHost> m_ownedHost;
    RegisterPageHost &m_host;
    QTimer *m_doubleClickTimer;
    QPointer<QWidget> m_viewport;
    // The list itself, for its keys: Return opens the selected row, Delete
    // deletes the selection.
    QPointer<QWidget> m_listKeys;
    // A register built while its page was hidden lays its rows out only when
    // it shows: the newest row is scrolled into view again then.
    bool m_newestPending = false;
    // A refresh of the list is running; what was asked for meanwhile.
    bool m_refreshing = false;
    struct PendingRefresh
    {
        bool newPage = false;
        bool sidebar = false;
        QList<int> transactions;
        bool Any() const { return newPage || !transactions.isEmpty(); }
    } m_pending;
    std::function<QAction *(QMenu &menu, const QPoint &at)> m_popupRunner;
    // The commands reach the page through m_commandsHost: it goes after them.
    std::unique_ptr<CommandsHost> m_commandsHost;
    std::unique_ptr<RegisterRowCommands> m_commands;
};
