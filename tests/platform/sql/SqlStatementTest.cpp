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

    sqldb::Statement insert(db, QStringLiteral("INSERT INTO T (Name, Day) VALUES (?, ?)"));
    ASSERT_TRUE(insert.isPrepared());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(insert.execute({QStringLiteral("row %1").arg(i), QDate(2024, 1, 1 + i)}));
        EXPECT_EQ(db.lastRowId(), i + 1);
    }
    // A failing row leaves the code and message, and the statement stays usable.
    EXPECT_FALSE(insert.execute({QVariant(), QVariant()}));
    EXPECT_EQ(db.errorCode() & 0xff, 19); // SQLITE_CONSTRAINT
    EXPECT_FALSE(db.errorMessage().isEmpty());
    EXPECT_FALSE(insert.execute({QStringLiteral("too few")}));
    EXPECT_TRUE(insert.execute({QStringLiteral("again"), QVariant()}));
    EXPECT_FALSE(db.error());
    auto rs = db.select(QStringLiteral("SELECT COUNT(*), MAX(Day) FROM T"));
    EXPECT_EQ(rs->fieldAt(0).integerValue(), 4);
    EXPECT_EQ(rs->fieldAt(1).stringValue(), QStringLiteral("2024-01-03"));

    sqldb::Statement broken(db, QStringLiteral("INSERT INTO Missing VALUES (?)"));
    EXPECT_FALSE(broken.isPrepared());
    EXPECT_TRUE(db.error());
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
