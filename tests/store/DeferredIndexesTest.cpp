#include "StoreFixture.h"

#include "store/DeferredIndexes.h"

namespace {

class DeferredIndexesTest : public NewDataFile
{
protected:
    // Rows of one account over a few years, in the order a statement gives them.
    void givenRows(int account, int count)
    {
        const bool own = !db->inTransaction();
        if (own)
            db->BeginTransactionFailsafe();
        for (int i = 0; i < count; ++i)
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, "
                                                  "CategoryID, Withdrawal) VALUES (?, ?, ?, ?, 1)"),
                                   {account, QDate(2020, 1, 1).addDays(i % 900), 1 + i % 50, 100 + i % 7}, false);
        if (own)
            db->CommitTransactionFailsafe();
    }

    int counted(const QString &sql, const sqldb::Params &values = {}) { return scalar(sql, values).toInt(); }
};

// Many rows into a table that holds few: its indexes are gone while the rows
// go in and come back as they were, holding every row, when built again.
TEST_F(DeferredIndexesTest, ManyRowsDropTheIndexesUntilTheyAreBuiltAgain)
{
    const QStringList created = indexesOf(QStringLiteral("Transactions"));
    ASSERT_EQ(created.size(), 3);
    const QStringList splitIndexes = indexesOf(QStringLiteral("Splits"));
    givenRows(1, 500);

    db->BeginTransactionFailsafe();
    DeferredIndexes indexes(*db, QStringLiteral("Transactions"), 3000);
    EXPECT_TRUE(indexes.Deferred());
    EXPECT_TRUE(indexesOf(QStringLiteral("Transactions")).isEmpty());
    EXPECT_EQ(indexesOf(QStringLiteral("Splits")), splitIndexes); // another table's are kept
    givenRows(2, 3000);
    indexes.BuildFailsafe();
    EXPECT_FALSE(indexes.Deferred());
    db->CommitTransactionFailsafe();

    EXPECT_EQ(indexesOf(QStringLiteral("Transactions")), created);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(counted(QStringLiteral("SELECT COUNT(*) FROM Transactions INDEXED BY TransactionsAccountDate "
                                     "WHERE AccountID = 2 AND TransactionDate >= ?"),
                      {QDate(2020, 1, 1)}),
              3000);
    EXPECT_EQ(counted(QStringLiteral("SELECT COUNT(*) FROM Transactions INDEXED BY TransactionsPayee "
                                     "WHERE PayeeID = 7")),
              70);
    EXPECT_TRUE(user->errors.isEmpty());
}

// A failed or cancelled write rolls back, and the indexes with it; so does a
// write that ends without building them.
TEST_F(DeferredIndexesTest, ARollbackBringsTheIndexesBackAsTheyWere)
{
    const QStringList created = indexesOf(QStringLiteral("Transactions"));
    db->BeginTransactionFailsafe();
    DeferredIndexes indexes(*db, QStringLiteral("Transactions"), 3000);
    ASSERT_TRUE(indexes.Deferred());
    givenRows(1, 3000);
    db->RollbackTransactionFailsafe();
    EXPECT_EQ(indexesOf(QStringLiteral("Transactions")), created);
    EXPECT_EQ(counted(QStringLiteral("SELECT COUNT(*) FROM Transactions")), 0);
    EXPECT_EQ(scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// Where building costs more than it saves, or the indexes are not the
// program's own, they stay and are kept current row by row.
TEST_F(DeferredIndexesTest, IndexesStayWhereBuildingThemWouldNotPay)
{
    givenRows(1, 10000);
    exec(QStringLiteral("DROP INDEX TransactionsPayee"));
    exec(QStringLiteral("CREATE INDEX TransactionsPayee ON Transactions (PayeeID, AccountID)"));
    const QStringList held = indexesOf(QStringLiteral("Transactions"));
    struct Case
    {
        const char *name;
        QString table;
        qint64 rows;
        bool inTransaction;
        int dropped;
    };
    const Case cases[] = {
        {"few rows", QStringLiteral("Splits"), DeferredIndexes::kMinRows - 1, true, 0},
        {"fewer than the table holds", QStringLiteral("Transactions"), 9999, true, 0},
        {"no transaction", QStringLiteral("Transactions"), 10000, false, 0},
        {"a table without own indexes", QStringLiteral("Payees"), 100000, true, 0},
        // The file's own definition of TransactionsPayee is not the program's.
        {"as many as the table holds", QStringLiteral("Transactions"), 10000, true, 2},
    };
    for (const Case &c : cases) {
        if (c.inTransaction)
            db->BeginTransactionFailsafe();
        const QStringList before = indexesOf(c.table);
        DeferredIndexes indexes(*db, c.table, c.rows);
        EXPECT_EQ(indexes.Deferred(), c.dropped > 0) << c.name;
        EXPECT_EQ(indexesOf(c.table).size(), before.size() - c.dropped) << c.name;
        if (c.dropped > 0) {
            EXPECT_EQ(indexesOf(c.table), held.filter(QStringLiteral("TransactionsPayee"))) << c.name;
        }
        indexes.BuildFailsafe();
        EXPECT_EQ(indexesOf(c.table), before) << c.name;
        if (c.inTransaction)
            db->CommitTransactionFailsafe();
    }
    EXPECT_FALSE(db->error());
    EXPECT_TRUE(user->errors.isEmpty());
}

} // namespace
