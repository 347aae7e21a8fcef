/*
 * Runs the store functions that test whether accounts and categories are in use, delete records
 * and change many transactions at once, then reads the tables back with SQL. The fixture's helpers
 * lay down rows, the call under test follows, and count(), column() or scalar() show what a change
 * left behind. Accounts and categories share the Accounts table and its ids, so a transfer is
 * simply a row whose CategoryID holds an account id. Several tests end by requiring user->errors
 * to be empty, so an error reported along the way fails them even when the values are right.
 */
#include "StoreFixture.h"

#include "core/App.h"
#include "store/RecordMaintenance.h"

using namespace DataHelpers;

namespace {

class RecordMaintenance : public NewDataFile
{
protected:
    // Only the values are bound; table and where become part of the SQL text, so pass fixed names
    // and conditions there. The default condition 1 is true for every row and gives the size of
    // the whole table.
    int count(const QString &table, const QString &where = QStringLiteral("1"), const sqldb::Params &values = {})
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), values).toInt();
    }
    // A column name cannot be a bound parameter, so it is pasted into the statement. The result
    // stays a QVariant because the tests must tell NULL from 0, which toInt() alone would blur.
    QVariant column(const QString &column, int transactionId)
    {
        return scalar(QStringLiteral("SELECT %1 FROM Transactions WHERE ID = ?").arg(column), {transactionId});
    }
    // The category is a QVariant so that {} can leave CategoryID NULL, as the tests need for split
    // parents and investment rows. An account id in its place makes the row a transfer.
    int plain(int account, QVariant category, double withdrawal = 10.0)
    {
        Tx tx;
        tx.account = account;
        tx.category = std::move(category);
        tx.withdrawal = withdrawal;
        return givenTransaction(tx);
    }
    // Starts as an ordinary row with no category and gets its flag by a direct UPDATE. Apart from
    // that flag it equals a plain row, so a bulk change that skips it does so because of the flag.
    int investment(int account)
    {
        const int id = plain(account, {});
        exec(QStringLiteral("UPDATE Transactions SET InvestmentTransaction = 1 WHERE ID = ?"), {id});
        return id;
    }
    // Every column of every row of the tables a bulk change may touch.
    QString snapshot()
    {
        QString text;
        // ORDER BY ID fixes the row order, so two snapshots differ only when the data does. The
        // separators keep neighbouring values apart: 1 and 23 give "1|23|", while 12 and 3 give
        // "12|3|".
        for (const QString &table : {QStringLiteral("Transactions"), QStringLiteral("Splits")}) {
            RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table));
            for (; !rs->eof(); rs->moveNext()) {
                for (int i = 0; i < rs->fieldCount(); ++i)
                    text += rs->fieldAt(i).stringValue() + QLatin1Char('|');
                text += QLatin1Char('\n');
            }
        }
        return text;
    }
};

} // namespace

// Adds one kind of reference at a time and asks again after each, so a kind the check overlooks
// fails under its own label.
TEST_F(RecordMaintenance, AnAccountIsInUseThroughEachOfItsReferences)
{
    struct Case
    {
        const char *what;
        const char *insert;
    };
    // Each statement has one placeholder, which takes the id of the account under test. The 999
    // and the budget id 1 merely fill the other reference, so the account is held through a single
    // column.
    const Case cases[] = {
        {"own transaction", "INSERT INTO Transactions (AccountID) VALUES (?)"},
        {"transfer into it", "INSERT INTO Transactions (AccountID, CategoryID) VALUES (999, ?)"},
        {"split line into it", "INSERT INTO Splits (TransactionID, CategoryID) VALUES (999, ?)"},
        {"transfer reminder", "INSERT INTO Reminders (AccountID, CategoryID) VALUES (999, ?)"},
        {"reminder source", "INSERT INTO Reminders (AccountID) VALUES (?)"},
        {"budget line", "INSERT INTO BudgetItems (BudgetID, CategoryID) VALUES (1, ?)"},
    };
    for (const Case &c : cases) {
        const int account = givenAccount(QString::fromLatin1(c.what));
        // Every case gets a new account and must start unused. That shows the rows of earlier
        // cases do not count for it, and that the insert below is what turns the answer to true.
        EXPECT_FALSE(CheckAccountInUse(*db, account)) << c.what;
        exec(QString::fromLatin1(c.insert), {account});
        EXPECT_TRUE(CheckAccountInUse(*db, account)) << c.what;
    }

    // An import filter or a payee's remembered category does not hold a category.
    const int food = givenCategory(QStringLiteral("Food"));
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID) VALUES ('x', ?)"), {food});
    exec(QStringLiteral("INSERT INTO Payees (Name, LastCategoryID) VALUES ('Shop', ?)"), {food});
    EXPECT_FALSE(CheckCategoryInUse(*db, food));
    // A category with a sub-category but no transactions is not in use, but is a parent.
    givenCategory(QStringLiteral("Groceries"), food);
    EXPECT_FALSE(CheckCategoryInUse(*db, food));
    EXPECT_TRUE(CheckCategoryParent(*db, food));
    // The first real transaction filed under Food is what finally makes it used; the filter, the
    // payee and the sub-category before it did not.
    plain(givenAccount(QStringLiteral("Cash")), food);
    EXPECT_TRUE(CheckCategoryInUse(*db, food));
    EXPECT_TRUE(user->errors.isEmpty());
}

// "Last" means exactly one of its kind is left: with none the answer is false, with one true, with
// two false again.
TEST_F(RecordMaintenance, LastAccountAndLastCategoryCountTheirOwnKindAndSeeTheOpenTransaction)
{
    // Categories are rows of Accounts too, so this clears both kinds and the counts below start
    // from zero.
    exec(QStringLiteral("DELETE FROM Accounts"));
    EXPECT_FALSE(CheckLastAccount(*db));
    EXPECT_FALSE(CheckLastCategory(*db));
    const int first = givenAccount(QStringLiteral("One"));
    givenCategory(QStringLiteral("Food"));
    // Accounts now holds two rows, one account and one category. Both checks answer true only if
    // each leaves the other kind out of its count.
    EXPECT_TRUE(CheckLastAccount(*db));
    EXPECT_TRUE(CheckLastCategory(*db));
    const int second = givenAccount(QStringLiteral("Two"));
    EXPECT_FALSE(CheckLastAccount(*db));

    // Deleting both in one command: the second check sees the first delete.
    db->BeginTransactionFailsafe();
    EXPECT_FALSE(CheckLastAccount(*db));
    DeleteAccountFromDB(*db, first);
    EXPECT_TRUE(CheckLastAccount(*db));
    db->CommitTransactionFailsafe();
    EXPECT_EQ(count(QStringLiteral("Accounts"), QStringLiteral("ID = ?"), {second}), 1);
}

// Deletes a split transaction, a reminder and two budgets in turn, and checks that their dependent
// rows go while unrelated rows stay.
TEST_F(RecordMaintenance, DeletesTakeTheRowsThatHangOnTheRecord)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int food = givenCategory(QStringLiteral("Food"));
    const int split = plain(bank, {});
    for (int i = 0; i < 3; ++i)
        givenSplit(split, food, 1.0, {});
    const int other = plain(bank, food);
    // Its TransactionID matches neither transaction made here. The line is included in the count
    // before the delete, so removing it by mistake would break the difference of 4 below.
    givenSplit(other + 1000, food, 1.0, {}); // a stray line of no transaction of ours

    const int before = count(QStringLiteral("Transactions")) + count(QStringLiteral("Splits"));
    db->BeginTransactionFailsafe();
    DeleteTransactionFromDB(*db, split);
    db->CommitTransactionFailsafe();
    // One parent and its three split lines make 4 rows. The other transaction and the stray line
    // must both survive.
    EXPECT_EQ(count(QStringLiteral("Transactions")) + count(QStringLiteral("Splits")), before - 4);
    EXPECT_EQ(count(QStringLiteral("Transactions"), QStringLiteral("ID = ?"), {other}), 1);

    exec(QStringLiteral("INSERT INTO Reminders (Description) VALUES ('rent')"));
    // Read the id straight after the insert, because the next insert on this connection, here a
    // split line, replaces it.
    const int reminder = int(db->LastRowId());
    // These lines have no transaction; the last argument ties them to the reminder instead.
    givenSplit({}, food, 5.0, {}, {}, {}, reminder);
    givenSplit({}, food, 6.0, {}, {}, {}, reminder);
    DeleteReminderFromDB(*db, reminder);
    EXPECT_EQ(count(QStringLiteral("Reminders")), 0);
    EXPECT_EQ(count(QStringLiteral("Splits"), QStringLiteral("ReminderID IS NOT NULL")), 0);

    // The code below uses the ids 1 and 2 directly, which relies on Budgets being empty here so
    // that 'A' gets 1 and 'B' gets 2.
    exec(QStringLiteral("INSERT INTO Budgets (Name) VALUES ('A'), ('B')"));
    exec(QStringLiteral("INSERT INTO BudgetItems (BudgetID, CategoryID) VALUES (1, ?), (1, ?), (2, ?)"),
         {food, food, food});
    // The current budget is application state outside the data file. Deleting budget 2 must leave
    // it at 1, and deleting budget 1 itself must reset it to -1, or it would point at a missing
    // row.
    App::CurrentBudgetId = 1;
    DeleteBudgetFromDB(*db, 2);
    EXPECT_EQ(App::CurrentBudgetId, 1);
    DeleteBudgetFromDB(*db, 1);
    EXPECT_EQ(App::CurrentBudgetId, -1);
    EXPECT_EQ(count(QStringLiteral("Budgets")) + count(QStringLiteral("BudgetItems")), 0);
    EXPECT_TRUE(user->errors.isEmpty());
}

// A freed id can be given to the next record, so a reference left behind by a delete would
// silently attach old rows to the newcomer. The test forces such a reuse and then looks for
// leftovers.
TEST_F(RecordMaintenance, AReusedIdNeverShowsANewRecordOnOldRows)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int food = givenCategory(QStringLiteral("Food"));
    const int payee = givenPayee(QStringLiteral("Grocer"));
    const int tx = plain(bank, food);
    exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {payee, tx});
    exec(QStringLiteral("INSERT INTO Reminders (PayeeID) VALUES (?)"), {payee});
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, PayeeID, CategoryID) VALUES ('GROC', ?, ?)"),
         {payee, food});
    const int shop = givenPayee(QStringLiteral("Shop"));
    exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID = ?"), {food, shop});

    DeletePayeeFromDb(*db, payee);
    // Shop was added after Grocer and has the higher id, so both must go before Grocer's id comes
    // free. With ids 1 and 2, deleting only 1 would give the newcomer 3; deleting both gives it 1.
    DeletePayeeFromDb(*db, shop);
    const int newcomer = givenPayee(QStringLiteral("Newcomer"));
    EXPECT_EQ(newcomer, payee) << "the data file hands the freed id out again";
    // The newcomer now owns the old id, so a PayeeID left on the transaction would make this
    // return "Newcomer" instead of an empty name.
    EXPECT_EQ(db->GetPayeeName(column(QStringLiteral("PayeeID"), tx).toInt()), QString());
    EXPECT_EQ(count(QStringLiteral("Reminders"), QStringLiteral("PayeeID IS NOT NULL")), 0);
    EXPECT_EQ(count(QStringLiteral("ImportFilters"), QStringLiteral("PayeeID IS NOT NULL")), 0);

    // A category goes from the filters and from the payees that remember it.
    const int fuel = givenCategory(QStringLiteral("Fuel"));
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID) VALUES ('GAS', ?)"), {fuel});
    exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID = ?"), {fuel, newcomer});
    DeleteCategoryFromDB(*db, fuel);
    EXPECT_EQ(count(QStringLiteral("Accounts"), QStringLiteral("ID = ?"), {fuel}), 0);
    EXPECT_EQ(count(QStringLiteral("ImportFilters"), QStringLiteral("CategoryID = ?"), {fuel}), 0);
    // -1 means that no category is remembered. The payee itself stays; only its link to the
    // deleted category is gone.
    EXPECT_EQ(db->GetLastPayeeCategoryId(newcomer), -1);
    // The GROC filter has lost its payee but kept its category. Deleting a payee therefore clears
    // the reference and leaves the filter row, and deleting Fuel does not touch filters for Food.
    EXPECT_EQ(count(QStringLiteral("ImportFilters"), QStringLiteral("CategoryID = ?"), {food}), 1);
    EXPECT_TRUE(user->errors.isEmpty());
}

// Collects the accounts a set of transactions affects, through their owners, transfer targets and
// split lines.
TEST_F(RecordMaintenance, AccountsOfTransactionsNamesOwnersAndTargetsOnce)
{
    const int a = givenAccount(QStringLiteral("A"));
    const int b = givenAccount(QStringLiteral("B"));
    const int c = givenAccount(QStringLiteral("C"));
    const int d = givenAccount(QStringLiteral("D"));
    const int food = givenCategory(QStringLiteral("Food"));
    const int transfer = plain(b, a);
    const int split = plain(c, {});
    givenSplit(split, d, 1.0, {});
    givenSplit(split, food, 1.0, {});
    // The lists are compared position by position, so the order matters: a comes before b although
    // b owns the transfer. Food is missing because it is a category, and the unknown id 9999 adds
    // nothing and does no harm.
    EXPECT_EQ(AccountsOfTransactions(*db, {transfer, split, 9999}), (QList<int>{a, b, c, d}));
    EXPECT_TRUE(AccountsOfTransactions(*db, {}).isEmpty());
}

// Mixes one row that may change with four tags that must be passed over, in a single call.
TEST_F(RecordMaintenance, BulkCategoryChangesOnlyPlainTransactionsOutsideTheViewedSide)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int savings = givenAccount(QStringLiteral("Savings"));
    const int food = givenCategory(QStringLiteral("Food"));
    const int fuel = givenCategory(QStringLiteral("Fuel"));
    const int plainRow = plain(bank, food);
    const int splitRow = plain(bank, {});
    const int line = givenSplit(splitRow, savings, 5.0, {});
    const int investmentRow = investment(bank);
    const int otherSide = plain(savings, bank); // shows in Bank's register as a transfer in
    // Sets the fields that belong to a transfer, plus the row's own mark, so that the checks below
    // can see which of them the change clears.
    exec(QStringLiteral("UPDATE Transactions SET Status = 1, Status2 = 2, Rate = 1.5 WHERE ID = ?"), {plainRow});

    // A tag is either a transaction id or a text "transaction;line" that names one split line.
    // With ids 2 and 7 the text is "2;7".
    const QVariantList tags{plainRow, splitRow, investmentRow, otherSide,
                            QStringLiteral("%1;%2").arg(splitRow).arg(line)};
    // The last argument is the account whose register is being viewed. Rows that are passed over
    // are not errors, so the call still returns true.
    EXPECT_TRUE(SetBulkTransactionCategory(*db, fuel, tags, bank));
    EXPECT_EQ(column(QStringLiteral("CategoryID"), plainRow).toInt(), fuel);
    // The old transfer's rate and far-side mark go; the own side keeps its mark.
    EXPECT_TRUE(column(QStringLiteral("Rate"), plainRow).isNull());
    EXPECT_EQ(column(QStringLiteral("Status2"), plainRow).toInt(), 0);
    EXPECT_EQ(column(QStringLiteral("Status"), plainRow).toInt(), 1);
    EXPECT_TRUE(column(QStringLiteral("CategoryID"), splitRow).isNull());
    EXPECT_TRUE(column(QStringLiteral("CategoryID"), investmentRow).isNull());
    EXPECT_EQ(column(QStringLiteral("CategoryID"), otherSide).toInt(), bank);

    // Seen from a category's register, the rows filed under it may move.
    EXPECT_TRUE(SetBulkTransactionCategory(*db, food, {plainRow}, fuel));
    EXPECT_EQ(column(QStringLiteral("CategoryID"), plainRow).toInt(), food);
    // A transaction never becomes a transfer to its own account.
    EXPECT_TRUE(SetBulkTransactionCategory(*db, bank, {plainRow}, savings));
    EXPECT_EQ(column(QStringLiteral("CategoryID"), plainRow).toInt(), food);
    EXPECT_TRUE(user->errors.isEmpty());
}

// The rate is stored only when the two accounts differ in currency.
TEST_F(RecordMaintenance, BulkCategoryToAForeignAccountTakesTheRate)
{
    const int euro = givenCurrency(QStringLiteral("EUR"), 0.9);
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int home = givenAccount(QStringLiteral("Home"));
    const int abroad = givenAccount(QStringLiteral("Abroad"), 0, 0.0, euro);
    const int first = plain(bank, {}, 10.0);
    const int second = plain(bank, {}, 20.0);
    // The rate passed in, 0.92, differs from the currency's own 0.9 on purpose, so the check shows
    // which of the two was stored.
    EXPECT_TRUE(SetBulkTransactionCategory(*db, abroad, {first}, bank, 0.92));
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Rate"), first).toDouble(), 0.92);
    // A transfer in one currency has no rate, whatever is passed.
    EXPECT_TRUE(SetBulkTransactionCategory(*db, home, {second}, bank, 0.92));
    EXPECT_TRUE(column(QStringLiteral("Rate"), second).isNull());
    // 10.00 withdrawn from Bank arrives as 10 * 0.92 = 9.20; the currency's own rate would have
    // given 9.00. The transfer of 20 went to Home and does not count here.
    EXPECT_EQ(db->GetAccountBalance(abroad, false), Money::fromDouble(9.2));
}

// The three fields treat the same tags differently. Payee and number skip investment rows and go
// to the parent of a split line, while the memo reaches investment rows and goes to the line
// itself.
TEST_F(RecordMaintenance, BulkPayeeNumberAndMemoFollowTheirRules)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int other = givenAccount(QStringLiteral("Other"));
    const int food = givenCategory(QStringLiteral("Food"));
    const int payee = givenPayee(QStringLiteral("Grocer"));
    const int plainRow = plain(bank, food);
    const int investmentRow = investment(bank);
    const int parent = plain(other, {});
    // The parent belongs to Other, and only this line points at Bank. The second line is there to
    // catch a memo written to all lines of the parent.
    const int line = givenSplit(parent, bank, 4.0, {});
    const int otherLine = givenSplit(parent, food, 6.0, {});
    const QVariantList tags{plainRow, investmentRow, QStringLiteral("%1;%2").arg(parent).arg(line)};

    EXPECT_TRUE(SetBulkTransactionPayee(*db, payee, tags));
    EXPECT_TRUE(SetBulkTransactionNumber(*db, QStringLiteral("1001"), tags));
    EXPECT_TRUE(SetBulkTransactionMemo(*db, QStringLiteral("weekly shop"), tags));

    EXPECT_EQ(column(QStringLiteral("PayeeID"), plainRow).toInt(), payee);
    EXPECT_EQ(column(QStringLiteral("PayeeID"), parent).toInt(), payee) << "a split line's row shows its parent's";
    EXPECT_TRUE(column(QStringLiteral("PayeeID"), investmentRow).isNull());
    EXPECT_EQ(column(QStringLiteral("Number"), parent).toString(), QStringLiteral("1001"));
    EXPECT_TRUE(column(QStringLiteral("Number"), investmentRow).isNull());
    EXPECT_EQ(column(QStringLiteral("Memo"), plainRow).toString(), QStringLiteral("weekly shop"));
    EXPECT_EQ(column(QStringLiteral("Memo"), investmentRow).toString(), QStringLiteral("weekly shop"));
    // The split line's row changes its own line's memo, not the parent's or the other line's.
    EXPECT_TRUE(column(QStringLiteral("Memo"), parent).isNull());
    EXPECT_EQ(scalar(QStringLiteral("SELECT Memo FROM Splits WHERE ID = ?"), {line}).toString(),
              QStringLiteral("weekly shop"));
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Memo FROM Splits WHERE ID = ?"), {otherLine}).isNull());

    // Empty texts empty the fields.
    EXPECT_TRUE(SetBulkTransactionMemo(*db, QString(), {plainRow}));
    EXPECT_TRUE(SetBulkTransactionNumber(*db, QString(), {plainRow}));
    // toString() gives an empty text for NULL as well, so this holds whether the field was emptied
    // or set to NULL.
    EXPECT_EQ(column(QStringLiteral("Memo"), plainRow).toString(), QString());
    EXPECT_EQ(column(QStringLiteral("Number"), plainRow).toString(), QString());
    EXPECT_TRUE(user->errors.isEmpty());
}

// Makes each bulk change fail partway through a large set and compares full snapshots, so that
// even one row left changed shows up.
TEST_F(RecordMaintenance, AnErrorInTheMiddleOfABulkChangeLeavesEveryTableAsItWas)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int food = givenCategory(QStringLiteral("Food"));
    const int fuel = givenCategory(QStringLiteral("Fuel"));
    QVariantList tags;
    QList<int> ids;
    // More rows than one insert of the id table holds.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal) SELECT ?, ?, i FROM n"),
         {bank, food});
    // Runs before the split parent is added, so the parent's id is not in the list and it enters
    // only through its line tag.
    for (RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Transactions ORDER BY ID"));
         !rs->eof(); rs->moveNext()) {
        ids << rs->field(QStringLiteral("ID")).integerValue();
        tags << ids.last();
    }
    const int parent = plain(bank, {});
    const int line = givenSplit(parent, food, 1.0, {});
    tags << QStringLiteral("%1;%2").arg(parent).arg(line);
    // The trigger fires on the fifth id, after rows that may already have been changed.
    // RAISE(ABORT) undoes only the statement that failed and leaves the transaction open, so
    // earlier statements vanish only if the bulk function rolls back. The id is pasted in because
    // a trigger cannot hold bound parameters.
    exec(QStringLiteral("CREATE TRIGGER FailOnFifth BEFORE UPDATE ON Transactions WHEN OLD.ID = %1 "
                        "BEGIN SELECT RAISE(ABORT, 'forced'); END")
             .arg(ids[4]));
    // Makes updates of Splits fail too, so the memo change meets an error whichever of the two
    // tables it writes first.
    exec(QStringLiteral("CREATE TRIGGER FailOnLine BEFORE UPDATE ON Splits "
                        "BEGIN SELECT RAISE(ABORT, 'forced'); END"));
    const QString before = snapshot();

    EXPECT_FALSE(SetBulkTransactionCategory(*db, fuel, tags, bank));
    EXPECT_FALSE(SetBulkTransactionPayee(*db, 1, tags));
    EXPECT_FALSE(SetBulkTransactionNumber(*db, QStringLiteral("9"), tags));
    EXPECT_FALSE(SetBulkTransactionMemo(*db, QStringLiteral("m"), tags));
    EXPECT_EQ(snapshot(), before);
    // Four failed calls, one reported error each.
    EXPECT_EQ(user->errors.size(), 4);
    // A transaction left open here would also swallow the statements that follow.
    EXPECT_FALSE(db->inTransaction());

    // Without the triggers all thousand rows change.
    exec(QStringLiteral("DROP TRIGGER FailOnFifth"));
    // FailOnLine is still in place, so success also shows that the category change does not update
    // Splits.
    EXPECT_TRUE(SetBulkTransactionCategory(*db, fuel, tags, bank));
    // Exactly 1000: the split parent was tagged through its line and keeps its empty category,
    // otherwise the count would be 1001.
    EXPECT_EQ(count(QStringLiteral("Transactions"), QStringLiteral("CategoryID = ?"), {fuel}), 1000);
}
