/*
 * Checks that a connection keeps prepared statements and uses them again when the same SQL text
 * comes back, without mixing up values, rows or columns between runs. The tests use ordinary
 * execute() and select() calls and see the reuse from outside, by counting the statements SQLite
 * holds for the connection. A statement is free for reuse once its record set is gone, so the
 * order in which record sets are opened and dropped matters here. Tables are also dropped and
 * created anew under kept statements, and a connection is closed under an open one.
 */
#include "platform/sql/SqlDatabase.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>

#include <sqlite3.h>

namespace {

// UNIQUE on Name lets a test make an INSERT fail by its values alone. It does not apply to NULL,
// so rows without a name can be repeated.
struct GivenFile
{
    GivenFile()
    {
        db.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("kept.cqd")));
        EXPECT_TRUE(db.createDatabaseFile()) << db.errorMessage().toStdString();
        EXPECT_TRUE(db.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT UNIQUE, N INTEGER)")));
    }
    // The statements the connection holds, run or kept.
    int statements() const
    {
        int count = 0;
        // Passing null asks SQLite for the first statement of the connection and passing a
        // statement asks for the one after it; finalized statements are no longer listed.
        for (sqlite3_stmt *s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
            ++count;
        return count;
    }
    // Returns the first column of each row as text. The record set is dropped on return, which
    // leaves its statement to be kept. A failed select also gives an empty list, but records a
    // test failure with the database's message.
    QStringList names(const QString &sql, const sqldb::Params &params = {})
    {
        QStringList read;
        auto rs = db.select(sql, params);
        EXPECT_TRUE(rs) << db.errorMessage().toStdString();
        for (; rs && !rs->eof(); rs->moveNext())
            read << rs->fieldAt(0).stringValue();
        return read;
    }
    sqldb::Database db;
};

} // namespace

TEST(StatementCache, AStatementRunAgainReadsItsNewValuesAndTheRowsWrittenSince)
{
    GivenFile given;
    const QString insert = QStringLiteral("INSERT INTO T (Name, N) VALUES (?, ?)");
    const QString byN = QStringLiteral("SELECT Name FROM T WHERE N = ? ORDER BY Name");
    ASSERT_TRUE(given.db.execute(insert, {QStringLiteral("a"), 1}));
    EXPECT_EQ(given.names(byN, {1}), QStringList{QStringLiteral("a")});
    // By now both texts have been run once; running them again with other values must not raise
    // this number.
    const int held = given.statements();
    ASSERT_TRUE(given.db.execute(insert, {QStringLiteral("b"), 2}));
    ASSERT_TRUE(given.db.execute(insert, {QStringLiteral("c"), 1}));
    EXPECT_EQ(given.names(byN, {1}), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
    EXPECT_EQ(given.names(byN, {2}), QStringList{QStringLiteral("b")});
    EXPECT_TRUE(given.names(byN, {3}).isEmpty());
    // Run again, the statements are the ones kept, not more.
    EXPECT_EQ(given.statements(), held);

    // A statement that failed runs again with other values; a failing step
    // is reported each time.
    EXPECT_FALSE(given.db.execute(insert, {QStringLiteral("a"), 9}));
    EXPECT_EQ(given.db.errorCode() & 0xFF, SQLITE_CONSTRAINT);
    EXPECT_FALSE(given.db.execute(insert, {QStringLiteral("a"), 9}));
    EXPECT_TRUE(given.db.execute(insert, {QStringLiteral("d"), 9})) << given.db.errorMessage().toStdString();
    // With 1 the argument becomes -9223372036854775808, whose absolute value does not fit in 64
    // bits. The text itself is valid, so the error appears only when the row is computed, and
    // select() has to report it then.
    const QString overflow = QStringLiteral("SELECT abs(-9223372036854775807 - ?)");
    for (int run = 0; run < 2; ++run) {
        EXPECT_FALSE(given.db.select(overflow, {1}));
        EXPECT_TRUE(given.db.error());
    }
    // The same text as above, so the statement that just failed twice must now succeed: with 0 the
    // result is the largest 64-bit value.
    EXPECT_EQ(given.names(QStringLiteral("SELECT abs(-9223372036854775807 - ?)"), {0}),
              QStringList{QStringLiteral("9223372036854775807")});

    // A script runs every statement each time.
    const QString script = QStringLiteral("INSERT INTO T (N) VALUES (5); INSERT INTO T (N) VALUES (5);");
    ASSERT_TRUE(given.db.execute(script));
    ASSERT_TRUE(given.db.execute(script));
    // Two inserts in each of two runs make 4; a cache that kept only the first statement of the
    // text would give fewer.
    EXPECT_EQ(given.names(QStringLiteral("SELECT count(*) FROM T WHERE N = 5")), QStringList{QStringLiteral("4")});
}

TEST(StatementCache, TwoOpenCursorsOverOneTextEachReadTheirOwnRows)
{
    GivenFile given;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO T (Name, N) VALUES (?, ?)"),
                                     {QStringLiteral("n%1").arg(i), i % 2}));
    const QString byN = QStringLiteral("SELECT Name FROM T WHERE N = ? ORDER BY ID");
    given.names(byN, {0}); // the statement is kept
    auto even = given.db.select(byN, {0});
    // The first cursor is still using the statement for this text, so the second needs one of its
    // own; sharing it would rebind N and restart the rows under the first.
    auto odd = given.db.select(byN, {1});
    ASSERT_TRUE(even && odd);
    QStringList read;
    // Takes one row from each cursor in turn, so that any state the two shared would disturb the
    // order.
    while (!even->eof() || !odd->eof()) {
        if (!even->eof()) {
            read << even->fieldAt(0).stringValue();
            even->moveNext();
        }
        if (!odd->eof()) {
            read << odd->fieldAt(0).stringValue();
            odd->moveNext();
        }
    }
    EXPECT_EQ(read.join(QLatin1Char(',')), QStringLiteral("n0,n1,n2,n3,n4,n5"));
}

TEST(StatementCache, AKeptStatementLocksNoTableAndFollowsTheSchema)
{
    GivenFile given;
    // SQLite will not drop a table while a statement is still reading from it, so a kept statement
    // must have been reset before the DROP below.
    ASSERT_TRUE(given.db.execute(QStringLiteral("CREATE TEMP TABLE Ids (ID INTEGER)")));
    ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO temp.Ids VALUES (7)")));
    const QString read = QStringLiteral("SELECT * FROM temp.Ids");
    EXPECT_EQ(given.names(read), QStringList{QStringLiteral("7")});
    // A kept statement over the table is no open statement: the table goes.
    EXPECT_TRUE(given.db.execute(QStringLiteral("DROP TABLE IF EXISTS temp.Ids"))) << given.db.errorMessage().toStdString();
    EXPECT_FALSE(given.db.select(read));
    ASSERT_TRUE(given.db.execute(QStringLiteral("CREATE TEMP TABLE Ids (Name TEXT, ID INTEGER)")));
    ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO temp.Ids VALUES ('new', 8)")));
    auto rs = given.db.select(read);
    ASSERT_TRUE(rs);
    // The text is unchanged but the new table has two columns, so a column count remembered from
    // the first run would be wrong.
    EXPECT_EQ(rs->fieldCount(), 2);
    EXPECT_EQ(rs->field(QStringLiteral("Name")).stringValue(), QStringLiteral("new"));
}

TEST(StatementCache, KeepsFewStatementsAndACursorMayOutliveTheConnection)
{
    GivenFile given;
    for (int i = 0; i < 100; ++i)
        given.names(QStringLiteral("SELECT %1").arg(i));
    // Each of the 100 texts differs, so without a limit all of them would still be held.
    EXPECT_LE(given.statements(), 32);

    auto open = given.db.select(QStringLiteral("SELECT 1 UNION ALL SELECT 2"));
    ASSERT_TRUE(open);
    // The record set still holds a statement of this connection, and closing must leave it fit to
    // be destroyed.
    given.db.close();
    open.reset(); // its statement is finalized, not kept by a cache that is gone
    ASSERT_TRUE(given.db.connect());
    EXPECT_EQ(given.names(QStringLiteral("SELECT count(*) FROM T")), QStringList{QStringLiteral("0")});
}

// A kept statement whose table changed since it was prepared is prepared
// again by the engine: its record set reads the columns by their new names.
TEST(StatementCache, AStatementPreparedAgainReadsItsNewColumnNames)
{
    GivenFile given;
    ASSERT_TRUE(given.db.execute(QStringLiteral("CREATE TABLE U (A INTEGER, B TEXT)")));
    ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO U VALUES (1, 'b')")));
    const QString all = QStringLiteral("SELECT * FROM U");
    // Runs the text once so that its statement is kept with column A in first place.
    EXPECT_EQ(given.names(all), QStringList{QStringLiteral("1")});
    ASSERT_TRUE(given.db.execute(QStringLiteral("DROP TABLE U")));
    ASSERT_TRUE(given.db.execute(QStringLiteral("CREATE TABLE U (B TEXT, Extra TEXT, Count INTEGER)")));
    ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO U VALUES ('b', 'x', 2)")));
    auto rs = given.db.select(all);
    ASSERT_TRUE(rs) << given.db.errorMessage().toStdString();
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->fieldCount(), 3);
    // Names are checked both ways: the old column must be gone, and the new ones must be found at
    // their new positions.
    EXPECT_FALSE(rs->hasField(QStringLiteral("A")));
    EXPECT_EQ(rs->field(QStringLiteral("Count")).integerValue(), 2);
    EXPECT_EQ(rs->field(QStringLiteral("Extra")).stringValue(), QStringLiteral("x"));
    EXPECT_EQ(rs->field(QStringLiteral("B")).stringValue(), QStringLiteral("b"));
    EXPECT_EQ(rs->columnName(2), QStringLiteral("Count"));
}
