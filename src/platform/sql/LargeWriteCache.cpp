#include "platform/sql/LargeWriteCache.h"

#include "platform/sql/KeptError.h"
#include "platform/sql/SqlDatabase.h"

#include <algorithm>

namespace sqldb {

namespace {

bool readNumber(Database &db, const QString &pragma, long long &value)
{
    auto rs = db.select(pragma);
    if (!rs || rs->eof())
        return false;
    value = rs->fieldAt(0).int64Value();
    return true;
}

// A pragma takes no bound values; the setting is always a whole number the
// program computed itself, written as digits.
QString cacheSizeStatement(long long setting)
{
    return QStringLiteral("PRAGMA cache_size = %1").arg(setting);
}

} // namespace

LargeWriteCache::LargeWriteCache(Database &db)
    : m_db(db)
{
    if (!db.isConnected())
        return;
    KeptError kept(db);
    long long setting = 0;
    long long pageSize = 0;
    long long pageCount = 0;
    if (!readNumber(db, QStringLiteral("PRAGMA cache_size"), setting) ||
        !readNumber(db, QStringLiteral("PRAGMA page_size"), pageSize) ||
        !readNumber(db, QStringLiteral("PRAGMA page_count"), pageCount) || pageSize <= 0)
        return;
    // A negative setting is a size in KiB, a positive one a number of pages.
    const long long currentKiB = setting < 0 ? -setting : setting * pageSize / 1024;
    const long long wantedKiB = std::min(pageCount * pageSize / 1024 + kGrowthKiB, kCeilingKiB);
    if (wantedKiB <= currentKiB)
        return;
    if (db.execute(cacheSizeStatement(-wantedKiB))) {
        m_widened = true;
        m_before = setting;
    }
}

LargeWriteCache::~LargeWriteCache()
{
    if (!m_widened || !m_db.isConnected())
        return;
    KeptError kept(m_db);
    m_db.execute(cacheSizeStatement(m_before));
}

IndexSortRuns::IndexSortRuns(Database &db)
    : m_db(db)
{
    if (!db.isConnected() || db.inTransaction() || !db.encryptionKey().isEmpty())
        return;
    KeptError kept(db);
    if (!readNumber(db, QStringLiteral("PRAGMA cache_size"), m_cacheBefore) ||
        !readNumber(db, QStringLiteral("PRAGMA temp_store"), m_tempBefore))
        return;
    // temp_store 1 is FILE.
    if (!db.execute(QStringLiteral("PRAGMA temp_store = 1")))
        return;
    m_inRuns = true;
    // A negative setting is a size in KiB, a positive one a number of pages.
    long long pageSize = 0;
    if (m_cacheBefore >= 0 && !readNumber(db, QStringLiteral("PRAGMA page_size"), pageSize))
        return;
    const long long cacheKiB = m_cacheBefore < 0 ? -m_cacheBefore : m_cacheBefore * pageSize / 1024;
    if (cacheKiB > kRunKiB)
        db.execute(cacheSizeStatement(-kRunKiB));
}

IndexSortRuns::~IndexSortRuns()
{
    if (!m_inRuns || !m_db.isConnected())
        return;
    KeptError kept(m_db);
    m_db.execute(cacheSizeStatement(m_cacheBefore));
    m_db.execute(QStringLiteral("PRAGMA temp_store = %1").arg(m_tempBefore));
}

} // namespace sqldb
