/*
 * Lends out prepared statements by their exact text. take() removes a statement from the list,
 * making the caller its owner until give() returns it; those still listed are finalized with the
 * cache, which has to happen before the connection closes.
 */
#include "platform/sql/StatementCache.h"

#include <sqlite3.h>

#include <algorithm>

namespace sqldb {

StatementCache::~StatementCache()
{
    for (const auto &kept : m_kept)
        sqlite3_finalize(kept.second);
}

sqlite3_stmt *StatementCache::take(const QByteArray &sql, int *code, const char **rest)
{
    *code = SQLITE_OK;
    if (rest)
        *rest = sql.constData() + sql.size();
    const auto found = std::find_if(m_kept.rbegin(), m_kept.rend(), [&](const auto &kept) { return kept.first == sql; });
    if (found != m_kept.rend()) {
        sqlite3_stmt *stmt = found->second;
        // base() of a reverse iterator points one element further on, so the next one's base is
        // the element found.
        m_kept.erase(std::next(found).base());
        return stmt;
    }
    sqlite3_stmt *stmt = nullptr;
    *code = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, rest);
    if (*code != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return stmt;
}

void StatementCache::give(const QByteArray &sql, sqlite3_stmt *stmt)
{
    if (!stmt)
        return;
    // A statement whose last run failed, or one of another connection, is not kept.
    const bool sound = sqlite3_db_handle(stmt) == m_db && sqlite3_reset(stmt) == SQLITE_OK;
    // Two cursors over one text can both return theirs; the second is finalized.
    const bool twin = std::any_of(m_kept.begin(), m_kept.end(), [&](const auto &kept) { return kept.first == sql; });
    if (!sound || twin) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_clear_bindings(stmt);
    // Statements return at the back, so the front is the one unused longest.
    if (int(m_kept.size()) >= kMostKept) {
        sqlite3_finalize(m_kept.front().second);
        m_kept.erase(m_kept.begin());
    }
    m_kept.emplace_back(sql, stmt);
}

} // namespace sqldb
