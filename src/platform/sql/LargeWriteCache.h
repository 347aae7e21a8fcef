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

// Has the index builds that run while it lives sort their keys in runs of a
// few MiB instead of all at once. The engine sorts an index's keys in memory
// in one go, looking at no interruption until the sort is done: on a table of
// a million rows that is a second and more in which a Cancel goes unheard.
// Sorted in runs written to the engine's own temporary files (owner-only and
// removed as they are opened), each run takes some tens of milliseconds, and
// the merge of the runs goes key by key, where an interruption is seen at
// once. The runs hold the keys in the clear, so an encrypted file keeps its
// sort in memory; so does a connection inside a transaction, which cannot
// change where its temporary data goes. Both settings are put back when it
// ends (a page cache larger than a run is lowered while it lives); failures are quietly ignored, and
// the error state is left as it was.
class IndexSortRuns final
{
public:
    explicit IndexSortRuns(Database &db);
    ~IndexSortRuns();
    IndexSortRuns(const IndexSortRuns &) = delete;
    IndexSortRuns &operator=(const IndexSortRuns &) = delete;

    // The size of a run: the engine writes one when its sort memory, as large
    // as the page cache, is full.
    static constexpr long long kRunKiB = 4 * 1024;

private:
    Database &m_db;
    bool m_inRuns = false;
    long long m_cacheBefore = 0;
    long long m_tempBefore = 0;
};

} // namespace sqldb
