/*
 * Runs an account reconciliation from end to end: a statement dialog asks for the end date and
 * balance, then a second window lists the open entries and lets them be ticked off until the
 * difference is zero. The tests store accounts and entries through the base fixture, work the
 * windows' own controls, and compare the shown figures with the status columns in the database.
 * Status 0 is uncleared, 1 cleared and 2 reconciled; a tick is stored at once, while finishing
 * turns the ticked entries into 2. Messages, questions and modal windows go through the fixture's
 * "user" object, which records them and supplies the answers.
 */
#include "RegisterFixture.h"

#include "core/App.h"
#include "core/Clock.h"
#include "editors/AccountAmountField.h"
#include "prefs/Preferences.h"
#include "reconcile/ReconcileWindow.h"
#include "reconcile/ReconcileWindow2.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// Adds to the base fixture an account with an opening balance of 100, an empty second account for
// transfers and one category. The cleared balances expected in the tests start from that 100.
class Reconcile : public RegisterFile
{
protected:
    void SetUp() override
    {
        // The base goes first because the accounts and the category below are created through its
        // helpers.
        RegisterFile::SetUp();
        App::BaseDecimalPlaces = 2;
        // Closing a reconciliation window stores its geometry in these settings, so they are set
        // again before each test to stop one test's window size from reaching the next.
        Preferences::ReconcileWindowMaximized = false;
        Preferences::ReconcileWindowWidth = 903;
        Preferences::ReconcileWindowHeight = 600;
        Preferences::ReconcileWindowLeft = 10;
        Preferences::ReconcileWindowTop = 10;
        checking = givenAccount(QStringLiteral("Checking"), 0, 100.0);
        savings = givenAccount(QStringLiteral("Savings"), 0, 0.0);
        food = givenCategory(QStringLiteral("Food"));
        App::CurrentAccountID = checking;
        App::CurrentPage = 4;
    }
    void TearDown() override
    {
        Clock::reset();
        // The editors registered by a test capture its local variables by reference. They are
        // replaced with empty ones here so that none can be called after those variables are gone.
        UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::InlineTransactionWindow, {});
        UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::TransactionWindow, {});
        RegisterFile::TearDown();
    }

    // Stores a withdrawal. An invalid category, whether left out or passed as QVariant(), becomes
    // food; passing an account's id instead makes the entry a transfer to that account. The payee
    // is named after the amount, so 10.0 gives "Shop 10", which the print test looks for.
    int spend(int account, double amount, const QString &date, int status = 0, QVariant category = {})
    {
        Entry e;
        e.account = account;
        e.date = date;
        e.withdrawal = amount;
        e.status = status;
        e.category = category.isValid() ? category : QVariant(food);
        e.payee = givenPayee(QStringLiteral("Shop %1").arg(amount));
        return givenEntry(e);
    }
    int earn(int account, double amount, const QString &date, int status = 0)
    {
        Entry e;
        e.account = account;
        e.date = date;
        e.deposit = amount;
        e.status = status;
        e.category = food;
        return givenEntry(e);
    }
    // Reads a mark straight from the database and not from the window. A transfer keeps one mark
    // per side: Status for the account it was entered in, Status2 for the account at the other
    // end.
    int status(int id, const char *column = "Status")
    {
        return scalar(QStringLiteral("SELECT %1 FROM Transactions WHERE ID = ?").arg(QLatin1String(column)), {id})
            .toInt();
    }
    // A reconciliation window over the account, opened as the program opens it.
    std::unique_ptr<ReconcileWindow2> open(double statementBalance, const QDate &end = QDate(2024, 3, 31),
                                           bool owed = false, int account = -1)
    {
        // The -1 stands for the checking account, because a default argument cannot name a member
        // of the fixture. The start in 1800 is the one the statement dialog uses, which takes in
        // every entry of these tests.
        auto window = std::make_unique<ReconcileWindow2>(account == -1 ? checking : account, QDate(1800, 1, 1), end,
                                                         Money::fromDouble(statementBalance), owed);
        // Fills the window without putting it on the screen. Tests that depend on visibility,
        // position or stored size call show() themselves.
        window->EnsureOpen();
        return window;
    }
    // Finds a row by its tag, which is a transaction id or, for a split line, a tag built from the
    // parent and the line. Returns -1 when the list does not hold it, which some tests expect.
    static int rowIn(const ReconcileWindow2 &w, const QVariant &tag)
    {
        for (int row = 0; row < w.RegisterList->RowCount(); ++row) {
            if (w.RegisterList->RowTag(row) == tag)
                return row;
        }
        return -1;
    }
    // The user's click on a row's Cleared box.
    void tick(ReconcileWindow2 &w, const QVariant &tag, bool on = true)
    {
        // The box is changed first and the handler called second, in the order of a real click.
        // The handler does the storing and, if that fails, has to put the box back.
        const int row = rowIn(w, tag);
        ASSERT_GE(row, 0);
        w.RegisterList->SetCellCheck(row, c.cleared, on ? Qt::Checked : Qt::Unchecked);
        w.RegisterList_CellAction(row, c.cleared);
    }
    void select(ReconcileWindow2 &w, const QList<QVariant> &tags)
    {
        QList<int> rows;
        for (const QVariant &tag : tags)
            rows << rowIn(w, tag);
        w.RegisterList->SetSelectedRows(rows);
    }
    // The order is target, cleared, difference, withdrawals, deposits. Comparing them together
    // also catches a figure that changed when it should not have.
    QStringList figures(const ReconcileWindow2 &w) const
    {
        return {w.TargetText->text(), w.ClearedText->text(), w.DifferenceText->text(), w.WithdrawalsText->text(),
                w.DepositsText->text()};
    }
    QString money(double value) const { return amount(value); }

    int checking = 0;
    int savings = 0;
    int food = 0;
};

// ---- the statement dialog ------------------------------------------------------

TEST_F(Reconcile, OwedAccountsAskForTheBalanceOwedAndTurnItIntoANegativeTarget)
{
    // Types 1, 3 and 5 are the owed kinds: the user types the 250 from the statement as a positive
    // number, and the window must work towards -250.
    const struct
    {
        int type;
        const char *label;
        double target;
    } cases[] = {
        {0, "Statement Balance:", 250.0},       {1, "Statement Balance Owed:", -250.0},
        {2, "Statement Balance:", 250.0},       {3, "Statement Balance Owed:", -250.0},
        {4, "Statement Balance:", 250.0},       {5, "Statement Balance Owed:", -250.0},
    };
    for (const auto &kind : cases) {
        SCOPED_TRACE(kind.type);
        const int account = givenAccount(QStringLiteral("Kind %1").arg(kind.type), kind.type, 0.0);
        QString label;
        QString target;
        Money targetBalance;
        // Called for each modal window that Start opens, first the statement and then the
        // reconciliation, so the type of the window decides what to do. The texts are copied here
        // because the windows belong to Start, and a button must be pressed in each or Start would
        // not return.
        user->onModal = [&](QWidget *w) {
            if (auto *statement = qobject_cast<ReconcileWindow *>(w)) {
                label = statement->BalanceText->text();
                statement->BalanceField->setText(QStringLiteral("250"));
                statement->OkCancelButtonsContainer1->OkButton()->click();
            } else if (auto *window = qobject_cast<ReconcileWindow2 *>(w)) {
                target = window->TargetText->text();
                targetBalance = window->TargetBalance();
                window->FinishLaterButton->click();
            }
        };
        EXPECT_TRUE(Reconciliation::Start(account));
        EXPECT_EQ(label, QString::fromLatin1(kind.label));
        EXPECT_EQ(targetBalance, Money::fromDouble(kind.target));
        EXPECT_EQ(target, money(kind.target));
    }
}

TEST_F(Reconcile, TheStatementEndsOnTheLastDayOfLastMonthAndStartsIn1800)
{
    // The three days cover a leap year (29 February), a common year (28 February) and a step back
    // over the new year from 1 January to 31 December.
    const struct
    {
        QDate today;
        QDate end;
    } cases[] = {
        {QDate(2024, 3, 15), QDate(2024, 2, 29)},
        {QDate(2023, 3, 15), QDate(2023, 2, 28)},
        {QDate(2025, 1, 1), QDate(2024, 12, 31)},
    };
    for (const auto &day : cases) {
        // The clock is fixed before the dialog is built, because the proposed dates are worked out
        // from today. TearDown gives the real clock back.
        Clock::setFixed(QDateTime(day.today, QTime(9, 0)));
        ReconcileWindow statement;
        statement.EnsureOpen();
        EXPECT_EQ(statement.EndDate->DateValue(), day.end);
        EXPECT_EQ(statement.StartDate->DateValue(), QDate(1800, 1, 1));
        EXPECT_FALSE(statement.StartDate->isVisible());
        EXPECT_EQ(statement.OkCancelButtonsContainer1->OkButton()->text(), QStringLiteral("&Continue"));
        EXPECT_TRUE(statement.BalanceField->text().isEmpty());
    }
}

TEST_F(Reconcile, ContinueRefusesAnEndBeforeTheStartAndAMissingBalanceButTakesZero)
{
    ReconcileWindow statement;
    statement.EnsureOpen();
    // One day before the fixed start of 1 January 1800, the nearest end date that must be refused.
    // The balance is filled in so that the date is the sole reason.
    statement.EndDate->SetDateValue(QDate(1799, 12, 31));
    statement.BalanceField->setText(QStringLiteral("10"));
    statement.OkCancelButtonsContainer1_OkAction();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.last().text,
              QStringLiteral("The end date cannot be before the start date. Please change the end date."));
    // A refusal leaves the result at Cancel, so the caller cannot take a half-filled dialog for an
    // accepted one.
    EXPECT_EQ(statement.ButtonResult, int(ButtonResultCancel));

    statement.EndDate->SetDateValue(QDate(1800, 1, 1)); // the start day itself is fine
    // Spaces alone count as no balance. The two rounds add one message each, which with the date
    // message makes the three counted below.
    for (const char *blank : {"", "   "}) {
        statement.BalanceField->setText(QString::fromLatin1(blank));
        statement.OkCancelButtonsContainer1_OkAction();
        EXPECT_EQ(user->messages.last().text, QStringLiteral("Please enter the statement balance."));
        EXPECT_EQ(statement.ButtonResult, int(ButtonResultCancel));
    }
    EXPECT_EQ(user->messages.size(), 3);

    // A zero is a real balance and must not be mistaken for an empty field. The minus sign is
    // accepted too and leaves a plain zero.
    statement.BalanceField->setText(QStringLiteral("-0"));
    statement.OkCancelButtonsContainer1_OkAction();
    EXPECT_EQ(statement.ButtonResult, int(ButtonResultOk));
    EXPECT_TRUE(statement.Balance.isZero());
    EXPECT_EQ(statement.EndD, QDate(1800, 1, 1));
}

TEST_F(Reconcile, TheBalanceFieldDropsGroupingAndShowsTheBaseDecimals)
{
    ReconcileWindow statement;
    statement.EnsureOpen();
    // The separators are asked for and not written out, so the test holds under regional settings
    // that use others. Where there is no grouping sign, the first part has nothing to check.
    const QString group = App::GetThousandsSeparator();
    const QString point = App::GetDecimalPoint();
    if (!group.isEmpty()) {
        // The handler receives the text the field refused, such as a pasted "1,234.56", and puts
        // back "1234.56". The cursor must end up behind the last character so that typing can go
        // on from there.
        statement.BalanceField_ValidationError(QStringLiteral("1") + group + QStringLiteral("234") + point +
                                               QStringLiteral("56"));
        EXPECT_EQ(statement.BalanceField->text(), QStringLiteral("1234") + point + QStringLiteral("56"));
        EXPECT_EQ(statement.BalanceField->cursorPosition(), statement.BalanceField->text().size());
    }
    statement.BalanceField->setText(QStringLiteral("-1234") + point + QStringLiteral("5"));
    // Leaving the field pads the text to the two base decimals set in SetUp: "-1234.5" becomes
    // "-1234.50", with no grouping sign added.
    statement.BalanceField_LostFocus();
    EXPECT_EQ(statement.BalanceField->text(), QStringLiteral("-1234") + point + QStringLiteral("50"));
    statement.OkCancelButtonsContainer1_OkAction();
    EXPECT_EQ(statement.Balance, Money::fromDouble(-1234.5));
}

TEST_F(Reconcile, TheStatementDialogWorksFromTheKeyboard)
{
    ReconcileWindow statement;
    statement.EnsureOpen();
    statement.show();
    // The window must be active before any key is sent, since QApplication::focusWidget() returns
    // null while no window of the program has the focus.
    TestWindows::activate(&statement);
    statement.EndDate->SetDateControlFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), statement.BalanceField);
    QTest::keyClicks(statement.BalanceField, QStringLiteral("75"));
    // Return inside the balance field has to act as the Continue button; the result and the
    // balance checked below are set by that path alone.
    QTest::keyClick(statement.BalanceField, Qt::Key_Return);
    EXPECT_EQ(statement.ButtonResult, int(ButtonResultOk));
    EXPECT_EQ(statement.Balance, Money::fromWhole(75));
}

TEST_F(Reconcile, CancellingTheStatementShowsNoReconciliationWindow)
{
    user->onModal = [](QWidget *w) {
        if (auto *statement = qobject_cast<ReconcileWindow *>(w))
            statement->OkCancelButtonsContainer1->CancelButton()->click();
    };
    EXPECT_FALSE(Reconciliation::Start(checking));
    // The list names the modal windows in the order they appeared, so a single entry proves that
    // the second window never opened.
    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("ReconcileWindow")});
}

// ---- the reconciliation window ---------------------------------------------------

TEST_F(Reconcile, TheWindowListsThePeriodsOpenEntriesNewestFirstWithItsFigures)
{
    // Four entries, one for each way through the filter: cleared, already reconciled, uncleared,
    // and dated after the statement end. Just the first and the third belong in the list.
    const int old = spend(checking, 10.0, QStringLiteral("2024-01-05"), 1);
    const int done = spend(checking, 20.0, QStringLiteral("2024-02-05"), 2);
    const int pending = earn(checking, 50.0, QStringLiteral("2024-03-10"));
    const int later = spend(checking, 30.0, QStringLiteral("2024-04-02"), 1);
    auto w = open(140.0);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Reconcile Account"));
    ASSERT_EQ(w->RegisterList->RowCount(), 2);
    EXPECT_EQ(w->RegisterList->RowTag(0), QVariant(pending));
    EXPECT_EQ(w->RegisterList->RowTag(1), QVariant(old));
    EXPECT_EQ(rowIn(*w, done), -1);
    EXPECT_EQ(rowIn(*w, later), -1);
    // A width of 0 hides the running balances, which would make no sense in a list that leaves
    // entries out.
    EXPECT_EQ(w->RegisterList->columnWidth(c.balance), 0);
    EXPECT_EQ(w->RegisterList->columnWidth(c.clearedBalance), 0);
    EXPECT_GT(w->RegisterList->columnWidth(c.payee), 0);
    // 100 opening - 10 cleared - 20 reconciled; the entry after the end does not count.
    EXPECT_EQ(figures(*w), (QStringList{money(140), money(70), money(70), money(-10), money(0)}));

    // The cleared balance goes from 70 to 120 and the difference from 70 to 20. Withdrawals and
    // deposits add up the ticked rows of the list, so the reconciled 20 is in the cleared balance
    // but not in the -10.
    tick(*w, pending);
    EXPECT_EQ(status(pending), 1);
    EXPECT_EQ(figures(*w), (QStringList{money(140), money(120), money(20), money(-10), money(50)}));
    // Unticking gives the 10 back: 120 + 10 = 130, and no withdrawal is left ticked.
    tick(*w, old, false);
    EXPECT_EQ(status(old), 0);
    EXPECT_EQ(figures(*w), (QStringList{money(140), money(130), money(10), money(0), money(50)}));
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(Reconcile, AFailedTickIsPutBackAndTheFiguresStay)
{
    const int tx = spend(checking, 10.0, QStringLiteral("2024-03-05"));
    auto w = open(90.0);
    const QStringList before = figures(*w);
    // The trigger makes every later update of a transaction fail, which stands for a database that
    // refuses the write.
    exec(QStringLiteral("CREATE TRIGGER NoMarks BEFORE UPDATE ON Transactions BEGIN SELECT RAISE(ABORT, 'no'); END"));
    tick(*w, tx);
    const int row = rowIn(*w, tx);
    // The box was already ticked when the write failed, so it has to be reset together with the
    // cell's tag, or the list would show a mark that the file does not hold.
    EXPECT_EQ(w->RegisterList->CellCheck(row, c.cleared), int(Qt::Unchecked));
    EXPECT_EQ(w->RegisterList->CellTag(row, c.cleared).toString(), QString());
    EXPECT_EQ(status(tx), 0);
    EXPECT_EQ(figures(*w), before);
    EXPECT_EQ(user->errors.size(), 1);
    // A transaction left open would swallow the writes that follow, so the failure must also end
    // it.
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(Reconcile, ClearAndUnclearMarkTheSelectionOrAskForOne)
{
    const int a = spend(checking, 10.0, QStringLiteral("2024-03-05"));
    const int b = spend(checking, 20.0, QStringLiteral("2024-03-06"));
    auto w = open(70.0);
    // Nothing is selected yet, so both buttons ask for a selection, each with its own wording, and
    // store nothing.
    w->MarkClearedButton->click();
    w->MarkUnclearedButton->click();
    ASSERT_EQ(user->messages.size(), 2);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Please select the transactions you want to mark as Cleared."));
    EXPECT_EQ(user->messages[1].text, QStringLiteral("Please select the transactions you want to mark as Uncleared."));

    select(*w, {a, b});
    w->MarkClearedButton->click();
    EXPECT_EQ(status(a), 1);
    EXPECT_EQ(status(b), 1);
    EXPECT_EQ(w->DifferenceText->text(), money(0));
    EXPECT_EQ(w->WithdrawalsText->text(), money(-30));

    // A write that fails half way leaves both the file and the boxes as they were.
    exec(QStringLiteral("CREATE TRIGGER NoUnclear BEFORE UPDATE OF Status ON Transactions WHEN NEW.ID = %1 "
                        "BEGIN SELECT RAISE(ABORT, 'no'); END")
             .arg(b));
    // The trigger refuses the change for b alone. The marks are written as one unit, so a must
    // stay cleared as well, even if its own update went through first.
    select(*w, {a, b});
    w->MarkUnclearedButton->click();
    EXPECT_EQ(status(a), 1);
    EXPECT_EQ(status(b), 1);
    EXPECT_EQ(w->RegisterList->CellCheck(rowIn(*w, a), c.cleared), int(Qt::Checked));
    EXPECT_EQ(w->RegisterList->CellCheck(rowIn(*w, b), c.cleared), int(Qt::Checked));
    EXPECT_EQ(w->DifferenceText->text(), money(0));
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(Reconcile, FinishNowReconcilesExactlyTheTickedRowsOnEachSide)
{
    // Own row, the other side of a transfer, and a split line of another
    // account's transaction into this one.
    const int own = spend(checking, 10.0, QStringLiteral("2024-03-05"));
    // The category is the id of the checking account, which makes this a transfer of 40 from
    // savings. Seen from checking it is a deposit whose mark sits in Status2.
    const int transfer = spend(savings, 40.0, QStringLiteral("2024-03-06"), 0, checking);
    // A savings transaction of 25 split into 5 for checking and 20 for food. Checking sees the
    // line of 5 and not the whole transaction.
    const int parent = spend(savings, 25.0, QStringLiteral("2024-03-07"), 0, QVariant());
    const int line = givenSplitLine(parent, checking, 5.0, {});
    givenSplitLine(parent, food, 20.0, {});
    const int untouched = spend(checking, 7.0, QStringLiteral("2024-03-08"));
    const int early = spend(checking, 1.0, QStringLiteral("2024-03-01"));
    const QVariant lineTag = RegisterRowTag::SplitRowId(parent, line);

    // 100 - 10 + 40 + 5 = 135, with the 1.00 entry cleared only by the tick above.
    auto w = open(134.0);
    // The five rows are the own entry, the transfer, the split line, the untouched entry and the
    // early one. The food line has no row, as it does not concern this account.
    ASSERT_EQ(w->RegisterList->RowCount(), 5);
    tick(*w, own);
    tick(*w, transfer);
    tick(*w, lineTag);
    // With this fourth tick the cleared balance is 100 - 10 + 40 + 5 - 1 = 134, the target, and
    // finishing becomes possible. The untouched 7.00 stays out.
    tick(*w, early);
    EXPECT_EQ(status(transfer, "Status2"), 1);
    EXPECT_EQ(status(transfer), 0);
    ASSERT_EQ(w->DifferenceText->text(), money(0));

    bool closed = false;
    QObject::connect(w.get(), &QDialog::finished, [&closed] { closed = true; });
    w->FinishNowButton->click();
    EXPECT_EQ(status(own), 2);
    EXPECT_EQ(status(transfer, "Status2"), 2);
    EXPECT_EQ(status(transfer), 0); // the savings side is savings' own business
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Splits WHERE ID = ?"), {line}).toInt(), 2);
    EXPECT_EQ(status(early), 2);
    EXPECT_EQ(status(untouched), 0);
    // The mark of the split line lives in Splits. Its parent belongs to savings and must not
    // become reconciled through checking.
    EXPECT_EQ(status(parent), 0);
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_TRUE(closed || !w->isVisible());
}

TEST_F(Reconcile, FinishNowNeedsAZeroDifferenceAsShown)
{
    // One entry of 10 leaves 90 cleared against a target of 95, so finishing is refused and the
    // tick stays at 1, not 2.
    const int tx = spend(checking, 10.0, QStringLiteral("2024-03-05"));
    auto w = open(95.0);
    tick(*w, tx);
    w->FinishNowButton->click();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.first().text,
              QStringLiteral("The target balance and cleared balance must match before you finish."));
    EXPECT_EQ(status(tx), 1);

    // 99.996 shows as 100.00: no difference the user could see.
    const int rated = spend(savings, 10.0, QStringLiteral("2024-03-06"), 0, checking);
    // The rate turns the 10 into 9.996 on the checking side. With the 90 already cleared the true
    // balance is 99.996, which is 0.004 short of the target of 100 but shows the same two
    // decimals.
    exec(QStringLiteral("UPDATE Transactions SET Rate = 0.9996 WHERE ID = ?"), {rated});
    auto again = open(99.996 + 0.004);
    tick(*again, rated);
    EXPECT_EQ(again->ClearedText->text(), money(100));
    EXPECT_EQ(again->DifferenceText->text(), money(0));
    again->FinishNowButton->click();
    // Still the one message from the first window: the comparison has to follow the amounts as
    // shown, since a refusal here would point at a difference nobody can see.
    EXPECT_EQ(user->messages.size(), 1);
    EXPECT_EQ(status(rated, "Status2"), 2);
}

TEST_F(Reconcile, AFailedFinishLeavesEveryStatusAndSaysSo)
{
    const int a = spend(checking, 10.0, QStringLiteral("2024-03-05"));
    const int b = spend(checking, 20.0, QStringLiteral("2024-03-06"));
    auto w = open(70.0);
    tick(*w, a);
    tick(*w, b);
    // Created after the ticks and limited to status 2, so the trigger lets the marks stand and
    // stops just the finish. It refuses one of the two entries, which must take the other back to
    // 1 with it.
    exec(QStringLiteral("CREATE TRIGGER NoReconcile BEFORE UPDATE OF Status ON Transactions WHEN NEW.Status = 2 "
                        "AND NEW.ID = %1 BEGIN SELECT RAISE(ABORT, 'no'); END")
             .arg(std::max(a, b)));
    // Shown first so that the visibility check at the end means something: after a failed finish
    // the window must stay open for another try.
    w->show();
    w->FinishNowButton->click();
    EXPECT_EQ(status(a), 1);
    EXPECT_EQ(status(b), 1);
    EXPECT_EQ(user->errors.size(), 1);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_TRUE(user->messages.first().text.contains(QStringLiteral("No transaction has been marked as reconciled")));
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(db->inTransaction());
}

TEST_F(Reconcile, ClosingKeepsTheTicksAndTheGeometryAndReopeningShowsThem)
{
    const int a = spend(checking, 10.0, QStringLiteral("2024-03-05"));
    const int b = spend(checking, 20.0, QStringLiteral("2024-03-06"));
    {
        // The inner block destroys the first window before the second is built, so what the second
        // shows can come only from the settings and the database.
        auto w = open(70.0);
        tick(*w, a);
        w->show();
        // Resized after being shown, so that the size stored on closing is the one the user left
        // and not the one the window opened with.
        w->resize(950, 640);
        w->FinishLaterButton->click();
    }
    EXPECT_EQ(Preferences::ReconcileWindowWidth, 950);
    EXPECT_EQ(Preferences::ReconcileWindowHeight, 640);
    EXPECT_FALSE(Preferences::ReconcileWindowMaximized);
    EXPECT_EQ(status(a), 1);
    EXPECT_EQ(status(b), 0);

    auto again = open(70.0);
    EXPECT_EQ(again->size(), QSize(950, 640));
    EXPECT_EQ(again->RegisterList->CellCheck(rowIn(*again, a), c.cleared), int(Qt::Checked));
    EXPECT_EQ(again->RegisterList->CellCheck(rowIn(*again, b), c.cleared), int(Qt::Unchecked));
    // Just a was ticked, so its 10 is counted without any new click: the figures are built from
    // the stored marks when the window opens.
    EXPECT_EQ(again->WithdrawalsText->text(), money(-10));

    // The register shows the stored marks.
    build(checking);
    EXPECT_EQ(list->CellCheck(rowOf(a), c.cleared), int(Qt::Checked));
}

// The place kept on closing is the one the next opening restores: the window
// stays put however often it opens, and a place off the screen comes back.
TEST_F(Reconcile, TheWindowReopensWhereItWasAndComesBackOnTheScreen)
{
    Preferences::ReconcileWindowLeft = 30;
    Preferences::ReconcileWindowTop = 40;
    // Several rounds are needed to notice a drift. If storing used the frame's corner and
    // restoring the content's, or the other way round, the window would move by the frame's width
    // on each opening.
    for (int round = 0; round < 3; ++round) {
        auto w = open(0.0);
        w->show();
        // The position is dependable once the window system has really placed the window, so the
        // test waits for that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        EXPECT_EQ(w->pos(), QPoint(30, 40)) << round;
        w->FinishLaterButton->click();
        EXPECT_EQ(Preferences::ReconcileWindowLeft, 30) << round;
        EXPECT_EQ(Preferences::ReconcileWindowTop, 40) << round;
    }

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The places lie off the right, left, upper and lower edge in turn, as can happen when a
    // screen has been removed or made smaller.
    for (const QPoint away : {QPoint(screen.right() + 500, 40), QPoint(-5000, 40), QPoint(30, -400),
                              QPoint(30, screen.bottom() + 10)}) {
        Preferences::ReconcileWindowLeft = away.x();
        Preferences::ReconcileWindowTop = away.y();
        auto w = open(0.0);
        w->show();
        const QRect frame = w->frameGeometry();
        // The top edge may not lie above the screen and at least 64 by 32 pixels must be on it, so
        // that enough of the window can be reached to drag it back.
        EXPECT_GE(frame.top(), screen.top()) << away.x() << "," << away.y();
        EXPECT_GE(frame.intersected(screen).width(), 64) << away.x() << "," << away.y();
        EXPECT_GE(frame.intersected(screen).height(), 32) << away.x() << "," << away.y();
        w->close();
    }
}

TEST_F(Reconcile, DeleteItemsAsksThenTakesWholeTransactionsAway)
{
    const int own = spend(checking, 10.0, QStringLiteral("2024-03-05"));
    const int parent = spend(savings, 25.0, QStringLiteral("2024-03-07"), 0, QVariant());
    const int line = givenSplitLine(parent, checking, 5.0, {});
    const int other = givenSplitLine(parent, food, 20.0, {});
    auto w = open(0.0);
    w->DeleteItemsButton->click();
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please select the items you want to delete from the list."));

    select(*w, {RegisterRowTag::SplitRowId(parent, line)});
    // The answer is queued before the click, because the question is asked and answered while
    // click() is still running.
    user->answers.enqueue(1); // No
    w->DeleteItemsButton->click();
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions.first().text, QStringLiteral("Are you sure you want to delete the selected item(s)?"));
    EXPECT_EQ(w->RegisterList->RowCount(), 2);

    select(*w, {RegisterRowTag::SplitRowId(parent, line)});
    // Ticking the own entry gives 100 - 10 = 90 cleared, a figure that must remain after the other
    // row has been deleted.
    tick(*w, own);
    user->answers.enqueue(0); // Yes
    w->DeleteItemsButton->click();
    EXPECT_EQ(w->RegisterList->RowCount(), 1);
    // One split line was selected, yet the whole savings transaction goes, including its food
    // line; removing the line alone would leave a transaction whose parts no longer add up to 25.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ID = ?"), {parent}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE ID IN (?, ?)"), {line, other}).toInt(), 0);
    EXPECT_EQ(w->ClearedText->text(), money(90));
    // Names the account outside this reconciliation whose transaction was deleted, here savings.
    // Checking itself is not in the list.
    EXPECT_EQ(w->TouchedAccounts(), QList<int>{savings});
}

TEST_F(Reconcile, AddAndEditGoThroughTheTransactionFormAndRefreshTheirRows)
{
    const int existing = spend(checking, 10.0, QStringLiteral("2024-03-05"));
    // The form as the user fills it: a new entry dated after the statement, or
    // an existing one changed.
    QList<UIHelpers::ItemEditorRequest> requests;
    int results = 0;
    // Stands in for the transaction form: it makes the change in the database at once and returns
    // a window whose result is already set. The request is recorded first, so requests.size() is 1
    // during the first call.
    auto form = [&](const UIHelpers::ItemEditorRequest &request) -> QWidget * {
        requests << request;
        auto *window = new ButtonResultWindow();
        if (request.itemId == UIHelpers::NewItemId) {
            // The reconciliation window learns from this id which row to add. The date lies after
            // the statement end, so the period filter alone would not have listed the entry.
            App::LastAddedTransactionID = spend(checking, 15.0, QStringLiteral("2024-04-20"), 1);
            // The first form answers Add More and the second OK, so one click on Add must lead to
            // exactly two forms and then stop.
            window->ButtonResult = requests.size() == 1 ? ButtonResultAddMore : ButtonResultOk;
        } else {
            exec(QStringLiteral("UPDATE Transactions SET Withdrawal = 12 WHERE ID = ?"), {request.id});
            window->ButtonResult = ButtonResultOk;
        }
        ++results;
        return window;
    };
    // Both kinds of editor get the same form, so the test holds whichever of them the window asks
    // for.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::InlineTransactionWindow, form);
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::TransactionWindow, form);

    auto w = open(0.0);
    w->AddItemButton->click();
    ASSERT_EQ(requests.size(), 2); // Add More opened a second form
    // A new entry made from here is offered as cleared, since the user is copying it from the
    // statement. Editing an existing entry, checked further down, does not ask for that.
    EXPECT_TRUE(requests[0].args.cleared);
    EXPECT_EQ(requests[0].args.accountId, checking);
    EXPECT_EQ(requests[0].args.parentWindow, w.get());
    EXPECT_EQ(w->RegisterList->RowCount(), 3); // dated after the end, listed all the same
    EXPECT_EQ(w->WithdrawalsText->text(), money(-30));

    // Third request: it changes the second added entry. The next one, for the entry selected by
    // hand, is the fourth.
    w->EditItemButton->click(); // the second added row is selected
    select(*w, {existing});
    w->EditItemButton->click();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(requests[3].itemId, QString::number(existing));
    EXPECT_FALSE(requests[3].args.cleared);
    // The row must show the 12 the form stored, so the window has read it again from the database
    // after the form closed.
    EXPECT_EQ(w->RegisterList->Cell(rowIn(*w, existing), c.debit), money(-12));

    // Taking the selection away leaves nothing to edit: a message appears and the number of
    // requests stays at four.
    w->RegisterList->SetListIndex(-1);
    w->EditItemButton->click();
    EXPECT_EQ(user->messages.last().text, QStringLiteral("Please select the item you want to edit from the list."));
    EXPECT_EQ(requests.size(), 4);
}

TEST_F(Reconcile, PrintPutsTheListOnPaper)
{
    spend(checking, 10.0, QStringLiteral("2024-03-05"));
    auto w = open(0.0);
    const QString pdf = QDir(newTestFolder()).filePath(QStringLiteral("reconcile.pdf"));
    // Names the file that the print dialog will hand back, so that the output goes to a PDF in the
    // test's own folder.
    user->printFiles.enqueue(pdf);
    w->PrintButton->click();
    EXPECT_EQ(user->printDialogs, 1);
    QProcess text;
    // Reads the text back with the external pdftotext program, which must be installed; otherwise
    // the wait below fails. The -layout option keeps the columns in place and the final "-" sends
    // the text to standard output.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // "Shop 10" is the payee that spend() made from the amount, which proves a row was printed;
    // "Payee" proves the column heading was.
    EXPECT_TRUE(printed.contains(QStringLiteral("Shop 10"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Payee")));
}

} // namespace
