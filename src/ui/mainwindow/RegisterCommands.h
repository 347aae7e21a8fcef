#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QPoint;
class QWidget;
class RegisterListBox;
class ThemedListBox;

namespace UIHelpers {

// Stores the cleared mark of one register row (its own side of the
// transaction, of a transfer or of a split line, as account sees it) and
// brings the row's cleared cell in line. A reconciled row is never marked
// cleared again. alreadyToggled: the user's click has turned the check box
// already. A database error (already shown) leaves the stored mark and puts
// the cell back to it; the answer is then false.
bool MarkTransactionCleared(int row, bool cleared, bool alreadyToggled, ThemedListBox &list, int column,
                            int account);

} // namespace UIHelpers

// What the row commands need of the register page that owns them: its list
// and window, the balance cache, the page's refresh and transaction form, its
// questions and its way of showing a popup.
class RegisterRowCommandsHost
{
public:
    virtual ~RegisterRowCommandsHost();

    // The window that owns the list: parent of questions and the popup.
    virtual QWidget *PageWindow() = 0;
    virtual RegisterListBox *RegisterList() = 0;
    virtual void StoreAccountBalance(int accountId, Money balance) = 0;
    virtual void RefreshBalances(bool sidebar, bool registerList) = 0;
    // Puts the rows of changed transactions back in their places and walks the balances.
    virtual void RefreshTransactions(const QList<int> &transactionIds, bool sidebar) = 0;
    virtual void OpenTransaction(const QString &itemId, int row, bool cleared, bool hideAddMore, bool inWindow,
                                 int focusColumn) = 0;
    // Opens the selected row, the focus in the column under the pointer.
    virtual void EditSelectedRow() = 0;
    // True for Yes.
    virtual bool AskYesNo(const QString &text, const QString &title) = 0;
    // Shows a built popup and answers the chosen item (none: null).
    virtual QAction *RunPopup(QMenu &menu, const QPoint &at) = 0;
    // Carries out a register search still waiting for its delay: a command
    // then acts on the rows the user sees.
    virtual void ApplyPendingSearch() {}
};

// The register page's commands on its selected rows: marking cleared,
// deleting, the Edit button's popup, bulk changes, payee info, a reminder
// made from a transaction, and the transaction clipboard (copy, cut, paste).
// Each tells the user to select rows first when none is, and runs its
// changes in one database transaction that a database error (already shown)
// rolls back whole. Every account whose balance a change moves has its cached
// balance and sidebar figure refreshed.
class RegisterRowCommands final
{
public:
    explicit RegisterRowCommands(RegisterRowCommandsHost &host);
    ~RegisterRowCommands();
    // Up to this many changed transactions the one refresh finds each one's
    // rows; past it, and past a sixteenth of the register's rows (a row's
    // refresh costs about what sixteen rows of a build cost), it builds the
    // register again. So a change of many rows of a long register costs what
    // the change costs, not what the register costs.
    static constexpr int kRowByRowLimit = 100;
    static bool RebuildsFor(int changedTransactions, int registerRows)
    {
        return changedTransactions > kRowByRowLimit && changedTransactions > registerRows / 16;
    }
    // Past the row-by-row limit, this many rows that move (each a pass over
    // the list) make the refresh build the register again instead.
    static constexpr int kMovedRowLimit = 24;
    RegisterRowCommands(const RegisterRowCommands &) = delete;
    RegisterRowCommands &operator=(const RegisterRowCommands &) = delete;

    void MarkCleared(bool cleared);
    // Stores the cleared mark of each of the rows, as the shown account sees
    // it (a reconciled row is never marked cleared again), in one database
    // transaction of one statement per table; then the one refresh brings
    // the rows and every window showing them along: up to kRowByRowLimit
    // transactions it writes their rows again from the file, past it it
    // writes the stored marks into their rows (a mark changes nothing else)
    // and walks the cleared balances once. False, with every mark as it
    // was, when the database transaction failed (the error shown) and was
    // rolled back.
    bool StoreClearedMarks(const QList<int> &rows, bool cleared);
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
    // Stores the cached balance of each account but the shown one (the
    // register's own walk stores that), read in one grouped query.
    void StoreBalancesOf(const QList<int> &accounts);

private:
    struct Clipboard;
    // Deletes the transactions of the selected rows inside one database
    // transaction, then takes their rows out of the list and refreshes the
    // balances of every account they touched. False after a rollback.
    bool DeleteSelectedTransactions();
    QList<int> SelectedTransactionIds() const;
    // Brings every figure on screen up to date after the register changed
    // the given transactions (the rows of one deleted since go), through the
    // main window's one refresh, so the sidebar, reports and find windows
    // follow; without a main window the register refreshes itself.
    void TransactionsChanged(const QList<int> &transactionIds, const QList<int> &accounts, bool sidebar);
    // Asks before a split line of another account's transaction takes that
    // whole transaction with it; true to go on.
    bool ConfirmWholeTransactions(const QString &verb);
    bool AskYesNo(const QString &text, const QString &title = QString());

    RegisterRowCommandsHost &m_host;
    std::unique_ptr<Clipboard> m_clipboard;
    int m_typeCacheAccount = -1;
    int m_typeCacheType = 0;
    const void *m_typeCacheFile = nullptr;
};
