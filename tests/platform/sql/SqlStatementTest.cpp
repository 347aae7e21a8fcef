/*
 * Checks statements that are prepared once and run many times: Statement for writing rows and
 * RowCursor for reading them. A Statement takes its values either as a list given to execute() or
 * one by one through bind() followed by run(), and both ways must store the same thing. Failures
 * are reported through the Database the statement was prepared on, so its code is checked right
 * after the failing call. In each test the database is declared before its statements, which are
 * therefore destroyed while it still exists.
 */
#include "platform/sql/SqlDatabase.h"
#include "platform/sql/SqlStatement.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>

TEST(SqlStatement, RunsOnePreparedInsertForManyRowsAndReportsFailures)
{
    sqldb::Database db;
    db.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Day DATE)")));

    // The statement is prepared in the constructor, so the table has to exist by now; isPrepared()
    // tells whether that worked.
    sqldb::Statement insert(db, QStringLiteral("INSERT INTO T (Name, Day) VALUES (?, ?)"));
    ASSERT_TRUE(insert.isPrepared());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(insert.execute({QStringLiteral("row %1").arg(i), QDate(2024, 1, 1 + i)}));
        EXPECT_EQ(db.lastRowId(), i + 1);
    }
    // A failing row leaves the code and message, and the statement stays usable.
    EXPECT_FALSE(insert.execute({QVariant(), QVariant()}));
    // The low byte holds the primary code. An extended code such as 1299, the NOT NULL constraint,
    // is 5 * 256 + 19 and is reduced to 19, so the check holds with or without extended codes.
    EXPECT_EQ(db.errorCode() & 0xff, 19); // SQLITE_CONSTRAINT
    EXPECT_FALSE(db.errorMessage().isEmpty());
    EXPECT_FALSE(insert.execute({QStringLiteral("too few")}));
    EXPECT_TRUE(insert.execute({QStringLiteral("again"), QVariant()}));
    EXPECT_FALSE(db.error());
    auto rs = db.select(QStringLiteral("SELECT COUNT(*), MAX(Day) FROM T"));
    // Three rows from the loop and "again"; the two refused runs added nothing.
    EXPECT_EQ(rs->fieldAt(0).integerValue(), 4);
    // Days are stored as year-month-day text, whose alphabetical order is also date order, so MAX
    // finds the latest; the NULL day is ignored.
    EXPECT_EQ(rs->fieldAt(1).stringValue(), QStringLiteral("2024-01-03"));

    sqldb::Statement broken(db, QStringLiteral("INSERT INTO Missing VALUES (?)"));
    EXPECT_FALSE(broken.isPrepared());
    EXPECT_TRUE(db.error());
    // Running a statement that was never prepared returns false, so a caller that skipped
    // isPrepared() still learns of the failure.
    EXPECT_FALSE(broken.execute({1}));
}

TEST(SqlStatement, DatesAreStoredAsTheGeneralFormatterWritesThem)
{
    sqldb::Database db;
    db.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Day DATE)")));
    sqldb::Statement insert(db, QStringLiteral("INSERT INTO T (Day) VALUES (?)"));
    ASSERT_TRUE(insert.isPrepared());
    // Covers one-digit months and days, years of one, three and five digits, a negative year and
    // an invalid date, where padding or sign could differ from toSqlDate().
    const QDate dates[] = {QDate(2012, 5, 7),  QDate(2024, 12, 31), QDate(1999, 10, 1), QDate(999, 1, 2),
                           QDate(1, 1, 1),     QDate(9999, 12, 31), QDate(10000, 1, 1), QDate(-44, 3, 15),
                           QDate()};
    for (const QDate &date : dates) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        ASSERT_TRUE(insert.execute({date}));
        auto rs = db.select(QStringLiteral("SELECT Day FROM T WHERE ID = ?"), {db.lastRowId()});
        const QString stored = rs->fieldAt(0).stringValue();
        if (date.isValid())
            EXPECT_EQ(stored, sqldb::toSqlDate(date));
        else
            EXPECT_TRUE(stored.isEmpty());
    }
}

TEST(SqlStatement, ValuesBoundByTypeAreStoredAsAListOfValuesStoresThem)
{
    sqldb::Database db;
    db.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
    ASSERT_TRUE(db.createDatabaseFile());
    // V has no declared type, so SQLite stores each value in the class it was bound with and does
    // not convert it. NOT NULL also means that the empty string and the invalid date in the list
    // must be stored as something other than NULL.
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, V NOT NULL)")));
    sqldb::Statement insert(db, QStringLiteral("INSERT INTO T (V) VALUES (?)"));
    ASSERT_TRUE(insert.isPrepared());
    const QString longText = QString(300, u'x') + u'y';
    // These characters take two, three and four bytes in UTF-8, and the last is two units in a
    // QString, so a length counted in the wrong unit would show.
    const QString nonAscii = QStringLiteral("Caf\u00e9 \u20ac \U0001F600");
    const QVariant values[] = {QVariant(0),  QVariant(-7),       QVariant(qint64(1) << 40), QVariant(12.5),
                               QVariant(QString()), QVariant(QStringLiteral("Payee 12")), QVariant(nonAscii),
                               QVariant(longText),  QVariant(QDate(2024, 2, 29)),        QVariant(QDate())};
    for (const QVariant &value : values) {
        SCOPED_TRACE(value.toString().left(20).toStdString());
        ASSERT_TRUE(insert.execute({value}));
        const qint64 listed = db.lastRowId();
        // Picks the bind() overload for the type held in the variant; strings take the default
        // branch.
        switch (value.typeId()) {
        case QMetaType::Int: insert.bind(1, value.toInt()); break;
        case QMetaType::LongLong: insert.bind(1, value.toLongLong()); break;
        case QMetaType::Double: insert.bind(1, value.toDouble()); break;
        case QMetaType::QDate: insert.bind(1, value.toDate()); break;
        default: insert.bind(1, value.toString()); break;
        }
        ASSERT_TRUE(insert.run());
        // The types are compared as well because SQLite finds 1 equal to 1.0, so an integer stored
        // as a real would pass the second test alone.
        auto rs = db.select(QStringLiteral("SELECT typeof(a.V) = typeof(b.V), a.V = b.V FROM T a, T b "
                                           "WHERE a.ID = ? AND b.ID = ?"),
                            {listed, db.lastRowId()});
        EXPECT_EQ(rs->fieldAt(0).integerValue(), 1);
        EXPECT_EQ(rs->fieldAt(1).integerValue(), 1);
    }

    // A refused value fails the run with the engine's code; the statement
    // stays usable, and a row the table refuses fails as execute() fails.
    insert.bind(2, 1); // no second placeholder
    // A valid value bound afterwards does not make up for the refused one: the failure is
    // remembered until run() reports it.
    insert.bind(1, 5);
    EXPECT_FALSE(insert.run());
    EXPECT_EQ(db.errorCode(), 25); // SQLITE_RANGE
    // Placeholders count from 1, so 0 is refused too. The run above has used up the earlier
    // refusal, and this failure is a new one.
    insert.bind(0, QStringLiteral("no placeholder 0"));
    insert.bind(1, QDate(2024, 1, 1));
    EXPECT_FALSE(insert.run());
    EXPECT_EQ(db.errorCode(), 25);
    insert.bindNull(1);
    EXPECT_FALSE(insert.run());
    EXPECT_EQ(db.errorCode() & 0xff, 19); // SQLITE_CONSTRAINT
    insert.bind(1, QStringLiteral("after"));
    EXPECT_TRUE(insert.run());
    EXPECT_FALSE(db.error());
    auto rs = db.select(QStringLiteral("SELECT V FROM T WHERE ID = ?"), {db.lastRowId()});
    EXPECT_EQ(rs->fieldAt(0).stringValue(), QStringLiteral("after"));
}

TEST(SqlStatement, ARowCursorRunsAgainOverNewBoundValues)
{
    sqldb::Database db;
    db.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, Name TEXT)")));
    ASSERT_TRUE(db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                                          "INSERT INTO T (ID, Name) SELECT i, 'row ' || i FROM n")));
    sqldb::RowCursor cursor(db, QStringLiteral("SELECT ID, Name FROM T WHERE ID BETWEEN ? AND ?"));
    ASSERT_TRUE(cursor.isPrepared());
    const auto ids = [&cursor](qint64 from, qint64 to, int stopAfter) {
        // Rewinding comes first because SQLite refuses to bind values to a statement that has been
        // stepped and not reset.
        cursor.rewind();
        cursor.bind(1, from);
        cursor.bind(2, to);
        QList<qint64> read;
        // The limit is tested before next(), so a run that stops early does not step to a row it
        // would then drop.
        while (read.size() < stopAfter && cursor.next())
            read << cursor.integer(0);
        return read;
    };
    // A run left part way starts again from its first row under new values.
    EXPECT_EQ(ids(3, 9, 2), (QList<qint64>{3, 4}));
    EXPECT_EQ(ids(15, 17, 10), (QList<qint64>{15, 16, 17}));
    // The range goes past the last ID, 20, so the cursor ends after three rows, well before the
    // limit of 10.
    EXPECT_EQ(ids(18, 40, 10), (QList<qint64>{18, 19, 20}));
    // Running out of rows ends the loop above without counting as a failure.
    EXPECT_FALSE(cursor.failed());
}
