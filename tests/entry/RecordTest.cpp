/*
 * Fills in the transaction form and presses its buttons, then reads the database back to see what
 * recording stored, changed or refused. A typical test gets a host from window(), sets the payee,
 * category and amount on its Form(), calls record() and compares three things: the host's
 * ButtonResult, the text from messages() and the rows found by SQL. The accounts, categories and
 * payees a form refers to are stored before its window opens. Two pieces of state outlive a
 * window: App::LastAddedTransactionID, which the tests use to find the new row, and the control
 * key probe, which has to be put back after use.
 */
#include "EntryFixture.h"

#include "core/App.h"
#include "core/Clock.h"
#include "entry/AmountField.h"
#include "entry/EntryEditors.h"
#include "entry/TransactionContainer.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Row = QList<QVariant>;

} // namespace

// Follows one plain debit through everything that recording touches: the Transactions row, the
// payee's LastCategoryID, the account's LastTransactionDate and the two places that report the new
// id. The payee starts without a category, so finding food there afterwards shows that recording
// wrote it.
TEST_F(EntryTest, RecordingANewTransactionStoresTheRowThePayeesCategoryAndTheAccountsDate)
{
    const int payee = givenPayee(QStringLiteral("Grocer"));
    auto host = window(UIHelpers::NewItemId, checking, -1, true);
    TransactionContainer *form = host->Form();
    form->TransactionDate()->SetDateValue(QDate(2024, 5, 2));
    setPayee(form, QStringLiteral("Grocer"));
    selectCategoryId(form, food);
    form->DebitField()->setText(QStringLiteral("12.34"));
    // The number and the memo are entered with spaces around them to show that they are trimmed: "
    // 1001 " is stored as "1001" and " weekly " as "weekly".
    form->NumberField()->setEditText(QStringLiteral("  1001 "));
    form->MemoField()->setText(QStringLiteral(" weekly "));
    record(form);

    EXPECT_TRUE(messages().empty()) << messages();
    EXPECT_EQ(host->ButtonResult, ButtonResultOk);
    ASSERT_EQ(count(QStringLiteral("Transactions")), 1);
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions"));
    EXPECT_EQ(rs->field(QStringLiteral("AccountID")).integerValue(), checking);
    EXPECT_EQ(rs->field(QStringLiteral("TransactionDate")).dateValue(), QDate(2024, 5, 2));
    EXPECT_EQ(rs->field(QStringLiteral("Number")).stringValue(), QStringLiteral("1001"));
    EXPECT_EQ(rs->field(QStringLiteral("PayeeID")).integerValue(), payee);
    EXPECT_EQ(rs->field(QStringLiteral("CategoryID")).integerValue(), food);
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("Withdrawal")).doubleValue(), 12.34);
    // The side left blank is stored as NULL, not as 0, so a debit can be told from a credit by
    // which column has a value.
    EXPECT_TRUE(rs->field(QStringLiteral("Deposit")).isNull());
    EXPECT_EQ(rs->field(QStringLiteral("Memo")).stringValue(), QStringLiteral("weekly"));
    EXPECT_EQ(rs->field(QStringLiteral("Status")).integerValue(), 1); // the opener's cleared flag
    EXPECT_EQ(rs->field(QStringLiteral("Status2")).integerValue(), 0);
    EXPECT_TRUE(rs->field(QStringLiteral("Rate")).isNull());
    // The id is copied out before the record set is released, because the checks that follow
    // compare it with what the application and the form report.
    const int id = rs->field(QStringLiteral("ID")).integerValue();
    rs.reset();
    EXPECT_EQ(App::LastAddedTransactionID, id);
    EXPECT_EQ(form->NewItemID(), id);
    EXPECT_EQ(scalar(QStringLiteral("SELECT LastCategoryID FROM Payees WHERE ID = ?"), {payee}).toInt(), food);
    // The date expected is the one typed into the form, in ISO text form, not the day on which the
    // test runs.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LastTransactionDate FROM Accounts WHERE ID = ?"), {checking}).toString(),
              QStringLiteral("2024-05-02"));
    // Food is a category and not an account, so the source account stands alone here. A transfer
    // would add the other account, as the split test below shows with savings.
    EXPECT_EQ(TransactionEntry::TouchedAccountIds(id), QList<int>{checking});
}

// Runs a table of entries that are valid but for one point. A refused entry must give exactly its
// own message, leave ButtonResult at Cancel and store no transaction, and the same form must then
// record once it is corrected.
TEST_F(EntryTest, EveryEntryCheckShowsItsMessageAndKeepsTheFormOpen)
{
    const int eur = givenCurrency(QStringLiteral("EUR"), 0.8);
    // An account in another currency is needed for the rate cases: choosing it as the category
    // makes the entry a transfer between currencies, where the exchange rate is checked.
    const int euroAccount = givenAccount(QStringLiteral("Euro"), eur);
    givenPayee(QStringLiteral("Grocer"));

    struct Case
    {
        const char *name;
        // The test pointer is merely handed on to valid, which ignores it and works through its
        // captured this.
        std::function<void(EntryTest *, TransactionContainer *)> fill;
        QString message;
    };
    // Gives the form a complete debit of 5.00. The cases call it first and then spoil one field,
    // so a message can come from that field alone; the loop calls it again to repair the form.
    const auto valid = [this](EntryTest *, TransactionContainer *form) {
        setPayee(form, QStringLiteral("Grocer"));
        selectCategoryId(form, food);
        form->DebitField()->setText(QStringLiteral("5.00"));
    };
    const QList<Case> cases = {
        {"no payee",
         [valid](EntryTest *t, TransactionContainer *form) {
             valid(t, form);
             // Blanks count as no payee, so the name must be trimmed before it is tested for being
             // empty.
             setPayee(form, QStringLiteral("   "));
         },
         QStringLiteral("Please enter a payee.")},
        {"no category",
         [valid](EntryTest *t, TransactionContainer *form) {
             valid(t, form);
             setCategory(form, QString());
         },
         QStringLiteral("Please enter a category.")},
        {"transfer to itself",
         [valid, this](EntryTest *t, TransactionContainer *form) {
             valid(t, form);
             // Accounts are chosen through the same category field, by their id. Picking the
             // source account there would move money from checking to checking.
             selectCategoryId(form, checking);
         },
         QStringLiteral("The category cannot be the same as the source account. Please choose another category.")},
        {"no amount",
         [valid](EntryTest *t, TransactionContainer *form) {
             valid(t, form);
             form->DebitField()->clear();
         },
         QStringLiteral("Please enter the transaction's amount.")},
        {"print check on a credit",
         [valid](EntryTest *t, TransactionContainer *form) {
             valid(t, form);
             // The debit must go before the credit is set, since the case is about an entry that
             // is purely a credit.
             form->DebitField()->clear();
             form->CreditField()->setText(QStringLiteral("5.00"));
             // The odd capitals show that the option is recognised whatever its case.
             form->NumberField()->setEditText(QStringLiteral("print CHECK"));
         },
         QStringLiteral("The 'Print Check' option in the 'Number' field can be selected only for Debits. You have "
                        "specified a Credit instead.")},
        {"zero rate",
         [valid, euroAccount](EntryTest *t, TransactionContainer *form) {
             valid(t, form);
             selectCategoryId(form, euroAccount);
             form->RateField()->setText(QStringLiteral("0"));
         },
         QStringLiteral("Please enter an exchange rate greater than zero.")},
        {"rate that is no number",
         [valid, euroAccount](EntryTest *t, TransactionContainer *form) {
             valid(t, form);
             selectCategoryId(form, euroAccount);
             form->RateField()->setText(QStringLiteral("abc"));
         },
         QStringLiteral("Please enter an exchange rate greater than zero.")},
        {"infinite rate",
         [valid, euroAccount](EntryTest *t, TransactionContainer *form) {
             valid(t, form);
             selectCategoryId(form, euroAccount);
             // Infinity is greater than zero, so a bare comparison with zero would let it pass;
             // the rate must be finite as well.
             form->RateField()->setText(QStringLiteral("inf"));
         },
         QStringLiteral("Please enter an exchange rate greater than zero.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        user->messages.clear();
        // A new window for each case keeps the input spoiled by one case out of the next.
        auto host = window(UIHelpers::NewItemId, checking);
        c.fill(this, host->Form());
        record(host->Form());
        EXPECT_EQ(messages(), QString(c.message).toStdString());
        EXPECT_EQ(host->ButtonResult, ButtonResultCancel);
        EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        // The same form records once the entry is put right.
        valid(this, host->Form());
        // valid sets the payee, category and debit but touches nothing else. What the print check
        // and rate cases left in the other fields has to be cleared or overwritten here, or a
        // credit of 5.00 would stand beside the debit of 5.00.
        host->Form()->CreditField()->clear();
        host->Form()->NumberField()->setEditText(QString());
        host->Form()->RateField()->setText(QStringLiteral("0.8"));
        record(host->Form());
        EXPECT_EQ(host->ButtonResult, ButtonResultOk) << messages();
        // The row just recorded is removed so that the next case can again expect a count of 0
        // after its refusal.
        exec(QStringLiteral("DELETE FROM Transactions"));
        // No remembered category, so the payee suggests none.
        exec(QStringLiteral("UPDATE Payees SET LastCategoryID = NULL"));
    }
}

// Covers the two ways a payee could be stored twice: a second attempt to record after a refusal,
// and a name that differs from a stored one in case alone. The spaces typed around "Corner Shop"
// must not reach the table either.
TEST_F(EntryTest, ATypedPayeeIsStoredOnceAndACaseVariantChoosesTheStoredOne)
{
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    setPayee(form, QStringLiteral("  Corner Shop  "));
    selectCategoryId(form, food);
    record(form);
    EXPECT_EQ(messages(), std::string("Please enter the transaction's amount."));
    // Committed during the checks, apart from the record.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE Name = 'Corner Shop'")).toInt(), 1);
    // The first attempt has already stored the payee, so this one has to find that row instead of
    // inserting another.
    form->DebitField()->setText(QStringLiteral("3.00"));
    record(form);
    EXPECT_EQ(host->ButtonResult, ButtonResultOk);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE Name = 'Corner Shop'")).toInt(), 1);

    auto second = window(UIHelpers::NewItemId, checking);
    setPayee(second->Form(), QStringLiteral("grocer"));
    selectCategoryId(second->Form(), food);
    second->Form()->CreditField()->setText(QStringLiteral("1.00"));
    record(second->Form());
    EXPECT_EQ(second->ButtonResult, ButtonResultOk);
    // Grocer and Corner Shop make two; a third row would mean that "grocer" had been added as a
    // payee of its own.
    EXPECT_EQ(count(QStringLiteral("Payees")), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PayeeID FROM Transactions WHERE ID = ?"), {App::LastAddedTransactionID})
                  .toInt(),
              grocer);
}

// Records a split entry, then edits it, and checks how signed line amounts turn into the
// Withdrawal and Deposit columns and how the total lands in the form and in the parent row.
TEST_F(EntryTest, ThreeSplitLinesBecomeThreeRowsAndARemovedLineIsDeleted)
{
    const int savings = givenAccount(QStringLiteral("Savings"));
    const int grocer = givenPayee(QStringLiteral("Grocer"), rent);
    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    setPayee(form, QStringLiteral("Grocer"));
    // The lists run in parallel, one position per line; an id of -1 marks a line not stored yet,
    // and the last list holds the ids of lines to delete. Negative amounts are money out, so the
    // total is -25 + 40 + 0 = 15, which appears as a credit of 15.00.
    form->SetSplitLines({-1, -1, -1}, {food, rent, savings},
                        {Money::fromString(QStringLiteral("-25")), Money::fromString(QStringLiteral("40")), Money()},
                        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {0.0, 0.0, 0.0}, {});
    EXPECT_EQ(form->CategoryCombo()->currentText(), QStringLiteral("Split"));
    EXPECT_FALSE(form->CategoryCombo()->isEnabled());
    EXPECT_EQ(form->CreditField()->text(), QStringLiteral("15.00"));
    EXPECT_TRUE(form->DebitField()->text().isEmpty());
    record(form);
    ASSERT_EQ(host->ButtonResult, ButtonResultOk) << messages();

    const int id = App::LastAddedTransactionID;
    // The parent row has no category of its own; the categories are in the Splits rows.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT CategoryID FROM Transactions WHERE ID = ?"), {id}).isNull());
    // A split leaves the payee's remembered category alone.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LastCategoryID FROM Payees WHERE ID = ?"), {grocer}).toInt(), rent);
    // Reads the entry's lines in the order of their ids, which is the order they were given in.
    // The columns keep the positions of the SELECT: 0 category, 1 withdrawal, 2 deposit, 3 memo, 4
    // rate, 5 reminder. It is called again after the edit.
    const auto lines = [this, id] {
        QList<Row> rows;
        RecordSetPtr rs = db->SqlSelectFailsafe(
            QStringLiteral("SELECT CategoryID, Withdrawal, Deposit, Memo, Rate, ReminderID FROM Splits "
                           "WHERE TransactionID = ? ORDER BY ID"),
            {id});
        for (; !rs->eof(); rs->moveNext())
            rows.append({rs->fieldAt(0).value(), rs->fieldAt(1).value(), rs->fieldAt(2).value(),
                         rs->fieldAt(3).value(), rs->fieldAt(4).value(), rs->fieldAt(5).value()});
        return rows;
    };
    const QList<Row> stored = lines();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[0][0].toInt(), food);
    EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), 25.0); // money out is a positive withdrawal
    EXPECT_TRUE(stored[0][2].isNull());
    EXPECT_TRUE(stored[1][1].isNull());
    EXPECT_DOUBLE_EQ(stored[1][2].toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(stored[2][1].toDouble(), 0.0); // a zero line is a withdrawal of 0
    EXPECT_FALSE(stored[2][1].isNull());
    EXPECT_TRUE(stored[2][2].isNull());
    for (const Row &row : stored) {
        EXPECT_TRUE(row[4].isNull()); // no rate
        EXPECT_TRUE(row[5].isNull()); // not a reminder's line
    }
    // Savings counts as touched through the third line although that line moves no money.
    EXPECT_EQ(TransactionEntry::TouchedAccountIds(id), (QList<int>{checking, savings}));

    // Opened again: the lines load; dropping the middle one removes its row.
    auto edit = window(QString::number(id), checking);
    TransactionContainer *again = edit->Form();
    ASSERT_EQ(again->SplitIds().size(), 3);
    // Loading reverses the sign rule: the stored withdrawal of 25 comes back as -25.
    EXPECT_EQ(again->SplitAmounts()[0], Money::fromString(QStringLiteral("-25")));
    // Taken as a copy before SetSplitLines replaces the form's own list, because the removed
    // line's id is still needed for the query at the end.
    const QList<int> ids = again->SplitIds();
    // Passing the stored ids keeps those rows and updates them, while ids[1] goes into the list of
    // deletions. Leaving out the middle line changes the total from 15 in to 30 out, so the parent
    // row must now hold a withdrawal of 30.
    again->SetSplitLines({ids[0], ids[2]}, {food, savings},
                         {Money::fromString(QStringLiteral("-30")), Money()}, {QStringLiteral("a"), QStringLiteral("c")},
                         {0.0, 0.0}, {ids[1]});
    record(again);
    ASSERT_EQ(edit->ButtonResult, ButtonResultOk) << messages();
    const QList<Row> after = lines();
    ASSERT_EQ(after.size(), 2);
    EXPECT_DOUBLE_EQ(after[0][1].toDouble(), 30.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE ID = ?"), {ids[1]}).toInt(), 0);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Transactions WHERE ID = ?"), {id}).toDouble(), 30.0);
}

// Checks that recording is all or nothing. In SQLite, RAISE(ABORT) undoes just the failing
// statement, so the parent row and the first line written before it disappear only if the whole
// transaction is rolled back.
TEST_F(EntryTest, AFailureOnTheSecondSplitLineLeavesEveryTableAsItWas)
{
    // The payee is stored beforehand because a new name is committed during the checks, outside
    // the record, and would make the Payees table differ from the snapshot.
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    const int old = givenTransaction(checking, {}, 50.0, {}, grocer);
    const int oldLine = givenSplit(old, food, 20.0, {});
    givenSplit(old, rent, 30.0, {});
    // The second line written fails inside the engine.
    exec(QStringLiteral("CREATE TRIGGER FailSecond BEFORE INSERT ON Splits WHEN NEW.Memo = 'second' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // Turns the four tables that recording can change into text, one string per row with the
    // table's name in front, so that a failed comparison shows which row differs.
    const auto snapshot = [this] {
        QStringList rows;
        for (const QString &table : {QStringLiteral("Transactions"), QStringLiteral("Splits"),
                                     QStringLiteral("Payees"), QStringLiteral("Accounts")}) {
            RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" ORDER BY ID"));
            for (; !rs->eof(); rs->moveNext()) {
                QStringList cells;
                for (int i = 0; i < rs->fieldCount(); ++i)
                    cells << rs->fieldAt(i).value().toString();
                rows << table + QLatin1Char(':') + cells.join(u',');
            }
        }
        return rows;
    };
    const QStringList before = snapshot();

    // Both the insert and the edit path must roll back. The snapshot is taken once, so the second
    // pass also relies on the first having left nothing behind.
    for (const QString &itemId : {UIHelpers::NewItemId, QString::number(old)}) {
        SCOPED_TRACE(itemId.toStdString());
        auto host = window(itemId, checking);
        TransactionContainer *form = host->Form();
        setPayee(form, QStringLiteral("Grocer"));
        // The old line is listed for deletion too, so the rollback has to bring back a deleted row
        // as well as take away inserted ones.
        form->SetSplitLines({-1, -1, -1}, {food, rent, food},
                            {Money::fromWhole(-1), Money::fromWhole(-2), Money::fromWhole(-3)},
                            {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")},
                            {0.0, 0.0, 0.0}, {oldLine});
        user->errors.clear();
        record(form);
        // An engine failure is reported once, through errors, which is separate from the messages
        // of the entry checks.
        EXPECT_EQ(user->errors.size(), 1);
        EXPECT_EQ(host->ButtonResult, ButtonResultCancel);
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(form->SplitIds().size(), 3); // the form keeps its input
    }
}

// Turns a debit of 12.00 into a credit of 7.50 in an existing row. The column of the old side must
// become NULL, and the row must be updated in place, without a second one.
TEST_F(EntryTest, EditingInAWindowRewritesTheRowButLeavesItsStatuses)
{
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    const int id = givenTransaction(checking, food, 12.0, {}, grocer, 0.9);
    // These values differ from the 1 and 0 that the first test finds on a new entry, so an edit
    // that wrote fresh statuses would be noticed.
    exec(QStringLiteral("UPDATE Transactions SET Status = 2, Status2 = 1 WHERE ID = ?"), {id});
    auto host = window(QString::number(id), checking);
    TransactionContainer *form = host->Form();
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Edit Transaction"));
    EXPECT_EQ(form->DebitField()->text(), QStringLiteral("12.00"));
    form->DebitField()->clear();
    form->CreditField()->setText(QStringLiteral("7.5"));
    EXPECT_TRUE(form->RateShown()); // loaded with its rate
    selectCategoryId(form, rent);   // a category: the rate field goes
    record(form);
    ASSERT_EQ(host->ButtonResult, ButtonResultOk) << messages();
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"), {id});
    EXPECT_TRUE(rs->field(QStringLiteral("Withdrawal")).isNull());
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("Deposit")).doubleValue(), 7.5);
    EXPECT_EQ(rs->field(QStringLiteral("Status")).integerValue(), 2);
    EXPECT_EQ(rs->field(QStringLiteral("Status2")).integerValue(), 1);
    // The rate field was hidden (a category, not a transfer): no rate any more.
    EXPECT_TRUE(rs->field(QStringLiteral("Rate")).isNull());
    rs.reset();
    EXPECT_EQ(count(QStringLiteral("Transactions")), 1);
}

// Opens and records an entry without changing it, in currencies with three decimals and with none.
// With a fixed two decimals 1.235 would lose its last digit and the yen amount would show as
// "1234.00".
TEST_F(EntryTest, AmountsLoadAndRecordWithTheAccountsOwnDecimals)
{
    const int dinar = givenCurrency(QStringLiteral("BHD"), 0.38, 3);
    const int yen = givenCurrency(QStringLiteral("JPY"), 150, 0);
    const int dinarAccount = givenAccount(QStringLiteral("Dinar"), dinar);
    const int yenAccount = givenAccount(QStringLiteral("Yen"), yen);
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    struct Case
    {
        int account;
        double amount;
        QString shown;
    };
    for (const Case &c : {Case{dinarAccount, 1.235, QStringLiteral("1.235")},
                          Case{yenAccount, 1234.0, QStringLiteral("1234")}}) {
        SCOPED_TRACE(c.shown.toStdString());
        const int id = givenTransaction(c.account, food, c.amount, {}, grocer);
        auto host = window(QString::number(id), c.account);
        EXPECT_EQ(host->Form()->DebitField()->text(), c.shown);
        record(host->Form());
        ASSERT_EQ(host->ButtonResult, ButtonResultOk) << messages();
        EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Transactions WHERE ID = ?"), {id}).toDouble(),
                         c.amount);
    }
}

// Compares the results of the buttons: Add More, the default record with the control key held, the
// same with Add More hidden, a refused Add More and Cancel.
TEST_F(EntryTest, AddMoreCancelAndTheControlKeyGiveTheirOutcomes)
{
    givenPayee(QStringLiteral("Grocer"));
    // Returns the host with a complete entry in it, so that the caller has just one button left to
    // press. The last argument of window() decides whether Add More is hidden.
    const auto filled = [this](bool hideAddMore) {
        auto host = window(UIHelpers::NewItemId, checking, -1, false, hideAddMore);
        setPayee(host->Form(), QStringLiteral("Grocer"));
        selectCategoryId(host->Form(), food);
        host->Form()->DebitField()->setText(QStringLiteral("1.00"));
        return host;
    };

    auto addMore = filled(false);
    addMore->Form()->RecordButtonsContainer1()->AddMoreButton()->click();
    EXPECT_EQ(addMore->ButtonResult, ButtonResultAddMore);

    // The probe stands in for the keyboard and belongs to the class, not to a form, so it applies
    // to forms opened later too. It is reset below; the checks in between are EXPECTs, which do
    // not leave the test early and skip that reset.
    TransactionContainer::SetControlKeyProbe([] { return true; });
    auto withControl = filled(false);
    record(withControl->Form());
    EXPECT_EQ(withControl->ButtonResult, ButtonResultAddMore);
    // With Add More hidden, the held key has no effect and the result is a plain Ok.
    auto hidden = filled(true);
    record(hidden->Form());
    EXPECT_EQ(hidden->ButtonResult, ButtonResultOk);
    TransactionContainer::SetControlKeyProbe(nullptr);

    // This form is left empty, so Add More is refused and the window keeps its Cancel result.
    // Pressing Cancel gives the same value, and the count of 3 below confirms that just the three
    // filled forms were stored.
    auto refused = window(UIHelpers::NewItemId, checking);
    refused->Form()->RecordButtonsContainer1()->AddMoreButton()->click();
    EXPECT_EQ(refused->ButtonResult, ButtonResultCancel);
    refused->Form()->RecordButtonsContainer1()->CancelButton()->click();
    EXPECT_EQ(refused->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(count(QStringLiteral("Transactions")), 3);
}

// A due reminder opens in the same form with its buttons given other meanings. Skipping it must
// store nothing, while recording it must copy its values and split lines into a new transaction
// and leave the reminder's own lines in place.
TEST_F(EntryTest, AReminderRecordsWithoutChecksAndSkipStoresNothing)
{
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    exec(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, AccountID, PayeeID, "
                        "CategoryID, Withdrawal, Deposit, Memo, Number) VALUES ('Rent', '2024-07-01', 1, ?, ?, NULL, "
                        "NULL, 900, 'July', 'Print Check')"),
         {checking, grocer});
    const int reminder = static_cast<int>(db->LastRowId());
    // The line is created under transaction 0 and then moved to the reminder by the UPDATE. The
    // two lines of 400 and 500 add up to the reminder's deposit of 900.
    const int ownLine = givenSplit(0, food, {}, 400.0);
    exec(QStringLiteral("UPDATE Splits SET TransactionID = NULL, ReminderID = ? WHERE ID = ?"), {reminder, ownLine});
    const int secondLine = givenSplit(0, rent, {}, 500.0);
    exec(QStringLiteral("UPDATE Splits SET TransactionID = NULL, ReminderID = ? WHERE ID = ?"), {reminder, secondLine});

    // No account is passed (-1); the reminder carries its own.
    auto skip = window(UIHelpers::NewItemId, -1, reminder);
    EXPECT_EQ(skip->windowTitle(), QStringLiteral("View Reminder"));
    EXPECT_EQ(skip->Form()->RecordButtonsContainer1()->AddMoreButton()->text(), QStringLiteral("Skip"));
    EXPECT_EQ(skip->Form()->RecordButtonsContainer1()->CancelButton()->text(), QStringLiteral("Remind Later"));
    // isHidden() reports whether the button itself was hidden, whereas isVisible() would also
    // depend on the window being on screen.
    EXPECT_FALSE(skip->Form()->PayOnlineButton()->isHidden());
    EXPECT_FALSE(skip->Form()->PayOnlineButton()->isEnabled());
    // This is the Add More button under its new label, so the same click now yields Skip instead
    // of AddMore.
    skip->Form()->RecordButtonsContainer1()->AddMoreButton()->click();
    EXPECT_EQ(skip->ButtonResult, ButtonResultSkip);
    EXPECT_EQ(count(QStringLiteral("Transactions")), 0);

    // Recorded through the dispatch without a window: no check runs, although
    // "Print Check" stands beside a credit.
    UIHelpers::OpenItemArgs args;
    args.reminderId = reminder;
    args.autoRecord = true;
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), ButtonResultOk);
    EXPECT_TRUE(user->modalWindows.isEmpty());
    EXPECT_TRUE(messages().empty()) << messages();
    // Without a window there is no form to ask for the new id, so the application's last added id
    // leads to the row.
    const int id = App::LastAddedTransactionID;
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"), {id});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->field(QStringLiteral("AccountID")).integerValue(), checking);
    EXPECT_EQ(rs->field(QStringLiteral("TransactionDate")).dateValue(), QDate(2024, 7, 1));
    EXPECT_EQ(rs->field(QStringLiteral("Number")).stringValue(), QStringLiteral("Print Check"));
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("Deposit")).doubleValue(), 900.0);
    EXPECT_TRUE(rs->field(QStringLiteral("CategoryID")).isNull());
    rs.reset();
    // The new transaction has two lines free of any reminder, and the next check still finds two
    // under the reminder: the lines were copied, not moved.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE TransactionID = ? AND ReminderID IS NULL"),
                     {id})
                  .toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE ReminderID = ?"), {reminder}).toInt(), 2);
}
