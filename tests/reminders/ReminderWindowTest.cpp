/*
 * Drives the window for adding and editing a reminder as a user would, through its fields and
 * buttons, and then reads the database to see what was stored. A typical test opens a window,
 * fills in a valid bill, changes one thing and records. ButtonResult tells whether that was
 * accepted, and the scripted user holds the messages and errors shown on the way. Several tests
 * open the stored reminder again, to check that the window reads back what it wrote.
 */
#include "ReminderFixture.h"

#include "core/App.h"
#include "entry/AmountField.h"
#include "entry/EntryEditors.h"
#include "reminders/ReminderRegistration.h"
#include "reminders/ReminderWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Opens reminder windows and fills them in. The windows are not run as modal dialogs, so a test
// can go on looking at the fields after Record was clicked.
class ReminderEditor : public ReminderTest
{
protected:
    // The editors and the reminder window are registered after the base setup; one test opens the
    // window by item kind through UIHelpers, not through its constructor.
    void SetUp() override
    {
        ReminderTest::SetUp();
        TransactionEntry::RegisterEditors();
        Reminders::RegisterReminders();
    }

    // With both IDs at -1 the window is for a new reminder; a reminder ID opens that one for
    // editing. The caller owns the window. Tests that depend on keyboard focus also have to show
    // and activate it.
    std::unique_ptr<ReminderWindow> open(int reminderId = -1, int transactionId = -1, bool hideAddMore = false)
    {
        auto window = std::make_unique<ReminderWindow>(reminderId, transactionId, hideAddMore);
        window->EnsureOpen();
        return window;
    }

    // The selection is cleared first, so the text counts as typed and not as the entry that was
    // chosen before.
    static void type(QComboBox *combo, const QString &text)
    {
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }

    // A transaction reminder filled in as a user would.
    static void fillBill(ReminderWindow &w, const QString &description = QStringLiteral("Phone"))
    {
        // Together these four fields are enough to pass validation. "Food" exists already, while
        // "Phone Co" is a payee the file does not know yet.
        w.DescriptionField->setText(description);
        type(w.PayeeCombo, QStringLiteral("Phone Co"));
        type(w.CategoryCombo, QStringLiteral("Food"));
        w.DebitField->setText(QStringLiteral("45.00"));
    }

    static void record(ReminderWindow &w) { w.RecordButtonsContainer1->RecordButton()->click(); }

    // Empty when nothing was shown, so it can also be used in the output of a failed check.
    QString lastMessage() const { return user.ui.messages.isEmpty() ? QString() : user.ui.messages.last().text; }
};

TEST_F(ReminderEditor, NewReminderOpensWithItsDefaults)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Add Reminder"));
    EXPECT_TRUE(w->TransactionRadio->isChecked());
    // Page 0 of the panel belongs to the transaction reminder, page 1 to the general one.
    EXPECT_EQ(w->RPanel->currentIndex(), 0);
    EXPECT_EQ(w->SourceAccountPopup->currentText(), QStringLiteral("Checking"));
    EXPECT_EQ(w->NextDateField->DateValue(), today());
    EXPECT_EQ(w->RepeatField->text(), QStringLiteral("1"));
    EXPECT_EQ(w->RepeatPopup->currentText(), QStringLiteral("Month(s)"));
    // The repeat fields already show "1" and "Month(s)" but stay locked until "Repeat every" is
    // ticked.
    EXPECT_FALSE(w->RepeatField->isEnabled());
    EXPECT_FALSE(w->RepeatUntilCheckBox->isEnabled());
    EXPECT_EQ(w->RepeatCheckBox->text(), QStringLiteral("Repeat every:"));
    // Collects the entries by their text, so the test does not depend on their order.
    QStringList numbers;
    for (int row = 0; row < w->NumberCombo->count(); ++row)
        numbers << w->NumberCombo->itemText(row);
    EXPECT_TRUE(numbers.contains(QStringLiteral("Next Check Number")));
    EXPECT_TRUE(numbers.contains(QStringLiteral("Print Check")));
}

// Stores a rule, reads it back in a second window and records that one unchanged, which must
// neither alter the rule nor add a second reminder.
TEST_F(ReminderEditor, RepeatEveryThreeWeeksRoundTrips)
{
    auto w = open();
    fillBill(*w);
    w->RepeatCheckBox->setChecked(true);
    EXPECT_TRUE(w->RepeatField->isEnabled());
    w->RepeatField->setText(QStringLiteral("3"));
    // The row is found by its tag, 1 for weeks, and not by its place in the list. The same number
    // is stored as the second half of the rule.
    w->RepeatPopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*w->RepeatPopup, QVariant(1)));
    record(*w);
    // On failure the last message shown tells which validation rule refused the entry.
    ASSERT_EQ(w->ButtonResult, ButtonResultOk) << lastMessage().toStdString();
    const int id = scalar(QStringLiteral("SELECT ID FROM Reminders")).toInt();
    // Count first, then unit: every 3 weeks becomes "3,1".
    EXPECT_EQ(scalar(QStringLiteral("SELECT Repeat FROM Reminders")).toString(), QStringLiteral("3,1"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT EndDate FROM Reminders")).isNull());
    EXPECT_EQ(App::LastReminderAccountID, checking);

    auto edit = open(id);
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit Reminder"));
    // A stored reminder cannot change between transaction and general, so the choice is locked
    // when editing.
    EXPECT_FALSE(edit->TransactionRadio->isEnabled());
    EXPECT_TRUE(edit->RepeatCheckBox->isChecked());
    EXPECT_EQ(edit->RepeatField->text(), QStringLiteral("3"));
    EXPECT_EQ(edit->RepeatPopup->currentText(), QStringLiteral("Week(s)"));
    EXPECT_FALSE(edit->RepeatUntilCheckBox->isChecked());
    EXPECT_EQ(edit->DebitField->text(), QStringLiteral("45.00"));
    EXPECT_EQ(edit->PayeeCombo->currentText(), QStringLiteral("Phone Co"));
    record(*edit);
    EXPECT_EQ(edit->ButtonResult, ButtonResultOk);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Repeat FROM Reminders WHERE ID = ?"), {id}).toString(),
              QStringLiteral("3,1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")), 1);
}

TEST_F(ReminderEditor, RecordStoresPayeeAndItsLastCategory)
{
    auto w = open();
    fillBill(*w);
    record(*w);
    ASSERT_EQ(w->ButtonResult, ButtonResultOk);
    // The payee did not exist before, so recording must have created it.
    const int payee = scalar(QStringLiteral("SELECT ID FROM Payees WHERE Name = 'Phone Co'")).toInt();
    ASSERT_GT(payee, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PayeeID FROM Reminders")).toInt(), payee);
    EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Reminders")).toInt(), food);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Reminders")).toDouble(), 45.0);
    // The debit field fills Withdrawal only. The other column stays NULL, not zero.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Deposit FROM Reminders")).isNull());
    // Recording also notes the category with the payee, from where it is suggested the next time
    // that payee is entered.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LastCategoryID FROM Payees WHERE ID = ?"), {payee}).toInt(), food);
}

// Each case starts from a valid bill and breaks a single field, so the message can only come from
// the rule under test.
TEST_F(ReminderEditor, ValidationRefusesWithTheFirstFailingRule)
{
    // Takes the description "Rent", which the second case tries to use again.
    givenReminder({.description = QStringLiteral("Rent")});
    struct Case
    {
        std::function<void(ReminderWindow &)> change;
        QString message;
    };
    // The first two cases show that a description of blanks counts as empty and that names are
    // compared without regard to case: "rENT" clashes with "Rent". "Transfer:Checking" is how the
    // source account itself is written as a category.
    const QList<Case> cases = {
        {[](ReminderWindow &w) { w.DescriptionField->setText(QStringLiteral("  ")); },
         QStringLiteral("Please enter a description for the reminder.")},
        {[](ReminderWindow &w) { w.DescriptionField->setText(QStringLiteral("rENT")); },
         QStringLiteral("The reminder description you have entered is already being used by another reminder. "
                        "Please enter a different reminder description.")},
        {[](ReminderWindow &w) {
             // Both boxes are ticked and the end is set one day before the next date, the nearest
             // date that must be refused.
             w.RepeatCheckBox->setChecked(true);
             w.RepeatUntilCheckBox->setChecked(true);
             w.RepeatUntilDateField->SetDateValue(w.NextDateField->DateValue().addDays(-1));
         },
         QStringLiteral("The end date must be on or after the start date. Please change the end date.")},
        {[](ReminderWindow &w) { type(w.PayeeCombo, QString()); }, QStringLiteral("Please enter a payee.")},
        {[](ReminderWindow &w) { type(w.CategoryCombo, QString()); }, QStringLiteral("Please enter a category.")},
        {[](ReminderWindow &w) { type(w.CategoryCombo, QStringLiteral("Transfer:Checking")); },
         QStringLiteral("The category cannot be the same as the source account. Please choose another category.")},
        {[](ReminderWindow &w) { w.DebitField->clear(); }, QStringLiteral("Please enter the transaction's amount.")},
    };
    for (const Case &c : cases) {
        auto w = open();
        fillBill(*w);
        c.change(*w);
        // Cleared for each case, so that a message left from the case before cannot satisfy the
        // comparison.
        user->messages.clear();
        record(*w);
        // The result stays at cancel as long as nothing has been stored.
        EXPECT_EQ(w->ButtonResult, ButtonResultCancel) << c.message.toStdString();
        EXPECT_EQ(lastMessage(), c.message);
    }
    // Only the reminder given at the start is there; none of the refused ones was stored.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")), 1);
}

// The other side of the boundary: one day earlier is refused, the same day is accepted.
TEST_F(ReminderEditor, EndDateEqualToTheNextDatePasses)
{
    auto w = open();
    fillBill(*w);
    w->RepeatUntilCheckBox->setChecked(true);
    w->RepeatUntilDateField->SetDateValue(w->NextDateField->DateValue());
    record(*w);
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    // "Repeat until" without "Repeat every": no rule, but the end date kept.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Repeat FROM Reminders")).isNull());
    EXPECT_FALSE(scalar(QStringLiteral("SELECT EndDate FROM Reminders")).isNull());
}

// Switching to a general reminder must drop what was entered for a transaction, even though it was
// filled in before.
TEST_F(ReminderEditor, GeneralReminderKeepsOnlyItsOwnMemo)
{
    auto w = open();
    w->DescriptionField->setText(QStringLiteral("Renew passport"));
    // Typed into the transaction's memo field, so it must not turn up in the stored reminder.
    w->MemoField->setText(QStringLiteral("transaction memo"));
    w->GeneralRadio->setChecked(true);
    EXPECT_EQ(w->RPanel->currentIndex(), 1);
    w->MemoField2->setPlainText(QStringLiteral("Bring two photos\nand the old one"));
    // Hands the window a split line as well, to show that a general reminder stores none.
    w->TakeSplitLines({-1}, {food}, {Money::fromWhole(-5)}, {QString()}, {});
    record(*w);
    ASSERT_EQ(w->ButtonResult, ButtonResultOk);
    EXPECT_EQ(scalar(QStringLiteral("SELECT TransactionReminder FROM Reminders")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM Reminders")).toString(),
              QStringLiteral("Bring two photos\nand the old one"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT AccountID FROM Reminders")).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits")), 0);

    auto edit = open(scalar(QStringLiteral("SELECT ID FROM Reminders")).toInt());
    EXPECT_TRUE(edit->GeneralRadio->isChecked());
    // The type is locked here as it is for a stored transaction reminder.
    EXPECT_FALSE(edit->GeneralRadio->isEnabled());
    EXPECT_EQ(edit->RPanel->currentIndex(), 1);
}

// Follows split lines through three windows: stored with a new reminder, one of them removed in an
// edit, and then the last one taken away.
TEST_F(ReminderEditor, SplitLinesAreStoredWithTheReminderAndRemovedOnRecord)
{
    auto w = open();
    fillBill(*w);
    // The lists run in parallel, one entry per line: ID, category, amount and memo. The ID -1
    // marks a line that is not stored yet, and the last list names the lines to delete.
    w->TakeSplitLines({-1, -1}, {food, rent}, {Money::fromWhole(-30), Money::fromWhole(-20)},
                      {QStringLiteral("a"), QStringLiteral("b")}, {});
    EXPECT_EQ(w->CategoryCombo->currentText(), QStringLiteral("Split"));
    // The sum of the lines, 30 + 20. Negative amounts are money going out, so it appears in the
    // debit field. That field is locked, because the lines now determine it.
    EXPECT_EQ(w->DebitField->text(), QStringLiteral("50.00"));
    EXPECT_FALSE(w->DebitField->isEnabled());
    record(*w);
    ASSERT_EQ(w->ButtonResult, ButtonResultOk) << lastMessage().toStdString();
    const int id = w->NewItemId();
    // A split reminder has no category of its own; the categories are with its lines.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT CategoryID FROM Reminders WHERE ID = ?"), {id}).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE ReminderID = ?"), {id}), 2);

    auto edit = open(id);
    ASSERT_EQ(edit->SplitIds().size(), 2);
    const int first = edit->SplitIds()[0];
    const int second = edit->SplitIds()[1];
    // Keeps the second line and deletes the first. The -1 in the list of deletions is a line that
    // was never stored, and it must not disturb the rest.
    edit->TakeSplitLines({second}, {rent}, {Money::fromWhole(-20)}, {QStringLiteral("b")}, {first, -1});
    record(*edit);
    ASSERT_EQ(edit->ButtonResult, ButtonResultOk);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE ID = ?"), {first}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE ReminderID = ?"), {id}), 1);
    // The amount follows the lines that are left: 20 instead of 50.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Reminders WHERE ID = ?"), {id}).toDouble(), 20.0);

    // Removing the last line gives the fields back.
    edit = open(id);
    // Not recorded, so this checks the window alone: the category can be edited again and no
    // longer reads "Split".
    edit->TakeSplitLines({}, {}, {}, {}, {second});
    EXPECT_TRUE(edit->CategoryCombo->isEnabled());
    EXPECT_TRUE(edit->CategoryCombo->currentText().isEmpty());
}

// The reminder and its split lines are stored in one transaction, so a failure on a line must take
// the reminder back too.
TEST_F(ReminderEditor, DatabaseFailureWhileStoringLeavesNothingAndKeepsTheWindowOpen)
{
    // Lets the reminder itself be inserted and fails only at its split line, in the middle of the
    // work.
    exec(QStringLiteral("CREATE TRIGGER NoSplits BEFORE INSERT ON Splits BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    auto w = open();
    fillBill(*w);
    w->TakeSplitLines({-1}, {food}, {Money::fromWhole(-45)}, {QString()}, {});
    record(*w);
    EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Reminders")), 0);
    // The entries are still in the fields, so the user could try again without typing them anew.
    EXPECT_EQ(w->DescriptionField->text(), QStringLiteral("Phone"));
    EXPECT_FALSE(db->inTransaction());
}

// Makes a reminder out of a recorded transaction, going through UIHelpers::OpenItemWindow the way
// other parts of the program open the window.
TEST_F(ReminderEditor, ReminderFromATransactionThroughTheDispatch)
{
    // No category on the transaction itself: the split line added below carries it, so the window
    // should show "Split".
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Number, Memo, "
                        "Status, Status2) VALUES (?, NULL, 12.5, '2024-03-02', '101', 'groceries', 0, 0)"),
         {checking});
    const int transaction = static_cast<int>(db->LastRowId());
    exec(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal) VALUES (?, ?, 12.5)"),
         {transaction, food});
    bool checked = false;
    // Called with the window when it is opened as a modal one. It checks what was taken over,
    // fills in what is missing and clicks Record.
    user->onModal = [&](QWidget *window) {
        auto *w = qobject_cast<ReminderWindow *>(window);
        ASSERT_TRUE(w);
        // Shows after the call that the handler ran and got the right kind of window; its ASSERT
        // would leave only the lambda.
        checked = true;
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Add Reminder"));
        EXPECT_TRUE(w->RecordButtonsContainer1->AddMoreButton()->isHidden());
        // The date is the transaction's own, not today's, which a new reminder would otherwise
        // start with.
        EXPECT_EQ(w->NextDateField->DateValue(), QDate(2024, 3, 2));
        EXPECT_EQ(w->NumberCombo->currentText(), QStringLiteral("101"));
        EXPECT_EQ(w->CategoryCombo->currentText(), QStringLiteral("Split"));
        EXPECT_EQ(w->DebitField->text(), QStringLiteral("12.50"));
        EXPECT_TRUE(w->DescriptionField->text().isEmpty());
        // A transaction has no description to take over, and this one has no payee, so both must
        // be entered before recording can succeed.
        w->DescriptionField->setText(QStringLiteral("Groceries"));
        type(w->PayeeCombo, QStringLiteral("Market"));
        w->RecordButtonsContainer1->RecordButton()->click();
    };
    UIHelpers::OpenItemArgs args;
    args.transactionId = transaction;
    args.hideAddMore = true;
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindReminder, args), int(ButtonResultOk));
    EXPECT_TRUE(checked);
    // The split line was copied for the reminder, and the transaction still has its own.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE ReminderID IS NOT NULL")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE TransactionID = ?"), {transaction}), 1);
}

// The first click meets an empty form and is refused, so the result stays at cancel. Only a click
// that really stores the reminder reports that another one is wanted.
TEST_F(ReminderEditor, AddMoreReportsTwoOnlyAfterARecord)
{
    auto w = open();
    w->RecordButtonsContainer1->AddMoreButton()->click();
    EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    fillBill(*w);
    w->RecordButtonsContainer1->AddMoreButton()->click();
    EXPECT_EQ(w->ButtonResult, ButtonResultAddMore);
}

TEST_F(ReminderEditor, BillPayDetailsAreKeptThroughAnEdit)
{
    // The payee is added separately below, since the window refuses to record without one.
    const int id = givenReminder({.date = today(), .category = food, .withdrawal = 10.0,
                                  .ofxPayeeListId = QStringLiteral("P-9")});
    exec(QStringLiteral("UPDATE Reminders SET OfxPayeeAccountNumber = '555', OfxPaymentMemo = 'acct 555'"));
    exec(QStringLiteral("UPDATE Reminders SET PayeeID = ?"), {givenPayee(QStringLiteral("Water"))});
    auto w = open(id);
    // Nothing was touched in the window, so the bill pay columns must come through the edit
    // unchanged.
    record(*w);
    ASSERT_EQ(w->ButtonResult, ButtonResultOk) << lastMessage().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT OfxPayeeListId FROM Reminders")).toString(), QStringLiteral("P-9"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT OfxPaymentMemo FROM Reminders")).toString(), QStringLiteral("acct 555"));

    // Replaces the dialog with one that accepts at once. The new details come back through the
    // reference arguments, and true means they are to be taken.
    ReminderWindow::SetBillPayDialog([](QWidget *, int, QString &listId, QString &account, QString &memo) {
        listId = QStringLiteral("P-10");
        account = QStringLiteral("777");
        memo = QStringLiteral("new");
        return true;
    });
    auto again = open(id);
    again->ConfigureBillPayButton_Action();
    record(*again);
    // The dialog is set for the class and not for one window, so it has to be removed again or
    // later tests would get this one.
    ReminderWindow::SetBillPayDialog(nullptr);
    EXPECT_EQ(scalar(QStringLiteral("SELECT OfxPayeeListId FROM Reminders")).toString(), QStringLiteral("P-10"));
}

// Uses the arrow buttons and the field itself: the count stops at 1 on the way down and passes
// from 9 to 10 on the way up.
TEST_F(ReminderEditor, RepeatCountNeverFallsBelowOne)
{
    auto w = open();
    w->RepeatCheckBox->setChecked(true);
    w->RepeatDown->click();
    EXPECT_EQ(w->RepeatField->text(), QStringLiteral("1"));
    w->RepeatField->setText(QStringLiteral("9"));
    w->RepeatUp->click();
    EXPECT_EQ(w->RepeatField->text(), QStringLiteral("10"));
    // An emptied field goes back to 1 at once, without waiting for the focus to leave it.
    w->RepeatField->clear();
    EXPECT_EQ(w->RepeatField->text(), QStringLiteral("1"));
    w->RepeatCheckBox->setChecked(false);
    EXPECT_FALSE(w->RepeatField->isEnabled());
    EXPECT_FALSE(w->RepeatUntilDateField->isEnabled());
}

// Keys go to whichever widget has the focus, so the test also fixes the tab order: description,
// type, account, payee, category, amount.
TEST_F(ReminderEditor, KeyboardAloneFillsAndRecordsAReminder)
{
    auto w = open();
    w->show();
    // Keyboard focus exists only in an active window, so the window is shown and activated before
    // the first key.
    TestWindows::activate(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->DescriptionField->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Internet"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->TransactionRadio);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->SourceAccountPopup);
    // Two tabs, because one more field lies between the account and the payee.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // An editable combo box may pass the focus on to the line edit inside it, so either of the two
    // counts.
    EXPECT_TRUE(w->PayeeCombo->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == w->PayeeCombo);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ISP"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Food"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w->DebitField);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("30"));
    // Return in the amount field records the reminder, as a click on Record would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(w->ButtonResult, ButtonResultOk) << lastMessage().toStdString();
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Reminders")).toDouble(), 30.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Description FROM Reminders")).toString(), QStringLiteral("Internet"));
}

} // namespace

namespace {

// The payee suggests its last category by the transaction form's rule: a
// category it suggested itself gives way to the next payee's as the payee is
// typed over ("Shell", then "Shelter Fund"); a category the reminder was
// stored with stays.
TEST_F(ReminderEditor, ThePayeeSuggestsItsCategoryByTheFormsRule)
{
    const int shell = givenPayee(QStringLiteral("Shell"));
    const int shelter = givenPayee(QStringLiteral("Shelter Fund"));
    // The two payees have different last categories, so the category shown tells which of them
    // made the suggestion.
    exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID = ?"), {rent, shell});
    exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID = ?"), {food, shelter});
    // Stored with Food although Shell's last category is Rent. If the window suggested over a
    // stored category, it would change to Rent.
    const int stored = givenReminder({.account = checking, .category = food, .withdrawal = 20.0, .payee = shell});
    // Pending events are handled after each key, so what the key set off is finished before the
    // next check.
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, modifiers);
        QApplication::processEvents();
    };
    // Ctrl+A selects the old name so that typing replaces it, and Tab leaves the field as a user
    // would. Returns the category shown after that.
    const auto typeOverThePayee = [&](ReminderWindow &w, const QString &payee) {
        w.PayeeCombo->setFocus();
        QApplication::processEvents();
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), payee);
        key(Qt::Key_Tab);
        return w.CategoryCombo->currentText();
    };
    {
        SCOPED_TRACE("a new reminder");
        auto w = open();
        w->show();
        TestWindows::activate(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        EXPECT_EQ(typeOverThePayee(*w, QStringLiteral("Shell")), QStringLiteral("Rent"));
        EXPECT_EQ(typeOverThePayee(*w, QStringLiteral("Shelter Fund")), QStringLiteral("Food"));
        // An unknown payee has nothing to suggest, and the earlier suggestion must not stay behind
        // as if it were the user's choice.
        EXPECT_EQ(typeOverThePayee(*w, QStringLiteral("Nobody Stored")), QString());
        EXPECT_EQ(typeOverThePayee(*w, QStringLiteral("Shell")), QStringLiteral("Rent"));
        // The user's own choice stays whatever the payee.
        w->CategoryCombo->setFocus();
        // Typing the category makes it the user's own, even though the text is one that a payee
        // could also have suggested.
        key(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Food"));
        key(Qt::Key_Tab);
        EXPECT_EQ(typeOverThePayee(*w, QStringLiteral("Shelter")), QStringLiteral("Food"));
        // This is the telling check: Shell would suggest Rent, so Food is still there only because
        // the user chose it.
        EXPECT_EQ(typeOverThePayee(*w, QStringLiteral("Shell")), QStringLiteral("Food"));
    }
    {
        SCOPED_TRACE("a stored reminder");
        // The same typing in a reminder that already has a category; here no payee may replace it.
        auto w = open(stored);
        w->show();
        TestWindows::activate(w.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        EXPECT_EQ(w->CategoryCombo->currentText(), QStringLiteral("Food"));
        EXPECT_EQ(typeOverThePayee(*w, QStringLiteral("Shell")), QStringLiteral("Food"));
        EXPECT_EQ(typeOverThePayee(*w, QStringLiteral("Shelter Fund")), QStringLiteral("Food"));
        w->RecordButtonsContainer1->RecordButton()->click();
        EXPECT_EQ(w->ButtonResult, ButtonResultOk) << lastMessage().toStdString();
        // After recording, the payee has changed from Shell to Shelter Fund while the category is
        // still the stored one.
        EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Reminders WHERE ID = ?"), {stored}).toInt(), food);
        EXPECT_EQ(scalar(QStringLiteral("SELECT PayeeID FROM Reminders WHERE ID = ?"), {stored}).toInt(), shelter);
    }
}

} // namespace
