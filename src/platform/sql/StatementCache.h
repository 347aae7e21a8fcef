#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqldb {

// The statements a connection ran last, kept prepared and reset for their
// next run: a select the refresh after every edit runs again is not parsed
// and planned again each time. A statement in use is not kept, so two
// cursors over the same text each have their own. The engine prepares a kept
// statement again by itself when the schema changed since.
class StatementCache
{
public:
    explicit StatementCache(sqlite3 *db) : m_db(db) {}
    ~StatementCache();
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // A kept statement of exactly this text, taken out of the cache; or the
    // first statement of the text, prepared, with *rest at the text after it
    // (the end for a kept one). Null with the engine's code in *code on
    // failure; an empty text gives SQLITE_OK and null.
    sqlite3_stmt *take(const QByteArray &sql, int *code, const char **rest = nullptr);
    // Puts a statement taken before back, reset and without its values; the
    // oldest one kept goes when the cache is full.
    void give(const QByteArray &sql, sqlite3_stmt *stmt);

    int keptCount() const { return int(m_kept.size()); }
    static constexpr int kMostKept = 32;

private:
    sqlite3 *m_db;
    // The least recently used first.
    std::vector<std::pair<QByteArray, sqlite3_stmt *>> m_kept;
};

} // namespace sqldb
