#include "ui/mainwindow/RegisterPage.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/RunningFlag.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/EventYield.h"
#include "ui/mainwindow/DateRanges.h"
#include "ui/mainwindow/RegisterCommands.h"
#include "ui/mainwindow/RegisterState.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/ListBoxExtensions.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterRowStore.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QAction>
#include <QCursor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

using RegisterState::kInvestmentAccountType;
using RegisterState::kReconciled;
constexpr auto &onRegisterWithAccount = RegisterState::OnRegisterWithAccount;

std::shared_ptr<AppDatabase> database()
{
    return App::MainDatabase;
}

} // namespace

RegisterPageHost::~RegisterPageHost() = default;

class RegisterPage::CommandsHost final : public RegisterRowCommandsHost
{
public:
    explicit CommandsHost(RegisterPage &page)
        : m_page(page)
    {
    }

    QWidget *PageWindow() override { return m_page.m_host.PageWindow(); }
    RegisterListBox *RegisterList() override { return m_page.m_host.RegisterList(); }
    void StoreAccountBalance(int accountId, Money balance) override
    {
        m_page.m_host.StoreAccountBalance(accountId, balance);
    }
    void RefreshBalances(bool sidebar, bool registerList) override { m_page.RefreshBalances(sidebar, registerList); }
    void RefreshTransactions(const QList<int> &transactionIds, bool sidebar) override
    {
        m_page.RefreshTransactions(transactionIds, sidebar);
    }
    void OpenTransaction(const QString &itemId, int row, bool cleared, bool hideAddMore, bool inWindow,
                         int focusColumn) override
    {
        m_page.OpenTransaction(itemId, row, cleared, hideAddMore, inWindow, focusColumn);
    }
    void EditSelectedRow() override { m_page.EditSelectedRow(); }
    bool AskYesNo(const QString &text, const QString &title) override { return m_page.AskYesNo(text, title); }
    QAction *RunPopup(QMenu &menu, const QPoint &at) override { return m_page.m_popupRunner(menu, at); }
    void ApplyPendingSearch() override { m_page.m_host.ApplyPendingSearch(); }

private:
    RegisterPage &m_page;
};

RegisterPage::RegisterPage(std::unique_ptr<RegisterPageHost> host, QObject *parent)
    : RegisterPage(*host, parent)
{
    m_ownedHost = std::move(host);
}

RegisterPage::RegisterPage(RegisterPageHost &host, QObject *parent)
    : QObject(parent)
    , m_host(host)
    , m_doubleClickTimer(host.DoubleClickTimerControl())
{
    if (!m_doubleClickTimer)
        m_doubleClickTimer = new QTimer(this);
    m_doubleClickTimer->setSingleShot(true);
    m_doubleClickTimer->setInterval(50);
    connect(m_doubleClickTimer, &QTimer::timeout, this, [this] { DoubleClickTimer_Action(); });
    m_popupRunner = [](QMenu &menu, const QPoint &at) { return menu.exec(at); };
    m_commandsHost = std::make_unique<CommandsHost>(*this);
    m_commands = std::make_unique<RegisterRowCommands>(*m_commandsHost);

    RegisterListBox *list = m_host.RegisterList();
    connect(list, &ThemedListBox::Open, this, [this] { RegisterList_Open(); });
    connect(list, &ThemedListBox::CellAction, this, [this](int row, int column) { RegisterList_CellAction(row, column); });
    connect(list, &ThemedListBox::DoubleClick, this, [this] { RegisterList_DoubleClick(); });
    connect(list, &ThemedListBox::Scrolled, this, [this] { RegisterList_Scrolled(); });
    connect(list, &ThemedListBox::HeaderResized, this, [this](int column) { RegisterList_HeaderResized(column); });
    list->SetHeaderPressedHandler([this](int column) { return RegisterList_HeaderPressed(column); });
    // The list has sorted by then: the preferences take the order it shows.
    // The balance texts move with their rows: the walk follows the rows' one
    // order by date whatever the list shows, and a sort changes no amount.
    connect(list->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] { StoreSortPreferences(); });
    // A contextual click shows the register's menu and leaves the selection alone.
    m_viewport = list->viewport();
    m_viewport->installEventFilter(this);
    m_listKeys = list;
    list->installEventFilter(this);
}

RegisterPage::~RegisterPage()
{
    // The viewport may outlive this page by a moment while the window that
    // holds both goes; none of its last events may reach a page that is gone.
    if (m_viewport)
        m_viewport->removeEventFilter(this);
    if (m_listKeys)
        m_listKeys->removeEventFilter(this);
}

bool RegisterPage::AskYesNo(const QString &text, const QString &title)
{
    return Interaction::current().ask(m_host.PageWindow(), text, QString(),
                                      {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1, title)
           == 0;
}

void RegisterPage::RefreshPage()
{
    if (!onRegisterWithAccount())
        return;
    RunRefresh({}, true, true);
}

void RegisterPage::RunRefresh(const QList<int> &transactionIds, bool sidebar, bool newPage)
{
    if (m_refreshing) {
        m_pending.newPage = m_pending.newPage || newPage;
        m_pending.sidebar = m_pending.sidebar || sidebar;
        for (int id : transactionIds) {
            if (!m_pending.transactions.contains(id))
                m_pending.transactions << id;
        }
        return;
    }
    PendingRefresh next{newPage, sidebar, transactionIds};
    try {
        while (next.Any() && onRegisterWithAccount()) {
            {
                RunningFlag running(m_refreshing);
                RegisterListBox &list = *m_host.RegisterList();
                if (next.newPage) {
                    BuildList(true);
                    if (list.RowCount() > 0) {
                        const int newest = Preferences::SortBackwards ? 0 : list.RowCount() - 1;
                        list.SetListIndex(newest);
                        // In view also when the newest row is the last one.
                        UIHelpers::ScrollRowIntoView(list, newest);
                        m_newestPending = !list.isVisible();
                    }
                } else {
                    UpdateView(next.transactions, next.sidebar);
                }
            }
            next = std::exchange(m_pending, {});
            // A new page asked for meanwhile stands for the rows changed meanwhile too.
            if (next.newPage)
                next.transactions.clear();
        }
    } catch (...) {
        // A refresh that failed leaves nothing to take up after it.
        m_pending = {};
        throw;
    }
    m_pending = {};
}

void RegisterPage::BuildList(bool sidebar)
{
    RegisterListBox &list = *m_host.RegisterList();
    QDate start;
    QDate end;
    UIHelpers::ProcessTxRangeSettings(start, end, Preferences::TxRange, TxRangeContextRegister);

    // The preferred order is set on the emptied list first, so that the
    // build's one sort is the final one (a 50,000-row list is not sorted twice).
    const int sortColumn = Preferences::SortColumn - 1;
    list.DeleteAllRows();
    if (sortColumn >= 0 && sortColumn < 10) {
        list.SetColumnCount(10);
        list.SortByColumn(sortColumn, Preferences::SortBackwards ? Qt::DescendingOrder : Qt::AscendingOrder);
    }
    UIHelpers::PopulateRegisterList(App::CurrentAccountID, -1, -1, list, start, end, true, Preferences::HideReconciled,
                                    true, true, false, false, true, false);
    // The build summed the balances as it read the rows: they are walked
    // from that, not read again.
    FinishBalancesAndSearch(UIHelpers::WriteBuiltRegisterBalances(App::CurrentAccountID, list), sidebar);
}

void RegisterPage::FinishBalancesAndSearch(const std::optional<Money> &balance, bool sidebar,
                                           const QList<int> &changed, const std::vector<int> *changedRows)
{
    if (balance) {
        m_host.StoreAccountBalance(App::CurrentAccountID, *balance);
        if (sidebar)
            m_host.PopulateContentsListBalances();
    } else {
        RefreshBalances(sidebar, true);
    }
    // A changed row that no longer matches goes, a new one that does not
    // match never shows, and a row whose balance text moved is tested on the
    // text it shows now.
    RegisterListBox &list = *m_host.RegisterList();
    const QString search = m_host.RegisterSearch();
    if (search.isEmpty() && list.HiddenRowCount() == 0)
        return;
    // Under the search that already stands, only the changed rows are tested
    // again, unless it may find rows by their balances, which the walk moved.
    const RegisterRowStore *store = RegisterRowStore::Find(*list.Model());
    if (!changed.isEmpty() && !search.isEmpty() && list.Model()->FilterText() == search && store &&
        !store->SearchReadsBalances(list.ColumnCount(), search)) {
        if (changedRows) {
            ListBoxExtensions::ShowRowsContainingAmong(list, search, *changedRows);
            return;
        }
        std::vector<int> rows;
        for (int id : changed) {
            const std::vector<int> own = UIHelpers::RegisterRowsOfTransaction(list, id);
            rows.insert(rows.end(), own.begin(), own.end());
        }
        ListBoxExtensions::ShowRowsContainingAmong(list, search, rows);
        return;
    }
    ListBoxExtensions::ShowRowsContaining(list, search);
}

RegisterPage::ViewState RegisterPage::CaptureView() const
{
    const RegisterListBox &list = *m_host.RegisterList();
    ViewState view;
    const QList<int> selected = list.SelectedRows();
    const ListBoxModel &model = *list.Model();
    for (int row : selected) {
        // The account's own rows are tagged by number: kept as numbers.
        const QVariant &tag = model.Row(row).tag;
        if (tag.typeId() == QMetaType::Int)
            view.selectedIds.insert(*static_cast<const int *>(tag.constData()));
        else
            view.selected.insert(tag.toString());
    }
    view.selectedRows = int(selected.size());
    view.selectedAt = selected;
    const int current = list.ListIndex();
    view.currentRow = current;
    view.current = current >= 0 ? list.RowTag(current).toString() : QString();
    view.topRow = list.ScrollPosition();
    view.scrollValue = list.verticalScrollBar()->value();
    view.rowCount = list.RowCount();
    view.top = list.RowCount() > 0 ? list.RowTag(view.topRow).toString() : QString();
    return view;
}

void RegisterPage::RestoreView(const ViewState &view)
{
    RegisterListBox &list = *m_host.RegisterList();
    // Each row looked for is found through the register's index of its
    // transactions' rows; a selection of a good part of the list costs less
    // in one pass over the rows.
    QList<int> selected;
    // A row's tag where it stood before: where no row moved (a mark, an edit
    // in place) every row is found there, and the two rows of one tag (a
    // transfer into its own account) are not taken for each other.
    auto tagAt = [&list](int row) -> const QVariant * {
        return row >= 0 && row < list.RowCount() ? &list.Model()->Row(row).tag : nullptr;
    };
    auto isSelectedTag = [&view](const QVariant &tag) {
        return tag.typeId() == QMetaType::Int ? view.selectedIds.contains(*static_cast<const int *>(tag.constData()))
                                              : view.selected.contains(tag.toString());
    };
    const bool selectionStands = std::all_of(view.selectedAt.cbegin(), view.selectedAt.cend(), [&](int row) {
        const QVariant *tag = tagAt(row);
        return tag && isSelectedTag(*tag);
    });
    if (selectionStands) {
        selected = view.selectedAt;
    } else if (view.selected.size() + view.selectedIds.size() > std::max<qsizetype>(64, list.RowCount() / 64)) {
        for (int row = 0; row < list.RowCount() && selected.size() < view.selectedRows; ++row) {
            const QVariant &tag = list.Model()->Row(row).tag;
            if (tag.typeId() == QMetaType::Int ? view.selectedIds.contains(*static_cast<const int *>(tag.constData()))
                                               : view.selected.contains(tag.toString()))
                selected << row;
        }
    } else {
        // Every shown row of each tag: the two rows of a transfer into its own account share one.
        const ListBoxModel &model = *list.Model();
        QStringList tags(view.selected.cbegin(), view.selected.cend());
        for (int id : view.selectedIds)
            tags << QString::number(id);
        for (const QString &tag : std::as_const(tags)) {
            const int transaction = RegisterRowTag::TransactionId(tag);
            if (transaction < 0)
                continue;
            for (int full : UIHelpers::RegisterRowsOfTransaction(list, transaction)) {
                const int shown = model.ShownIndex(full);
                if (shown >= 0 && model.AllRow(full).tag.toString() == tag)
                    selected << shown;
            }
        }
    }
    auto rowOf = [&](const QString &tag, int stood) {
        if (tag.isEmpty())
            return -1;
        if (const QVariant *now = tagAt(stood); now && now->toString() == tag)
            return stood;
        return UIHelpers::RegisterShownRowOfTag(list, tag, stood);
    };
    const int current = rowOf(view.current, view.currentRow);
    const int top = rowOf(view.top, view.topRow);
    if (current >= 0)
        list.SetListIndex(current);
    list.SetSelectedRows(selected);
    // The top row where it stood: the view as it was, to the pixel. At the
    // end of the list the row at the top shows in part, above a last row
    // whole at the bottom; put at the top, it would hide half of that row.
    if (top >= 0 && top == view.topRow && list.RowCount() == view.rowCount)
        list.verticalScrollBar()->setValue(view.scrollValue);
    else
        list.SetScrollPosition(top >= 0 ? top : view.topRow);
}

void RegisterPage::ScrollSelectionIntoViewWhenShown()
{
    RegisterListBox &list = *m_host.RegisterList();
    if (!m_newestPending || !list.isVisible())
        return;
    m_newestPending = false;
    UIHelpers::ScrollRowIntoView(list, list.ListIndex());
}

void RegisterPage::RefreshBalances(bool sidebar, bool registerList)
{
    if (registerList) {
        const Money balance = UIHelpers::PopulateRegisterListBalances(App::CurrentAccountID, *m_host.RegisterList());
        m_host.StoreAccountBalance(App::CurrentAccountID, balance);
    }
    if (sidebar)
        m_host.PopulateContentsListBalances();
}

void RegisterPage::RefreshTransactions(const QList<int> &transactionIds, bool sidebar)
{
    if (!onRegisterWithAccount() || transactionIds.isEmpty())
        return;
    RunRefresh(transactionIds, sidebar, false);
}

void RegisterPage::UpdateView(const QList<int> &transactionIds, bool sidebar)
{
    const ViewState view = CaptureView();
    RegisterListBox &list = *m_host.RegisterList();
    // The view is put back on its top row at the end: rows that come or go
    // above it leave it there meanwhile, so that what shows does not move.
    const ThemedListBox::ViewKeptOnItsRows keepView(list);
    // After a write of cleared marks alone, the marks are read back and the
    // cleared balances walked once, whatever the number of rows.
    const std::shared_ptr<AppDatabase> db = database();
    if (const std::optional<AppDatabase::StatusNote> marks = db ? db->TakeStatusesOnly(transactionIds) : std::nullopt) {
        UIHelpers::WaitCursor waiting;
        if (const std::optional<std::vector<int>> rows = UIHelpers::RefreshRegisterStatuses(
                App::CurrentAccountID, list, *marks, Preferences::HideReconciled)) {
            FinishBalancesAndSearch(UIHelpers::WalkNotedRegisterBalances(App::CurrentAccountID, list), sidebar,
                                    transactionIds, &*rows);
            RestoreView(view);
            return;
        }
    }
    // Beyond this many, one build costs less than finding each one's rows.
    if (RegisterRowCommands::RebuildsFor(int(transactionIds.size()), list.Model()->AllRowCount())) {
        BuildList(sidebar);
        RestoreView(view);
        return;
    }
    // One wait cursor for the whole refresh, not one per transaction.
    UIHelpers::WaitCursor waiting;
    QDate start;
    QDate end;
    // The rows as a build would have them: a changed row that left the date
    // range or became reconciled under Hide Reconciled goes.
    UIHelpers::ProcessTxRangeSettings(start, end, Preferences::TxRange, TxRangeContextRegister);
    // Past the row-by-row limit, rows written over where they stand cost
    // what they change; rows that move each cost a pass over the list, and
    // past a few of them one build costs less.
    const bool many = transactionIds.size() > RegisterRowCommands::kRowByRowLimit;
    int moved = 0;
    for (int id : transactionIds) {
        bool inPlace = false;
        UIHelpers::RefreshRegisterTransaction(App::CurrentAccountID, id, list, start, end, Preferences::HideReconciled,
                                              inPlace);
        if (!inPlace && many && ++moved > RegisterRowCommands::kMovedRowLimit) {
            BuildList(sidebar);
            RestoreView(view);
            return;
        }
    }
    // Rewritten rows have no balances until the walk writes them: where the
    // list can tell, from their first day on, by what they changed.
    FinishBalancesAndSearch(UIHelpers::WalkChangedRegisterBalances(App::CurrentAccountID, list, transactionIds),
                            sidebar, transactionIds);
    RestoreView(view);
}

QList<int> RegisterPage::TouchedAccounts(int transactionId)
{
    QList<int> accounts;
    const std::shared_ptr<AppDatabase> db = database();
    if (!db || transactionId < 0)
        return accounts;
    RecordSetPtr own = db->SqlSelectFailsafe(
        QStringLiteral("SELECT AccountID, CategoryID FROM Transactions WHERE ID = ? LIMIT 1"), {transactionId});
    if (own->eof())
        return accounts;
    accounts << own->field(QStringLiteral("AccountID")).integerValue();
    RecordSetPtr splits = db->SqlSelectFailsafe(
        QStringLiteral("SELECT CategoryID FROM Splits WHERE TransactionID = ?"), {transactionId});
    if (splits->eof()) {
        const int category = own->field(QStringLiteral("CategoryID")).integerValue();
        if (db->IsAccountId(category))
            accounts << category;
        return accounts;
    }
    EventYield yield;
    for (; !splits->eof(); splits->moveNext()) {
        const int category = splits->field(QStringLiteral("CategoryID")).integerValue();
        if (db->IsAccountId(category) && !accounts.contains(category))
            accounts << category;
        yield();
    }
    return accounts;
}

void RegisterPage::OpenTransaction(const QString &itemId, int row, bool cleared, bool hideAddMore, bool inWindow,
                                   int focusColumn)
{
    const std::shared_ptr<AppDatabase> db = database();
    if (!db)
        return;
    const bool isNew = itemId == UIHelpers::NewItemId;
    const int transactionId = UIHelpers::ItemIdNumber(itemId);

    // A new investment transaction needs a security to be about.
    if (isNew && db->GetAccountType(App::CurrentAccountID) == kInvestmentAccountType) {
        RecordSetPtr investments = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Investments LIMIT 1"));
        if (investments->eof()) {
            if (AskYesNo(QStringLiteral("You must add an investment before you can add an investment transaction. "
                                        "Do you want to add an investment now?"),
                          QStringLiteral("Add Investment Transaction")))
                m_host.OpenPortfolio();
            return;
        }
    }

    int owner = App::CurrentAccountID;
    QList<int> touchedBefore;
    if (!isNew) {
        RecordSetPtr tx = db->SqlSelectFailsafe(
            QStringLiteral("SELECT AccountID, Status, Status2 FROM Transactions WHERE ID = ? LIMIT 1"), {transactionId});
        // Deleted in another window since the register was built: nothing to open.
        if (tx->eof())
            return;
        owner = tx->field(QStringLiteral("AccountID")).integerValue();
        int status = tx->field(AppDatabase::StatusField(owner, App::CurrentAccountID)).integerValue();
        const qsizetype split = itemId.indexOf(QLatin1Char(';'));
        if (split >= 0) {
            RecordSetPtr line = db->SqlSelectFailsafe(QStringLiteral("SELECT Status FROM Splits WHERE ID = ? LIMIT 1"),
                                                      {itemId.mid(split + 1).toLongLong()});
            if (line->eof())
                return;
            status = line->field(QStringLiteral("Status")).integerValue();
        }
        if (status == kReconciled
            && !AskYesNo(QStringLiteral("This transaction has been reconciled. Are you sure you want to continue?"),
                         QStringLiteral("Edit Transaction")))
            return;
        touchedBefore = TouchedAccounts(transactionId);
    }

    UIHelpers::OpenItemArgs args;
    args.accountId = owner;
    args.cleared = cleared;
    args.hideAddMore = hideAddMore;
    args.list = m_host.RegisterList();
    args.row = row;
    args.parentWindow = m_host.PageWindow();
    args.forceWindow = inWindow;
    args.column = focusColumn;
    const int result = UIHelpers::OpenItemWindow(itemId, ItemKindTransaction, args);
    // A field of the inline form may have scrolled the list sideways to show
    // it; the register comes back to its first column.
    m_host.RegisterList()->horizontalScrollBar()->setValue(0);
    if (result == ButtonResultCancel)
        return;

    const int refreshed = isNew ? App::LastAddedTransactionID : transactionId;
    // A form that recorded has already brought every figure up to date through
    // the one refresh of the forms' dispatch; anything else the form did (and
    // a register shown without the main window) is refreshed here.
    const bool recorded = result == ButtonResultOk || result == ButtonResultAddMore;
    if (!recorded || !UIHelpers::HasTransactionsChangedRefresh()) {
        // Every account the transaction touched before or touches now: a
        // transfer moved to another account changes both the old and the new one.
        QList<int> touched = touchedBefore;
        for (int account : TouchedAccounts(refreshed)) {
            if (!touched.contains(account))
                touched << account;
        }
        m_commands->StoreBalancesOf(touched);
        RefreshTransactions({refreshed});
    }
    RegisterListBox &list = *m_host.RegisterList();
    for (int full : UIHelpers::RegisterRowsOfTransaction(list, refreshed)) {
        if (const int shown = list.Model()->ShownIndex(full); shown >= 0) {
            list.SetListIndex(shown);
            break;
        }
    }

    if (result == ButtonResultAddMore)
        OpenTransaction(UIHelpers::NewItemId, -1, false, false, false, -1);
}

void RegisterPage::AddTxBtn_Action()
{
    if (onRegisterWithAccount()) {
        const std::shared_ptr<AppDatabase> db = database();
        if (db && db->GetAccountClosed(App::CurrentAccountID)
            && !AskYesNo(QStringLiteral("This account has been closed. Are you sure you want to continue?")))
            return;
    }
    OpenTransaction(UIHelpers::NewItemId, -1, false, false, false, -1);
}

void RegisterPage::EditSelectedRow()
{
    RegisterListBox &list = *m_host.RegisterList();
    const int row = list.ListIndex();
    if (row < 0)
        return;
    const RegisterColumns columns = RegisterColumns::FromPreferences();
    const QVariant tag = list.RowTag(row);
    const bool cleared = list.CellCheck(row, columns.cleared) == Qt::Checked;
    const int focusColumn = list.columnAt(list.viewport()->mapFromGlobal(QCursor::pos()).x());
    OpenTransaction(tag.toString(), row, cleared, false, false, focusColumn);
}

void RegisterPage::OpenSelectedRowFromKeyboard()
{
    RegisterListBox &list = *m_host.RegisterList();
    const int row = list.ListIndex();
    if (row < 0)
        return;
    const RegisterColumns columns = RegisterColumns::FromPreferences();
    const bool cleared = list.CellCheck(row, columns.cleared) == Qt::Checked;
    OpenTransaction(list.RowTag(row).toString(), row, cleared, false, false, -1);
}

void RegisterPage::RegisterList_Open()
{
    RegisterListBox &list = *m_host.RegisterList();
    auto colour = [](int rgb) { return QColor(Preferences::Red(rgb), Preferences::Green(rgb), Preferences::Blue(rgb)); };
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.HasCustomBgColor = true;
    list.CustomBgColor = colour(Preferences::BackColor);
    list.CustomBgColor2 = colour(Preferences::BackColor2);
    list.HasCustomTextColor = true;
    list.CustomTextColor = colour(Preferences::AppTextColor);
    list.SetDefaultRowHeight(Preferences::GridFontSize * 2);
    list.HasCustomTextSize = true;
    list.CustomTextSize = Preferences::GridFontSize;
    list.setAttribute(Qt::WA_MacShowFocusRect, false);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.viewport()->update();
}

void RegisterPage::RegisterList_CellAction(int row, int column)
{
    const RegisterColumns columns = RegisterColumns::FromPreferences();
    RegisterListBox &list = *m_host.RegisterList();
    if (column != columns.cleared || row < 0 || row >= list.RowCount())
        return;
    const bool cleared = list.CellCheck(row, column) == Qt::Checked;
    // The click has turned the box already. Until the refresh writes the row
    // again from the file, it shows the mark the file holds: the one the
    // balances move from, and the one a failed write leaves.
    list.SetCellCheck(row, column, cleared ? Qt::Unchecked : Qt::Checked);
    m_commands->StoreClearedMarks({row}, cleared);
}

void RegisterPage::RegisterList_DoubleClick()
{
    m_doubleClickTimer->start();
}

void RegisterPage::DoubleClickTimer_Action()
{
    mNoEditPopup = true;
    m_host.PushEditTxBtn();
    mNoEditPopup = false;
}

bool RegisterPage::RegisterList_HeaderPressed(int column)
{
    // The rows under an open inline form keep their places.
    if (UIHelpers::CheckInlineWindows(m_host.PageWindow()))
        return true;
    // Balances follow the rows; they are no order of their own.
    const RegisterColumns columns = RegisterColumns::FromPreferences();
    return column == columns.balance || column == columns.clearedBalance;
}

void RegisterPage::StoreSortPreferences()
{
    RegisterListBox &list = *m_host.RegisterList();
    if (list.SortedColumn() < 0)
        return;
    Preferences::SortColumn = list.SortedColumn() + 1;
    Preferences::SortBackwards = list.ColumnSortDirection() == Qt::DescendingOrder;
    // The sort moved the rows under a scroll position that stayed: the
    // selected row (the first of several) is brought back into sight, as
    // after a Record.
    UIHelpers::ScrollRowIntoView(list, list.ListIndex());
}

void RegisterPage::SelectAtEnd(bool last, bool extend)
{
    RegisterListBox &list = *m_host.RegisterList();
    const int rows = list.RowCount();
    if (rows == 0)
        return;
    const int target = last ? rows - 1 : 0;
    const QModelIndex current = list.currentIndex();
    if (!extend || !current.isValid()) {
        list.SetListIndex(target);
    } else {
        // From the row the selection grows from (the current one, which
        // stays so: Shift with the other end then selects back to it) to the end.
        const int anchor = current.row();
        QAbstractItemModel &model = *list.model();
        const QItemSelection range(model.index(std::min(anchor, target), 0),
                                   model.index(std::max(anchor, target), std::max(0, model.columnCount() - 1)));
        list.selectionModel()->select(range, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    UIHelpers::ScrollRowIntoView(list, target);
}

void RegisterPage::RegisterList_HeaderResized(int column)
{
    if (onRegisterWithAccount()) {
        const RegisterColumns c = RegisterColumns::FromPreferences();
        const std::pair<int, int *> widths[] = {
            {c.date, &Preferences::DateColumnWidth},         {c.number, &Preferences::NumberColumnWidth},
            {c.payee, &Preferences::PayeeColumnWidth},       {c.category, &Preferences::CategoryColumnWidth},
            {c.debit, &Preferences::AmountColumnWidth},      {c.credit, &Preferences::CreditColumnWidth},
            {c.cleared, &Preferences::ClearedColumnWidth},   {c.memo, &Preferences::MemoColumnWidth},
            {c.balance, &Preferences::BalanceColumnWidth},   {c.clearedBalance, &Preferences::ClearedBalanceColumnWidth},
        };
        for (const auto &[at, preference] : widths) {
            if (at == column) {
                *preference = RegisterListLayout::StoredWidth(m_host.RegisterList()->columnWidth(column));
                break;
            }
        }
    }
    UIHelpers::ResizeInlineWindows(m_host.PageWindow());
}

void RegisterPage::RegisterList_Scrolled()
{
    UIHelpers::ResizeInlineWindows(m_host.PageWindow());
}

QList<QPair<QString, QString>> RegisterPage::ContextMenuItems()
{
    m_host.UpdateMenus();
    QList<QPair<QString, QString>> items;
    const QString separator = QStringLiteral("-");
    if (QMenu *edit = m_host.EditMenu()) {
        for (QAction *action : edit->actions()) {
            const bool isSeparator = action->isSeparator();
            const QString text = isSeparator ? separator : action->text();
            if (!isSeparator && action->isEnabled())
                items << qMakePair(action->objectName(), text);
            else if (isSeparator && !items.isEmpty() && items.last().second != separator)
                items << qMakePair(action->objectName(), separator);
        }
    }
    const std::shared_ptr<AppDatabase> db = database();
    if (onRegisterWithAccount() && db && db->GetAccountType(App::CurrentAccountID) != kInvestmentAccountType) {
        const QAction *payeeInfo = m_host.ViewPayeeInfoItem();
        const QList<QPair<QString, QString>> added = {
            {QString(), separator},
            {QStringLiteral("ViewPayeeInfo"),
             QStringLiteral("View ") + (payeeInfo ? payeeInfo->text() : QStringLiteral("Payee &Info"))},
            {QString(), separator},
            {QStringLiteral("CreateReminderFromTransaction"), QStringLiteral("Create reminder from transaction...")},
        };
        // Each goes in three items before the end, so the four end up in
        // order just before the last three.
        for (const auto &item : added)
            items.insert(std::max<qsizetype>(0, items.size() - 3), item);
    }
    return items;
}

void RegisterPage::ShowContextMenu(const QPoint &globalPosition)
{
    const QList<QPair<QString, QString>> items = ContextMenuItems();
    QMenu menu(m_host.PageWindow());
    for (const auto &[name, text] : items) {
        if (text == QStringLiteral("-")) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(text);
        action->setObjectName(name);
    }
    const QAction *chosen = m_popupRunner(menu, globalPosition);
    // The reminder item is the register's own; the others are menu bar items.
    if (chosen && chosen->objectName() == QLatin1String("CreateReminderFromTransaction"))
        CreateReminderFromTransaction();
    else if (chosen && !chosen->objectName().isEmpty())
        m_host.RunMenuItem(chosen->objectName());
}

bool RegisterPage::eventFilter(QObject *watched, QEvent *event)
{
    // Compared with the viewport kept at the start, not through the host:
    // while the main window is being destroyed the host is no longer whole.
    // Shown and laid out in its page's place: after the events of the show.
    if (watched == m_listKeys && m_newestPending && (event->type() == QEvent::Show || event->type() == QEvent::Resize))
        QTimer::singleShot(0, this, [this] { ScrollSelectionIntoViewWhenShown(); });
    if (watched == m_listKeys && event->type() == QEvent::KeyPress && onRegisterWithAccount()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Home and Ctrl+End select the first and the last transaction
        // (the list's own keys would only move its focus there), Shift with
        // them extends the selection: the next command acts on what shows.
        const Qt::KeyboardModifiers held = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Home || key->key() == Qt::Key_End) && (held & Qt::ControlModifier) &&
            (held & ~(Qt::ControlModifier | Qt::ShiftModifier)) == Qt::NoModifier) {
            SelectAtEnd(key->key() == Qt::Key_End, held & Qt::ShiftModifier);
            return true;
        }
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                OpenSelectedRowFromKeyboard();
                return true;
            case Qt::Key_Delete:
                DeleteTxBtn_Action();
                return true;
            default:
                break;
            }
        }
    }
    if (watched == m_viewport && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::RightButton) {
            ShowContextMenu(press->globalPosition().toPoint());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
