/*
 * Lets the user tick off one account's entries until their cleared balance equals the statement's.
 * Event_Open prepares the list and has Init fill it for the statement period; from then on marks,
 * additions, edits and deletions go to the database as they are made, and UpdateBalanceStats
 * recomputes the figures after them. The labels are part of the state: the difference is computed
 * from two of them, and Finish Now reads it back to decide whether it may proceed. Finish Now then
 * gives the ticked rows their final status, while Finish Later merely closes. Other accounts
 * affected along the way gather in mTouchedAccounts for the caller.
 */
#include "reconcile/ReconcileWindow2.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "editors/EditorSupport.h"
#include "platform/screen/ScreenPlace.h"
#include "prefs/Preferences.h"
#include "reports/printing/ListPrinting.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "store/RecordMaintenance.h"
#include "ui/mainwindow/DateRanges.h"
#include "ui/mainwindow/RegisterCommands.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSet>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace {

// The window as built; the controls keep their distance to the right and
// bottom edges from these.
constexpr int kBuiltWidth = 903;
constexpr int kBuiltHeight = 600;

// The figures are read back from what the labels show, so two values that
// display alike never leave a difference the user cannot see.
Money shownAmount(const QString &text)
{
    return EditorSupport::ParseAmountText(text);
}

// Rolls back after an error the fail-safe wrappers have shown; a failing
// rollback has been shown too and changes nothing more to do.
void rollBack(AppDatabase &db)
{
    db.RollbackAfterFailure();
}

} // namespace

// With negate set, the balance owed is stored with its sign turned, so that it compares directly
// with the account balance from the database: 250.00 owed gives a target of -250.00. The target
// label is written once here and does not change while the window is open.
ReconcileWindow2::ReconcileWindow2(int accountId, const QDate &statementStart, const QDate &statementEnd,
                                   Money statementBalance, bool negate, QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                             | Qt::WindowMinMaxButtonsHint)
    , mAccountID(accountId)
    , mBalance(negate ? -statementBalance : statementBalance)
    , mStartDate(statementStart)
    , mEndDate(statementEnd)
{
    setWindowTitle(tr("Reconcile Account"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    CreateControls();
    resize(kBuiltWidth, kBuiltHeight);
    // Called by hand because Qt holds back the resize event of a window that is not yet visible.
    LayoutControls();
    TargetText->setText(Amount(mBalance));
}

ReconcileWindow2::~ReconcileWindow2() = default;

// The target, cleared, difference, debit and credit labels all go through this one format, which
// shownAmount must be able to read back.
QString ReconcileWindow2::Amount(Money amount) const
{
    return UIHelpers::FormatAmount(amount, false, -1);
}

void ReconcileWindow2::CreateControls()
{
    // The box and text parameters are references to member pointers, so one call creates both
    // widgets and fills both members. The label is a child of its box, which makes its geometry
    // relative to the box, not to the window.
    auto figure = [this](QGroupBox *&box, QLabel *&text, const QString &caption, QRect place) {
        box = new QGroupBox(caption, this);
        box->setGeometry(place);
        text = new QLabel(box);
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::NoTextInteraction);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        text->setGeometry(8, 20, 120, 20);
    };
    figure(TargetBox, TargetText, tr("Target Balance"), {20, 14, 140, 53});
    figure(ClearedBox, ClearedText, tr("Cleared Balance"), {172, 14, 140, 53});
    figure(DifferenceBox, DifferenceText, tr("Difference"), {324, 14, 140, 53});
    figure(WithdrawalsBox, WithdrawalsText, tr("Cleared Debits"), {476, 14, 223, 53});
    figure(DepositsBox, DepositsText, tr("Cleared Credits"), {711, 14, 138, 53});

    HelpButtonControl = new HelpButton(this);
    HelpButtonControl->setToolTip(tr("Help"));
    HelpButtonControl->setHelpTopic(QStringLiteral("Reconciling%20Accounts.html"));
    HelpButtonControl->setFocusPolicy(Qt::NoFocus);

    auto button = [this](const QString &caption, QRect place) {
        auto *b = new QPushButton(caption, this);
        // A button with autoDefault on can become the default when it gets the focus. That would
        // change what Return does, and also what a double click in the list does, since
        // DoubleClickTimer_Action presses whichever button is the default.
        b->setAutoDefault(false);
        b->setGeometry(place);
        return b;
    };
    AddItemButton = button(tr("&Add Item"), {20, 77, 105, 26});
    EditItemButton = button(tr("Edit Item"), {131, 77, 105, 26});
    DeleteItemsButton = button(tr("&Delete Items"), {242, 77, 105, 26});
    MarkClearedButton = button(tr("&Clear"), {353, 77, 105, 26});
    MarkUnclearedButton = button(tr("&Unclear"), {464, 77, 105, 26});
    PrintButton = button(tr("&Print"), {575, 77, 105, 26});
    FinishLaterButton = button(tr("Finish &Later"), {688, 77, 94, 26});
    FinishNowButton = button(tr("&Finish Now"), {789, 77, 94, 26});
    QFont bold = FinishNowButton->font();
    bold.setBold(true);
    FinishNowButton->setFont(bold);
    // Return in the list opens the selected row.
    EditItemButton->setDefault(true);

    RegisterList = new RegisterListBox(this);
    RegisterList->setObjectName(QStringLiteral("RegisterList"));
    DoubleClickTimer = new QTimer(this);
    DoubleClickTimer->setSingleShot(true);
    DoubleClickTimer->setInterval(100);

    QWidget *order[] = {AddItemButton,       EditItemButton, DeleteItemsButton, MarkClearedButton,
                        MarkUnclearedButton, PrintButton,    FinishLaterButton, FinishNowButton,
                        RegisterList};
    // Links each control to the one before it, so the order of the array is the tab order. The
    // help button is absent because it takes no focus.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(AddItemButton, &QPushButton::clicked, this, [this] { AddItemButton_Action(); });
    connect(EditItemButton, &QPushButton::clicked, this, [this] { EditItemButton_Action(); });
    connect(DeleteItemsButton, &QPushButton::clicked, this, [this] { DeleteItemsButton_Action(); });
    connect(MarkClearedButton, &QPushButton::clicked, this, [this] { MarkClearedButton_Action(); });
    connect(MarkUnclearedButton, &QPushButton::clicked, this, [this] { MarkUnclearedButton_Action(); });
    connect(PrintButton, &QPushButton::clicked, this, [this] { PrintButton_Action(); });
    connect(FinishLaterButton, &QPushButton::clicked, this, [this] { FinishLaterButton_Action(); });
    connect(FinishNowButton, &QPushButton::clicked, this, [this] { FinishNowButton_Action(); });
    connect(DoubleClickTimer, &QTimer::timeout, this, [this] { DoubleClickTimer_Action(); });
    connect(RegisterList, &ThemedListBox::DoubleClick, this, [this] { RegisterList_DoubleClick(); });
    // Fires for a click in a cell; the handler ignores columns other than the cleared one.
    connect(RegisterList, &ThemedListBox::CellAction, this,
            [this](int row, int column) { RegisterList_CellAction(row, column); });
    // Inline forms lie over list rows, so they have to be placed again whenever the rows or
    // columns under them shift.
    connect(RegisterList, &ThemedListBox::Scrolled, this, [this] { UIHelpers::ResizeInlineWindows(this); });
    connect(RegisterList, &ThemedListBox::HeaderResized, this, [this] { UIHelpers::ResizeInlineWindows(this); });
    RegisterList->SetHeaderPressedHandler([this](int column) { return RegisterList_HeaderPressed(column); });
    RegisterList->setContextMenuPolicy(Qt::NoContextMenu);
    // The menu bar is the main window's, out of reach while this window is
    // modal: its Print shortcut works here too.
    auto *print = new QShortcut(QKeySequence::Print, this);
    // Goes through click() so that the shortcut follows the button's state: a disabled button
    // ignores it.
    connect(print, &QShortcut::activated, this, [this] { PrintButton->click(); });
}

// Places the controls that depend on the window size; the others keep the geometry from
// CreateControls. At the built width of 903 the credits box is 903 - 54 - 711 = 138 wide and help
// stands at 861; at 1000 they become 235 and 958. The list keeps 20 pixels free at the left, right
// and bottom. The lower limit of 1 matters because the window may shrink to 64 by 64, where these
// sums turn negative.
void ReconcileWindow2::LayoutControls()
{
    const int w = width();
    const int h = height();
    // The credits box stretches with the window; help stays at the right edge.
    DepositsBox->setGeometry(711, 14, std::max(1, w - (kBuiltWidth - 849) - 711), 53);
    HelpButtonControl->setGeometry(w - (kBuiltWidth - 861), 34, 22, 22);
    RegisterList->setGeometry(20, 136, std::max(1, w - 40), std::max(1, h - 156));
}

void ReconcileWindow2::RegisterList_Open()
{
    RegisterListBox &list = *RegisterList;
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.SetHasHeading(true);
    list.setShowGrid(false);
    list.ApplyPreferenceLook();
    list.HasCustomHorizontalGridLines = true;
    list.HasCustomVerticalGridLines = true;
    list.SelectionBold = true;
    list.ShadeSelection = true;
}

void ReconcileWindow2::Event_Open()
{
    RegisterList_Open();
    try {
        Init();
    } catch (const DatabaseException &) {
        // Already shown; the window opens with what could be read.
    }
    // Size and place are set before the window is maximised, so that they are what it returns to
    // when the user restores it. KeepOnScreen comes after both, as it needs the final rectangle.
    resize(Preferences::ReconcileWindowWidth, Preferences::ReconcileWindowHeight);
    move(Preferences::ReconcileWindowLeft, Preferences::ReconcileWindowTop);
    ScreenPlace::KeepOnScreen(this);
    if (Preferences::ReconcileWindowMaximized) {
        // closeEvent decides by this member, not by the window state, whether the size and place
        // may be stored.
        mMaximized = true;
        setWindowState(windowState() | Qt::WindowMaximized);
    }
    RegisterList->setFocus();
}

// Builds the whole list for the statement period and computes the figures. A DatabaseException
// passes on to Event_Open, which still opens the window; the steps after the failing one are then
// skipped.
void ReconcileWindow2::Init()
{
    RegisterListBox &list = *RegisterList;
    const RegisterColumns c = RegisterColumns::FromPreferences();
    // The order is set on the emptied list, so that the build's sort is the
    // only one: by date, newest first.
    list.DeleteAllRows();
    // Nine register fields make ten columns, because the amount takes two, debit and credit.
    list.SetColumnCount(10);
    list.SortByColumn(c.date, Qt::DescendingOrder);
    // The two -1 arguments stand where RefreshTransaction names a transaction and its row; here
    // the emptied list is filled as a whole.
    UIHelpers::PopulateRegisterList(mAccountID, -1, -1, list, mStartDate, mEndDate, false, true, true, true, false,
                                    false, true, false);
    // The balances of a register mean nothing in the middle of a statement.
    QHeaderView *header = list.horizontalHeader();
    // This loop has to run before the next one, or it would make the two balance columns draggable
    // again.
    for (int column = 0; column < list.ColumnCount(); ++column)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    // The columns are shrunk to nothing instead of being removed, so the positions from
    // RegisterColumns still fit the list. The Fixed mode keeps the user from dragging them open.
    for (int column : {c.balance, c.clearedBalance}) {
        header->setSectionResizeMode(column, QHeaderView::Fixed);
        list.setColumnWidth(column, 0);
    }
    list.SetListIndex(-1);
    UpdateBalanceStats();
}

// Recomputes the figures from two sources. The cleared balance comes from the database and covers
// the account up to the statement's end; the debit and credit totals add up only the ticked rows
// of the list. The totals therefore need not add up to the cleared balance.
void ReconcileWindow2::UpdateBalanceStats()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // Cleared entries up to the statement's end count whether listed or not.
    ClearedText->setText(Amount(db->GetAccountBalance(mAccountID, true, mEndDate)));
    // repaint() draws at once, so the new balance and difference are visible before the loop over
    // the rows, which can take a while in a long list.
    ClearedText->repaint();
    // Target less cleared: 1,000.00 against 850.00 leaves 150.00 still to be ticked off. Both
    // labels must be up to date before this line, since it reads their text.
    DifferenceText->setText(Amount(shownAmount(TargetText->text()) - shownAmount(ClearedText->text())));
    DifferenceText->repaint();

    const RegisterColumns c = RegisterColumns::FromPreferences();
    const RegisterListBox &list = *RegisterList;
    Money debits;
    Money credits;
    EventYield yield;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.CellCheck(row, c.cleared) == Qt::Checked) {
            debits += shownAmount(list.Cell(row, c.debit));
            credits += shownAmount(list.Cell(row, c.credit));
        }
        yield();
    }
    WithdrawalsText->setText(Amount(debits));
    WithdrawalsText->repaint();
    DepositsText->setText(Amount(credits));
    DepositsText->repaint();
}

void ReconcileWindow2::MarkClearedButton_Action()
{
    MarkCleared(true);
}

void ReconcileWindow2::MarkUnclearedButton_Action()
{
    MarkCleared(false);
}

void ReconcileWindow2::MarkCleared(bool cleared)
{
    RegisterListBox &list = *RegisterList;
    // Without a current row there is nothing to mark; otherwise the whole selection is handled,
    // not just that row.
    if (list.ListIndex() < 0) {
        Interaction::current().message(this, tr("Please select the transactions you want to mark as %1.")
                                                 .arg(cleared ? tr("Cleared") : tr("Uncleared")));
        list.setFocus();
        return;
    }
    // After a failure StoreMarks has put the list back and nothing has changed in the database, so
    // the figures still hold.
    if (StoreMarks(list.SelectedRows(), cleared, false))
        UpdateBalanceStats();
}

void ReconcileWindow2::RegisterList_CellAction(int row, int column)
{
    if (column != RegisterColumns::FromPreferences().cleared)
        return;
    // The click has already toggled the cell, so its check is the new state. The true passed on
    // tells StoreMarks to work out the old state instead of reading it from the cell.
    const bool cleared = RegisterList->CellCheck(row, column) == Qt::Checked;
    if (StoreMarks({row}, cleared, true))
        UpdateBalanceStats();
}

// Stores the mark of all given rows in one database transaction, so either every row changes or
// none does. Answers true only after the commit. On failure the cleared cells of all the rows are
// put back to what they held before, and the caller leaves the figures alone.
bool ReconcileWindow2::StoreMarks(const QList<int> &rows, bool cleared, bool alreadyToggled)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return false;
    RegisterListBox &list = *RegisterList;
    const int column = RegisterColumns::FromPreferences().cleared;
    // The cells as the file holds them (before the user's click), so that a
    // rollback leaves the list showing what is stored.
    struct Before
    {
        int row;
        int check;
        QVariant tag;
        QString text;
    };
    QList<Before> before;
    for (int row : rows) {
        Before cell{row, list.CellCheck(row, column), list.CellTag(row, column), list.Cell(row, column)};
        if (alreadyToggled) {
            // After a click the cell shows the opposite of what is stored. When the user unticks a
            // row, cleared is false, and the state to return to is Checked with the tag "C".
            cell.check = cleared ? Qt::Unchecked : Qt::Checked;
            cell.tag = cleared ? QString() : QStringLiteral("C");
        }
        before.append(cell);
    }
    bool stored = true;
    try {
        db->BeginTransactionFailsafe();
        EventYield yield;
        for (int row : rows) {
            // A false answer ends the loop without a commit and joins the same rollback path as an
            // exception.
            if (!UIHelpers::MarkTransactionCleared(row, cleared, alreadyToggled, list, column, mAccountID)) {
                stored = false;
                break;
            }
            yield();
        }
        if (stored)
            db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        stored = false;
    }
    if (!stored) {
        rollBack(*db);
        // Runs over every row, including those the loop never reached; these just get back the
        // values they already have.
        for (const Before &cell : before) {
            list.SetCellCheck(cell.row, column, cell.check);
            list.SetCellTag(cell.row, column, cell.tag);
            list.SetCell(cell.row, column, cell.text);
        }
    }
    return stored;
}

// Brings the list up to date after a form has saved. An edited transaction comes with its row, a
// new one with -1. The accounts it touches are noted as they stand after the save, and the figures
// follow last, because they read the refreshed rows.
void ReconcileWindow2::RefreshTransaction(int transactionId, int row)
{
    QDate start;
    QDate end;
    // The range is all dates here, not the statement period Init uses, so that an entry just saved
    // still gets its row when its date lies after the statement's end.
    UIHelpers::ProcessTxRangeSettings(start, end, TxRangeAllDates, TxRangeContextRegister);
    const int shown = UIHelpers::PopulateRegisterList(mAccountID, transactionId, row, *RegisterList, start, end,
                                                      false, true, true, true, false, false, true, false);
    // With -1 there is no row to go to, and the selection stays where it is.
    if (shown != -1)
        RegisterList->SetListIndex(shown);
    // Back from the form, the keyboard carries on in the list.
    RegisterList->setFocus();
    NoteTouchedAccounts(RegisterPage::TouchedAccounts(transactionId));
    UpdateBalanceStats();
}

// Keeps each account once and leaves out the window's own: with own account 7, the input 3, 7, 3
// adds just 3.
void ReconcileWindow2::NoteTouchedAccounts(const QList<int> &accounts)
{
    for (int account : accounts) {
        if (account != mAccountID && !mTouchedAccounts.contains(account))
            mTouchedAccounts.append(account);
    }
}

void ReconcileWindow2::AddItemButton_Action()
{
    UIHelpers::OpenItemArgs args;
    args.accountId = mAccountID;
    // Whatever is entered here is on the statement.
    args.cleared = true;
    args.list = RegisterList;
    args.row = RegisterList->ListIndex();
    args.parentWindow = this;
    const int result = UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args);
    if (result == ButtonResultCancel)
        return;
    // LastAddedTransactionID is shared by the whole program, so it is used right after the form
    // closes, before another addition can replace it.
    RefreshTransaction(App::LastAddedTransactionID, -1);
    // Add More saves the entry and asks for a further one. click() runs this handler again before
    // it returns, so the calls nest one level deeper for each entry until the user ends with
    // another button.
    if (result == ButtonResultAddMore)
        AddItemButton->click();
}

void ReconcileWindow2::EditItemButton_Action()
{
    RegisterListBox &list = *RegisterList;
    const int row = list.ListIndex();
    if (row < 0) {
        Interaction::current().message(this, tr("Please select the item you want to edit from the list."));
        return;
    }
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // The row's tag identifies the entry in two ways: the transaction's number is taken from it
    // for the queries, while the complete tag text goes to the form.
    const QVariant tag = list.RowTag(row);
    const int transactionId = RegisterRowTag::TransactionId(tag);
    RecordSetPtr rs =
        db->SqlSelectFailsafe(QStringLiteral("SELECT AccountID FROM Transactions WHERE ID = ?"), {transactionId});
    // Deleted elsewhere since the list was built: nothing to open.
    if (rs->eof())
        return;
    // A transfer into this account opens in the form of the account that owns it.
    UIHelpers::OpenItemArgs args;
    args.accountId = rs->field(QStringLiteral("AccountID")).integerValue();
    // Releases the record set before the form opens, so that no query is held while the user
    // edits.
    rs.reset();
    args.cleared = list.CellCheck(row, RegisterColumns::FromPreferences().cleared) == Qt::Checked;
    args.list = RegisterList;
    args.row = row;
    args.parentWindow = this;
    // Accounts the transaction leaves by the edit change too.
    NoteTouchedAccounts(RegisterPage::TouchedAccounts(transactionId));
    // The accounts have to be noted before the form saves, as the old ones cannot be found
    // afterwards. If a transfer moves from account 4 to account 9, the call above notes 4 and
    // RefreshTransaction notes 9. After a cancel the noted accounts stay in the list, which
    // promises only accounts that may have changed.
    const int result = UIHelpers::OpenItemWindow(tag.toString(), ItemKindTransaction, args);
    if (result == ButtonResultCancel)
        return;
    RefreshTransaction(transactionId, row);
    if (result == ButtonResultAddMore)
        AddItemButton->click();
}

// Opening a form straight from here would start a modal window inside the list's own mouse
// handling. The single-shot timer lets that finish first; 100 ms later DoubleClickTimer_Action
// does the work.
void ReconcileWindow2::RegisterList_DoubleClick()
{
    DoubleClickTimer->start();
}

// Presses the default button, which CreateControls sets to Edit Item, so a double click and Return
// do the same thing.
void ReconcileWindow2::DoubleClickTimer_Action()
{
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button->isDefault()) {
            button->click();
            return;
        }
    }
}

bool ReconcileWindow2::RegisterList_HeaderPressed(int)
{
    // The rows under an open inline form keep their places.
    return UIHelpers::CheckInlineWindows(this);
}

void ReconcileWindow2::DeleteItemsButton_Action()
{
    RegisterListBox &list = *RegisterList;
    if (list.ListIndex() < 0) {
        Interaction::current().message(this, tr("Please select the items you want to delete from the list."));
        list.setFocus();
        return;
    }
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || !EditorSupport::AskDelete(this))
        return;
    // Several selected rows can belong to one transaction, as with split lines, and it must be
    // deleted once only. Rows with the numbers 12, 12, -1 and 15 give 12 and 15; a negative number
    // means there is no transaction to delete.
    QList<int> ids;
    for (int row : list.SelectedRows()) {
        const int id = RegisterRowTag::TransactionId(list.RowTag(row));
        if (id >= 0 && !ids.contains(id))
            ids.append(id);
    }
    try {
        // Must be read before the deletion, since deleted transactions no longer tell which
        // accounts they belonged to. The result is noted only after the commit, so a rollback
        // leaves mTouchedAccounts unchanged.
        const QList<int> touched = DataHelpers::AccountsOfTransactions(*db, ids);
        db->BeginTransactionFailsafe();
        EventYield yield;
        for (int id : ids) {
            DataHelpers::DeleteTransactionFromDB(*db, id);
            yield();
        }
        db->CommitTransactionFailsafe();
        NoteTouchedAccounts(touched);
    } catch (const DatabaseException &) {
        rollBack(*db);
        // The list has not been touched at this point, so it still matches the database after the
        // rollback.
        return;
    }
    // Every row of a deleted transaction goes, also a second split line of it
    // that was not selected.
    const QSet<int> gone(ids.cbegin(), ids.cend());
    list.SetListIndex(-1);
    // Runs from the bottom up, because removing a row moves up those below it: after row 5 goes,
    // rows 0 to 4 are still in place, whereas an upward count would skip the row that slid into
    // the gap.
    for (int row = list.RowCount() - 1; row >= 0; --row) {
        if (gone.contains(RegisterRowTag::TransactionId(list.RowTag(row))))
            list.RemoveRow(row);
    }
    UIHelpers::PopulateRegisterListBalances(mAccountID, list);
    UpdateBalanceStats();
}

void ReconcileWindow2::PrintButton_Action()
{
    PrintThemedListBox::Print(*RegisterList, this);
}

void ReconcileWindow2::FinishNowButton_Action()
{
    // Tests the amount as displayed, so the user can finish exactly when the label shows zero.
    if (!shownAmount(DifferenceText->text()).isZero()) {
        Interaction::current().message(this, tr("The target balance and cleared balance must match before you finish."));
        return;
    }
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    const RegisterListBox &list = *RegisterList;
    const int column = RegisterColumns::FromPreferences().cleared;
    try {
        db->BeginTransactionFailsafe();
        EventYield yield;
        for (int row = 0; row < list.RowCount(); ++row) {
            // Status 2 marks an entry as reconciled. Rows without a tick keep their status, and
            // the single transaction around the loop means that a failure halfway leaves no row
            // reconciled.
            if (list.CellCheck(row, column) == Qt::Checked)
                db->SetTransactionStatus(list.RowTag(row).toString(), mAccountID, 2);
            yield();
        }
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        rollBack(*db);
        Interaction::current().message(this, tr("The account could not be reconciled. No transaction has been "
                                                "marked as reconciled; the cleared marks are kept."));
        return;
    }
    // Reached only after the commit; after an error the window stays open so that the user can try
    // again.
    close();
}

void ReconcileWindow2::FinishLaterButton_Action()
{
    // Nothing needs saving here: StoreMarks has committed each mark when it was set, so the next
    // reconciliation of the account finds them.
    close();
}

void ReconcileWindow2::closeEvent(QCloseEvent *event)
{
    UIHelpers::CloseInlineWindows(this);
    // A zoomed window keeps the size and place it had before.
    if (!mMaximized) {
        // width() and height() leave out the frame, just as resize() does in Event_Open, so the
        // window does not grow from one opening to the next. The values stay in memory until the
        // next SaveOptions.
        Preferences::ReconcileWindowWidth = width();
        Preferences::ReconcileWindowHeight = height();
        // The frame's corner, which move() places on the next opening.
        Preferences::ReconcileWindowLeft = x();
        Preferences::ReconcileWindowTop = y();
    }
    Preferences::ReconcileWindowMaximized = mMaximized;
    HighContrastFriendlyWindow::closeEvent(event);
}

// Keeps mMaximized in step with the window, but does not let minimising clear it. A maximised
// window that is minimised takes the first branch and the member stays true; only a state with
// neither flag, the normal window, resets it. Inline forms are closed on minimising, and the old
// state is compared so that this happens just once.
void ReconcileWindow2::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const Qt::WindowStates now = windowState();
        if ((now & Qt::WindowMinimized) && !(change->oldState() & Qt::WindowMinimized))
            UIHelpers::CloseInlineWindows(this);
        else if (now & Qt::WindowMaximized)
            mMaximized = true;
        else if (!(now & Qt::WindowMinimized))
            mMaximized = false;
    } else if (event->type() == QEvent::ActivationChange) {
        UIHelpers::MakeTopmostInlineWindows(this, isActiveWindow());
    }
    HighContrastFriendlyWindow::changeEvent(event);
}

void ReconcileWindow2::moveEvent(QMoveEvent *event)
{
    HighContrastFriendlyWindow::moveEvent(event);
    UIHelpers::ResizeInlineWindows(this);
}

void ReconcileWindow2::resizeEvent(QResizeEvent *event)
{
    HighContrastFriendlyWindow::resizeEvent(event);
    // A resize event may arrive before the controls exist. The list is created after the credits
    // box and the help button, so once it is there, everything LayoutControls moves is there too.
    if (RegisterList)
        LayoutControls();
    UIHelpers::ResizeInlineWindows(this);
}
