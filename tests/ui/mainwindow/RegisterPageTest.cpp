/*
 * Drives the register page through whole user actions and checks the list rows, the stored data,
 * the cached balances and the forms that result. The tests write accounts and entries to a
 * database through the fixture, call the page or send it signals, then read the list back. Most
 * run against a fake host that records what the page asks of it; two build the real main window
 * instead. Forms are bare result windows: a test queues answers and sets the modal handler before
 * the call that needs them, since both are used during that call. App and Preferences are global
 * state, so SetUp gives them known values and TearDown puts most of them back.
 */
#include "RegisterFixture.h"

#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "ui/mainwindow/DateRanges.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <QAction>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QScrollBar>

#include <cmath>

namespace {

// The main window as the register page sees it: a register list, a balance
// cache, an Edit menu enabled by the main window's rules on the register page.
class FakeMainWindow final : public RegisterPageHost
{
public:
    explicit FakeMainWindow(RegisterListBox *list)
        : m_list(list)
    {
        // Each pair is an object name and a menu text. The enabling rules and RunMenuItem go by
        // the name, the tests' expected lists by the text.
        const char *const items[][2] = {
            {"EditAddItem", "Add &Item..."}, {"EditEditItem", "&Edit Item..."}, {"EditViewItem", "&View Item"},
            {"UntitledSeparator11", "-"}, {"EditCut", "Cu&t"}, {"EditCopy2", "&Copy"},
            {"EditCopytoSpreadsheet", "Copy to Spreadsheet"}, {"EditPaste", "&Paste"}, {"EditDelete", "&Delete"},
            {"UntitledSeparator9", "-"}, {"EditSetCategory", "Set Category..."}, {"EditSetPayee", "Set Payee..."},
            {"EditSetNumber", "Set Number..."}, {"EditSetMemo", "Set Memo..."}, {"UntitledSeparator1", "-"},
            {"EditMarkCleared", "&Mark Items as Cleared"}, {"EditMarkUncleared", "Mark Items as &Uncleared"},
            {"UntitledMenu0", "-"}, {"EditFind", "Find..."}, {"UntitledSeparator17", "-"},
            {"EditSelectAll", "Select &All"}, {"EditDeselectAll", "De&select All"},
        };
        // A text of "-" makes a separator. Separators get object names too, and "UntitledMenu0" is
        // one of them in spite of its name.
        for (const auto &item : items) {
            QAction *action = QString::fromLatin1(item[1]) == QStringLiteral("-")
                                  ? edit.addSeparator()
                                  : edit.addAction(QString::fromLatin1(item[1]));
            action->setObjectName(QString::fromLatin1(item[0]));
        }
        // This action stays outside the Edit menu, so the page has to fetch it through
        // ViewPayeeInfoItem to offer it in the context menu.
        payeeInfo.setObjectName(QStringLiteral("ViewPayeeInfo"));
    }

    QWidget *PageWindow() override { return &window; }
    RegisterListBox *RegisterList() override { return m_list; }
    // A later balance for the same account replaces the earlier one, so a test sees the last value
    // the page reported.
    void StoreAccountBalance(int accountId, Money balance) override { cache[accountId] = balance; }
    void PopulateContentsListBalances() override { ++sidebarRedraws; }
    void PushEditTxBtn() override
    {
        // The flag is noted before the row is edited, because the double-click test needs its
        // value at the moment of the push. With no page attached, false is recorded and nothing
        // opens.
        pushedWithoutPopup << (page && page->mNoEditPopup);
        if (page && page->mNoEditPopup)
            page->EditSelectedRow();
    }
    QMenu *EditMenu() override { return &edit; }
    QAction *ViewPayeeInfoItem() override { return &payeeInfo; }
    void UpdateMenus() override
    {
        // Type 6 is the investment account type here. The type is read afresh on each call, so
        // changing App::CurrentAccountID is enough to change which items are enabled.
        const bool investment = App::MainDatabase->GetAccountType(App::CurrentAccountID) == 6;
        const bool selected = m_list->ListIndex() != -1;
        for (QAction *action : edit.actions()) {
            const QString name = action->objectName();
            // Items that no rule below names stay enabled, such as "EditSetMemo" and "EditDelete",
            // even with no row selected.
            bool enabled = true;
            if (name == QStringLiteral("EditViewItem"))
                enabled = false;
            else if (name == QStringLiteral("EditCut") || name == QStringLiteral("EditCopy2")
                     || name == QStringLiteral("EditCopytoSpreadsheet"))
                enabled = selected;
            else if (name == QStringLiteral("EditPaste"))
                enabled = holdsCopies;
            else if (name == QStringLiteral("EditSetCategory") || name == QStringLiteral("EditSetPayee")
                     || name == QStringLiteral("EditSetNumber"))
                enabled = !investment;
            // Separators have no enabled state to decide, so they are left as Qt made them.
            if (!action->isSeparator())
                action->setEnabled(enabled);
        }
    }
    void RunMenuItem(const QString &name) override { ran << name; }
    void OpenPortfolio() override { ++portfolios; }

    // Null until SetUp fills it in: the page takes the host in its constructor, so the host must
    // exist first and learns of the page afterwards.
    RegisterPage *page = nullptr;
    QWidget window;
    QMenu edit;
    QAction payeeInfo{QStringLiteral("Payee &Info")};
    QMap<int, Money> cache;
    int sidebarRedraws = 0;
    // One element per push, so its size counts the pushes and each value tells whether the popup
    // was suppressed.
    QList<bool> pushedWithoutPopup;
    QStringList ran;
    int portfolios = 0;
    // Stands for copied transactions being ready to paste; a test sets it to turn the Paste item
    // on.
    bool holdsCopies = false;

private:
    // Not owned. The list belongs to the fixture, whose TearDown drops this host before the base
    // class cleans up.
    RegisterListBox *m_list;
};

// Joins the page to the fake host and gives each test three empty accounts: a opens with 100, b
// and cAccount with 0. Account a is the current one on page 4, the register page, sorted by date
// with the newest first and with no date limit.
class RegisterPageFlows : public RegisterFile
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the list handed to the host and the accounts made below
        // come from its set-up.
        RegisterFile::SetUp();
        Preferences::SortColumn = 1;
        Preferences::SortBackwards = true;
        Preferences::TxRange = 0;
        Preferences::TransactionForm = true; // forms in their own window, played by the test
        host = std::make_unique<FakeMainWindow>(list.get());
        page = std::make_unique<RegisterPage>(*host);
        host->page = page.get();
        a = givenAccount(QStringLiteral("Checking"), 0, 100.0);
        b = givenAccount(QStringLiteral("Savings"), 0, 0.0);
        cAccount = givenAccount(QStringLiteral("Cash"), 2, 0.0);
        App::CurrentPage = 4;
        App::CurrentAccountID = a;
        // In place of the real transaction form the page gets an empty window with a result field.
        // The handler notes the account each form was asked for, so the length of formsFor counts
        // the forms opened and its order is the order of opening.
        UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::TransactionWindow,
                                      [this](const UIHelpers::ItemEditorRequest &request) -> QWidget * {
                                          formsFor << request.args.accountId;
                                          return new ButtonResultWindow;
                                      });
    }
    void TearDown() override
    {
        // The handler captured this fixture, so it is removed before the fixture goes away; a
        // later call would otherwise reach a dead object.
        UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::TransactionWindow, nullptr);
        // The page holds a reference to the host and therefore has to go first.
        page.reset();
        host.reset();
        Preferences::TransactionForm = false;
        Preferences::TxRange = 0;
        Preferences::SortColumn = 1;
        Preferences::SortBackwards = true;
        // Undoes a fixed date set by a test, so that the next test sees the running clock again.
        Clock::reset();
        RegisterFile::TearDown();
    }
    // Shorthand for the fields most tests vary; it returns the new transaction's ID. An empty
    // QVariant leaves an amount unset, and an account ID passed as category makes the entry a
    // transfer to that account. The status belongs to the entry's own account and status2 to the
    // receiving side of a transfer.
    int entry(int account, const QString &date, QVariant withdrawal, QVariant deposit, QVariant category = {},
              int status = 0, int status2 = 0)
    {
        Entry e;
        e.account = account;
        e.date = date;
        e.withdrawal = withdrawal;
        e.deposit = deposit;
        e.category = category;
        e.status = status;
        e.status2 = status2;
        return givenEntry(e);
    }
    // The user records the form after the change the test makes to the file.
    void userRecords(std::function<void()> change, int result = ButtonResultOk)
    {
        // Both values are captured by copy because the handler runs after this method has
        // returned. The change is made while the form is open and before the result is set, so the
        // page finds the new data once the form closes. The cast holds because the registered
        // handler creates just this window type.
        user->onModal = [change, result](QWidget *window) {
            change();
            static_cast<ButtonResultWindow *>(window)->ButtonResult = result;
        };
    }

    std::unique_ptr<FakeMainWindow> host;
    std::unique_ptr<RegisterPage> page;
    QList<int> formsFor;
    int a = 0;
    int b = 0;
    int cAccount = 0;
};

} // namespace

TEST_F(RegisterPageFlows, RefreshPageListsNewestFirstWithBalancesAndSelectsTheNewest)
{
    const int older = entry(a, QStringLiteral("2024-01-01"), {}, 50.0);
    const int newer = entry(a, QStringLiteral("2024-02-01"), 20.0, {});
    page->RefreshPage();
    // ASSERT stops the test here when rows are missing, as the lines below read rows by index.
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->RowTag(0).toInt(), newer);
    EXPECT_EQ(list->ListIndex(), 0);
    // The opening 100 plus the deposit of 50 gives 150 on the older row, and less the withdrawal
    // of 20 gives 130 on the newer one. Balances run in date order although the newest row is on
    // top.
    EXPECT_EQ(cell(newer, c.balance), amount(130));
    EXPECT_EQ(cell(older, c.balance), amount(150));
    EXPECT_EQ(host->cache.value(a), Money::fromWhole(130));
    EXPECT_EQ(host->sidebarRedraws, 1);

    // Turning the order round moves the newest entry to row 1. The selection goes with it and its
    // balance stays 130, so the running total does not depend on the display order.
    Preferences::SortBackwards = false;
    page->RefreshPage();
    EXPECT_EQ(list->RowTag(1).toInt(), newer);
    EXPECT_EQ(list->ListIndex(), 1);
    EXPECT_EQ(cell(newer, c.balance), amount(130));

    // Another page, or no account: nothing changes.
    App::CurrentPage = 1;
    page->RefreshPage();
    App::CurrentPage = 4;
    App::CurrentAccountID = -1;
    page->RefreshPage();
    EXPECT_EQ(list->RowCount(), 2);
    // The two refreshes on the register page with a valid account make one redraw each; the two
    // after them add none.
    EXPECT_EQ(host->sidebarRedraws, 2);
}

TEST_F(RegisterPageFlows, EachDateRangeSelectsItsRowsForAFixedToday)
{
    // Today is Thursday 1 January 2015.
    Clock::setFixed(QDateTime(QDate(2015, 1, 1), QTime(9, 0)));
    // Keyed by ISO date text. QMap returns its keys sorted, so ids.keys() can serve directly as
    // the expected list for the range without limits.
    QMap<QString, int> ids;
    // The days lie on both sides of the range edges, so a range that is one day too long or too
    // short shows a wrong row. For example 2014-06-30 and 2014-07-01 straddle the start of kind 6.
    for (const char *day : {"2014-06-30", "2014-07-01", "2014-12-01", "2014-12-28", "2014-12-29", "2014-12-31",
                            "2015-01-01", "2015-01-04", "2015-01-05", "2015-01-31", "2015-02-01", "2015-12-31",
                            "2016-01-01"})
        ids[QString::fromLatin1(day)] = entry(a, QString::fromLatin1(day), {}, 1.0);
    // Used by kind 3, which includes both end dates: the rows of 28 and 31 December are expected.
    Preferences::TxRangeStartDate = QDate(2014, 12, 28);
    Preferences::TxRangeEndDate = QDate(2014, 12, 31);

    // With today on 1 January 2015, kind 1 is the whole of January and kind 2 the whole of 2015,
    // so days after today count too. Kind 4 is the week from Monday 29 December to Sunday 4
    // January, across the year's end. Kind 5 is the month before, December 2014. Kind 6 runs from
    // 1 July to 31 December 2014 and leaves out the current month.
    const QMap<int, QStringList> expected = {
        {0, ids.keys()},
        {1, {"2015-01-01", "2015-01-04", "2015-01-05", "2015-01-31"}},
        {2, {"2015-01-01", "2015-01-04", "2015-01-05", "2015-01-31", "2015-02-01", "2015-12-31"}},
        {3, {"2014-12-28", "2014-12-29", "2014-12-31"}},
        {4, {"2014-12-29", "2014-12-31", "2015-01-01", "2015-01-04"}},
        {5, {"2014-12-01", "2014-12-28", "2014-12-29", "2014-12-31"}},
        {6, {"2014-07-01", "2014-12-01", "2014-12-28", "2014-12-29", "2014-12-31"}},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        Preferences::TxRange = it.key();
        page->RefreshPage();
        QStringList shown;
        for (int row = 0; row < list->RowCount(); ++row)
            shown << list->CellTag(row, c.date).toString();
        // The list shows the newest first while the expected dates ascend. ISO dates sort as text
        // in calendar order, so a plain string sort lines the two up.
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, it.value()) << "kind " << it.key();
    }
}

TEST_F(RegisterPageFlows, ReconciledQuestionsGuardEditingOnTheViewedSide)
{
    // The two sides of one transfer differ: status 0 in account a and 2, reconciled, in account b.
    // Which one applies depends on the account being viewed.
    const int transfer = entry(a, QStringLiteral("2024-01-05"), 10.0, {}, b, 0, 2);
    const int parent = entry(cAccount, QStringLiteral("2024-01-06"), 30.0, {});
    // The split line carries status 2 while its parent keeps the default 0, so a question about it
    // can come only from the line.
    const int line = givenSplitLine(parent, b, 30.0, {}, {}, {}, 2);
    const QString reconciled = QStringLiteral("This transaction has been reconciled. Are you sure you want to continue?");

    // From its own account the transfer is not reconciled.
    page->OpenTransaction(QString::number(transfer), -1, false, false, false, -1);
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(formsFor, QList<int>{a});

    // From the receiving account it is: No opens nothing, Yes opens the owner's form.
    App::CurrentAccountID = b;
    // Answers are button positions: 1 is No and 0 is Yes.
    user->answers << 1;
    page->OpenTransaction(QString::number(transfer), -1, false, false, false, -1);
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions[0].text, reconciled);
    EXPECT_EQ(user->questions[0].title, QStringLiteral("Edit Transaction"));
    EXPECT_EQ(formsFor.size(), 1);
    user->answers << 0;
    page->OpenTransaction(QString::number(transfer), -1, false, false, false, -1);
    // The second form is again for a, the account that owns the transfer, although b is the
    // current account.
    EXPECT_EQ(formsFor, (QList<int>{a, a}));

    // A reconciled split line asks whatever its parent's status; the form is the parent account's.
    user->answers << 0;
    // A split row is tagged with the parent and line IDs together, which is how the page can tell
    // it from a plain transaction ID.
    page->OpenTransaction(RegisterRowTag::SplitRowId(parent, line).toString(), -1, false, false, false, -1);
    // Three questions so far: No and Yes for the transfer, then Yes for the split line. The first
    // opening, seen from account a, asked nothing.
    EXPECT_EQ(user->questions.size(), 3);
    EXPECT_EQ(formsFor.last(), cAccount);

    // A transaction deleted meanwhile opens nothing.
    page->OpenTransaction(QStringLiteral("999999"), -1, false, false, false, -1);
    EXPECT_EQ(formsFor.size(), 3);
}

TEST_F(RegisterPageFlows, EditingATransferRefreshesEveryAccountItTouchedBeforeAndAfter)
{
    const int transfer = entry(a, QStringLiteral("2024-01-05"), 50.0, {}, b);
    App::CurrentAccountID = b;
    page->RefreshPage();
    const int row = rowOf(transfer);
    ASSERT_GE(row, 0);
    // Withdrawn from a, the 50 appears as a credit when the register shows the receiving account
    // b.
    EXPECT_EQ(cell(transfer, c.credit), amount(50));

    // The user sends it to the cash account instead, for 60.00.
    userRecords([&] {
        // The destination of a transfer is stored as its category, so this update moves it from b
        // to the cash account and changes the amount as well.
        exec(QStringLiteral("UPDATE Transactions SET CategoryID = ?, Withdrawal = 60 WHERE ID = ?"), {cAccount, transfer});
    });
    page->OpenTransaction(QString::number(transfer), row, false, false, false, -1);
    EXPECT_EQ(rowOf(transfer), -1); // no longer in this register
    // The edit reaches three accounts: a paid 60 out of its opening 100, b lost the 50 it had
    // received, and the cash account gained 60. The page therefore has to know the old destination
    // as well as the new one.
    EXPECT_EQ(host->cache.value(a), Money::fromWhole(40));
    EXPECT_EQ(host->cache.value(b), Money());
    EXPECT_EQ(host->cache.value(cAccount), Money::fromWhole(60));
    // One redraw comes from the first refresh and one from the edit, although the edit stored
    // balances for several accounts.
    EXPECT_EQ(host->sidebarRedraws, 2);
}

TEST_F(RegisterPageFlows, NewTransactionsWithAddMoreAreShownAndTheLastSelected)
{
    entry(a, QStringLiteral("2024-01-01"), {}, 1.0);
    page->RefreshPage();
    int recorded = 0;
    user->onModal = [&](QWidget *window) {
        // The page learns which transaction was recorded from App::LastAddedTransactionID, so the
        // handler sets it just as a real form would. The counter goes up inside this statement, so
        // the dates are 1, 2 and 3 February and the next line already sees the new count.
        App::LastAddedTransactionID = entry(a, QStringLiteral("2024-02-0%1").arg(++recorded), 5.0, {});
        // The first two forms answer "add more", which makes the page open another; the third
        // answers OK and ends the loop.
        static_cast<ButtonResultWindow *>(window)->ButtonResult = recorded < 3 ? ButtonResultAddMore : ButtonResultOk;
    };
    page->AddTxBtn_Action();
    EXPECT_EQ(recorded, 3);
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->ListIndex(), rowOf(App::LastAddedTransactionID));
    EXPECT_EQ(list->ListIndex(), 0); // newest first
    // 100 + 1 - 3 × 5 = 86.
    EXPECT_EQ(host->cache.value(a), Money::fromWhole(86));
    EXPECT_EQ(at(0, c.balance), amount(86));

    // Cancelling changes no row and no balance.
    user->onModal = nullptr;
    const int redraws = host->sidebarRedraws;
    page->AddTxBtn_Action();
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(host->sidebarRedraws, redraws);
}

TEST_F(RegisterPageFlows, AddingAsksFirstInClosedAndSecurityLessInvestmentAccounts)
{
    exec(QStringLiteral("UPDATE Accounts SET Closed = 1 WHERE ID = ?"), {a});
    // No leaves without a form; the Yes further down goes on to open one.
    user->answers << 1;
    page->AddTxBtn_Action();
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions[0].text,
              QStringLiteral("This account has been closed. Are you sure you want to continue?"));
    EXPECT_TRUE(formsFor.isEmpty());
    user->answers << 0;
    page->AddTxBtn_Action();
    EXPECT_EQ(formsFor.size(), 1);

    // A new account of type 6 without any security in it. The page must ask before adding a
    // transaction, because there is nothing yet to trade.
    App::CurrentAccountID = givenAccount(QStringLiteral("Brokerage"), 6);
    // No first, then Yes. Yes opens the portfolio instead of a transaction form, so there is one
    // portfolio and still the single form from the closed account.
    for (int answer : {1, 0}) {
        user->answers << answer;
        page->AddTxBtn_Action();
    }
    EXPECT_EQ(user->questions.last().text,
              QStringLiteral("You must add an investment before you can add an investment transaction. "
                             "Do you want to add an investment now?"));
    EXPECT_EQ(user->questions.last().title, QStringLiteral("Add Investment Transaction"));
    EXPECT_EQ(host->portfolios, 1);
    EXPECT_EQ(formsFor.size(), 1);
}

TEST_F(RegisterPageFlows, TickingAClearedBoxStoresItAndMovesOnlyClearedBalances)
{
    const int tx = entry(a, QStringLiteral("2024-01-01"), 10.0, {});
    page->RefreshPage();
    const int redraws = host->sidebarRedraws;
    const int row = rowOf(tx);
    // The withdrawal is not yet cleared, so the cleared balance is still the opening 100 while the
    // plain balance is already 90.
    EXPECT_EQ(at(row, c.clearedBalance), amount(100));

    // A click in another column changes nothing.
    page->RegisterList_CellAction(row, c.memo);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {tx}).toInt(), 0);

    // Setting the check changes the box alone. The cell action that follows reads it, writes
    // status 1 to the file and sets the cell's tag to "C".
    list->SetCellCheck(row, c.cleared, Qt::Checked);
    page->RegisterList_CellAction(row, c.cleared);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {tx}).toInt(), 1);
    EXPECT_EQ(list->CellTag(row, c.cleared).toString(), QStringLiteral("C"));
    EXPECT_EQ(at(row, c.clearedBalance), amount(90));
    EXPECT_EQ(at(row, c.balance), amount(90));
    // Clearing an entry leaves the account's plain balance as it was, so the sidebar has nothing
    // new to draw.
    EXPECT_EQ(host->sidebarRedraws, redraws);
}

TEST_F(RegisterPageFlows, HeadingsStoreTheSortAndWidthsTheirPreferences)
{
    entry(a, QStringLiteral("2024-01-01"), 10.0, {});
    page->RefreshPage();
    // Setting the header's indicator makes Qt send the same signal as a sort by click. Payee comes
    // first so that both preferences leave their starting values before the date column brings
    // them back.
    list->horizontalHeader()->setSortIndicator(c.payee, Qt::AscendingOrder);
    // The preference counts columns from 1 and the list from 0, hence the added 1; the date
    // column, 0 in the list, is stored as 1.
    EXPECT_EQ(Preferences::SortColumn, c.payee + 1);
    EXPECT_FALSE(Preferences::SortBackwards);
    list->horizontalHeader()->setSortIndicator(c.date, Qt::DescendingOrder);
    EXPECT_EQ(Preferences::SortColumn, 1);
    EXPECT_TRUE(Preferences::SortBackwards);

    // Balances are no sort order of their own.
    EXPECT_TRUE(page->RegisterList_HeaderPressed(c.balance));
    EXPECT_FALSE(page->RegisterList_HeaderPressed(c.date));

    const struct
    {
        int column;
        int *preference;
    } widths[] = {{c.memo, &Preferences::MemoColumnWidth},
                  {c.credit, &Preferences::CreditColumnWidth},
                  {c.debit, &Preferences::AmountColumnWidth}};
    for (const auto &w : widths) {
        list->setColumnWidth(w.column, 250);
        page->RegisterList_HeaderResized(w.column);
        EXPECT_EQ(*w.preference, 250);
    }
    // TearDown does not restore column widths, so the test puts back the values that later tests
    // count on.
    Preferences::MemoColumnWidth = 184;
    Preferences::CreditColumnWidth = 76;
    Preferences::AmountColumnWidth = 76;
}

TEST_F(RegisterPageFlows, DoubleClickOpensTheSelectedRowWithoutTheEditPopup)
{
    const int tx = entry(a, QStringLiteral("2024-01-01"), 10.0, {});
    page->RefreshPage();
    // The signal merely starts a timer; the form opens later from the event loop. That is why no
    // form is expected straight after it, and why the test has to wait with events running.
    Q_EMIT list->DoubleClick();
    EXPECT_TRUE(page->DoubleClickTimer()->isActive());
    EXPECT_TRUE(formsFor.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return host->pushedWithoutPopup.size() == 1; }));
    EXPECT_TRUE(host->pushedWithoutPopup[0]);
    // The popup is suppressed for that one push only: the flag was true during it and is cleared
    // afterwards.
    EXPECT_FALSE(page->mNoEditPopup);
    EXPECT_EQ(formsFor, QList<int>{a});
    (void)tx;
}

TEST_F(RegisterPageFlows, ContextMenuHoldsTheEnabledEditItemsAndRunsTheChosenOne)
{
    entry(a, QStringLiteral("2024-01-01"), 10.0, {});
    page->RefreshPage();
    // Asks the page for the items anew on each call, so each list reflects the selection,
    // clipboard state and account of that moment.
    auto texts = [this] {
        QStringList shown;
        for (const auto &item : page->ContextMenuItems())
            shown << item.second;
        return shown;
    };
    // The disabled View and Paste items are left out rather than greyed. The payee and reminder
    // items, which are not in the Edit menu, stand between Find and Select All with separators of
    // their own.
    EXPECT_EQ(texts(), (QStringList{"Add &Item...", "&Edit Item...", "-", "Cu&t", "&Copy", "Copy to Spreadsheet",
                                    "&Delete", "-", "Set Category...", "Set Payee...", "Set Number...",
                                    "Set Memo...", "-", "&Mark Items as Cleared", "Mark Items as &Uncleared", "-",
                                    "Find...", "-", "View Payee &Info", "-", "Create reminder from transaction...",
                                    "-", "Select &All", "De&select All"}));

    list->SetListIndex(-1);
    host->holdsCopies = true;
    const QStringList noSelection = texts();
    EXPECT_FALSE(noSelection.contains(QStringLiteral("Cu&t")));
    // Without Cut, Copy and Copy to Spreadsheet, the first three places are Add, Edit and a
    // separator, so Paste and Delete are at 3 and 4.
    EXPECT_EQ(noSelection.mid(3, 2), (QStringList{"&Paste", "&Delete"}));

    // Changing the account without a refresh is enough, since the menu rules read the current
    // account's type and not the rows.
    App::CurrentAccountID = givenAccount(QStringLiteral("Brokerage"), 6);
    const QStringList investment = texts();
    EXPECT_FALSE(investment.contains(QStringLiteral("Set Category...")));
    EXPECT_FALSE(investment.contains(QStringLiteral("View Payee &Info")));
    EXPECT_FALSE(investment.contains(QStringLiteral("Create reminder from transaction...")));
    EXPECT_TRUE(investment.contains(QStringLiteral("Set Memo...")));

    // A right click shows the menu over the unchanged selection and runs the choice.
    App::CurrentAccountID = a;
    list->show();
    list->SetListIndex(0);
    // The runner takes the place of showing the menu, which would block the test until somebody
    // chose. What it returns counts as the user's choice.
    page->SetPopupRunner([](QMenu &menu, const QPoint &) {
        for (QAction *action : menu.actions()) {
            if (action->objectName() == QStringLiteral("EditMarkCleared"))
                return action;
        }
        // The cast gives both return statements the type QAction *, which the lambda needs to
        // deduce a single return type.
        return static_cast<QAction *>(nullptr);
    });
    // Mouse events of a scrolling view go to its viewport, so the click is sent there and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    // The choice is passed on by object name, not by its visible text.
    EXPECT_EQ(host->ran, QStringList{QStringLiteral("EditMarkCleared")});
    EXPECT_EQ(list->ListIndex(), 0);
}

TEST_F(RegisterPageFlows, TheMainWindowShowsTheChosenAccountsRegisterAndOpensItsRows)
{
    const int older = entry(a, QStringLiteral("2024-01-01"), {}, 50.0);
    const int newer = entry(a, QStringLiteral("2024-02-01"), 20.0, {});
    // The real window brings its own list, so the checks below read that one and not the
    // fixture's. Its forms still go through the handler set in SetUp, which is why formsFor counts
    // them.
    auto window = std::make_unique<MainWindow>();
    App::MainWindowPointer = window.get();
    window->show();
    window->PopulateContentsList();
    window->SwitchPage(MainWindow::PageRegister, a);

    RegisterListBox &shown = *window->RegisterList();
    ASSERT_EQ(shown.RowCount(), 2);
    EXPECT_EQ(shown.RowTag(0).toInt(), newer);
    EXPECT_EQ(shown.ListIndex(), 0);
    EXPECT_EQ(shown.Cell(0, c.balance), amount(130));
    EXPECT_EQ(shown.Cell(1, c.balance), amount(150));
    // The dictionary may be unset, so it is checked before it is read.
    ASSERT_TRUE(window->mAccountBalanceDict);
    EXPECT_EQ(window->mAccountBalanceDict->value(a), Money::fromWhole(130));

    // The Add button opens a blank form; a double-click opens the selected row.
    window->AddTxBtn()->Push();
    EXPECT_EQ(formsFor, QList<int>{a});
    // Row 1 is chosen so that the double-click acts on another row than the one selected when the
    // page was shown.
    shown.SetListIndex(1);
    Q_EMIT shown.DoubleClick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return formsFor.size() == 2; }));
    (void)older;
    // Cleared while the window still exists, so that the global never points to a destroyed
    // window.
    App::MainWindowPointer = nullptr;
}

// The columns take their stored widths at the default grid font, which keeps
// the Balance column inside the list at the window's first size; they grow
// with a larger font and take their stored widths again when it goes back.
// At every size a text shows whole or carries "…" and shows whole as its tool
// tip.
TEST_F(RegisterPageFlows, ColumnWidthsFollowTheGridFontAndNothingIsCutWithoutAMark)
{
    // Amounts in the millions fill the narrow money and balance columns, so that larger fonts put
    // the marking of long texts to the test.
    entry(a, QStringLiteral("2024-01-01"), {}, 8765432.19, {}, 1);
    entry(a, QStringLiteral("2024-02-01"), 1234567.89, {});
    entry(a, QStringLiteral("2024-02-03"), 143.3, {});
    // Set before the window is built, so that the window starts with it.
    Preferences::PayeeColumnWidth = 120; // a width the user dragged
    // Pairs of a column and its width in pixels at font size 12.
    const QList<std::pair<int, int>> stored = {
        {c.date, 106}, {c.number, 85}, {c.payee, 120}, {c.debit, 76},    {c.credit, 76},
        {c.category, 144}, {c.memo, 184}, {c.balance, 88}, {c.cleared, 32}, {c.clearedBalance, 88},
    };
    auto window = std::make_unique<MainWindow>();
    App::MainWindowPointer = window.get();
    window->show();
    window->PopulateContentsList();
    window->SwitchPage(MainWindow::PageRegister, a);
    QApplication::processEvents();
    RegisterListBox &shown = *window->RegisterList();
    ASSERT_EQ(shown.RowCount(), 3);

    // Every text of the register shows whole in the part of its cell the list
    // shows, or is marked and has its whole text as the tool tip.
    auto eachTextReadsWholeOrIsMarked = [&](int size) {
        QFont font = shown.font();
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        for (int row = 0; row < shown.RowCount(); ++row) {
            for (int column = 0; column < shown.ColumnCount(); ++column) {
                const QString text = shown.Cell(row, column);
                if (text.isEmpty())
                    continue;
                // Clipped to the viewport on both sides, because a text half scrolled out is as
                // unreadable as one in a narrow column. For a column wholly off to the right the
                // difference is negative, so its texts must have a tool tip.
                const int left = std::max(0, shown.columnViewportPosition(column));
                const int right = std::min(shown.viewport()->width(),
                                           shown.columnViewportPosition(column) + shown.columnWidth(column));
                const int needed = metrics.horizontalAdvance(text);
                // Clearly too wide for the part that shows, or clearly not.
                if (needed > right - left - 4) {
                    EXPECT_EQ(shown.CellToolTip(row, column), text) << size << ": " << text.toStdString();
                } else if (needed + 10 < right - left) {
                    EXPECT_EQ(shown.CellToolTip(row, column), QString()) << size << ": " << text.toStdString();
                }
            }
        }
    };
    auto widthsAre = [&](double scale) {
        // Each width scales from the stored value and is then rounded: at size 14, 85 becomes 99
        // (99.17) and 88 becomes 103 (102.67). Scaling from the stored value keeps rounding errors
        // from adding up over several font changes.
        for (const auto &[column, width] : stored)
            EXPECT_EQ(shown.columnWidth(column), int(std::lround(width * scale))) << column;
    };

    widthsAre(1.0);
    EXPECT_LE(shown.columnViewportPosition(c.balance) + shown.columnWidth(c.balance), shown.viewport()->width());
    eachTextReadsWholeOrIsMarked(12);
    // Dates show whole.
    for (int row = 0; row < shown.RowCount(); ++row)
        EXPECT_EQ(shown.CellToolTip(row, c.date), QString());

    // Two larger sizes, then back to the starting one, which must give the stored widths exactly.
    for (const int size : {14, 16, 12}) {
        SCOPED_TRACE(size);
        Preferences::GridFontSize = size;
        shown.CustomTextSize = size;
        // The refresh applies the new size; running the events and repainting then lets layout and
        // drawing finish before anything is measured.
        window->RefreshPage();
        QApplication::processEvents();
        shown.viewport()->repaint();
        // Dividing by 12.0 keeps the fraction; whole-number division would give 1 for both 14 and
        // 16.
        widthsAre(size / 12.0);
        eachTextReadsWholeOrIsMarked(size);
        for (int row = 0; row < shown.RowCount(); ++row)
            EXPECT_EQ(shown.CellToolTip(row, c.date), QString());
    }
    // The widths the user set are kept as they were, not the grown ones.
    EXPECT_EQ(Preferences::PayeeColumnWidth, 120);
    EXPECT_EQ(Preferences::AmountColumnWidth, 76);
    EXPECT_EQ(Preferences::DateColumnWidth, 106);
    // 100 + 8,765,432.19 - 1,234,567.89 - 143.30 = 7,530,821.00, on the newest row.
    EXPECT_EQ(shown.Cell(0, c.balance), amount(7530821.00));
    App::MainWindowPointer = nullptr;
    // The window goes before the preferences are put back, so it never sees them change. TearDown
    // does not cover these two.
    window.reset();
    Preferences::GridFontSize = 12;
    Preferences::PayeeColumnWidth = 114;
}

// A click on a heading only moves the rows: every row keeps the Balance and
// Cleared Balance it had, whatever column it is sorted by and when sorted by
// date again. Rows of one day are the case that shows it (an ATM withdrawal
// on 3 May beside other entries of that day), and the list is not read again
// from the file for it.
TEST_F(RegisterPageFlows, SortingByAnyColumnMovesTheBalancesWithTheirRows)
{
    // Like entry(), but with a payee and a number, so that sorting by those columns really
    // reorders the rows.
    auto paid = [&](const char *payee, const QString &date, QVariant withdrawal, QVariant deposit, int status,
                    const char *number) {
        Entry e;
        e.account = a;
        e.date = date;
        e.payee = givenPayee(QString::fromLatin1(payee));
        e.withdrawal = withdrawal;
        e.deposit = deposit;
        e.status = status;
        e.number = QString::fromLatin1(number);
        return givenEntry(e);
    };
    paid("Employer", QStringLiteral("2024-05-01"), {}, 6300.0, 1, "EFT");
    // Four entries share this day, and their balances depend on which is counted first. After the
    // 6,400.00 of 1 May, the ATM row reads 6,335.05 when it follows the grocer and 6,340.00 when
    // it precedes him. Recounting in the order of another sort would therefore show up. The mixed
    // statuses do the same for the cleared balance.
    paid("Zeta Grocer", QStringLiteral("2024-05-03"), 4.95, {}, 0, "101");
    paid("Bank ATM", QStringLiteral("2024-05-03"), 60.0, {}, 1, "ATM");
    paid("Alpha Fuel", QStringLiteral("2024-05-03"), 38.70, {}, 2, "102");
    paid("Market", QStringLiteral("2024-05-03"), {}, 12.5, 0, "Deposit");
    paid("Landlord", QStringLiteral("2024-05-07"), 900.0, {}, 0, "103");
    page->RefreshPage();
    ASSERT_EQ(list->RowCount(), 6);

    // Keyed by the row's transaction and not by its position, so two snapshots are equal exactly
    // when each row kept both balances, wherever it now stands.
    const auto balancesByRow = [this] {
        QMap<int, QString> byRow;
        for (int row = 0; row < list->RowCount(); ++row)
            byRow[list->RowTag(row).toInt()] = at(row, c.balance) + QLatin1Char('/') + at(row, c.clearedBalance);
        return byRow;
    };
    const QMap<int, QString> built = balancesByRow();
    QHeaderView *header = list->horizontalHeader();
    // Wide enough for the headings to be reached by real mouse clicks; the events are run so that
    // section positions are settled before use.
    list->resize(1200, 400);
    list->show();
    QApplication::processEvents();
    const auto clickHeading = [header](int column) {
        // The middle is used because a press close to a section's edge starts a resize instead of
        // a sort. A section at 100 that is 76 wide is clicked at 138.
        const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, middle);
        QApplication::processEvents();
    };
    // This second shared pointer keeps the database open while App::MainDatabase is empty, and
    // lets it be put back afterwards.
    const std::shared_ptr<AppDatabase> file = App::MainDatabase;
    for (int column = 0; column < list->ColumnCount(); ++column) {
        // Hidden or nearly closed columns offer nothing to click.
        if (list->isColumnHidden(column) || header->sectionSize(column) < 4)
            continue;
        SCOPED_TRACE(column);
        App::MainDatabase.reset(); // a query now would find no file
        clickHeading(column);
        // A second click on the same heading reverses its order, so both directions are passed
        // through without a database.
        clickHeading(column); // both ways
        App::MainDatabase = file;
        // The balance headings sort nothing: balances are no order of their own.
        if (column != c.balance && column != c.clearedBalance) {
            EXPECT_EQ(header->sortIndicatorSection(), column) << "not sorted";
        }
        EXPECT_EQ(balancesByRow(), built);
        // Going back to the date order must bring the first balances back too. The date column
        // itself gets a third click here, which turns its order once more.
        clickHeading(c.date);
        EXPECT_EQ(balancesByRow(), built);
    }
}

// The form may have scrolled the register sideways; cancelled, the register
// shows its first column again.
TEST_F(RegisterPageFlows, AfterACancelledFormTheRegisterShowsItsFirstColumn)
{
    const int tx = entry(a, QStringLiteral("2024-01-01"), 10.0, {});
    page->RefreshPage();
    // Narrower than the columns together, so that there is something to scroll; the ASSERT below
    // makes sure of it, as the test would prove nothing otherwise.
    list->resize(300, 200);
    list->show();
    QApplication::processEvents();
    QScrollBar *sideways = list->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    // The handler scrolls to the far right while the form is open and leaves the result alone, so
    // the form counts as cancelled.
    user->onModal = [sideways](QWidget *) { sideways->setValue(sideways->maximum()); };
    page->OpenTransaction(QString::number(tx), 0, false, false, false, -1);
    EXPECT_EQ(formsFor.size(), 1);
    EXPECT_EQ(sideways->value(), 0);
}
