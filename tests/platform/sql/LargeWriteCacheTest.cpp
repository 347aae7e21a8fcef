#include "platform/sql/LargeWriteCache.h"
#include "platform/sql/SqlDatabase.h"

#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

long long cacheSize(sqldb::Database &db)
{
    auto rs = db.select(QStringLiteral("PRAGMA cache_size"));
    return rs ? rs->fieldAt(0).int64Value() : 0;
}

} // namespace

TEST(LargeWriteCache, WidensTheCacheForTheWriteAndGivesItBack)
{
    sqldb::Database db;
    db.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
    ASSERT_TRUE(db.createDatabaseFile());
    const long long before = cacheSize(db);
    {
        sqldb::LargeWriteCache cache(db);
        EXPECT_LE(cacheSize(db), -sqldb::LargeWriteCache::kGrowthKiB); // KiB, at least the room to grow
        // The error a failed statement left is still there when the write ends.
        EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO Missing VALUES (1)")));
    }
    EXPECT_TRUE(db.error());
    EXPECT_EQ(cacheSize(db), before);

    // A cache already larger, set in pages, is left as it is.
    ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA cache_size = 1000000")));
    {
        sqldb::LargeWriteCache cache(db);
        EXPECT_EQ(cacheSize(db), 1000000);
        EXPECT_FALSE(db.error());
    }
    EXPECT_EQ(cacheSize(db), 1000000);

    // Without a connection nothing is done.
    sqldb::Database closed;
    { sqldb::LargeWriteCache cache(closed); }
    EXPECT_FALSE(closed.error());
}

namespace {

long long tempStore(sqldb::Database &db)
{
    auto rs = db.select(QStringLiteral("PRAGMA temp_store"));
    return rs ? rs->fieldAt(0).int64Value() : -1;
}

} // namespace

TEST(IndexSortRuns, SortsInRunsOnDiskOnlyForAPlainFileOutsideATransactionAndPutsTheSettingsBack)
{
    sqldb::Database db;
    db.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
    ASSERT_TRUE(db.createDatabaseFile());
    ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA cache_size = -65536")));
    const long long store = tempStore(db);
    {
        sqldb::IndexSortRuns runs(db);
        EXPECT_EQ(tempStore(db), 1); // FILE
        EXPECT_EQ(cacheSize(db), -sqldb::IndexSortRuns::kRunKiB);
        // An index built meanwhile is whole, and a failure stays reported.
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, K INTEGER)")));
        ASSERT_TRUE(db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                              "WHERE i < 200000) INSERT INTO T (K) SELECT (i * 7919) % 100003 FROM n")));
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE INDEX TK ON T (K)")));
        EXPECT_FALSE(db.execute(QStringLiteral("INSERT INTO Missing VALUES (1)")));
    }
    EXPECT_TRUE(db.error());
    EXPECT_EQ(tempStore(db), store);
    EXPECT_EQ(cacheSize(db), -65536);
    {
        auto check = db.select(QStringLiteral("PRAGMA integrity_check"));
        ASSERT_TRUE(check && !check->eof());
        EXPECT_EQ(check->fieldAt(0).stringValue(), QStringLiteral("ok"));
    }

    // A cache already smaller than a run is left as it is.
    ASSERT_TRUE(db.execute(QStringLiteral("PRAGMA cache_size = -1000")));
    {
        sqldb::IndexSortRuns runs(db);
        EXPECT_EQ(tempStore(db), 1);
        EXPECT_EQ(cacheSize(db), -1000);
    }
    EXPECT_EQ(tempStore(db), store);

    // Inside a transaction nothing is changed (the engine would refuse).
    ASSERT_TRUE(db.execute(QStringLiteral("BEGIN")));
    {
        sqldb::IndexSortRuns runs(db);
        EXPECT_EQ(tempStore(db), store);
    }
    ASSERT_TRUE(db.execute(QStringLiteral("ROLLBACK")));

    // An encrypted file keeps its keys out of temporary files.
    sqldb::Database locked;
    locked.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("locked.cqd")));
    locked.setEncryptionKey("secret");
    ASSERT_TRUE(locked.createDatabaseFile());
    ASSERT_TRUE(locked.execute(QStringLiteral("PRAGMA cache_size = -65536")));
    {
        sqldb::IndexSortRuns runs(locked);
        EXPECT_EQ(tempStore(locked), store);
        EXPECT_EQ(cacheSize(locked), -65536);
    }

    // Without a connection nothing is done.
    sqldb::Database closed;
    { sqldb::IndexSortRuns runs(closed); }
    EXPECT_FALSE(closed.error());
}
