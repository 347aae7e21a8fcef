#include "RegisterFixture.h"

namespace {

// Four entries of one account: D (older, uncleared +50), then C -5.00
// reconciled, B +25.00 cleared and A -10.00 uncleared, on the days 1 to 4 of
// March. Opening balance 40: balance 100.00 and cleared balance 60.00 after A.
class RegisterBalances : public RegisterFile
{
protected:
    void SetUp() override
    {
        RegisterFile::SetUp();
        acc = givenAccount(QStringLiteral("Checking"), 0, 40.0);
        d = entry(QStringLiteral("2024-03-01"), {}, 50.0, 0);
        cTx = entry(QStringLiteral("2024-03-02"), 5.0, {}, 2);
        bTx = entry(QStringLiteral("2024-03-03"), {}, 25.0, 1);
        aTx = entry(QStringLiteral("2024-03-04"), 10.0, {}, 0);
    }
    int entry(const QString &date, QVariant withdrawal, QVariant deposit, int status)
    {
        Entry e;
        e.account = acc;
        e.date = date;
        e.withdrawal = withdrawal;
        e.deposit = deposit;
        e.status = status;
        return givenEntry(e);
    }
    // Balance and cleared balance of the row showing the transaction.
    std::pair<std::string, std::string> shown(int tx) const
    {
        return {cell(tx, c.balance).toStdString(), cell(tx, c.clearedBalance).toStdString()};
    }
    std::pair<std::string, std::string> expected(double balance, double cleared) const
    {
        return {amount(balance).toStdString(), amount(cleared).toStdString()};
    }

    int acc = 0;
    int d = 0;
    int cTx = 0;
    int bTx = 0;
    int aTx = 0;
};

} // namespace

TEST_F(RegisterBalances, MatchHandComputedValuesInEveryOrderAndRange)
{
    struct Case
    {
        const char *name;
        int sortColumn;
        Qt::SortOrder order;
        QDate start;
    };
    const RegisterColumns cols = RegisterColumns::FromPreferences();
    const Case cases[] = {
        {"newest first", cols.date, Qt::DescendingOrder, QDate(1800, 1, 1)},
        {"oldest first", cols.date, Qt::AscendingOrder, QDate(1800, 1, 1)},
        {"by amount", cols.debit, Qt::AscendingOrder, QDate(1800, 1, 1)},
        {"by payee, descending", cols.payee, Qt::DescendingOrder, QDate(1800, 1, 1)},
        // D left out by the range: the others still count it.
        {"range from C", cols.date, Qt::DescendingOrder, QDate(2024, 3, 2)},
        {"range from C, ascending", cols.date, Qt::AscendingOrder, QDate(2024, 3, 2)},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        sortBy(k.sortColumn, k.order);
        build(acc, k.start);
        EXPECT_EQ(balances(acc), Money::fromWhole(100));
        EXPECT_EQ(shown(aTx), expected(100, 60));
        EXPECT_EQ(shown(bTx), expected(110, 60));
        EXPECT_EQ(shown(cTx), expected(85, 35));
        if (k.start.year() == 1800)
            EXPECT_EQ(shown(d), expected(90, 40));
        else
            EXPECT_EQ(rowOf(d), -1);
    }
}

TEST_F(RegisterBalances, LaterEntriesAndHiddenReconciledEntriesStillCount)
{
    const int later = entry(QStringLiteral("2024-05-01"), {}, 1000.0, 1);
    sortBy(c.date, Qt::DescendingOrder);
    // The range ends before the later entry, and C is hidden as reconciled.
    build(acc, QDate(1800, 1, 1), QDate(2024, 3, 31), true);
    ASSERT_EQ(rowOf(later), -1);
    ASSERT_EQ(rowOf(cTx), -1);
    EXPECT_EQ(balances(acc), Money::fromWhole(1100)); // the account's balance for the sidebar
    EXPECT_EQ(shown(aTx), expected(100, 60));
    EXPECT_EQ(shown(bTx), expected(110, 60));
    EXPECT_EQ(shown(d), expected(90, 40));
}

TEST_F(RegisterBalances, RowsOfOneDayFollowTheirDisplayedOrder)
{
    // Two more on A's day: a deposit sorts before withdrawals on one day.
    const int deposit = entry(QStringLiteral("2024-03-04"), {}, 7.0, 1);
    const int withdrawal = entry(QStringLiteral("2024-03-04"), 3.0, {}, 0);
    sortBy(c.date, Qt::DescendingOrder);
    build(acc);
    balances(acc);
    auto money = [this](int row, int column) {
        return Money::fromString(at(row, column).remove(QLatin1Char(',')));
    };
    // Top to bottom, each row's balance is the one above it less that row's amount.
    for (int row = 1; row < list->RowCount(); ++row) {
        const Money amountAbove = money(row - 1, c.debit) + money(row - 1, c.credit);
        EXPECT_EQ(money(row, c.balance), money(row - 1, c.balance) - amountAbove) << row;
    }
    EXPECT_EQ(at(0, c.balance), amount(104));
    EXPECT_LT(rowOf(withdrawal), rowOf(deposit));
}

TEST_F(RegisterBalances, TransferAtARateMovesTheReceivingAccountByTheConvertedAmount)
{
    const int savings = givenAccount(QStringLiteral("Savings"), 0, 10.0);
    Entry transfer;
    transfer.account = acc;
    transfer.category = savings;
    transfer.date = QStringLiteral("2024-03-05");
    transfer.withdrawal = 100.0;
    transfer.rate = 0.8;
    transfer.status2 = 1;
    const int tx = givenEntry(transfer);
    Entry own;
    own.account = savings;
    own.date = QStringLiteral("2024-03-06");
    own.deposit = 1500.0;
    const int big = givenEntry(own);

    sortBy(c.date, Qt::AscendingOrder);
    build(savings);
    EXPECT_EQ(balances(savings), Money::fromWhole(1590));
    EXPECT_EQ(shown(tx), expected(90, 90));
    EXPECT_EQ(shown(big), expected(1590, 90));
}

TEST_F(RegisterBalances, EmptyListWritesNothingAndAMarkedRowMovesOnlyClearedBalances)
{
    const int empty = givenAccount(QStringLiteral("Empty"), 0, 12.5);
    build(empty);
    EXPECT_EQ(balances(empty), Money::fromDouble(12.5));
    EXPECT_EQ(list->RowCount(), 0);

    sortBy(c.date, Qt::DescendingOrder);
    build(acc);
    balances(acc);
    // D marked cleared, as the list's check box and the file then say.
    exec(QStringLiteral("UPDATE Transactions SET Status = 1 WHERE ID = ?"), {d});
    list->SetCellCheck(rowOf(d), c.cleared, Qt::Checked);
    balances(acc);
    EXPECT_EQ(shown(aTx), expected(100, 110));
    EXPECT_EQ(shown(bTx), expected(110, 110));
    EXPECT_EQ(shown(cTx), expected(85, 85));
    EXPECT_EQ(shown(d), expected(90, 90));
}

TEST_F(RegisterBalances, AgreeWithTheAccountBalanceOnEveryKindOfEntry)
{
    // An investment account: only its cash counts; transfers at rates, split
    // lines, a split line whose transaction is gone and an entry without a date.
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6, 500.0);
    auto investment = [&](int action, QVariant category, QVariant withdrawal, QVariant deposit, int status) {
        Entry e;
        e.account = brokerage;
        e.date = QStringLiteral("2024-04-0%1").arg(action + 1);
        e.investment = true;
        e.action = action;
        e.category = category;
        e.withdrawal = withdrawal;
        e.deposit = deposit;
        e.status = status;
        return givenEntry(e);
    };
    investment(0, {}, 100.0, {}, 1);   // buy with cash
    investment(0, acc, 250.0, {}, 0);  // buy paid from another account
    investment(3, {}, 12.0, {}, 1);    // reinvested dividend
    // A reinvested dividend entered with its dividend: its total is the cash
    // the dividend leaves over, which the account holds.
    const int leftOver = investment(3, {}, 3.0, {}, 1);
    exec(QStringLiteral("UPDATE Transactions SET InvestmentDividend = 100 WHERE ID = ?"), {leftOver});
    investment(7, acc, {}, 40.0, 1);   // deposit from another account
    Entry in;
    in.account = acc;
    in.category = brokerage;
    in.date = QStringLiteral("2024-04-09");
    in.withdrawal = 33.333;
    in.rate = 1.1;
    in.status2 = 1;
    givenEntry(in);
    const int parent = entry(QStringLiteral("2024-04-10"), 20.0, {}, 0);
    givenSplitLine(parent, brokerage, 7.77, {}, {}, 0.9, 1);
    givenSplitLine(987654, brokerage, 5.0, {}, {}, {}, 1); // its transaction is gone
    Entry undated;
    undated.account = brokerage;
    undated.date = QStringLiteral("someday");
    undated.deposit = 3.0;
    givenEntry(undated);

    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        sortBy(c.date, order);
        build(brokerage);
        EXPECT_EQ(balances(brokerage), db->GetAccountBalance(brokerage, false));
        // The newest row shows the balances over everything.
        const int newest = order == Qt::AscendingOrder ? list->RowCount() - 1 : 0;
        EXPECT_EQ(at(newest, c.balance), amount(db->GetAccountBalance(brokerage, false).toDouble()));
        EXPECT_EQ(at(newest, c.clearedBalance), amount(db->GetAccountBalance(brokerage, true).toDouble()));
    }
    // Each day's last row shows the balance as of that day.
    sortBy(c.date, Qt::DescendingOrder);
    build(brokerage);
    balances(brokerage);
    EXPECT_EQ(cell(parent, c.balance), QString()); // not this register's row
    for (int row = 0; row < list->RowCount(); ++row) {
        const QDate day = QDate::fromString(list->CellTag(row, c.date).toString(), Qt::ISODate);
        if (row > 0 && list->CellTag(row - 1, c.date) == list->CellTag(row, c.date))
            continue;
        EXPECT_EQ(at(row, c.balance), amount(db->GetAccountBalance(brokerage, false, day).toDouble() + 3.0 + 5.0))
            << day.toString(Qt::ISODate).toStdString();
    }
}
