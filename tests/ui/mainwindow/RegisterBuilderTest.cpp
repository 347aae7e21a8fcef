/*
 * Stores accounts, transactions and split lines in a database, builds an account's register list
 * from them and compares its texts, tags, check boxes and row order with what was stored. A test
 * first writes its rows, then calls build for one account, or sets the sort with sortBy before
 * that, and reads the cells back. Rows are looked up by tag, which is the transaction's ID or a
 * "transaction;line" pair, so most checks do not depend on where the sort puts a row. Where a test
 * changes a stored row by SQL, it calls refresh or build again before it reads the list. The
 * amount formatter is checked apart from all this, without a fixture.
 */
#include "RegisterFixture.h"

#include "prefs/Preferences.h"
#include "ui/mainwindow/RegisterFormat.h"
#include "ui/toolkit/RegisterListLayout.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <algorithm>
#include <numeric>

namespace {

// Two accounts are kept so that a test can build the register of either side of the same transfer.
// Checking has last four digits and Savings has none, which is why the expected names are
// "Checking 1234" and plain "Savings".
class RegisterBuilder : public RegisterFile
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the statements below already store rows through it.
        RegisterFile::SetUp();
        a = givenAccount(QStringLiteral("Checking"));
        exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '1234' WHERE ID = ?"), {a});
        b = givenAccount(QStringLiteral("Savings"));
        food = givenCategory(QStringLiteral("Food"));
        // Groceries lies under Food, so a cell showing it reads "Food:Groceries".
        groceries = givenCategory(QStringLiteral("Groceries"), food);
        shop = givenPayee(QStringLiteral("Corner Shop"));
    }
    // IDs of the stored rows. Accounts and categories share one field of an entry: a or b as
    // category makes a transfer, food or groceries an ordinary entry.
    int a = 0;
    int b = 0;
    int food = 0;
    int groceries = 0;
    int shop = 0;
};

} // namespace

// Three entries cover the three cases of the amount columns: a withdrawal, a deposit, and neither.
// They also cover the three looks of the cleared column: a ticked box, the letter "R" and an empty
// box.
TEST_F(RegisterBuilder, OwnRowsShowTheirColumnsValuesAndTags)
{
    Entry withdrawal;
    withdrawal.account = a;
    withdrawal.date = QStringLiteral("2024-03-15");
    withdrawal.payee = shop;
    withdrawal.category = groceries;
    withdrawal.withdrawal = 25.5;
    withdrawal.memo = QStringLiteral("weekly");
    withdrawal.number = QStringLiteral("1001");
    // Status 1 is cleared, expected as a ticked box with the tag "C". Status 2, given to the
    // deposit, is reconciled and shown as the text "R" without a box.
    withdrawal.status = 1;
    const int spent = givenEntry(withdrawal);
    Entry deposit;
    deposit.account = a;
    deposit.date = QStringLiteral("2024-03-16");
    deposit.deposit = 25.5;
    deposit.status = 2;
    const int paid = givenEntry(deposit);
    Entry nothing;
    nothing.account = a;
    const int blank = givenEntry(nothing);

    build(a);

    // A fatal check, as the loop and the column positions used below count on ten columns. The
    // user's order has nine entries, but the amount takes two columns, Debit and Credit.
    ASSERT_EQ(list->ColumnCount(), 10);
    QStringList headings;
    for (int column = 0; column < 10; ++column)
        headings << list->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headings, (QStringList{"Date", "#", "Payee", "Debit", "Credit", "Category", "Memo", "Balance", "C",
                                     "Cleared Bal"}));
    EXPECT_EQ(list->columnWidth(c.memo), 184);
    // Tested as a bit and not for equality, so a vertical flag in the same value does no harm.
    EXPECT_TRUE(list->Model()->ColumnAlignment(c.debit) & Qt::AlignRight);
    EXPECT_FALSE(list->Model()->ColumnAlignment(c.payee) & Qt::AlignRight);

    const int row = rowOf(spent);
    // A row that is not listed gives -1, and the reads below would then ask for cells of row -1.
    ASSERT_GE(row, 0);
    EXPECT_EQ(at(row, c.date), UIHelpers::SafeShortDate(QDate(2024, 3, 15)));
    // The cell shows the date in the short display form while the tag keeps the ISO text, whose
    // alphabetical order is also the order of the days.
    EXPECT_EQ(list->CellTag(row, c.date).toString(), QStringLiteral("2024-03-15"));
    EXPECT_EQ(at(row, c.number), QStringLiteral("1001"));
    EXPECT_EQ(at(row, c.payee), QStringLiteral("Corner Shop"));
    EXPECT_EQ(at(row, c.category), QStringLiteral("Food:Groceries"));
    EXPECT_EQ(at(row, c.debit), QStringLiteral("-25.50"));
    EXPECT_EQ(list->CellTag(row, c.debit).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(list->CellTag(row, c.debit).toDouble(), -25.5);
    EXPECT_EQ(at(row, c.credit), QString());
    EXPECT_EQ(list->CellTag(row, c.credit).typeId(), QMetaType::Int);
    EXPECT_EQ(list->CellTag(row, c.credit).toInt(), 0);
    EXPECT_EQ(at(row, c.memo), QStringLiteral("weekly"));
    EXPECT_EQ(list->CellCheck(row, c.cleared), int(Qt::Checked));
    EXPECT_EQ(list->CellTag(row, c.cleared).toString(), QStringLiteral("C"));
    EXPECT_EQ(at(row, c.balance), QString()); // the balance walk writes it

    const int depositRow = rowOf(paid);
    EXPECT_EQ(at(depositRow, c.credit), QStringLiteral("25.50"));
    EXPECT_EQ(at(depositRow, c.debit), QString());
    EXPECT_EQ(at(depositRow, c.cleared), QStringLiteral("R"));
    // -1 stands for a cell without a check box, unlike Qt::Unchecked, which is an empty box.
    EXPECT_EQ(list->CellCheck(depositRow, c.cleared), -1);
    EXPECT_EQ(list->CellTag(depositRow, c.cleared).toString(), QStringLiteral("R"));

    const int blankRow = rowOf(blank);
    EXPECT_EQ(at(blankRow, c.debit), QString());
    // With no amount at all the debit tag stays invalid, which differs from the int 0 that the
    // empty side of a row with an amount carries.
    EXPECT_FALSE(list->CellTag(blankRow, c.debit).isValid());
    EXPECT_EQ(list->CellCheck(blankRow, c.cleared), int(Qt::Unchecked));
    EXPECT_EQ(list->CellTag(blankRow, c.cleared).toString(), QString());
}

// One transfer is looked at from both registers. Checking pays 100.00 in both entries; Savings
// receives 100 x 0.8 = 80.00 with the rate and 100.00 without one.
TEST_F(RegisterBuilder, TransferAtARateShowsTheConvertedAmountOnTheReceivingSide)
{
    Entry transfer;
    transfer.account = a;
    // An account's ID in the category field is what makes the entry a transfer.
    transfer.category = b;
    transfer.withdrawal = 100.0;
    transfer.rate = 0.8;
    // The two sides have a status of their own: status belongs to the paying account, status2 to
    // the receiving one. With 2 and 0, Checking must show "R" and Savings an empty box, so a
    // mix-up of the two would be seen.
    transfer.status = 2;
    transfer.status2 = 0;
    const int atRate = givenEntry(transfer);
    // The same Entry is stored again with an empty rate; accounts, amount and statuses carry over
    // from the first one.
    transfer.rate = QVariant();
    transfer.date = QStringLiteral("2024-03-16");
    const int plain = givenEntry(transfer);

    build(a);
    EXPECT_EQ(cell(atRate, c.debit), QStringLiteral("-100.00"));
    EXPECT_EQ(cell(atRate, c.category), QStringLiteral("Savings"));
    EXPECT_EQ(cell(atRate, c.cleared), QStringLiteral("R"));

    // Builds the list anew for the other account, so the row numbers of the first build no longer
    // hold and rows are looked up again by tag.
    build(b);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(cell(atRate, c.credit), QStringLiteral("80.00"));
    EXPECT_DOUBLE_EQ(list->CellTag(rowOf(atRate), c.credit).toDouble(), 80.0);
    EXPECT_EQ(cell(atRate, c.debit), QString());
    // In the receiving register the category column names the account the money came from, with
    // its last four digits.
    EXPECT_EQ(cell(atRate, c.category), QStringLiteral("Checking 1234"));
    EXPECT_EQ(list->CellCheck(rowOf(atRate), c.cleared), int(Qt::Unchecked)); // this side's own status
    EXPECT_EQ(cell(plain, c.credit), QStringLiteral("100.00"));
}

// A split of 90.00 into 50 for groceries and 30 and 10 for Savings. Checking shows one row reading
// "Split"; Savings shows one row for each of the two lines that go into it and none for the
// groceries line.
TEST_F(RegisterBuilder, SplitLinesIntoTheAccountShowWithTheirTags)
{
    Entry parent;
    parent.account = a;
    parent.date = QStringLiteral("2024-04-02");
    parent.payee = shop;
    parent.number = QStringLiteral("77");
    parent.withdrawal = 90.0;
    const int tx = givenEntry(parent);
    givenSplitLine(tx, groceries, 50.0, {}, QStringLiteral("food part"));
    // The last argument is the line's own status; 1 gives the ticked box expected below, whatever
    // the parent's status is.
    const int first = givenSplitLine(tx, b, 30.0, {}, QStringLiteral("to savings"), {}, 1);
    // This line has the rate 1.5, so its 10.00 arrives in Savings as 15.00.
    const int second = givenSplitLine(tx, b, 10.0, {}, QStringLiteral("more"), 1.5);

    build(a);
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(cell(tx, c.category), QStringLiteral("Split"));

    build(b);
    ASSERT_EQ(list->RowCount(), 2);
    // Two lines of one transaction can stand in the same register, so the transaction's ID alone
    // would not tell their rows apart. The tag joins both IDs with a semicolon, and TransactionId
    // gets the transaction back from it as well as from a plain ID.
    const QVariant firstTag = RegisterRowTag::SplitRowId(tx, first);
    EXPECT_EQ(firstTag.toString(), QStringLiteral("%1;%2").arg(tx).arg(first));
    const int row = rowOf(firstTag);
    ASSERT_GE(row, 0);
    // Date, number and payee are taken from the parent transaction; memo, amount and status come
    // from the split line.
    EXPECT_EQ(list->CellTag(row, c.date).toString(), QStringLiteral("2024-04-02"));
    EXPECT_EQ(at(row, c.number), QStringLiteral("77"));
    EXPECT_EQ(at(row, c.payee), QStringLiteral("Corner Shop"));
    EXPECT_EQ(at(row, c.category), QStringLiteral("Checking 1234"));
    EXPECT_EQ(at(row, c.memo), QStringLiteral("to savings"));
    EXPECT_EQ(at(row, c.credit), QStringLiteral("30.00"));
    EXPECT_EQ(list->CellCheck(row, c.cleared), int(Qt::Checked));
    EXPECT_EQ(cell(RegisterRowTag::SplitRowId(tx, second), c.credit), QStringLiteral("15.00"));
    EXPECT_EQ(RegisterRowTag::TransactionId(firstTag), tx);
    EXPECT_EQ(RegisterRowTag::TransactionId(QVariant(tx)), tx);

    // Skipping transfers leaves out split lines and transfers, keeps own splits.
    build(b, QDate(1800, 1, 1), QDate(3000, 12, 31), false, false, true);
    // Savings has no transaction of its own here, so both of its rows go. Checking's row stays
    // below although two of its lines lead to another account, because the split itself belongs to
    // Checking.
    EXPECT_EQ(list->RowCount(), 0);
    build(a, QDate(1800, 1, 1), QDate(3000, 12, 31), false, false, true);
    EXPECT_EQ(list->RowCount(), 1);
}

// Five rows could stand in the register of Savings: two own entries, one transfer and two split
// lines. Three of them are reconciled on the side of Savings and must go, each judged by a
// different field: the entry's status, the transfer's status2 and the line's own status.
TEST_F(RegisterBuilder, HidingReconciledEntriesLeavesOutEachSidesReconciledRows)
{
    Entry own;
    own.account = b;
    own.deposit = 5.0;
    own.status = 2;
    givenEntry(own);
    own.status = QVariant(); // no status: uncleared, stays
    const int noStatus = givenEntry(own);
    Entry in;
    in.account = a;
    in.category = b;
    in.withdrawal = 7.0;
    // Not reconciled in Checking but reconciled in Savings. A filter that looked at the first
    // status would keep this row and the count would be 3.
    in.status = 0;
    in.status2 = 2;
    givenEntry(in);
    Entry parent;
    parent.account = a;
    parent.withdrawal = 20.0;
    const int tx = givenEntry(parent);
    givenSplitLine(tx, b, 10.0, {}, {}, {}, 2);
    // A line without a status has to stay. In SQL a comparison with NULL is not true, so a bare
    // "Status <> 2" would drop it together with the entry without a status above.
    const int kept = givenSplitLine(tx, b, 10.0, {}, {}, {}, QVariant());

    // The first flag hides reconciled rows, the second leaves the list unsorted and the third
    // skips transfers; the wide dates let every entry of the test in.
    build(b, QDate(1800, 1, 1), QDate(3000, 12, 31), true);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_GE(rowOf(noStatus), 0);
    EXPECT_GE(rowOf(RegisterRowTag::SplitRowId(tx, kept)), 0);
    EXPECT_FALSE(column(c.cleared).contains(QStringLiteral("R")));
}

// The range is March 2024 and the cases lie just outside and just inside both ends. As text
// "2024-03-31 23:59:00" is greater than "2024-03-31", so comparing the stored text with the last
// day would lose an entry that carries a time.
TEST_F(RegisterBuilder, DateRangeIncludesBothEndsWhateverTheTimeOfDay)
{
    // A date as it is stored, and whether the March register must list it.
    struct Case
    {
        QString stored;
        bool listed;
    };
    const Case cases[] = {
        {QStringLiteral("2024-02-29"), false},
        {QStringLiteral("2024-03-01"), true},
        {QStringLiteral("2024-03-31 23:59:00"), true},
        {QStringLiteral("2024-04-01"), false},
    };
    // Filled in the order of the cases, so that ids[i] belongs to cases[i] in the last loop.
    QList<int> ids;
    for (const Case &k : cases) {
        Entry e;
        e.account = a;
        e.date = k.stored;
        e.deposit = 1.0;
        ids << givenEntry(e);
    }
    build(a, QDate(2024, 3, 1), QDate(2024, 3, 31));
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(rowOf(ids[i]) >= 0, cases[i].listed) << cases[i].stored.toStdString();
}

// The own entries are of January 1 and 3 and the transfer of January 2. Sorted newest first they
// read second, transfer, first; unsorted, the own rows come before the transfer as second, first,
// transfer. As the two orders differ, a sort that ran or failed to run is noticed.
TEST_F(RegisterBuilder, UnsortedBuildPutsOwnRowsOnTopThenTransfersAndSortsOtherwise)
{
    Entry own;
    own.account = b;
    own.deposit = 1.0;
    own.date = QStringLiteral("2024-01-01");
    const int first = givenEntry(own);
    own.date = QStringLiteral("2024-01-03");
    const int second = givenEntry(own);
    Entry in;
    in.account = a;
    in.category = b;
    in.withdrawal = 2.0;
    in.date = QStringLiteral("2024-01-02");
    const int transfer = givenEntry(in);

    // Set before the unsorted build on purpose: the flag must win over a sort order that is
    // already chosen.
    sortBy(c.date, Qt::DescendingOrder);
    build(b, QDate(1800, 1, 1), QDate(3000, 12, 31), false, true);
    EXPECT_EQ(list->RowTag(0).toInt(), second);
    EXPECT_EQ(list->RowTag(1).toInt(), first);
    EXPECT_EQ(list->RowTag(2).toInt(), transfer);

    build(b);
    EXPECT_EQ(list->RowTag(0).toInt(), second);
    EXPECT_EQ(list->RowTag(1).toInt(), transfer);
    EXPECT_EQ(list->RowTag(2).toInt(), first);
}

// For an investment account the number, payee and category columns change their headings and hold
// action, security and transfer account. The amount texts get a prefix, while the tags behind them
// stay plain numbers.
TEST_F(RegisterBuilder, InvestmentAccountShowsActionsSecuritiesAndPrefixedAmounts)
{
    // Type 6 is an investment account; the last part of the test sets the type to 0 to make it an
    // ordinary one.
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    exec(QStringLiteral("INSERT INTO Investments (Name) VALUES ('Acme Corp')"));
    // Read straight after the insert, because the next inserted row would replace the value.
    const int acme = int(db->LastRowId());
    Entry buy;
    buy.account = brokerage;
    buy.investment = true;
    buy.investmentId = acme;
    buy.action = 0;
    buy.category = a;
    buy.withdrawal = 500.0;
    const int bought = givenEntry(buy);
    // Copied from the purchase, so it keeps account and security. Without the transfer account its
    // amount reads "ReInv:" where the purchase reads "Xfer:".
    Entry reinvest = buy;
    reinvest.action = 3;
    reinvest.category = QVariant();
    reinvest.withdrawal = 12.0;
    const int reinvested = givenEntry(reinvest);

    build(brokerage);
    EXPECT_EQ(list->model()->headerData(c.number, Qt::Horizontal).toString(), QStringLiteral("Action"));
    EXPECT_EQ(list->model()->headerData(c.payee, Qt::Horizontal).toString(), QStringLiteral("Investment"));
    EXPECT_EQ(list->model()->headerData(c.category, Qt::Horizontal).toString(), QStringLiteral("Xfer Account"));
    EXPECT_EQ(cell(bought, c.number), QStringLiteral("Buy"));
    EXPECT_EQ(cell(bought, c.payee), QStringLiteral("Acme Corp"));
    EXPECT_EQ(cell(bought, c.category), QStringLiteral("Checking 1234"));
    EXPECT_EQ(cell(bought, c.debit), QStringLiteral("Xfer: -500.00"));
    // The prefix is part of the text alone. The tag keeps -500.0, from which the column can be
    // compared as a number.
    EXPECT_DOUBLE_EQ(list->CellTag(rowOf(bought), c.debit).toDouble(), -500.0);
    EXPECT_EQ(cell(reinvested, c.number), QStringLiteral("Reinvest Dividend"));
    EXPECT_EQ(cell(reinvested, c.debit), QStringLiteral("ReInv: -12.00"));
    EXPECT_EQ(cell(reinvested, c.credit), QString());

    // Entered with its dividend, the total is the cash left over, which the
    // balance counts: it stands where money coming in stands, and the balance
    // beside it rises by it.
    reinvest.withdrawal = 3.0;
    reinvest.date = QStringLiteral("2024-03-20");
    // The dividend is added by SQL once the entry has its ID; it is what moves the 3.00 from the
    // debit to the credit column.
    const int leftOver = givenEntry(reinvest);
    exec(QStringLiteral("UPDATE Transactions SET InvestmentDividend = 100 WHERE ID = ?"), {leftOver});
    // The balance beside a row must be the same whichever way the list is sorted. The purchase
    // paid from Checking and the plain reinvestment add nothing to the cash, so the reinvestment's
    // row shows 0 and the left-over 3.00 brings the account to 3.
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        sortBy(c.date, order);
        build(brokerage);
        EXPECT_EQ(balances(brokerage), Money::fromWhole(3));
        EXPECT_EQ(cell(leftOver, c.credit), QStringLiteral("ReInv: 3.00"));
        EXPECT_EQ(cell(leftOver, c.debit), QString());
        EXPECT_EQ(cell(leftOver, c.balance), amount(3));
        EXPECT_EQ(cell(reinvested, c.balance), amount(0));
        EXPECT_EQ(cell(reinvested, c.debit), QStringLiteral("ReInv: -12.00"));
    }

    // Once the account is no longer an investment account, every row counts
    // as any account counts it, the withdrawal subtracted, and stands where
    // a withdrawal stands; the register's balance is the store's.
    exec(QStringLiteral("UPDATE Accounts SET Type = 0 WHERE ID = ?"), {brokerage});
    sortBy(c.date, Qt::AscendingOrder);
    build(brokerage);
    // As an ordinary account all three count as withdrawals: -500 - 12 - 3 = -515. The left-over
    // entry has the last date, so its row carries the whole sum.
    EXPECT_EQ(balances(brokerage), Money::fromWhole(-500 - 12 - 3));
    EXPECT_EQ(balances(brokerage), db->GetAccountBalance(brokerage, false));
    EXPECT_EQ(cell(leftOver, c.debit), QStringLiteral("ReInv: -3.00"));
    EXPECT_EQ(cell(leftOver, c.credit), QString());
    EXPECT_EQ(cell(leftOver, c.balance), amount(-515));
}

// The preferences count from 1 and the list from 0: memo at 1 is list column 0 and cleared at 7 is
// column 6. The amount at 9 fills columns 8 and 9, Debit and then Credit.
TEST_F(RegisterBuilder, ColumnsFollowTheUsersOrder)
{
    // Memo first, amount last: every list column after the amount's shifts by one.
    Preferences::mMemoColumnIndex = 1;
    Preferences::mDateColumnIndex = 2;
    Preferences::mNumberColumnIndex = 3;
    Preferences::mPayeeColumnIndex = 4;
    Preferences::mCategoryColumnIndex = 5;
    Preferences::mBalanceColumnIndex = 6;
    Preferences::mClearedColumnIndex = 7;
    Preferences::mClearedBalanceColumnIndex = 8;
    Preferences::mAmountColumnIndex = 9;
    Entry e;
    e.account = a;
    e.memo = QStringLiteral("note");
    e.withdrawal = 3.0;
    const int id = givenEntry(e);
    build(a);
    // Plain column numbers are used here, since the point of the test is where the columns stand.
    EXPECT_EQ(cell(id, 0), QStringLiteral("note"));
    EXPECT_EQ(cell(id, 8), QStringLiteral("-3.00"));
    EXPECT_EQ(list->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Credit"));
    EXPECT_EQ(list->CellCheck(rowOf(id), 6), int(Qt::Unchecked));
}

// One transaction is changed in the store step by step, and after each step refresh has to bring
// its row into line without a full build: new values, a new place after a new date, and removal
// once it belongs to another account.
TEST_F(RegisterBuilder, RefreshRewritesEveryRowOfTheTransaction)
{
    Entry e;
    e.account = a;
    e.deposit = 10.0;
    e.status = 1;
    e.memo = QStringLiteral("old");
    const int id = givenEntry(e);
    Entry other;
    other.account = a;
    // This older entry stays as it is, so it shows whether the refreshed row moves past it and
    // whether other rows are left alone.
    other.date = QStringLiteral("2024-01-01");
    other.deposit = 1.0;
    const int untouched = givenEntry(other);
    sortBy(c.date, Qt::DescendingOrder);
    build(a);
    ASSERT_EQ(list->RowCount(), 2);

    // Cleared to uncleared, memo emptied, deposit turned into a withdrawal.
    exec(QStringLiteral("UPDATE Transactions SET Status = 0, Memo = NULL, Deposit = NULL, Withdrawal = 4 WHERE ID = ?"),
         {id});
    // The result is the row where the transaction stands after the refresh, or -1 if it has none.
    // The sort may have moved it, so the number from before must not be used again.
    int row = refresh(a, id, rowOf(id));
    EXPECT_EQ(row, rowOf(id));
    EXPECT_EQ(list->CellCheck(row, c.cleared), int(Qt::Unchecked));
    EXPECT_EQ(list->CellTag(row, c.cleared).toString(), QString());
    EXPECT_EQ(at(row, c.memo), QString());
    EXPECT_EQ(at(row, c.credit), QString());
    EXPECT_EQ(at(row, c.debit), QStringLiteral("-4.00"));

    // Reconciled to cleared: a ticked box without the "R".
    exec(QStringLiteral("UPDATE Transactions SET Status = 2 WHERE ID = ?"), {id});
    // Refreshed while reconciled so that the cell really holds the "R"; the next refresh then has
    // to take that text away and bring the box back.
    refresh(a, id, rowOf(id));
    exec(QStringLiteral("UPDATE Transactions SET Status = 1 WHERE ID = ?"), {id});
    row = refresh(a, id, rowOf(id));
    EXPECT_EQ(at(row, c.cleared), QString());
    EXPECT_EQ(list->CellCheck(row, c.cleared), int(Qt::Checked));

    // A date outside the page's range still refreshes, and the sort moves it.
    exec(QStringLiteral("UPDATE Transactions SET TransactionDate = '2023-06-01' WHERE ID = ?"), {id});
    row = refresh(a, id, rowOf(id));
    // Newest first, 2023-06-01 falls below the other entry of 2024-01-01, from which follows row
    // 1.
    EXPECT_EQ(row, 1);
    EXPECT_EQ(list->RowTag(0).toInt(), untouched);

    // Moved to another account: its row goes.
    exec(QStringLiteral("UPDATE Transactions SET AccountID = ? WHERE ID = ?"), {b, id});
    // No row is left to point to, hence -1, and the list shrinks by one.
    EXPECT_EQ(refresh(a, id, rowOf(id)), -1);
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_EQ(rowOf(id), -1);

    // A transaction never in the register adds nothing.
    EXPECT_EQ(refresh(a, 999999, -1), -1);
    EXPECT_EQ(list->RowCount(), 1);
}

// The two lines of one transaction have a row each in Savings. Refreshing by the transaction's ID
// must rewrite both, even though just one of the rows is passed in.
TEST_F(RegisterBuilder, RefreshOfASplitTransactionReplacesAllItsLines)
{
    Entry parent;
    parent.account = a;
    parent.withdrawal = 30.0;
    const int tx = givenEntry(parent);
    const int first = givenSplitLine(tx, b, 10.0, {});
    const int second = givenSplitLine(tx, b, 20.0, {});
    build(b);
    ASSERT_EQ(list->RowCount(), 2);

    exec(QStringLiteral("UPDATE Splits SET Withdrawal = 12 WHERE ID = ?"), {first});
    exec(QStringLiteral("UPDATE Splits SET Withdrawal = 22 WHERE ID = ?"), {second});
    // The row of the first line is given; the second line's new amount of 22.00 has to appear as
    // well.
    const int row = refresh(b, tx, rowOf(RegisterRowTag::SplitRowId(tx, first)));
    EXPECT_GE(row, 0);
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(cell(RegisterRowTag::SplitRowId(tx, first), c.credit), QStringLiteral("12.00"));
    EXPECT_EQ(cell(RegisterRowTag::SplitRowId(tx, second), c.credit), QStringLiteral("22.00"));

    // One line moved to another category: only the other one stays.
    exec(QStringLiteral("UPDATE Splits SET CategoryID = ? WHERE ID = ?"), {food, second});
    // Nothing has touched the list since the last refresh, so the row it returned can still be
    // passed.
    refresh(b, tx, row);
    EXPECT_EQ(list->RowCount(), 1);
    EXPECT_EQ(rowOf(RegisterRowTag::SplitRowId(tx, second)), -1);
}

// With entries of January 1, 5 and 9 sorted upwards, one of January 6 belongs at row 2, between
// the 5th and the 9th. The count of 4 shows that it was added once.
TEST_F(RegisterBuilder, NewTransactionIsAddedOnceAndFoundAfterTheSort)
{
    Entry e;
    e.account = a;
    e.deposit = 1.0;
    for (const char *day : {"2024-01-01", "2024-01-05", "2024-01-09"}) {
        e.date = QString::fromLatin1(day);
        givenEntry(e);
    }
    sortBy(c.date, Qt::AscendingOrder);
    build(a);
    e.date = QStringLiteral("2024-01-06");
    const int added = givenEntry(e);
    // -1 as the old row says that the transaction had no row before.
    EXPECT_EQ(refresh(a, added, -1), 2);
    EXPECT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->RowTag(2).toInt(), added);
}

// RegisterAmountText must write exactly what UIHelpers::FormatAmount writes, as the register would
// otherwise show amounts unlike the rest of the program. The amounts include zero, halves at two
// decimals (0.005 and 0.125), a value that vanishes at two (-0.004) and large ones.
TEST(RegisterAmountTexts, ReadAsTheProgramsAmountFormatWrites)
{
    const double amounts[] = {0.0, -0.004, 0.005, 0.125, -1500.0, 1234567.891, -987654321.5555};
    for (int decimals : {-1, 0, 2, 3, 4}) {
        // One formatter serves all amounts of a setting, so nothing of one text may leak into the
        // next.
        const RegisterAmountText text(decimals);
        for (double value : amounts) {
            const Money amount = Money::fromDouble(value);
            EXPECT_EQ(text(amount), UIHelpers::FormatAmount(amount, false, decimals))
                << value << " with " << decimals << " decimals";
        }
    }
}

// Sorting by a heading compares keys made once per row; the order must be the
// register's one order read from the cells (the column's value, then the day,
// deposits first, then the transaction and split line), in every column and
// both directions, for compact rows and for rows whose cells were written
// since, and no tie may be left to the order an earlier sort left.
TEST_F(RegisterBuilder, SortingByKeysGivesTheOneOrderOfTheCells)
{
    // Chosen for ties and near ties: names that differ in case alone, letters outside ASCII, and
    // nullptr for an entry without a payee.
    const char *payees[] = {"alpha", "Alpha", "beta", "\u00c4rger", "\u00e4rger", "Zed", nullptr, "BETA"};
    // As text "10" would come before "9" and "0010" before both, whereas by value 9 comes first
    // and "10" equals "0010". Empty and non-numeric entries make up the two other kinds.
    const char *numbers[] = {"10", "9", "ATM", "", "0010", "9", "atm", "2a"};
    const char *memos[] = {"b", "B", "a", "", "\u00df", "ss", "A", "c"};
    // Sixteen rows whose fields repeat with periods of 3, 4, 5 and 8, so each column has equal
    // values that the later keys must separate. The memo index steps by three, which reaches all
    // eight memos in another order than the payees.
    for (int i = 0; i < 16; ++i) {
        Entry e;
        e.account = a;
        e.date = QStringLiteral("2024-03-%1").arg(1 + i % 3, 2, 10, QLatin1Char('0'));
        if (payees[i % 8])
            e.payee = givenPayee(QString::fromUtf8(payees[i % 8]) + (i >= 8 ? QStringLiteral(" ") : QString()));
        e.number = QString::fromLatin1(numbers[i % 8]);
        e.memo = QString::fromUtf8(memos[(i * 3) % 8]);
        // Zero amounts occur on both sides: i = 0 and 12 give a deposit of 0, i = 5 and 10 a
        // withdrawal of 0.
        if (i % 3 == 0)
            e.deposit = 5.0 * (i % 4);
        else
            e.withdrawal = 2.5 * (i % 5);
        e.status = i % 3;
        e.category = i % 4 == 0 ? QVariant(b) : QVariant();
        givenEntry(e);
    }
    sortBy(c.date, Qt::DescendingOrder);
    build(a);
    // One row written since the build: an ordinary row among compact ones.
    list->SetCellCheck(3, c.cleared, Qt::Checked);
    // The tag is set with the box, because the cleared column is compared by its tags.
    list->SetCellTag(3, c.cleared, QStringLiteral("C"));

    // Brings int and double differences alike to -1, 0 or 1, so that the comparisons below can be
    // chained.
    auto sign = [](auto difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); };
    // Compares two rows by the chosen column alone: date and cleared by the text of their tags,
    // the amounts by their tags as numbers, the others by the shown text without regard to case.
    // An empty amount cell counts as 0.
    auto byValue = [&](int x, int y, int column) {
        if (column == c.date || column == c.cleared)
            return sign(list->CellTag(x, column).toString().compare(list->CellTag(y, column).toString()));
        if (column == c.debit || column == c.credit)
            return sign(list->CellTag(x, column).toDouble() - list->CellTag(y, column).toDouble());
        double nx = 0;
        double ny = 0;
        if (column == c.number) {
            // The empty number first, then the numbers by value, then the other texts.
            auto kind = [&](int row, double &value) {
                const QString text = list->Cell(row, column);
                return text.isEmpty() ? 0 : (RegisterListBox::ReadsAsNumber(text, &value) ? 1 : 2);
            };
            const int kindX = kind(x, nx);
            const int kindY = kind(y, ny);
            // Different kinds decide at once: an empty number (0) comes before "9" (1), and "9"
            // before "ATM" (2). Two numbers are then compared by value, and two other texts fall
            // through to the text comparison.
            if (kindX != kindY)
                return sign(kindX - kindY);
            if (kindX == 1)
                return sign(nx - ny);
        }
        return sign(list->Cell(x, column).compare(list->Cell(y, column), Qt::CaseInsensitive));
    };
    // Adds the keys that settle a tie. The entries have no split lines, so each row tag is a
    // different ID and two different rows never compare as equal; the expected order is therefore
    // unique.
    auto compare = [&](int x, int y, int column) {
        if (const int result = byValue(x, y, column))
            return result;
        if (const int result = sign(list->CellTag(x, c.date).toString().compare(list->CellTag(y, c.date).toString())))
            return result;
        // An empty credit cell marks the row as a withdrawal, which comes after the deposits of
        // the same day.
        const bool withdrawalX = list->Cell(x, c.credit).isEmpty();
        const bool withdrawalY = list->Cell(y, c.credit).isEmpty();
        if (withdrawalX != withdrawalY)
            return withdrawalX ? 1 : -1;
        return sign(list->RowTag(x).toInt() - list->RowTag(y).toInt());
    };
    // The tag and all cells in one text, so that a row whose cells were mixed with another's would
    // be noticed as well as a row in the wrong place.
    auto rowTexts = [&](int row) {
        QStringList texts{list->RowTag(row).toString()};
        for (int column = 0; column < list->ColumnCount(); ++column)
            texts << list->Cell(row, column);
        return texts.join(QLatin1Char('|'));
    };
    // Payee stands first and last: it is sorted once from the built order and once after all the
    // other sorts, and must come out the same.
    for (int column : {c.payee, c.number, c.memo, c.category, c.debit, c.credit, c.cleared, c.date, c.payee}) {
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(testing::Message() << "column " << column << (order == Qt::AscendingOrder ? " up" : " down"));
            std::vector<int> expected(std::size_t(list->RowCount()));
            std::iota(expected.begin(), expected.end(), 0);
            // Downwards the two rows change places in the whole comparison, so day, deposit or
            // withdrawal and ID are reversed too and not just the column's value.
            std::stable_sort(expected.begin(), expected.end(), [&](int x, int y) {
                return (order == Qt::AscendingOrder ? compare(x, y, column) : compare(y, x, column)) < 0;
            });
            QStringList expectedRows;
            // The expected texts are taken before sortBy moves the rows, as the numbers in
            // expected refer to the present order.
            for (int row : expected)
                expectedRows << rowTexts(row);
            sortBy(column, order);
            QStringList sortedRows;
            for (int row = 0; row < list->RowCount(); ++row)
                sortedRows << rowTexts(row);
            EXPECT_EQ(sortedRows, expectedRows);
        }
    }
}

// Memos are kept packed in blocks of the row store: short ones fill a block
// and go on in the next, a very long one gets room of its own, and each reads
// back whole and in its own row, also after a rebuild.
TEST_F(RegisterBuilder, MemosOfEveryLengthReadBackWhole)
{
    // An empty memo, short ones and three very long ones, with a short one at the end to show that
    // packing goes on properly after them. The long ones use different letters, so text from a
    // neighbour would stand out, and the "ü" takes more than one byte in UTF-8.
    const QString memos[] = {QString(),
                             QStringLiteral("short"),
                             QString(20000, QLatin1Char('x')) + QStringLiteral("end"),
                             QString(20000, QLatin1Char('y')),
                             QString(40000, QLatin1Char('z')) + QStringLiteral("ü"),
                             QStringLiteral("after the long one")};
    QList<int> ids;
    for (const QString &memo : memos) {
        Entry e;
        e.account = a;
        e.withdrawal = 1.0;
        // A null memo is not assigned, so the entry keeps its initial value. The cell is still
        // compared with QString(), which Qt treats as equal to an empty text.
        if (!memo.isNull())
            e.memo = memo;
        ids << givenEntry(e);
    }
    // The second pass builds over a list that already holds all these memos.
    for (int pass = 0; pass < 2; ++pass) {
        build(a);
        for (int i = 0; i < ids.size(); ++i)
            EXPECT_EQ(cell(ids[i], c.memo), memos[i]) << "pass " << pass << ", memo " << i;
    }
    // A refreshed transaction's memo is written again with the others kept.
    exec(QStringLiteral("UPDATE Transactions SET Memo = 'changed' WHERE ID = ?"), {ids[1]});
    refresh(a, ids[1]);
    EXPECT_EQ(cell(ids[1], c.memo), QStringLiteral("changed"));
    // The longest memo and the one after it are read again, since they were stored behind the one
    // that changed.
    EXPECT_EQ(cell(ids[4], c.memo), memos[4]);
    EXPECT_EQ(cell(ids[5], c.memo), memos[5]);
}
