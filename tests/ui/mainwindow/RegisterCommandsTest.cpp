/*
 * Runs the register page's commands on stored transactions and checks the database, the list and
 * the balances that reach the main window. A test stores its entries, calls show to make an
 * account current and fill the list, selects rows by tag and then calls the command. Questions and
 * dialogs are met by a scripted user, whose answers are queued before the command runs and used in
 * order, 0 for Yes and 1 for No. Balances are read from a cache that the page fills through its
 * host; tests clear it when they want to see what one command alone reports.
 */
#include "RegisterFixture.h"

#include "core/App.h"
#include "editors/BulkWindow.h"
#include "prefs/Preferences.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "support/ActiveWindow.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QTest>

namespace {

// The main window as the commands see it: its list, its balance cache and
// sidebar. Questions and dialogs go through the scripted user.
class Host final : public RegisterPageHost
{
public:
    // The list is borrowed: it has to outlive this object, which is why the fixture destroys the
    // host before the base class cleans up.
    explicit Host(RegisterListBox *list)
        : m_list(list)
    {
    }
    QWidget *PageWindow() override { return &window; }
    RegisterListBox *RegisterList() override { return m_list; }
    // Keeps the latest balance per account, so a test can tell which accounts a command has
    // brought up to date.
    void StoreAccountBalance(int accountId, Money balance) override { cache[accountId] = balance; }
    void PopulateContentsListBalances() override { ++sidebarRedraws; }
    void PushEditTxBtn() override {}
    // There is no menu or payee action here; the tests ask EnabledMenuItems by name for what would
    // be enabled.
    QMenu *EditMenu() override { return nullptr; }
    QAction *ViewPayeeInfoItem() override { return nullptr; }
    void UpdateMenus() override {}
    void RunMenuItem(const QString &) override {}
    void OpenPortfolio() override {}

    QWidget window;
    // Reading an account that was not reported gives a default Money, as QMap::value does.
    QMap<int, Money> cache;
    // Counts the redraws, because the sidebar itself does not exist here.
    int sidebarRedraws = 0;

private:
    RegisterListBox *m_list;
};

// Puts a RegisterPage on top of the base fixture's list and database, with Host in the place of
// the main window. Checking starts at 100.00 and the other two accounts at zero, so expected
// balances of Checking begin with 100.
class RegisterCommands : public RegisterFile
{
protected:
    void SetUp() override
    {
        // Has to run first: the host below takes the list that the base fixture provides.
        RegisterFile::SetUp();
        // Together with the next line this lists the newest entries first, on which the checks of
        // the row selected after a delete rely.
        Preferences::SortColumn = 1;
        Preferences::SortBackwards = true;
        Preferences::TxRange = 0;
        // The host is made before the page, which is given a reference to it.
        host = std::make_unique<Host>(list.get());
        page = std::make_unique<RegisterPage>(*host);
        a = givenAccount(QStringLiteral("Checking"), 0, 100.0);
        b = givenAccount(QStringLiteral("Savings"), 0, 0.0);
        cash = givenAccount(QStringLiteral("Cash"), 2, 0.0);
        food = givenCategory(QStringLiteral("Food"));
        // Page 4 is the register. On another page EnabledMenuItems is empty and the register's
        // commands do not run.
        App::CurrentPage = 4;
        show(a);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the page goes before the host it refers to, and both before the
        // base class tears down.
        page.reset();
        host.reset();
        RegisterFile::TearDown();
    }
    // Must be called again after entries are stored or changed behind the page's back, since
    // storing alone does not put them into the list.
    void show(int account)
    {
        App::CurrentAccountID = account;
        page->RefreshPage();
    }
    // Stores an ordinary entry, or a transfer if category is an account's ID. It has no arguments
    // for statuses or a payee, so tests that need them set them by SQL afterwards.
    int entry(int account, QVariant category, QVariant withdrawal, QVariant deposit = {},
              const QString &date = QStringLiteral("2024-03-15"))
    {
        Entry e;
        e.account = account;
        e.category = std::move(category);
        e.withdrawal = std::move(withdrawal);
        e.deposit = std::move(deposit);
        e.date = date;
        return givenEntry(e);
    }
    // Clears the old selection and then adds one row per tag. A failed ASSERT leaves this helper
    // but not the test that called it, so the test goes on with a partial selection and a recorded
    // failure.
    void select(const QList<QVariant> &tags)
    {
        list->SetListIndex(-1);
        for (const QVariant &tag : tags) {
            ASSERT_GE(rowOf(tag), 0) << tag.toString().toStdString();
            list->SetSelected(rowOf(tag), true);
        }
    }
    QVariant value(const QString &sql, const sqldb::Params &values) { return scalar(sql, values); }
    // A NULL result reads as 0 here; use value where the difference matters.
    int count(const QString &sql, const sqldb::Params &values = {}) { return scalar(sql, values).toInt(); }
    // The user fills the bulk dialog's input and presses OK.
    void userSets(const QString &text, const QString &rate = QString())
    {
        // The texts are captured by value because the handler runs later, when the dialog opens.
        // It stays in place for further dialogs until it is replaced or set to nullptr, and the
        // cast means that it may meet no window other than a BulkWindow.
        user->onModal = [text, rate](QWidget *window) {
            auto *bulk = static_cast<BulkWindow *>(window);
            if (bulk->Type == BulkWindow::ModeMemo)
                bulk->Field()->setText(text);
            else
                bulk->Combo()->setEditText(text);
            // Called by hand, as setting a text from code moves no focus. It has to come before
            // the rate is filled in, because leaving the combo is what decides whether a rate is
            // asked for.
            bulk->Combo_LostFocus();
            if (!rate.isEmpty())
                bulk->RateField()->setText(rate);
            bulk->OkCancelButtonsContainer1()->OkButton()->click();
        };
    }
    // Writes the tag in the same form as RegisterRowTag::SplitRowId, "transaction;line".
    static QString splitTag(int tx, int line) { return QStringLiteral("%1;%2").arg(tx).arg(line); }

    // Declared before the page, so even without TearDown the page would be destroyed first.
    std::unique_ptr<Host> host;
    std::unique_ptr<RegisterPage> page;
    int a = 0;
    int b = 0;
    int cash = 0;
    int food = 0;
};

} // namespace

// Four rows of Checking store their status in different places: the own entry in Status, the
// incoming transfer in Status2, the split line in its own row of Splits, and the reconciled entry
// in a Status that marking as cleared must leave alone.
TEST_F(RegisterCommands, MarkingChangesOnlyEachRowsOwnSideAndNeverReconciles)
{
    const int own = entry(a, food, 10.0);
    const int transferIn = entry(b, a, 5.0);
    const int parent = entry(cash, {}, 8.0);
    // The split belongs to Cash and 3.00 of its 8.00 goes to Checking, so it stands in this
    // register by that line.
    const int line = givenSplitLine(parent, a, 3.0, {});
    givenSplitLine(parent, food, 5.0, {});
    const int reconciled = entry(a, food, 1.0);
    exec(QStringLiteral("UPDATE Transactions SET Status = 2 WHERE ID = ?"), {reconciled});
    show(a);

    select({own, transferIn, splitTag(parent, line), reconciled});
    page->MarkCleared(true);
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {own}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Status2 FROM Transactions WHERE ID = ?"), {transferIn}).toInt(), 1);
    // Status of the transfer belongs to Savings and stays 0, although its row was marked in
    // Checking.
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {transferIn}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Splits WHERE ID = ?"), {line}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {reconciled}).toInt(), 2);
    EXPECT_EQ(cell(reconciled, c.cleared), QStringLiteral("R"));
    EXPECT_EQ(list->CellTag(rowOf(own), c.cleared).toString(), QStringLiteral("C"));
    // Marking changes no amount, yet the balance is reported: 100 - 10 + 5 + 3 - 1 = 97.
    EXPECT_EQ(host->cache.value(a), Money::fromDouble(100 - 10 + 5 + 3 - 1));

    // Uncleared takes a reconciled row back to a plain check box.
    select({reconciled});
    page->MarkCleared(false);
    EXPECT_EQ(value(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {reconciled}).toInt(), 0);
    EXPECT_EQ(cell(reconciled, c.cleared), QString());
    EXPECT_EQ(list->CellCheck(rowOf(reconciled), c.cleared), int(Qt::Unchecked));

    // With nothing selected the command writes nothing and asks for a selection. The size is
    // checked fatally because first() needs an element.
    list->SetListIndex(-1);
    page->MarkCleared(true);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.first().text, QStringLiteral("Please select the transactions you want to mark as Cleared."));
}

// A trigger makes every update of Transactions fail. The box has already changed by the click when
// the page tries to write, so the page has to put the stored state back, or the list would show a
// mark that the database does not have.
TEST_F(RegisterCommands, ACheckBoxWhoseWriteFailedShowsTheStoredStateAgain)
{
    const int tx = entry(a, food, 10.0);
    show(a);
    exec(QStringLiteral("CREATE TRIGGER NoMarks BEFORE UPDATE ON Transactions BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const int row = rowOf(tx);
    list->SetCellCheck(row, c.cleared, Qt::Checked); // the user's click
    page->RegisterList_CellAction(row, c.cleared);
    EXPECT_EQ(list->CellCheck(row, c.cleared), int(Qt::Unchecked));
    EXPECT_EQ(list->CellTag(row, c.cleared).toString(), QString());
    // The user hears of the failure once, and the database transaction must be closed again, since
    // one left open would take in whatever is written next.
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_FALSE(db->inTransaction());
}

// A transfer counts in two accounts, so deleting it must report both balances, from the paying
// register as well as from the receiving one.
TEST_F(RegisterCommands, DeletingATransferRefreshesBothAccountsWhicheverRegisterItRunsFrom)
{
    // Newest first the register reads newer, back, transfer, older, so the row above the deleted
    // transfer is back.
    const int older = entry(a, food, 1.0, {}, QStringLiteral("2024-01-01"));
    const int transfer = entry(a, b, 30.0, {}, QStringLiteral("2024-02-01"));
    const int newer = entry(a, food, 2.0, {}, QStringLiteral("2024-03-01"));
    const int back = entry(b, a, 40.0, {}, QStringLiteral("2024-02-02"));
    show(a);
    // Emptied so that the balances read below come from the delete and not from show.
    host->cache.clear();

    select({transfer});
    user->answers << 0; // Yes
    page->DeleteTxBtn_Action();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ID = ?"), {transfer}), 0);
    // Savings keeps just its payment of 40, giving -40. Checking has 100 - 1 - 2 + 40 = 137.
    EXPECT_EQ(host->cache.value(b), Money::fromDouble(-40));
    EXPECT_EQ(host->cache.value(a), Money::fromDouble(100 - 1 - 2 + 40));
    EXPECT_GE(host->sidebarRedraws, 1);
    EXPECT_EQ(rowOf(transfer), -1);
    // Newest first: the row above the deleted one is selected.
    EXPECT_EQ(list->RowTag(list->ListIndex()), QVariant(back));

    // From the receiving register the owning account moves too.
    show(b);
    host->cache.clear();
    select({back});
    user->answers << 0;
    page->DeleteTxBtn_Action();
    // Without the 40 from Savings, Checking is at 100 - 1 - 2 = 97 and Savings is back at zero.
    EXPECT_EQ(host->cache.value(a), Money::fromDouble(100 - 1 - 2));
    EXPECT_EQ(host->cache.value(b), Money());
    (void)older;
    (void)newer;
}

// Up to two questions come before a delete: the general one, and a second if the row is reconciled
// or stands for another account's whole transaction. No to either must leave everything in place.
TEST_F(RegisterCommands, DeleteAsksBeforeAReconciledRowAndBeforeAnotherAccountsWholeTransaction)
{
    const int reconciled = entry(a, food, 10.0);
    exec(QStringLiteral("UPDATE Transactions SET Status = 2 WHERE ID = ?"), {reconciled});
    // A split of 9.00 owned by Savings, of which 4.00 goes to Checking and 5.00 to Food.
    const int parent = entry(b, {}, 9.0);
    const int line = givenSplitLine(parent, a, 4.0, {});
    givenSplitLine(parent, food, 5.0, {});
    show(a);

    // No to the reconciled question: nothing goes, and no transaction stays open.
    select({reconciled});
    // Yes to the general question, No to the one about the reconciled row.
    user->answers << 0 << 1;
    page->DeleteTxBtn_Action();
    EXPECT_EQ(user->questions.size(), 2);
    EXPECT_EQ(user->questions.last().text,
              QStringLiteral("This transaction has been reconciled. Are you sure you want to continue?"));
    EXPECT_NE(rowOf(reconciled), -1);
    EXPECT_FALSE(db->inTransaction());

    // A split line of Savings' transaction takes that whole transaction.
    select({splitTag(parent, line)});
    user->answers << 0 << 0;
    page->DeleteTxBtn_Action();
    // The list of questions was not cleared, so the two from the first delete are counted with the
    // two new ones.
    ASSERT_EQ(user->questions.size(), 4);
    EXPECT_TRUE(user->questions.last().text.contains(QStringLiteral("\"Savings\""))) << user->questions.last().text.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ID = ?"), {parent}), 0);
    // The line into Food goes with the rest, although just the line into Checking was selected.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE TransactionID = ?"), {parent}), 0);
    EXPECT_EQ(host->cache.value(b), Money());

    // Without a selection the command shows a message and deletes nothing.
    list->SetListIndex(-1);
    page->DeleteTxBtn_Action();
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please select the items you want to delete from the list."));
}

// One bulk command meets three kinds of row: a plain entry, a split, and a transfer that comes in
// from Savings. A memo can be set on all three, a category on the plain entry alone.
TEST_F(RegisterCommands, BulkSetWritesTheSelectedRowsAndShowsThemAtOnce)
{
    const int plainRow = entry(a, food, 10.0);
    const int split = entry(a, {}, 6.0);
    givenSplitLine(split, food, 6.0, {});
    const int transferIn = entry(b, a, 5.0);
    // Stored before the dialog opens, so that the typed "Fuel" matches an existing category.
    const int fuel = givenCategory(QStringLiteral("Fuel"));
    show(a);

    select({plainRow, split, transferIn});
    // The spaces around the text must be trimmed before it is stored.
    userSets(QStringLiteral("  weekly  "));
    page->OpenSetBulkWindow(RegisterPage::BulkKind::Memo);
    for (int tx : {plainRow, split, transferIn}) {
        EXPECT_EQ(value(QStringLiteral("SELECT Memo FROM Transactions WHERE ID = ?"), {tx}).toString(),
                  QStringLiteral("weekly"));
        EXPECT_EQ(cell(tx, c.memo), QStringLiteral("weekly"));
        EXPECT_FALSE(cell(tx, c.balance).isEmpty()) << "rewritten rows keep their balances";
        // The rows are written anew, yet the selection has to survive, so that the user can go on
        // with the same rows.
        EXPECT_TRUE(list->Selected(rowOf(tx)));
    }

    // Category: the split transaction and this account's side of the transfer stay.
    select({plainRow, split, transferIn});
    // The CategoryID of the incoming transfer is Checking itself, which is what brings it into
    // this register; overwriting it would take the money out of the account. The category of a
    // split lies in its lines.
    userSets(QStringLiteral("Fuel"));
    page->OpenSetBulkWindow(RegisterPage::BulkKind::Category);
    EXPECT_EQ(value(QStringLiteral("SELECT CategoryID FROM Transactions WHERE ID = ?"), {plainRow}).toInt(), fuel);
    EXPECT_EQ(cell(plainRow, c.category), QStringLiteral("Fuel"));
    EXPECT_EQ(cell(split, c.category), QStringLiteral("Split"));
    EXPECT_EQ(value(QStringLiteral("SELECT CategoryID FROM Transactions WHERE ID = ?"), {transferIn}).toInt(), a);

    // A payee typed that does not exist is added and set.
    select({plainRow});
    userSets(QStringLiteral("New Shop"));
    page->OpenSetBulkWindow(RegisterPage::BulkKind::Payee);
    EXPECT_EQ(cell(plainRow, c.payee), QStringLiteral("New Shop"));

    // Cancel writes nothing; no selection asks for one.
    user->onModal = nullptr;
    // With no handler nobody presses OK, so the dialog counts as cancelled and the number stays
    // NULL.
    page->OpenSetBulkWindow(RegisterPage::BulkKind::Number);
    EXPECT_TRUE(value(QStringLiteral("SELECT Number FROM Transactions WHERE ID = ?"), {plainRow}).isNull());
    list->SetListIndex(-1);
    page->OpenSetBulkWindow(RegisterPage::BulkKind::Number);
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please select the item you want to edit from the list."));
    EXPECT_TRUE(user->errors.isEmpty());
}

// Setting an account as category turns an entry into a transfer, so the other account's balance
// changes too. Savings shares the currency and gets the 10.00 unchanged; Abroad is in another
// currency and needs a rate.
TEST_F(RegisterCommands, SetCategoryToAnotherAccountMovesBothBalancesAndAsksARateAcrossCurrencies)
{
    const int euro = givenCurrency(QStringLiteral("EUR"), 0.5);
    const int abroad = givenAccount(QStringLiteral("Abroad"), 0, 0.0, euro);
    const int first = entry(a, food, 10.0);
    const int second = entry(a, food, 20.0);
    show(a);

    select({first});
    // No rate is typed here, as both accounts use the same currency.
    userSets(QStringLiteral("Savings"));
    page->OpenSetBulkWindow(RegisterPage::BulkKind::Category);
    EXPECT_EQ(host->cache.value(b), Money::fromDouble(10));
    EXPECT_EQ(cell(first, c.category), QStringLiteral("Savings"));

    // The dialog offers no row for the register's own account.
    BulkWindow window;
    // Type and viewed account are set before Initialize, after which the combo is searched for its
    // rows. A transaction cannot name one account on both sides, hence no row for Checking.
    window.Type = BulkWindow::ModeCategory;
    window.ViewedAccountID = a;
    window.Initialize();
    EXPECT_EQ(window.Combo()->findText(QStringLiteral("Checking")), -1);
    EXPECT_NE(window.Combo()->findText(QStringLiteral("Savings")), -1);

    select({second});
    bool rateShown = false;
    // Capturing by reference is fine here: the dialog runs inside the command below, while
    // rateShown still exists.
    user->onModal = [&](QWidget *w) {
        auto *bulk = static_cast<BulkWindow *>(w);
        bulk->Combo()->setEditText(QStringLiteral("Abroad"));
        bulk->Combo_LostFocus();
        // isHidden tells whether the field itself was hidden. isVisible would also be false if
        // just the window around it were not shown.
        rateShown = !bulk->RateField()->isHidden();
        bulk->RateField()->setText(QStringLiteral("0.4"));
        bulk->OkCancelButtonsContainer1()->OkButton()->click();
    };
    page->OpenSetBulkWindow(RegisterPage::BulkKind::Category);
    EXPECT_TRUE(rateShown);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Rate FROM Transactions WHERE ID = ?"), {second}).toDouble(), 0.4);
    // The typed rate counts and not the currency's 0.5: 20 x 0.4 = 8.
    EXPECT_EQ(host->cache.value(abroad), Money::fromDouble(8));
}

// Goes through the dialog with key presses and real focus changes, where the other tests set the
// fields directly.
TEST_F(RegisterCommands, TheBulkDialogWorksFromTheKeyboard)
{
    const int tx = entry(a, food, 10.0);
    givenPayee(QStringLiteral("Grocer"));
    show(a);
    select({tx});
    user->onModal = [](QWidget *window) {
        // The window must be shown and active first, since the keys go to the widget that has the
        // focus and there might be none otherwise.
        window->show();
        TestWindows::activate(window);
        // "Groc" is completed to the existing payee "Grocer", which Tab then accepts.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Groc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // The focus left the combo for the buttons; Return presses OK.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    };
    page->OpenSetBulkWindow(RegisterPage::BulkKind::Payee);
    EXPECT_EQ(cell(tx, c.payee), QStringLiteral("Grocer"));
    // Still one payee: the typed beginning was not added as a new one.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Payees")), 1);
}

// A copy keeps amount, payee, lines and both statuses but belongs to the account it is pasted
// into. The bank's FiTId is left empty, because it identifies the original entry.
TEST_F(RegisterCommands, APastedCopyIsANewEntryOfTheTargetAccountWithTheCopiedStatuses)
{
    const int transfer = entry(a, b, 30.0);
    // Different values in Status and Status2 show whether the two get mixed up on the way.
    exec(QStringLiteral("UPDATE Transactions SET Status = 2, Status2 = 1, FiTId = 'bank-1', PayeeID = 7 WHERE ID = ?"),
         {transfer});
    // 4.00 of this split goes to Savings, so it counts there both as original and as copy.
    const int split = entry(a, {}, 9.0);
    givenSplitLine(split, b, 4.0, {}, QStringLiteral("half"));
    givenSplitLine(split, food, 5.0, {});
    show(a);
    select({transfer, split});
    page->CopyTransactions();
    EXPECT_TRUE(page->CanPaste());
    EXPECT_TRUE(page->EnabledMenuItems().contains(QStringLiteral("EditPaste")));

    show(cash);
    EXPECT_TRUE(page->PasteTransactions());
    // Finds the pasted transfer alone, as the split has no category of its own.
    RecordSetPtr pasted = db->SqlSelectFailsafe(
        QStringLiteral("SELECT * FROM Transactions WHERE AccountID = ? AND CategoryID = ?"), {cash, b});
    ASSERT_FALSE(pasted->eof());
    EXPECT_EQ(pasted->field(QStringLiteral("Status")).integerValue(), 2);
    EXPECT_EQ(pasted->field(QStringLiteral("Status2")).integerValue(), 1);
    EXPECT_TRUE(pasted->field(QStringLiteral("FiTId")).isNull());
    EXPECT_EQ(pasted->field(QStringLiteral("PayeeID")).integerValue(), 7);
    EXPECT_DOUBLE_EQ(pasted->field(QStringLiteral("Withdrawal")).doubleValue(), 30.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits s JOIN Transactions t ON t.ID = s.TransactionID "
                                   "WHERE t.AccountID = ?"),
                    {cash}),
              2);
    // Originals and copies together: 30 + 4 + 30 + 4 = 68.
    EXPECT_EQ(host->cache.value(b), Money::fromDouble(30 + 4 + 30 + 4));

    // In Savings both are left out: one is a transfer to it, the other has a
    // line into it. The user is told.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM Transactions"));
    show(b);
    // The paste counts as handled and returns true even though it adds nothing.
    EXPECT_TRUE(page->PasteTransactions());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), before);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.last().text,
              QStringLiteral("2 transactions were not pasted because they transfer to or from \"Savings\" itself, and "
                             "a transaction cannot name the same account on both sides."));

    // A transaction on two rows of one register is pasted once, each line once.
    const int twice = entry(b, {}, 10.0);
    // Both lines go into Checking, so this one transaction fills two rows there and is selected
    // twice.
    const int l1 = givenSplitLine(twice, a, 4.0, {});
    const int l2 = givenSplitLine(twice, a, 6.0, {});
    show(a);
    select({splitTag(twice, l1), splitTag(twice, l2)});
    page->CopyTransactions();
    show(cash);
    const int beforeTwice = count(QStringLiteral("SELECT COUNT(*) FROM Transactions"));
    EXPECT_TRUE(page->PasteTransactions());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), beforeTwice + 1);
    // The newest transaction has two lines and not four, so the lines were not copied once per
    // selected row.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE TransactionID = (SELECT MAX(ID) FROM "
                                   "Transactions)")),
              2);

    // Another data file: the copies are gone.
    App::MainDatabase.reset();
    EXPECT_FALSE(page->CanPaste());
    // Putting the same database back does not bring the copies back: they were dropped and not
    // just hidden. So CanPaste has to be asked while no database is set, as above.
    App::MainDatabase = db;
    EXPECT_FALSE(page->CanPaste());
}

// Cutting asks fewer questions than deleting: the general one is left out, and just a reconciled
// row or a line of another account's transaction needs a Yes.
TEST_F(RegisterCommands, CutMovesTransactionsAndAsksForAReconciledRowAndAnotherAccountsSplitLine)
{
    const int first = entry(a, food, 10.0, {}, QStringLiteral("2024-01-01"));
    const int second = entry(a, b, 20.0, {}, QStringLiteral("2024-01-02"));
    exec(QStringLiteral("UPDATE Transactions SET Status = 2 WHERE ID = ?"), {first});
    show(a);
    select({first, second});
    // One No covers the whole selection, so the second entry, which is not reconciled, stays as
    // well.
    user->answers << 1; // No: nothing goes
    page->CutTransactions();
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions.last().text,
              QStringLiteral("This transaction has been reconciled. Are you sure you want to continue?"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 2);
    // A refused cut must not leave copies behind either, or a paste would double entries that are
    // still there.
    EXPECT_FALSE(page->CanPaste());

    user->questions.clear();
    user->answers << 0; // Yes
    page->CutTransactions();
    EXPECT_EQ(user->questions.size(), 1);
    user->questions.clear();
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
    // With both entries gone Savings is at zero and Checking back at its opening 100.
    EXPECT_EQ(host->cache.value(b), Money());
    EXPECT_EQ(host->cache.value(a), Money::fromDouble(100));

    show(cash);
    EXPECT_TRUE(page->PasteTransactions());
    EXPECT_EQ(list->RowCount(), 2);
    // The transfer of 20 is now paid by Cash, and Savings receives it as before.
    EXPECT_EQ(host->cache.value(b), Money::fromDouble(20));

    const int parent = entry(b, {}, 9.0);
    // Cash holds just one line of this transaction of Savings; cutting it would take the whole of
    // it, hence the question.
    const int line = givenSplitLine(parent, cash, 4.0, {});
    show(cash);
    select({splitTag(parent, line)});
    user->answers << 1; // No
    page->CutTransactions();
    EXPECT_EQ(user->questions.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ID = ?"), {parent}), 1);
}

// The popup of the Edit button and the enabled menu items depend on the account. An investment
// account offers no number, payee or category to set, but still a memo.
TEST_F(RegisterCommands, EditButtonPopupAndMenuEnablingFollowTheAccountKind)
{
    const int tx = entry(a, food, 10.0);
    show(a);
    QStringList shown;
    QString choose;
    // Takes the place of showing the menu: it notes the entries, with "-" for a separator, and
    // returns the one whose text equals choose, or nullptr if there is none. Both variables are
    // captured by reference, so changing choose steers the next popup.
    page->SetPopupRunner([&](QMenu &menu, const QPoint &) -> QAction * {
        shown.clear();
        QAction *chosen = nullptr;
        for (QAction *action : menu.actions()) {
            shown << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->text() == choose)
                chosen = action;
        }
        return chosen;
    });
    select({tx});
    choose = QStringLiteral("Set Number...");
    // Prepared first, because the chosen entry opens the bulk dialog at once.
    userSets(QStringLiteral("1001"));
    page->EditTxBtn_Action(false);
    // Separators are counted too.
    EXPECT_EQ(shown.size(), 11);
    EXPECT_EQ(cell(tx, c.number), QStringLiteral("1001"));
    EXPECT_TRUE(page->EnabledMenuItems().contains(QStringLiteral("EditSetCategory")));
    EXPECT_TRUE(page->EnabledMenuItems().contains(QStringLiteral("EditCopy2")));

    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    show(brokerage);
    choose.clear();
    page->EditTxBtn_Action(false);
    EXPECT_EQ(shown, (QStringList{"Edit Transaction...", "-", "Mark as Cleared...", "Mark as Uncleared...", "-",
                                  "Set Memo...", "-", "Create reminder from transaction..."}));
    const QStringList enabled = page->EnabledMenuItems();
    EXPECT_FALSE(enabled.contains(QStringLiteral("EditSetCategory")));
    EXPECT_FALSE(enabled.contains(QStringLiteral("ViewPayeeInfo")));
    EXPECT_TRUE(enabled.contains(QStringLiteral("EditSetMemo")));
    EXPECT_FALSE(enabled.contains(QStringLiteral("EditCopy2"))) << "no row is selected";
    // On another page the register offers nothing, and it must return false so that the command
    // can go to the page in front.
    App::CurrentPage = 3;
    EXPECT_TRUE(page->EnabledMenuItems().isEmpty());
    EXPECT_FALSE(page->RunCommand(QStringLiteral("EditDelete"))) << "another page's Delete runs instead";
}

// Both commands take their data from the selected row's transaction. The windows they would open
// are replaced by functions that note what they were asked for.
TEST_F(RegisterCommands, PayeeInfoAndReminderStartFromTheLowestSelectedRowsTransaction)
{
    const int payee = givenPayee(QStringLiteral("Landlord"));
    const int rent = entry(a, food, 500.0, {}, QStringLiteral("2024-01-01"));
    exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {payee, rent});
    const int noPayee = entry(a, food, 5.0, {}, QStringLiteral("2024-02-01"));
    show(a);

    QList<int> cards;
    // The opener is set for the class and not for this page, so it outlives the test unless it is
    // taken back. It refers to the local cards and is therefore reset before the test ends.
    RegisterPage::SetPayeeInfoOpener([&](int id) { cards << id; });
    select({rent});
    page->ViewPayeeInfo();
    EXPECT_EQ(cards, QList<int>{payee});
    select({noPayee});
    page->ViewPayeeInfo();
    // Without a payee a message appears and the opener is not called.
    EXPECT_EQ(user->messages.last().text, QStringLiteral("This transaction has no payee."));
    RegisterPage::SetPayeeInfoOpener(nullptr);

    int copied = 0;
    bool hideAddMore = false;
    // The window it returns has no content of its own; what matters is the request, which must
    // carry the ID of the transaction to copy.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Reminder, [&](const UIHelpers::ItemEditorRequest &request) {
        copied = request.args.transactionId;
        hideAddMore = request.args.hideAddMore;
        return new ButtonResultWindow;
    });
    select({rent});
    EXPECT_TRUE(page->CreateReminderFromTransaction());
    EXPECT_EQ(copied, rent);
    EXPECT_TRUE(hideAddMore);
    // Nothing selected means nothing to copy, and the command returns false.
    list->SetListIndex(-1);
    EXPECT_FALSE(page->CreateReminderFromTransaction());
    // Removed here because the function refers to local variables of this test.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Reminder, nullptr);
}

// Of 300 rows every second one from row 10 on is deleted: 10, 12 and so on up to 298, which is 145
// rows and leaves 155. Many scattered rows show that row numbers taken before the delete are not
// used after the list has changed.
TEST_F(RegisterCommands, DeletingHundredsOfRowsRebuildsOnceAndKeepsTheRowAbove)
{
    // One statement stores all 300 entries of 1.00. The dates run from 1 to 300 days after January
    // 1, so no two are equal and the order of the rows is fixed.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate) "
                        "SELECT ?, ?, 1, DATE('2024-01-01', '+' || i || ' days') FROM n"),
         {a, food});
    show(a);
    ASSERT_EQ(list->RowCount(), 300);
    QList<int> rows;
    for (int row = 10; row < 300; row += 2)
        rows << row;
    // Row 9 lies just above the topmost deleted row. Its tag is kept, as the tag still names the
    // row after the rebuild.
    const QVariant above = list->RowTag(9);
    list->SetSelectedRows(rows);
    user->answers << 0;
    page->DeleteTxBtn_Action();
    EXPECT_EQ(list->RowCount(), 300 - rows.size());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 300 - rows.size());
    EXPECT_EQ(list->RowTag(list->ListIndex()), above);
    // 155 entries of 1.00 are left, so the balance is 100 - 155 = -55.
    EXPECT_EQ(host->cache.value(a), Money::fromDouble(100 - (300 - rows.size())));
}

// A transfer cut from either of its registers and pasted back into the same
// register is whole again in both accounts, with its statuses; pasted into
// the other account it is left out, and the user is told.
TEST_F(RegisterCommands, ACutTransferPastedIntoItsOwnRegisterComesBackInBothAccounts)
{
    // The same steps run once from each register. The result must not depend on the side, so the
    // checks after the paste are the same for both.
    for (const bool fromOtherSide : {false, true}) {
        SCOPED_TRACE(fromOtherSide ? "cut in Savings" : "cut in Checking");
        // Clears what the previous round pasted back, so that the counts below start from nothing.
        exec(QStringLiteral("DELETE FROM Transactions"));
        const int transfer = entry(a, b, 30.0);
        // Reconciled on both sides, so the cut asks its question in either register and both
        // statuses can be followed through the paste.
        exec(QStringLiteral("UPDATE Transactions SET Status = 2, Status2 = 2 WHERE ID = ?"), {transfer});
        const int from = fromOtherSide ? b : a;
        show(from);
        select({transfer});
        user->questions.clear();
        user->messages.clear();
        user->answers << 0; // Yes to the reconciled question
        page->CutTransactions();
        EXPECT_EQ(user->questions.size(), 1);
        ASSERT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);

        // Whatever is in the cache after this was reported by the paste.
        host->cache.clear();
        EXPECT_TRUE(page->PasteTransactions());
        EXPECT_TRUE(user->messages.isEmpty());
        RecordSetPtr back = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions"));
        ASSERT_FALSE(back->eof());
        // Checking stays the paying account even if the transfer was cut and pasted in Savings;
        // taking the current account as owner would turn the transfer round.
        EXPECT_EQ(back->field(QStringLiteral("AccountID")).integerValue(), a);
        EXPECT_EQ(back->field(QStringLiteral("CategoryID")).integerValue(), b);
        EXPECT_DOUBLE_EQ(back->field(QStringLiteral("Withdrawal")).doubleValue(), 30.0);
        EXPECT_EQ(back->field(QStringLiteral("Status")).integerValue(), 2);
        EXPECT_EQ(back->field(QStringLiteral("Status2")).integerValue(), 2);
        back->moveNext();
        EXPECT_TRUE(back->eof()) << "pasted once";
        // Both sides count again: 100 - 30 = 70 in Checking and 30 in Savings.
        EXPECT_EQ(host->cache.value(a), Money::fromDouble(100 - 30));
        EXPECT_EQ(host->cache.value(b), Money::fromDouble(30));
        EXPECT_EQ(list->RowCount(), 1);
    }

    // Cut in Checking, pasted into Savings: it cannot be Savings' own.
    const int transfer = value(QStringLiteral("SELECT ID FROM Transactions"), {}).toInt();
    // Works on the entry that the last round pasted. Its ID was read from the database, as a
    // pasted entry is a new row.
    show(a);
    select({transfer});
    // The entry came back reconciled, so this cut asks again.
    user->answers << 0;
    page->CutTransactions();
    show(b);
    user->messages.clear();
    EXPECT_TRUE(page->PasteTransactions());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.last().text,
              QStringLiteral("1 transaction was not pasted because it transfers to or from \"Savings\" itself, and a "
                             "transaction cannot name the same account on both sides."));
    EXPECT_EQ(user->messages.last().explanation, QStringLiteral("They are still held for Paste into another account."));
    // Still held: pasted back into Checking it returns.
    show(a);
    // The refused paste has not used up the copies, so the transfer is not lost to the user.
    EXPECT_TRUE(page->PasteTransactions());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ? AND CategoryID = ?"), {a, b}),
              1);
}

// The register's own keys: Return opens the selected transaction, Delete
// deletes the selection with the usual questions.
TEST_F(RegisterCommands, ReturnOpensTheSelectedRowAndDeleteDeletesItAfterAsking)
{
    // An ordinary and a reconciled entry: opening asks nothing, while deleting the reconciled one
    // asks twice.
    const int older = entry(a, food, 5.0, {}, QStringLiteral("2024-01-01"));
    const int reconciled = entry(a, food, 10.0, {}, QStringLiteral("2024-01-02"));
    exec(QStringLiteral("UPDATE Transactions SET Status = 2 WHERE ID = ?"), {reconciled});
    show(a);
    QStringList opened;
    // Both transaction editors are replaced, so the test holds whichever of the two the page
    // opens. They note the requested item's ID and return a plain window.
    for (const auto editor : {UIHelpers::ItemEditor::InlineTransactionWindow, UIHelpers::ItemEditor::TransactionWindow})
        UIHelpers::RegisterItemEditor(editor, [&opened](const UIHelpers::ItemEditorRequest &request) {
            opened << request.itemId;
            return new ButtonResultWindow();
        });

    select({older});
    // Sent to the list itself, because the keys are handled there and not by a menu.
    QTest::keyClick(list.get(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{QString::number(older)});
    EXPECT_TRUE(user->questions.isEmpty());

    select({reconciled});
    user->answers << 0 << 1; // Yes, then No to the reconciled question
    QTest::keyClick(list.get(), Qt::Key_Delete);
    ASSERT_EQ(user->questions.size(), 2);
    EXPECT_EQ(user->questions[0].text, QStringLiteral("Are you sure you want to delete the selected item(s)?"));
    EXPECT_EQ(user->questions[1].title, QStringLiteral("Delete Item(s)?"));
    EXPECT_NE(rowOf(reconciled), -1);

    // The refused delete has kept the selection, so the key is pressed again without selecting
    // anew; this time both questions get a Yes.
    user->answers << 0 << 0;
    QTest::keyClick(list.get(), Qt::Key_Delete);
    EXPECT_EQ(rowOf(reconciled), -1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ID = ?"), {reconciled}), 0);
    EXPECT_NE(rowOf(older), -1);

    // The editors refer to the local list opened, so they are taken out again before it is gone.
    for (const auto editor : {UIHelpers::ItemEditor::InlineTransactionWindow, UIHelpers::ItemEditor::TransactionWindow})
        UIHelpers::RegisterItemEditor(editor, {});
}
