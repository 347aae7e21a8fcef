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
