#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class ThemedListBox;

// The kinds of record UIHelpers::OpenItemWindow opens an editor for.
enum ItemKind : int
{
    ItemKindAccount = 0,
    ItemKindTransaction = 1,
    ItemKindReminder = 2,
    ItemKindBudget = 3,
    ItemKindCategory = 4,
    ItemKindPayee = 5,
    ItemKindNumberItem = 6,
    ItemKindImportFilter = 7,
};

namespace UIHelpers {

// The item id that asks for a new record.
inline const QString NewItemId = QStringLiteral("-1");

// Everything OpenItemWindow takes besides the item id and kind; each field
// matters only for the kinds named.
struct OpenItemArgs
{
    QString name;                  // category: the proposed name of a new one
    int reminderId = -1;           // transaction: the reminder whose transaction is entered
    int accountId = -1;            // transaction: the account whose register it belongs to
    bool cleared = false;          // transaction: presets the Cleared box
    bool autoRecord = false;       // transaction: record without showing the form
    bool hideAddMore = false;      // transaction windows and reminders: no Add More button
    ThemedListBox *list = nullptr; // transaction: the register list it is edited from
    int row = -1;                  // transaction: its row in list
    QWidget *parentWindow = nullptr; // transaction: the window that holds list
    bool forceWindow = false;      // transaction: never inline
    int transactionId = -1;        // reminder: the transaction a new reminder copies
    int column = -1;               // inline transaction: the clicked column, first focus
};

// Opens the editor of a record by its kind and waits until it has closed.
// Answers the editor's ButtonResult (0 recorded, 1 cancelled or nothing
// opened, 2 Add More, 3 a reminder's transaction skipped); 0 for the import
// filter editor, which reports no outcome, and for an unknown kind. A
// transaction opens inline over its register row unless a window is called
// for (a reminder, automatic recording, the "use form" option, forceWindow,
// an investment transaction outside the register on show); while an inline
// editor is open, any further transaction editor only beeps and answers 1.
// A DatabaseException of the investment test reaches the caller.
int OpenItemWindow(const QString &itemId, int kind, const OpenItemArgs &args = {});

// The editors, as the issues that build them register them. An editor not
// registered yet opens nothing and answers 1.
enum class ItemEditor
{
    Account,
    Reminder,
    Budget,
    Category,
    Payee,
    NumberItem,
    ImportFilter,
    TransactionWindow,
    InvestmentTransactionWindow,
    InlineTransactionWindow,
    InlineInvestmentTransactionWindow,
};

// What a factory receives: the item id as given and as an integer (its
// leading number, so a split row's tag gives its transaction id), the row the
// editor lies over (inline editors; -1 for windows) and the caller's arguments.
struct ItemEditorRequest
{
    QString itemId;
    int id = -1;
    int row = -1;
    bool isInline = false;
    OpenItemArgs args;
};

// Creates the editor, hidden; the dispatch shows it modally and deletes it.
using ItemEditorFactory = std::function<QWidget *(const ItemEditorRequest &request)>;
void RegisterItemEditor(ItemEditor editor, ItemEditorFactory factory);
// Whether an editor is registered, so a button that would open it can be
// disabled rather than silently doing nothing.
bool HasItemEditor(ItemEditor editor);

// Records a transaction window's transaction without showing it (its Record
// button pushed in code); used for reminders recorded automatically.
using TransactionRecorder = std::function<void(QWidget *transactionWindow)>;
void RegisterTransactionRecorder(TransactionRecorder recorder);

// The one refresh after transactions were written, whichever window wrote
// them: the main window installs it and brings every figure on screen up to
// date from it (balances, the register, reports, search results).
// transactionIds are the transactions written (one deleted since stands for
// its rows to go), accountIds every account whose balance they moved, before
// the change and after it. The transaction editors' dispatch runs it after
// every form that recorded, so no window that opens one can leave it out.
using TransactionsChangedRefresh =
    std::function<void(const QList<int> &transactionIds, const QList<int> &accountIds)>;
void RegisterTransactionsChangedRefresh(TransactionsChangedRefresh refresh);
// Runs the installed refresh; nothing when none is installed.
void TransactionsChanged(const QList<int> &transactionIds, const QList<int> &accountIds);
// True once a refresh is installed; a register shown without the main window
// (in a test) then refreshes itself.
bool HasTransactionsChangedRefresh();

// The leading decimal number of an item id ("-1" gives -1, "12;3" gives 12,
// a text without one 0).
int ItemIdNumber(const QString &itemId);

} // namespace UIHelpers
