#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppDatabase;

// Builds a table's indexes once after a large write instead of row by row.
// A key inserted into an index of a few hundred thousand keys lands on a page
// of its own (dates, payees and categories come in no order the index keeps),
// so the cost of every row grows with the table; building an index from the
// stored rows sorts the keys once and writes its pages in order.
//
// When a write is about to add at least as many rows as the table holds, the
// program's own indexes of the table are dropped inside the caller's
// transaction and built again by BuildFailsafe() before the commit. A
// rollback (a failure, a Cancel) brings them back as they were, with the rest
// of the file. Between the two, reads of the table find no index and scan it:
// a writer reads what it needs of the table before.
//
// Indexes the file holds under other names or definitions are left alone;
// dropping is quiet, and one that cannot be dropped is simply kept.
class DeferredIndexes final
{
public:
    // Inside the caller's open transaction (outside one it does nothing).
    // table: a table of the file, written by the program; rows: how many rows
    // the write is about to add.
    DeferredIndexes(AppDatabase &db, const QString &table, qint64 rows);
    DeferredIndexes(const DeferredIndexes &) = delete;
    DeferredIndexes &operator=(const DeferredIndexes &) = delete;

    // Whether indexes were dropped and wait for BuildFailsafe().
    bool Deferred() const { return !m_dropped.isEmpty(); }

    // Builds the dropped indexes again; call it before the commit. between
    // runs after each index but the last: a build of many rows takes a while,
    // and the caller's progress window should stay alive. A failure has been
    // shown and throws DatabaseException (the caller rolls back).
    void BuildFailsafe(const std::function<void()> &between = {});

    // Below this many new rows keeping the indexes costs too little to matter.
    // Above it, building them pays once the new rows are as many as the old:
    // a build reads the whole table, while keeping them current costs most
    // when a table is young (its new keys fall all over its indexes).
    static constexpr qint64 kMinRows = 2000;

private:
    AppDatabase &m_db;
    QStringList m_dropped; // the create statements of the dropped indexes
};
