// The cash-flow engine over small data files, checked against plain SQL sums.
#include "reports/engine/CashFlowEngine.h"

#include "StoreFixture.h"
#include "store/DatabaseException.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace Reporting;

namespace {

// A small set of books shared by the engine tests. The categories form a chain, home over
// utilities over water, so a roll-up can be told from a full climb to the top; salary stands apart
// as the income side.
class CashFlowEngine : public NewDataFile
{
protected:
    void SetUp() override
    {
        NewDataFile::SetUp();
        // Order matters here: travel needs the id of euro, and each lower category needs the id of
        // the one above it.
        euro = givenCurrency(QStringLiteral("XEU"), 1.5);
        checking = givenAccount(QStringLiteral("Checking"));
        travel = givenAccount(QStringLiteral("Travel"), 0, 0.0, euro);
        savings = givenAccount(QStringLiteral("Savings"));
        home = givenCategory(QStringLiteral("HomeX"));
        utilities = givenCategory(QStringLiteral("Utilities"), home);
        water = givenCategory(QStringLiteral("Water"), utilities);
        salary = givenCategory(QStringLiteral("SalaryX"), -1, false);
        // Salary is the one category these tests mark as tax related, which is what the tax filter
        // test relies on.
        exec(QStringLiteral("UPDATE Accounts SET TaxRelated = 1 WHERE ID = ?"), {salary});
        alice = givenPayee(QStringLiteral("Alice"));
        bob = givenPayee(QStringLiteral("Bob"));
    }

    // Adds one transaction and returns its id, so split lines can be hung on it. An empty QVariant
    // for the withdrawal or the deposit marks the side that is not used.
    int tx(int account, QVariant category, QVariant withdrawal, QVariant deposit, QVariant payee = {},
           const QString &date = QStringLiteral("2024-03-10"))
    {
        Tx t;
        t.account = account;
        t.category = category;
        t.withdrawal = withdrawal;
        t.deposit = deposit;
        t.date = date;
        const int id = givenTransaction(t);
        // The payee is written by a second statement, and just when one was given; otherwise the
        // row stays without a payee.
        if (payee.isValid())
            exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {payee, id});
        return id;
    }

    // What one call hands back. The engine adds to the entries, income and expense it is given, so
    // each run starts from a fresh set.
    struct Run
    {
        CashFlowTotals totals;
        QList<CashFlowEntry> entries;
        Money income;
        Money expense;
    };
    Run run(int subtotal, CashFlowOptions options = {}, QString period = QStringLiteral("2024-03-01:2024-03-31"),
            QList<int> payees = {kAllRowId})
    {
        Run r;
        // No account id is in this list, and that is what keeps transfers out of the results.
        QList<int> categories{home, utilities, water, salary};
        r.totals = DetermineCashFlow(*db, period, subtotal, {checking, travel, savings}, payees, categories,
                                     r.entries, r.income, r.expense, options);
        return r;
    }

    int euro = 0, checking = 0, travel = 0, savings = 0;
    int home = 0, utilities = 0, water = 0, salary = 0;
    int alice = 0, bob = 0;
};

TEST_F(CashFlowEngine, SumsEqualPlainSqlOverTransfersSplitsAndRates)
{
    tx(checking, home, 100.0, {}, alice);
    tx(checking, home, {}, 30.0, bob); // a refund lowers the expense
    tx(travel, water, 30.0, {}, alice); // 30 at 1.5 counts 20
    tx(checking, salary, {}, 1000.0);   // no payee: still counts with "<All>"
    tx(checking, savings, 250.0, {});   // a transfer: its category is an account
    // The transaction itself has no category; its 80 is shared out over the two split lines, 50
    // and 30.
    const int split = tx(checking, {}, 80.0, {}, bob);
    givenSplit(split, utilities, 50.0, {});
    givenSplit(split, savings, 30.0, {}, 1.2); // the transfer line of the split
    tx(checking, home, 999.0, {}, alice, QStringLiteral("2024-04-01")); // outside the period

    const Run r = run(SubtotalCategory);
    // 100 spent less the 30 refunded.
    EXPECT_EQ(r.totals.value(home), Money::fromWhole(-70));
    EXPECT_EQ(r.totals.value(water), Money::fromWhole(-20));
    EXPECT_EQ(r.totals.value(utilities), Money::fromWhole(-50));
    EXPECT_EQ(r.totals.value(salary), Money::fromWhole(1000));
    EXPECT_EQ(r.totals.count(), 4);
    // 70 + 20 + 50. The refund has lowered this sum and does not show up in the income.
    EXPECT_EQ(r.expense, Money::fromWhole(-140));
    EXPECT_EQ(r.income, Money::fromWhole(1000));
    // Two rows for home and one each for water, salary and the utilities split line. Both
    // transfers and the April row leave no entry.
    EXPECT_EQ(r.entries.size(), 5);

    // The same sums in SQL: converted by the account's currency, transfers
    // left out because no account is among the categories.
    const double sql = scalar(QStringLiteral(
        "SELECT SUM(x) FROM ("
        " SELECT COALESCE(-T.Withdrawal, T.Deposit) / CASE WHEN A.CurrencyID = ? THEN 1.5 ELSE 1 END AS x"
        " FROM Transactions T JOIN Accounts A ON A.ID = T.AccountID"
        " WHERE T.CategoryID IN (?,?,?,?) AND T.TransactionDate BETWEEN '2024-03-01' AND '2024-03-31'"
        " UNION ALL SELECT COALESCE(-S.Withdrawal, S.Deposit) FROM Splits S JOIN Transactions T ON T.ID = "
        "S.TransactionID WHERE S.CategoryID IN (?,?,?,?) AND T.TransactionDate BETWEEN '2024-03-01' AND "
        "'2024-03-31')"),
                                {euro, home, utilities, water, salary, home, utilities, water, salary})
                             .toDouble();
    // Adding up the keyed totals must give 1000 - 70 - 20 - 50 = 860, the same as the SQL sum and
    // as income plus expense, which is negative.
    Money sum;
    for (int key : r.totals.keys())
        sum += r.totals.value(key);
    EXPECT_EQ(sum, Money::fromDouble(sql));
    EXPECT_EQ(sum, r.income + r.expense);
}

TEST_F(CashFlowEngine, ParentCategoryRollsUpOneLevelAndPayeeKeysByPayee)
{
    tx(checking, home, 10.0, {}, alice);
    tx(checking, utilities, 20.0, {}, alice);
    tx(checking, water, 40.0, {}, bob);
    tx(checking, water, 5.0, {});

    const Run parents = run(SubtotalParentCategory);
    // Home has no parent and keeps its own 10, then takes the 20 of utilities.
    EXPECT_EQ(parents.totals.value(home), Money::fromWhole(-30));
    // Water passes its 40 + 5 to utilities, and they go no further: home does not see them.
    EXPECT_EQ(parents.totals.value(utilities), Money::fromWhole(-45));
    EXPECT_FALSE(parents.totals.contains(water));

    const Run byPayee = run(SubtotalPayee);
    // Alice's 10 and 20 fall under one key although their categories differ.
    EXPECT_EQ(byPayee.totals.value(alice), Money::fromWhole(-30));
    EXPECT_EQ(byPayee.totals.value(bob), Money::fromWhole(-40));
    EXPECT_EQ(byPayee.totals.value(0), Money::fromWhole(-5)); // no payee

    // A payee list without "<All>" filters: the row without a payee drops out.
    const Run chosen = run(SubtotalPayee, {}, QStringLiteral("2024-03-01:2024-03-31"), {alice, bob});
    EXPECT_FALSE(chosen.totals.contains(0));
    // 10 + 20 + 40; the 5 without a payee is missing here as well as from the keys.
    EXPECT_EQ(chosen.expense, Money::fromWhole(-70));
}

TEST_F(CashFlowEngine, TaxAndExpenseFilters)
{
    tx(checking, home, 10.0, {});
    tx(checking, salary, {}, 500.0);

    const Run tax = run(SubtotalCategory, {.expensesOnly = false, .taxRelatedOnly = true});
    EXPECT_EQ(tax.totals.keys(), QList<int>{salary});
    // The tax filter removes the home row from the overall expense too, not just from the keyed
    // totals.
    EXPECT_EQ(tax.expense, Money());
    EXPECT_EQ(tax.income, Money::fromWhole(500));

    // This filter works differently from the tax one: salary loses its key and its entry, but the
    // income sum still holds it.
    const Run spending = run(SubtotalCategory, {.expensesOnly = true, .taxRelatedOnly = false});
    EXPECT_EQ(spending.totals.keys(), QList<int>{home});
    EXPECT_EQ(spending.entries.size(), 1);
    EXPECT_EQ(spending.income, Money::fromWhole(500)); // still counted in the totals
}

TEST_F(CashFlowEngine, ManyIdsGoThroughTheTemporaryTable)
{
    QList<int> payees;
    // One transaction around the loop spares SQLite a commit for each of the 1500 inserts.
    db->BeginTransactionFailsafe();
    for (int i = 0; i < 1500; ++i)
        payees.append(db->AddPayeeToDb(QStringLiteral("Payee %1").arg(i), false));
    db->CommitTransactionFailsafe();
    // Using the last id of the list shows that its tail is not cut off.
    tx(checking, home, 12.0, {}, payees.last());
    tx(checking, home, 7.0, {}, alice); // not ticked

    const Run r = run(SubtotalCategory, {}, QStringLiteral("2024-03-01:2024-03-31"), payees);
    EXPECT_EQ(r.totals.value(home), Money::fromWhole(-12));
    // The temporary tables are gone afterwards.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")).toInt(), 0);
}

// The id tables' life: a second list of a name while the first is alive is
// refused and leaves the first's rows alone; a table whose drop a statement
// still open refused holds no rows and goes with the next list made.
TEST_F(CashFlowEngine, AnIdTableLivesAsLongAsItsOwnerAndIsNeverShared)
{
    // in() supplies the rest of the condition after "WHERE ID", so the lambda reads back exactly
    // the accounts the id table selects.
    const auto ids = [this](const QString &in) {
        QList<int> found;
        for (RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE ID") + in +
                                                     QStringLiteral(" ORDER BY ID"));
             !rs->eof(); rs->moveNext())
            found << rs->fieldAt(0).integerValue();
        return found;
    };
    // Counts what the connection's temporary schema holds, so a leftover table shows up whatever
    // its name.
    const auto tables = [this] { return scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")).toInt(); };
    {
        // The inner block ends the owner's life, and the count after it checks that the table went
        // with it.
        ReportIdTable first(*db, QStringLiteral("Ids"), {checking, travel});
        EXPECT_THROW(ReportIdTable(*db, QStringLiteral("Ids"), {savings}), DatabaseException);
        // The refusal reaches the user's error list as well as being thrown.
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_TRUE(user->errors.first().message.contains(QStringLiteral("in use")))
            << user->errors.first().message.toStdString();
        EXPECT_EQ(ids(first.in()), (QList<int>{checking, travel}));
        EXPECT_EQ(tables(), 1);
    }
    EXPECT_EQ(tables(), 0);
    // Emptied so that the last check of this test speaks for the second half alone.
    user->errors.clear();

    // Declared outside the block so that the open statement outlives the id table.
    RecordSetPtr open;
    {
        ReportIdTable refused(*db, QStringLiteral("Ids"), {checking});
        open = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts"));
        // The statement must be stopped on a row: SQLite refuses to drop a table while a SELECT on
        // the same connection is unfinished, even one that reads another table.
        ASSERT_FALSE(open->eof());
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")).toInt(), 1);
    // Ends the read, so the next list is able to drop what was left behind.
    open.reset();
    {
        ReportIdTable next(*db, QStringLiteral("Ids"), {savings});
        EXPECT_EQ(ids(next.in()), QList<int>{savings});
        EXPECT_EQ(tables(), 1) << "the table left behind went";
    }
    EXPECT_EQ(tables(), 0);
    // The refused drop was not reported to the user either.
    EXPECT_TRUE(user->errors.isEmpty());
}

// A report of twelve months runs the same few statements each month: the
// connection keeps no more statements after a second build than after the
// first, and a statement the register ran before is still kept.
TEST_F(CashFlowEngine, AReportKeepsTheStatementsOfOthersPrepared)
{
    tx(checking, home, 10.0, {}, alice, QStringLiteral("2024-02-10"));
    tx(checking, home, 20.0, {}, bob, QStringLiteral("2024-05-10"));
    const auto held = [this] {
        QStringList texts;
        // Starting from null gives the first statement and null ends the walk, so this lists each
        // statement on the connection that has not been finalized.
        for (sqlite3_stmt *s = sqlite3_next_stmt(db->handle(), nullptr); s; s = sqlite3_next_stmt(db->handle(), s))
            texts << QString::fromUtf8(sqlite3_sql(s));
        return texts;
    };
    const QString registerRead = QStringLiteral("SELECT ID, TransactionDate FROM Transactions WHERE AccountID = ?");
    ASSERT_FALSE(db->SqlSelectFailsafe(registerRead, {checking})->eof());
    // The read is over, yet its statement is still there. Without this the check at the end would
    // prove nothing.
    ASSERT_TRUE(held().contains(registerRead));

    // Runs from December 2024 back to January 2024, so both the February and the May row fall
    // inside.
    const QStringList months = ReportDateRanges(PeriodLast12Months, QDate(2025, 1, 15), {}, {});
    ASSERT_EQ(months.size(), 12);
    // Entries, income and expense pile up over the twelve calls, but the returned totals belong to
    // one month each, so adding them counts no row twice: 10 + 20 spent gives -30.
    const auto build = [&] {
        QList<CashFlowEntry> entries;
        Money income;
        Money expense;
        Money total;
        for (const QString &month : months) {
            const CashFlowTotals totals = DetermineCashFlow(*db, month, SubtotalPayee, {checking, savings},
                                                            {alice, bob}, {home, utilities}, entries, income, expense);
            for (int key : totals.keys())
                total += totals.value(key);
        }
        return total;
    };
    EXPECT_EQ(build(), Money::fromWhole(-30));
    // Taken after the first build, so the statements a report needs are already in the count and a
    // second build may add none.
    const qsizetype afterOne = held().size();
    EXPECT_EQ(build(), Money::fromWhole(-30));
    EXPECT_EQ(held().size(), afterOne);
    EXPECT_TRUE(held().contains(registerRead));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master")).toInt(), 0);
}

TEST_F(CashFlowEngine, CallsAccumulateEntriesAndTotals)
{
    tx(checking, home, 10.0, {}, {}, QStringLiteral("2024-02-10"));
    // A time after the date must not push the row out of its period.
    tx(checking, home, 20.0, {}, {}, QStringLiteral("2024-03-10 08:30:00"));
    QList<CashFlowEntry> entries;
    Money income, expense;
    const QList<int> cats{home};
    DetermineCashFlow(*db, QStringLiteral("2024-03-01:2024-03-31"), 0, {checking}, {0}, cats, entries, income,
                      expense);
    DetermineCashFlow(*db, QStringLiteral("2024-02-01:2024-02-29"), 0, {checking}, {0}, cats, entries, income,
                      expense);
    ASSERT_EQ(entries.size(), 2);
    // Entries follow the order of the calls, not of the dates: March was asked for first.
    EXPECT_EQ(entries[0].amount, Money::fromWhole(-20));
    EXPECT_EQ(entries[1].amount, Money::fromWhole(-10));
    EXPECT_EQ(expense, Money::fromWhole(-30));
}

TEST(ReportPeriods, RangesFromToday)
{
    const QDate today(2024, 3, 15);
    EXPECT_EQ(ReportDateRanges(PeriodThisMonth, today, {}, {}), QStringList{"2024-03-01:2024-03-31"});
    EXPECT_EQ(ReportDateRanges(PeriodLastMonth, today, {}, {}), QStringList{"2024-02-01:2024-02-29"});
    // Whole months, newest first, leaving out the one today falls in.
    EXPECT_EQ(ReportDateRanges(PeriodLast3Months, today, {}, {}),
              (QStringList{"2024-02-01:2024-02-29", "2024-01-01:2024-01-31", "2023-12-01:2023-12-31"}));
    const QStringList twelve = ReportDateRanges(PeriodLast12Months, QDate(2010, 1, 20), {}, {});
    ASSERT_EQ(twelve.size(), 12);
    EXPECT_EQ(twelve.first(), "2009-12-01:2009-12-31");
    EXPECT_EQ(twelve.last(), "2009-01-01:2009-01-31");
    // Stepping back from the 31st still gives the whole month before, across the turn of the year.
    EXPECT_EQ(ReportDateRanges(PeriodLastMonth, QDate(2024, 1, 31), {}, {}), QStringList{"2023-12-01:2023-12-31"});
    EXPECT_EQ(ReportDateRanges(PeriodCustomRange, today, QDate(2012, 1, 1), QDate(2012, 3, 31)),
              QStringList{"2012-01-01:2012-03-31"});
    // The list runs backwards, so the span takes its start from the last range and its end from
    // the first.
    EXPECT_EQ(ReportSpan(ReportDateRanges(PeriodLast3Months, today, {}, {})), "2023-12-01:2024-02-29");
}

} // namespace
