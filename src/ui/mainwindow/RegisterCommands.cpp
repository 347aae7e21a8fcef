// The register page's commands on its selected rows: marking cleared,
// deleting, the Edit button's popup, bulk changes, payee info, a reminder made
// from a transaction, and the transaction clipboard (copy, cut, paste).
#include "ui/mainwindow/RegisterCommands.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "editors/BulkWindow.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/RecordMaintenance.h"
#include "ui/mainwindow/DateRanges.h"
#include "ui/mainwindow/RegisterState.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <vector>

namespace {

using RegisterState::kInvestmentAccountType;
using RegisterState::kReconciled;
constexpr auto &onRegisterWithAccount = RegisterState::OnRegisterWithAccount;

QList<int> selectedRows(const ThemedListBox &list)
{
    return list.SelectedRows();
}

// The status this register shows for a row: its own side, the transfer's
// other side, or the split line's.
int shownStatus(AppDatabase &db, const QVariant &tag)
{
    const QString text = tag.toString();
    const qsizetype separator = text.indexOf(QLatin1Char(';'));
    if (separator >= 0) {
        RecordSetPtr line = db.SqlSelectFailsafe(QStringLiteral("SELECT Status FROM Splits WHERE ID = ?"),
                                                 {text.mid(separator + 1).toLongLong()});
        return line->eof() ? 0 : line->field(QStringLiteral("Status")).integerValue();
    }
    RecordSetPtr tx = db.SqlSelectFailsafe(
        QStringLiteral("SELECT Status, Status2, AccountID FROM Transactions WHERE ID = ?"), {text.toLongLong()});
    if (tx->eof())
        return 0;
    const int owner = tx->field(QStringLiteral("AccountID")).integerValue();
    return tx->field(AppDatabase::StatusField(owner, App::CurrentAccountID)).integerValue();
}

QVariantMap rowValues(const sqldb::RecordSet &rs)
{
    QVariantMap values;
    for (int i = 0; i < rs.fieldCount(); ++i)
        values.insert(rs.columnName(i), rs.fieldAt(i).value());
    return values;
}

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The value as the pasted row stores it: NULL kept, or NULL replaced.
QVariant orNull(const QVariant &value)
{
    return isNull(value) ? QVariant() : value;
}

QVariant orDefault(const QVariant &value, const QVariant &fallback)
{
    return isNull(value) ? fallback : value;
}

std::function<void(int)> &payeeInfoOpener()
{
    static std::function<void(int)> opener;
    return opener;
}

} // namespace

// Snapshots of copied rows. They belong to the data file they were read
// from: Paste refuses them in any other file (ids there name other records),
// so closing the file ends them.
struct RegisterRowCommands::Clipboard
{
    const AppDatabase *file = nullptr;
    std::weak_ptr<AppDatabase> alive;
    std::vector<QVariantMap> transactions;
    // One group per copied transaction that has split lines.
    std::vector<std::vector<QVariantMap>> splits;
    // The register the copies were cut from (-1 for a copy): a paste there
    // puts them back as they were, transfers into it included.
    int cutFromAccount = -1;

    bool Holds(const AppDatabase *db) const
    {
        return !transactions.empty() && db && db == file && !alive.expired();
    }
    void Clear()
    {
        file = nullptr;
        alive.reset();
        transactions.clear();
        splits.clear();
        cutFromAccount = -1;
    }
};

namespace UIHelpers {

bool MarkTransactionCleared(int row, bool cleared, bool alreadyToggled, ThemedListBox &list, int column, int account)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || row < 0 || row >= list.RowCount())
        return false;
    const QString reconciled = QStringLiteral("R");
    if (cleared && list.Cell(row, column) == reconciled)
        return true;
    try {
        db->SetTransactionStatus(list.RowTag(row).toString(), account, cleared ? 1 : 0);
    } catch (const DatabaseException &) {
        // The box shows what is stored again.
        if (alreadyToggled)
            list.SetCellCheck(row, column, cleared ? Qt::Unchecked : Qt::Checked);
        return false;
    }
    if (!alreadyToggled) {
        list.SetCellCheck(row, column, cleared ? Qt::Checked : Qt::Unchecked);
        if (list.Cell(row, column) == reconciled)
            list.SetCell(row, column, QString());
    }
    list.SetCellTag(row, column, cleared ? QStringLiteral("C") : QString());
    return true;
}

} // namespace UIHelpers

RegisterRowCommandsHost::~RegisterRowCommandsHost() = default;

RegisterRowCommands::RegisterRowCommands(RegisterRowCommandsHost &host)
    : m_host(host)
{
}

RegisterRowCommands::~RegisterRowCommands() = default;

bool RegisterRowCommands::AskYesNo(const QString &text, const QString &title)
{
    return m_host.AskYesNo(text, title);
}

void RegisterRowCommands::SetPayeeInfoOpener(std::function<void(int payeeId)> opener)
{
    payeeInfoOpener() = std::move(opener);
}

QList<int> RegisterRowCommands::SelectedTransactionIds() const
{
    QList<int> ids;
    QSet<int> seen;
    const RegisterListBox &list = *m_host.RegisterList();
    for (int row : selectedRows(list)) {
        const int id = RegisterRowTag::TransactionId(list.RowTag(row));
        if (id >= 0 && !seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    return ids;
}

void RegisterRowCommands::StoreBalancesOf(const QList<int> &accounts)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    QList<int> others = accounts;
    others.removeAll(App::CurrentAccountID);
    const QHash<int, Money> balances = db->GetAccountBalances(others);
    for (int account : others)
        m_host.StoreAccountBalance(account, balances.value(account));
}

void RegisterRowCommands::MarkCleared(bool cleared)
{
    m_host.ApplyPendingSearch();
    RegisterListBox &list = *m_host.RegisterList();
    if (list.ListIndex() < 0) {
        Interaction::current().message(m_host.PageWindow(),
                                       QStringLiteral("Please select the transactions you want to mark as %1.")
                                           .arg(cleared ? QStringLiteral("Cleared") : QStringLiteral("Uncleared")));
        list.setFocus();
        return;
    }
    StoreClearedMarks(selectedRows(list), cleared);
}

bool RegisterRowCommands::StoreClearedMarks(const QList<int> &rows, bool cleared)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return false;
    // A mark of many rows takes a while: the pointer says so at once, and
    // nothing typed reaches the register before the marks and balances are whole.
    UIHelpers::BusyGesture busy(rows.size());
    const RegisterListBox &list = *m_host.RegisterList();
    const int column = RegisterColumns::FromPreferences().cleared;
    QVariantList tags;
    AppDatabase::StatusNote written{App::CurrentAccountID, cleared ? 1 : 0, {}, {}};
    std::vector<int> transactions;
    tags.reserve(rows.size());
    written.rows.reserve(std::size_t(rows.size()));
    for (int row : rows) {
        if (row < 0 || row >= list.RowCount() || (cleared && list.Cell(row, column) == QLatin1String("R")))
            continue;
        const QVariant tag = list.RowTag(row);
        const int id = RegisterRowTag::TransactionId(tag);
        if (id < 0)
            continue;
        tags << tag;
        const bool line = RegisterRowTag::IsSplitRow(tag);
        written.rows.emplace_back(id, line ? tag.toString().section(QLatin1Char(';'), 1).toLongLong() : -1);
        transactions.push_back(id);
    }
    if (transactions.empty())
        return true;
    // Each transaction once.
    std::sort(transactions.begin(), transactions.end());
    transactions.erase(std::unique(transactions.begin(), transactions.end()), transactions.end());
    written.transactions = QList<int>(transactions.cbegin(), transactions.cend());
    const QList<int> ids = written.transactions;
    // A few transactions have their rows read again from the file by the one
    // refresh, as every edit's are; past the row-by-row limit the refresh
    // writes the marks stored here into their rows and reads no row again.
    const bool many = ids.size() > kRowByRowLimit;
    if (!many) {
        // The shares as they stand, so that the refresh moves the balances by what the marks change.
        db->NoteSharesBefore(ids);
    }
    // One statement per table for every row; a database error (shown) rolls all of them back.
    if (!DataHelpers::SetBulkTransactionStatus(*db, App::CurrentAccountID, written.status, tags)) {
        db->ForgetNotedShares();
        return false;
    }
    if (many)
        db->NoteStatusesOnly(std::move(written));
    // No account's balance moves: only the marks and the cleared balances do.
    TransactionsChanged(ids, {}, false);
    // A note no refresh took (no register shown) serves no later one.
    (void)db->TakeStatusesOnly(ids);
    return true;
}

bool RegisterRowCommands::ConfirmWholeTransactions(const QString &verb)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    const RegisterListBox &list = *m_host.RegisterList();
    QList<int> foreignLines;
    for (int row : selectedRows(list)) {
        if (RegisterRowTag::IsSplitRow(list.RowTag(row)))
            foreignLines << RegisterRowTag::TransactionId(list.RowTag(row));
    }
    if (foreignLines.isEmpty() || !db)
        return true;
    QString text;
    if (foreignLines.size() == 1) {
        const QString owner = db->GenerateAccountName(db->GetTransactionAccountId(foreignLines.first()), false);
        text = QStringLiteral("The selected split line belongs to a transaction of the account \"%1\". %2 it "
                              "removes that whole transaction with all of its split lines. Are you sure you want "
                              "to continue?")
                   .arg(owner, verb);
    } else {
        text = QStringLiteral("Some of the selected rows are split lines of transactions of other accounts. %1 "
                              "them removes those whole transactions with all of their split lines. Are you sure "
                              "you want to continue?")
                   .arg(verb);
    }
    return AskYesNo(text);
}

void RegisterRowCommands::TransactionsChanged(const QList<int> &transactionIds, const QList<int> &accounts,
                                              bool sidebar)
{
    if (UIHelpers::HasTransactionsChangedRefresh()) {
        UIHelpers::TransactionsChanged(transactionIds, accounts);
        return;
    }
    StoreBalancesOf(accounts);
    m_host.RefreshTransactions(transactionIds, sidebar);
}

void RegisterRowCommands::DeleteTxBtn_Action()
{
    m_host.ApplyPendingSearch();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    RegisterListBox &list = *m_host.RegisterList();
    if (list.ListIndex() < 0) {
        Interaction::current().message(m_host.PageWindow(),
                                       QStringLiteral("Please select the items you want to delete from the list."));
        list.setFocus();
        return;
    }
    if (!db || !AskYesNo(QStringLiteral("Are you sure you want to delete the selected item(s)?"), QStringLiteral("Delete Item(s)?")))
        return;
    const QList<int> rows = selectedRows(list);
    if (rows.size() == 1 && shownStatus(*db, list.RowTag(rows.first())) == kReconciled
        && !AskYesNo(QStringLiteral("This transaction has been reconciled. Are you sure you want to continue?"),
                     QStringLiteral("Delete Item(s)?")))
        return;
    if (!ConfirmWholeTransactions(QStringLiteral("Deleting")))
        return;
    DeleteSelectedTransactions();
}

bool RegisterRowCommands::DeleteSelectedTransactions()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    RegisterListBox &list = *m_host.RegisterList();
    const QList<int> ids = SelectedTransactionIds();
    if (!db || ids.isEmpty())
        return false;
    UIHelpers::BusyGesture busy(ids.size());
    QList<int> touched;
    try {
        touched = DataHelpers::AccountsOfTransactions(*db, ids);
        db->NoteSharesBefore(ids);
        db->BeginTransactionFailsafe();
        for (int id : ids)
            DataHelpers::DeleteTransactionFromDB(*db, id);
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        db->RollbackTransactionFailsafe();
        return false;
    }

    // The selection moves to the nearest row left above the first removed
    // one, or else to the first row left below it. Every row of a deleted
    // transaction goes, also one that was not selected (a second split line
    // of it into this account).
    const QSet<int> gone(ids.cbegin(), ids.cend());
    const auto removed = [&](int row) { return gone.contains(RegisterRowTag::TransactionId(list.RowTag(row))); };
    const int first = selectedRows(list).value(0, 0);
    int keep = -1;
    for (int row = first - 1; row >= 0 && keep < 0; --row) {
        if (!removed(row))
            keep = row;
    }
    for (int row = first + 1; row < list.RowCount() && keep < 0; ++row) {
        if (!removed(row))
            keep = row;
    }
    const QVariant keepTag = keep < 0 ? QVariant() : list.RowTag(keep);
    // The one refresh takes every row of the deleted transactions out, the
    // rows the search hides too, and brings the other windows along.
    list.SetListIndex(-1);
    TransactionsChanged(ids, touched, true);
    if (const int kept = keepTag.isValid() ? UIHelpers::RegisterShownRowOfTag(list, keepTag) : -1; kept >= 0)
        list.SetListIndex(kept);
    return true;
}

void RegisterRowCommands::EditTxBtn_Action(bool suppressed)
{
    m_host.ApplyPendingSearch();
    if (suppressed || !onRegisterWithAccount()) {
        m_host.EditSelectedRow();
        return;
    }
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    const bool investment = db->GetAccountType(App::CurrentAccountID) == kInvestmentAccountType;
    QMenu menu(m_host.PageWindow());
    auto item = [&menu](const char *name, const char *caption) {
        menu.addAction(QString::fromLatin1(caption))->setObjectName(QString::fromLatin1(name));
    };
    item("EditTransaction", "Edit Transaction...");
    menu.addSeparator();
    item("EditMarkCleared", "Mark as Cleared...");
    item("EditMarkUncleared", "Mark as Uncleared...");
    menu.addSeparator();
    if (!investment) {
        item("EditSetPayee", "Set Payee...");
        item("EditSetCategory", "Set Category...");
        item("EditSetNumber", "Set Number...");
    }
    item("EditSetMemo", "Set Memo...");
    menu.addSeparator();
    item("CreateReminderFromTransaction", "Create reminder from transaction...");

    // Under the Edit button, also when it was pressed from the keyboard.
    const QWidget *button = m_host.PageWindow()->findChild<QWidget *>(QStringLiteral("EditTxBtn"));
    const QPoint place = button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos();
    const QAction *chosen = m_host.RunPopup(menu, place);
    if (!chosen)
        return;
    if (chosen->objectName() != QLatin1String("EditTransaction")) {
        RunCommand(chosen->objectName());
        return;
    }
    RegisterListBox &list = *m_host.RegisterList();
    const int row = list.ListIndex();
    if (row < 0)
        return;
    if (db->GetAccountClosed(App::CurrentAccountID)
        && !AskYesNo(QStringLiteral("This account has been closed. Are you sure you want to continue?")))
        return;
    const bool cleared = list.CellCheck(row, RegisterColumns::FromPreferences().cleared) == Qt::Checked;
    m_host.OpenTransaction(list.RowTag(row).toString(), row, cleared, false, false, -1);
}

void RegisterRowCommands::OpenSetBulkWindow(BulkKind kind)
{
    m_host.ApplyPendingSearch();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    RegisterListBox &list = *m_host.RegisterList();
    if (list.ListIndex() < 0) {
        Interaction::current().message(m_host.PageWindow(),
                                       QStringLiteral("Please select the item you want to edit from the list."));
        return;
    }
    if (!db)
        return;
    QVariantList tags;
    for (int row : selectedRows(list))
        tags << list.RowTag(row);

    BulkWindow window;
    window.Type = kind == BulkKind::Category ? BulkWindow::ModeCategory
                  : kind == BulkKind::Memo   ? BulkWindow::ModeMemo
                  : kind == BulkKind::Number ? BulkWindow::ModeNumber
                                             : BulkWindow::ModePayee;
    window.ViewedAccountID = App::CurrentAccountID;
    window.Initialize();
    if (UIHelpers::OpenWindow(&window, true, true, nullptr) != ButtonResultOk)
        return;

    UIHelpers::BusyGesture busy(tags.size());
    const QList<int> ids = SelectedTransactionIds();
    QList<int> touched;
    if (kind == BulkKind::Category) {
        touched = DataHelpers::AccountsOfTransactions(*db, ids);
        // What the transactions add to each account is noted for the
        // balances to move by; past the row-by-row limit the register is
        // built again, and the balances are summed again at less cost.
        if (!RebuildsFor(int(ids.size()), list.Model()->AllRowCount()))
            db->NoteSharesBefore(ids);
        else
            db->ForgetNotedShares();
    }
    switch (kind) {
    case BulkKind::Category:
        DataHelpers::SetBulkTransactionCategory(*db, window.ID, tags, App::CurrentAccountID,
                                                window.Rate > 0.0 ? std::optional<double>(window.Rate) : std::nullopt);
        break;
    case BulkKind::Memo:
        DataHelpers::SetBulkTransactionMemo(*db, window.Text, tags);
        break;
    case BulkKind::Number:
        DataHelpers::SetBulkTransactionNumber(*db, window.Text, tags);
        break;
    case BulkKind::Payee:
        DataHelpers::SetBulkTransactionPayee(*db, window.ID, tags);
        break;
    }

    // A new category can move transfers between accounts: every account the
    // transactions touched before or touch now is drawn again. The change
    // writes only their category, so the new one is the one account they
    // can have come to touch.
    if (kind == BulkKind::Category && !touched.contains(window.ID) && db->IsAccountId(window.ID))
        touched << window.ID;

    // The refresh keeps the selection and the scroll position on the rows
    // still shown.
    TransactionsChanged(ids, touched, kind == BulkKind::Category);
}

void RegisterRowCommands::ViewPayeeInfo()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    RegisterListBox &list = *m_host.RegisterList();
    const int row = list.ListIndex();
    if (row < 0) {
        Interaction::current().message(m_host.PageWindow(),
                                       QStringLiteral("Please select the item that you want to view from the list."));
        return;
    }
    if (!db)
        return;
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT PayeeID FROM Transactions WHERE ID = ?"),
                                            {RegisterRowTag::TransactionId(list.RowTag(row))});
    const int payee = rs->eof() ? 0 : rs->field(QStringLiteral("PayeeID")).integerValue();
    rs.reset();
    // An empty card would look like a payee whose details were lost.
    if (payee <= 0 || db->GetPayeeName(payee).isEmpty()) {
        Interaction::current().message(m_host.PageWindow(), QStringLiteral("This transaction has no payee."));
        return;
    }
    if (payeeInfoOpener()) {
        payeeInfoOpener()(payee);
        return;
    }
    UIHelpers::OpenItemArgs args;
    args.parentWindow = m_host.PageWindow();
    UIHelpers::OpenItemWindow(QString::number(payee), ItemKindPayee, args);
}

bool RegisterRowCommands::CreateReminderFromTransaction()
{
    const RegisterListBox &list = *m_host.RegisterList();
    const int row = list.ListIndex();
    if (App::CurrentAccountID == -1 || row < 0)
        return false;
    UIHelpers::OpenItemArgs args;
    args.hideAddMore = true;
    args.transactionId = RegisterRowTag::TransactionId(list.RowTag(row));
    UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindReminder, args);
    return true;
}

void RegisterRowCommands::CopyTransactions()
{
    m_host.ApplyPendingSearch();
    if (!m_clipboard)
        m_clipboard = std::make_unique<Clipboard>();
    m_clipboard->Clear();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    m_clipboard->file = db.get();
    m_clipboard->alive = db;
    // A transaction on several rows of the register is held once, so a paste
    // makes one copy of it with each of its split lines once.
    for (int id : SelectedTransactionIds()) {
        RecordSetPtr tx = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"), {id});
        if (tx->eof())
            continue; // gone since the register was built
        m_clipboard->transactions.push_back(rowValues(*tx));
        RecordSetPtr lines =
            db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Splits WHERE TransactionID = ? ORDER BY ID"), {id});
        std::vector<QVariantMap> group;
        for (; !lines->eof(); lines->moveNext())
            group.push_back(rowValues(*lines));
        if (!group.empty())
            m_clipboard->splits.push_back(std::move(group));
    }
}

void RegisterRowCommands::CutTransactions()
{
    m_host.ApplyPendingSearch();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    RegisterListBox &list = *m_host.RegisterList();
    if (!db || list.ListIndex() < 0)
        return;
    // A cut deletes until the paste: a reconciled row is asked about as a
    // delete asks.
    const QList<int> rows = selectedRows(list);
    const bool reconciled = std::any_of(rows.cbegin(), rows.cend(), [&](int row) {
        return shownStatus(*db, list.RowTag(row)) == kReconciled;
    });
    if (reconciled && !AskYesNo(QStringLiteral("This transaction has been reconciled. Are you sure you want to continue?")))
        return;
    if (!ConfirmWholeTransactions(QStringLiteral("Cutting")))
        return;
    CopyTransactions();
    if (DeleteSelectedTransactions())
        m_clipboard->cutFromAccount = App::CurrentAccountID;
}

bool RegisterRowCommands::CanPaste() const
{
    if (!m_clipboard)
        return false;
    if (!m_clipboard->Holds(App::MainDatabase.get())) {
        // The file the copies came from is closed: they go with it.
        m_clipboard->Clear();
        return false;
    }
    return true;
}

bool RegisterRowCommands::PasteTransactions()
{
    m_host.ApplyPendingSearch();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || App::CurrentAccountID == -1 || !CanPaste())
        return false;
    const int target = App::CurrentAccountID;
    UIHelpers::BusyGesture busy(qsizetype(m_clipboard->transactions.size()));
    UIHelpers::WaitCursor waiting;
    QList<int> added;
    int skippedTransfers = 0;
    int skippedInvestments = 0;
    try {
        const bool investmentAccount = db->GetAccountType(target) == kInvestmentAccountType;
        const bool pasteBack = m_clipboard->cutFromAccount == target;
        db->BeginTransactionFailsafe();
        for (const QVariantMap &copy : m_clipboard->transactions) {
            const QVariant category = copy.value(QStringLiteral("CategoryID"));
            const QVariant oldId = copy.value(QStringLiteral("ID"));
            const std::vector<QVariantMap> *lines = nullptr;
            for (const auto &group : m_clipboard->splits) {
                if (!group.empty() && group.front().value(QStringLiteral("TransactionID")) == oldId)
                    lines = &group;
            }
            // A transfer whose other side is this account, or a split
            // transaction with a line into it, cannot become this account's
            // own: it would name the account on both sides. Cut from this
            // register, it goes back to the account it belonged to.
            const bool namesTarget =
                (!isNull(category) && category.toInt() == target)
                || (lines && std::any_of(lines->cbegin(), lines->cend(), [&](const QVariantMap &line) {
                        const QVariant lineCategory = line.value(QStringLiteral("CategoryID"));
                        return !isNull(lineCategory) && lineCategory.toInt() == target;
                    }));
            int owner = target;
            if (namesTarget) {
                const int cutOwner = copy.value(QStringLiteral("AccountID")).toInt();
                if (!pasteBack || cutOwner == target
                    || db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE ID = ?"), {cutOwner})->eof()) {
                    ++skippedTransfers;
                    continue;
                }
                owner = cutOwner;
            }
            const bool investment = sqldb::Field(copy.value(QStringLiteral("InvestmentTransaction"))).booleanValue();
            if (investment != (owner == target ? investmentAccount
                                               : db->GetAccountType(owner) == kInvestmentAccountType)) {
                ++skippedInvestments;
                continue;
            }

            // A copy is a new entry of this account with the statuses of the
            // row it copies, and no bank's id that would match it to a download.
            sqldb::DatabaseRecord record;
            auto value = [&copy](const char *column) { return copy.value(QString::fromLatin1(column)); };
            record.setColumn(QStringLiteral("AccountID"), owner);
            record.setColumn(QStringLiteral("TransactionDate"), value("TransactionDate"));
            record.setColumn(QStringLiteral("Number"), orDefault(value("Number"), QString()));
            record.setColumn(QStringLiteral("PayeeID"), orDefault(value("PayeeID"), 0));
            record.setColumn(QStringLiteral("CategoryID"), orNull(category));
            record.setColumn(QStringLiteral("Withdrawal"), orNull(value("Withdrawal")));
            record.setColumn(QStringLiteral("Deposit"), orNull(value("Deposit")));
            record.setColumn(QStringLiteral("Memo"), orDefault(value("Memo"), QString()));
            record.setColumn(QStringLiteral("Status"), orDefault(value("Status"), 0).toInt());
            record.setColumn(QStringLiteral("Status2"), orDefault(value("Status2"), 0).toInt());
            record.setColumn(QStringLiteral("Rate"), orNull(value("Rate")));
            record.setColumn(QStringLiteral("InvestmentTransaction"), investment);
            record.setColumn(QStringLiteral("InvestmentID"), orDefault(value("InvestmentID"), 0));
            record.setColumn(QStringLiteral("InvestmentAction"), orDefault(value("InvestmentAction"), 0));
            for (const char *column : {"InvestmentFee", "InvestmentDividend", "InvestmentQuantity", "InvestmentPrice"})
                record.setColumn(QString::fromLatin1(column), orDefault(value(column), 0.0));
            db->InsertRecordFailsafe(QStringLiteral("Transactions"), record, false);
            const int newId = int(db->LastRowId());
            added << newId;
            if (!lines)
                continue;
            for (const QVariantMap &line : *lines) {
                sqldb::DatabaseRecord split;
                split.setColumn(QStringLiteral("TransactionID"), newId);
                split.setColumn(QStringLiteral("CategoryID"), orDefault(line.value(QStringLiteral("CategoryID")), 0));
                split.setColumn(QStringLiteral("Withdrawal"), orNull(line.value(QStringLiteral("Withdrawal"))));
                split.setColumn(QStringLiteral("Deposit"), orNull(line.value(QStringLiteral("Deposit"))));
                split.setColumn(QStringLiteral("Rate"), orNull(line.value(QStringLiteral("Rate"))));
                split.setColumn(QStringLiteral("Memo"), orDefault(line.value(QStringLiteral("Memo")), QString()));
                split.setColumn(QStringLiteral("Status"), 0);
                db->InsertRecordFailsafe(QStringLiteral("Splits"), split, false);
            }
        }
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        db->RollbackTransactionFailsafe();
        return false;
    }
    if (UIHelpers::HasTransactionsChangedRefresh())
        db->NoteNewTransactions(added);
    TransactionsChanged(added, DataHelpers::AccountsOfTransactions(*db, added), true);
    if (skippedTransfers + skippedInvestments > 0) {
        const QString account = db->GenerateAccountName(target, false);
        QStringList why;
        if (skippedTransfers == 1)
            why << QStringLiteral("1 transaction was not pasted because it transfers to or from \"%1\" itself, and "
                                  "a transaction cannot name the same account on both sides.")
                       .arg(account);
        else if (skippedTransfers > 1)
            why << QStringLiteral("%1 transactions were not pasted because they transfer to or from \"%2\" itself, "
                                  "and a transaction cannot name the same account on both sides.")
                       .arg(skippedTransfers)
                       .arg(account);
        if (skippedInvestments == 1)
            why << QStringLiteral("1 transaction was not pasted because investment transactions belong only in "
                                  "investment accounts, and other transactions only in other accounts.");
        else if (skippedInvestments > 1)
            why << QStringLiteral("%1 transactions were not pasted because investment transactions belong only in "
                                  "investment accounts, and other transactions only in other accounts.")
                       .arg(skippedInvestments);
        Interaction::current().message(m_host.PageWindow(), why.join(u'\n'),
                                       QStringLiteral("They are still held for Paste into another account."));
    }
    return true;
}

QStringList RegisterRowCommands::EnabledMenuItems()
{
    QStringList items;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!onRegisterWithAccount() || !db)
        return items;
    // Asked once per account shown, not at every key press.
    if (m_typeCacheFile != db.get() || m_typeCacheAccount != App::CurrentAccountID) {
        m_typeCacheType = db->GetAccountType(App::CurrentAccountID);
        m_typeCacheFile = db.get();
        m_typeCacheAccount = App::CurrentAccountID;
    }
    items << QStringLiteral("EditDelete") << QStringLiteral("EditMarkCleared") << QStringLiteral("EditMarkUncleared")
          << QStringLiteral("EditSetMemo");
    if (m_typeCacheType != kInvestmentAccountType)
        items << QStringLiteral("EditSetCategory") << QStringLiteral("EditSetPayee") << QStringLiteral("EditSetNumber")
              << QStringLiteral("ViewPayeeInfo");
    if (m_host.RegisterList()->ListIndex() >= 0)
        items << QStringLiteral("EditCopy2") << QStringLiteral("EditCut");
    if (CanPaste())
        items << QStringLiteral("EditPaste");
    return items;
}

bool RegisterRowCommands::RunCommand(const QString &itemName)
{
    if (!onRegisterWithAccount())
        return false;
    const QString &name = itemName;
    if (name == QLatin1String("EditDelete"))
        DeleteTxBtn_Action();
    else if (name == QLatin1String("EditMarkCleared") || name == QLatin1String("EditMarkUncleared"))
        MarkCleared(name == QLatin1String("EditMarkCleared"));
    else if (name == QLatin1String("EditSetCategory"))
        OpenSetBulkWindow(BulkKind::Category);
    else if (name == QLatin1String("EditSetMemo"))
        OpenSetBulkWindow(BulkKind::Memo);
    else if (name == QLatin1String("EditSetNumber"))
        OpenSetBulkWindow(BulkKind::Number);
    else if (name == QLatin1String("EditSetPayee"))
        OpenSetBulkWindow(BulkKind::Payee);
    else if (name == QLatin1String("EditCopy2")) {
        UIHelpers::WaitCursor waiting;
        CopyTransactions();
    } else if (name == QLatin1String("EditCut")) {
        UIHelpers::WaitCursor waiting;
        CutTransactions();
    } else if (name == QLatin1String("EditPaste"))
        return PasteTransactions();
    else if (name == QLatin1String("ViewPayeeInfo"))
        ViewPayeeInfo();
    else if (name == QLatin1String("CreateReminderFromTransaction"))
        return CreateReminderFromTransaction();
    else
        return false;
    return true;
}
