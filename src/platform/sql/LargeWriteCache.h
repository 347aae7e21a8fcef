#pragma once

#include <QString>

namespace sqldb {

class Database;

// Widens the connection's page cache for one large write (an import of many
// rows) and gives it back when it ends. With the engine's default cache of
// about 2 MB, the indexes of a table of a few hundred thousand rows no longer
// fit: every row inserted then reads and writes index pages again, and the
// cost per row grows with the size of the file. The cache holds the whole
// file plus room for what the write adds, within a ceiling; the engine takes
// memory for it only as pages are used, and frees it when the size goes back.
//
// Neither the widening nor the return changes the error state the database
// reports, and failures of either are quietly ignored: the cache only makes
// the write faster.
class LargeWriteCache final
{
public:
    explicit LargeWriteCache(Database &db);
    ~LargeWriteCache();
    LargeWriteCache(const LargeWriteCache &) = delete;
    LargeWriteCache &operator=(const LargeWriteCache &) = delete;

    // The room for new pages beyond the file's size, and the ceiling, in KiB.
    static constexpr long long kGrowthKiB = 256 * 1024;
    static constexpr long long kCeilingKiB = 1024 * 1024;

private:
    Database &m_db;
    bool m_widened = false;
    long long m_before = 0; // the cache_size setting as it was
};

} // namespace sqldb
