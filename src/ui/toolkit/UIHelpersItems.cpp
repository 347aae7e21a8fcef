#include "ui/toolkit/UIHelpersItems.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/RecordMaintenance.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QHash>
#include <QPointer>
#include <QWidget>


namespace UIHelpers {

namespace {

constexpr int kInvestmentAccountType = 6;

QHash<ItemEditor, ItemEditorFactory> &factories()
{
    static QHash<ItemEditor, ItemEditorFactory> registered;
    return registered;
}

TransactionRecorder &recorder()
{
    static TransactionRecorder registered;
    return registered;
}

TransactionsChangedRefresh &changedRefresh()
{
    static TransactionsChangedRefresh registered;
    return registered;
}

// Deletes the editor once the dispatch is done with it, also when a
// DatabaseException passes through; an editor that deleted itself when it
// closed is not deleted again.
class EditorPtr
{
public:
    explicit EditorPtr(QWidget *window)
        : m_window(window)
    {
    }
    ~EditorPtr() { delete m_window.data(); }
    EditorPtr(const EditorPtr &) = delete;
    EditorPtr &operator=(const EditorPtr &) = delete;
    EditorPtr(EditorPtr &&) = default;

    QWidget *get() const { return m_window.data(); }
    explicit operator bool() const { return !m_window.isNull(); }

private:
    QPointer<QWidget> m_window;
};

EditorPtr createEditor(ItemEditor editor, const ItemEditorRequest &request)
{
    const ItemEditorFactory factory = factories().value(editor);
    return EditorPtr(factory ? factory(request) : nullptr);
}

int buttonResultOf(QWidget *window)
{
    if (const auto *dialog = qobject_cast<ButtonResultWindow *>(window))
        return dialog->ButtonResult;
    return 0;
}

// Runs a record editor modally, one of its class at a time.
int runEditor(ItemEditor editor, const ItemEditorRequest &request)
{
    EditorPtr window = createEditor(editor, request);
    if (!window)
        return ButtonResultCancel;
    return OpenWindow(window.get(), true, true, nullptr);
}

QString heading(const ThemedListBox &list, int column)
{
    return list.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The register's Debit, Credit and Balance list columns (0-based).
void setAmountHeadings(ThemedListBox &list, const QString &debit, const QString &credit, const QString &balance)
{
    list.SetHeading(Preferences::AmountColumnIndex() - 1, debit);
    list.SetHeading(Preferences::AmountColumnIndex(), credit);
    list.SetHeading(Preferences::BalanceColumnIndex() - 1, balance);
}

int openTransactionEditor(const QString &itemId, const OpenItemArgs &args)
{
    // One inline editor at a time, and no other transaction editor beside it.
    if (InlineEditorWindow::AnyOpen()) {
        Interaction::current().beep();
        return ButtonResultCancel;
    }

    ItemEditorRequest request;
    request.itemId = itemId;
    request.id = ItemIdNumber(itemId);
    request.args = args;

    bool investment = false;
    if (const std::shared_ptr<AppDatabase> db = App::MainDatabase) {
        if (itemId == NewItemId)
            investment = db->GetAccountType(args.accountId) == kInvestmentAccountType;
        else
            investment = db->IsInvestmentTransaction(request.id);
    }

    // Without a register list there is no row to lie over, so the window
    // form is the only one that can open.
    const bool useWindow = args.autoRecord || args.reminderId != -1 || Preferences::TransactionForm
                           || args.forceWindow || (investment && args.accountId != App::CurrentAccountID)
                           || args.list == nullptr;

    if (useWindow) {
        request.row = -1;
        if (investment) {
            EditorPtr window = createEditor(ItemEditor::InvestmentTransactionWindow, request);
            if (!window)
                return ButtonResultCancel;
            return OpenWindow(window.get(), true, false, nullptr);
        }
        EditorPtr window = createEditor(ItemEditor::TransactionWindow, request);
        if (!window)
            return ButtonResultCancel;
        if (!args.autoRecord)
            return OpenWindow(window.get(), true, false, nullptr);
        if (!recorder())
            return ButtonResultCancel;
        recorder()(window.get());
        return window ? buttonResultOf(window.get()) : int(ButtonResultCancel);
    }

    ThemedListBox &list = *args.list;
    int row = args.row;
    if (itemId == NewItemId) {
        const bool descending = list.SortedColumn() >= 0 && list.ColumnSortDirection() == Qt::DescendingOrder;
        row = descending ? 0 : list.RowCount() - 1;
        if (row < 0)
            row = 0;
    }
    list.SetListIndex(row);
    ScrollRowIntoView(list, row);
    request.row = row;
    request.isInline = true;

    if (investment) {
        if (heading(list, Preferences::AmountColumnIndex() - 1) != QStringLiteral("Dividend"))
            setAmountHeadings(list, QStringLiteral("Dividend"), QStringLiteral("Quantity"), QStringLiteral("Total"));
        EditorPtr window = createEditor(ItemEditor::InlineInvestmentTransactionWindow, request);
        const int result = window ? OpenWindow(window.get(), true, true, nullptr) : int(ButtonResultCancel);
        // After Add More the caller opens the next investment editor at once,
        // so the investment headings stay.
        if (result != ButtonResultAddMore)
            setAmountHeadings(list, QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Balance"));
        return result;
    }
    EditorPtr window = createEditor(ItemEditor::InlineTransactionWindow, request);
    if (!window)
        return ButtonResultCancel;
    return OpenWindow(window.get(), true, true, nullptr);
}

QList<int> accountsOf(const QList<int> &transactionIds)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    return db ? DataHelpers::AccountsOfTransactions(*db, transactionIds) : QList<int>();
}

// Every transaction form, from whichever window, closes through here: a form
// that recorded hands what it wrote to the one refresh of the figures on
// screen, with the accounts it touched before the edit (a transfer moved to
// another account changes the old one too) and after it.
int openTransaction(const QString &itemId, const OpenItemArgs &args)
{
    const bool isNew = itemId == NewItemId;
    const int id = ItemIdNumber(itemId);
    QList<int> accounts;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (isNew) {
        App::LastAddedTransactionID = -1;
    } else if (changedRefresh() && !InlineEditorWindow::AnyOpen()) {
        accounts = accountsOf({id});
        // What it adds to each account now: the refresh moves the balances
        // by the difference instead of summing the accounts again.
        if (db)
            db->NoteSharesBefore({id});
    }

    const int result = openTransactionEditor(itemId, args);
    if (result != ButtonResultOk && result != ButtonResultAddMore) {
        if (db)
            db->ForgetNotedShares();
        return result;
    }
    const int written = isNew ? App::LastAddedTransactionID : id;
    if (written < 0 || !changedRefresh())
        return result;
    if (isNew && db)
        db->NoteNewTransactions({written});
    for (int account : accountsOf({written})) {
        if (!accounts.contains(account))
            accounts.append(account);
    }
    TransactionsChanged({written}, accounts);
    return result;
}

} // namespace

void RegisterTransactionsChangedRefresh(TransactionsChangedRefresh refresh)
{
    changedRefresh() = std::move(refresh);
}

bool HasTransactionsChangedRefresh()
{
    return static_cast<bool>(changedRefresh());
}

void TransactionsChanged(const QList<int> &transactionIds, const QList<int> &accountIds)
{
    // A copy: the refresh may install another while it runs (a file closed).
    const TransactionsChangedRefresh refresh = changedRefresh();
    if (refresh)
        refresh(transactionIds, accountIds);
}

int ItemIdNumber(const QString &itemId)
{
    qsizetype end = 0;
    if (end < itemId.size() && (itemId[end] == QLatin1Char('-') || itemId[end] == QLatin1Char('+')))
        ++end;
    while (end < itemId.size() && itemId[end].isDigit() && itemId[end].unicode() < 128)
        ++end;
    bool ok = false;
    const int number = itemId.left(end).toInt(&ok);
    return ok ? number : 0;
}

void RegisterItemEditor(ItemEditor editor, ItemEditorFactory factory)
{
    if (factory)
        factories().insert(editor, std::move(factory));
    else
        factories().remove(editor);
}

bool HasItemEditor(ItemEditor editor)
{
    return factories().contains(editor);
}

void RegisterTransactionRecorder(TransactionRecorder newRecorder)
{
    recorder() = std::move(newRecorder);
}

int OpenItemWindow(const QString &itemId, int kind, const OpenItemArgs &args)
{
    ItemEditorRequest request;
    request.itemId = itemId;
    request.id = ItemIdNumber(itemId);
    request.args = args;
    switch (kind) {
    case ItemKindAccount:
        return runEditor(ItemEditor::Account, request);
    case ItemKindTransaction:
        return openTransaction(itemId, args);
    case ItemKindReminder:
        return runEditor(ItemEditor::Reminder, request);
    case ItemKindBudget:
        return runEditor(ItemEditor::Budget, request);
    case ItemKindCategory:
        return runEditor(ItemEditor::Category, request);
    case ItemKindPayee:
        return runEditor(ItemEditor::Payee, request);
    case ItemKindNumberItem:
        return runEditor(ItemEditor::NumberItem, request);
    case ItemKindImportFilter:
        return runEditor(ItemEditor::ImportFilter, request);
    default:
        return 0;
    }
}

} // namespace UIHelpers
