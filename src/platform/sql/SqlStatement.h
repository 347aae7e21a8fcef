#pragma once

#include "platform/sql/SqlBinding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

struct sqlite3_stmt;

namespace sqldb {

class Database;

// One statement that returns no rows, prepared once and run many times with
// new values, for writers of many rows (imports) that would otherwise pay for
// preparing the same text on every row. Failures are left in the database's
// error state, as every call of Database leaves them.
class Statement final
{
public:
    // Prepares sql on db; isPrepared() tells whether that worked.
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool isPrepared() const { return m_stmt != nullptr; }
    QString sql() const { return m_sql; }
    // Binds the values in placeholder order and runs the statement.
    bool execute(const Params &params);

    // The same without a list of values, for a statement run once per row of
    // a large write: each placeholder (1-based) is bound by its type, then
    // run() runs the statement. Every placeholder is bound again before each
    // run; a value the engine refused fails the run.
    void bindNull(int index);
    void bind(int index, int value);
    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bind(int index, const QString &text);
    void bind(int index, const QDate &date);
    bool run();

private:
    bool fail(int code);
    void bound(int code);
    bool step();
    QByteArray *keptText(int index);
    void bindKept(int index, const QByteArray &bytes);

    Database &m_db;
    QString m_sql;
    sqlite3_stmt *m_stmt = nullptr;
    int m_bindFailure = 0; // the first refused value since the last run
    // The bytes of the texts bound by type, one per placeholder: the engine
    // reads them in place instead of copying each row's values.
    std::vector<QByteArray> m_texts;
};

// One select stepped row by row, its columns read by their place, for a
// reader of many thousand rows that reads each value once: a record set would
// turn every value into a variant first, which costs more than the reading.
// A failure is left in the database's error state and ends the rows; the
// values read from a row hold until the next step.
class RowCursor final
{
public:
    RowCursor(Database &db, const QString &sql);
    ~RowCursor();
    RowCursor(const RowCursor &) = delete;
    RowCursor &operator=(const RowCursor &) = delete;

    bool isPrepared() const { return m_stmt != nullptr; }
    // A value for the select's parameter (from 1), bound before the first
    // step or after a rewind.
    void bind(int index, qint64 value);
    // Back before the first row, the bound values kept, to step again.
    void rewind();
    // True with a row to read; false after the last row or on a failure.
    bool next();
    bool failed() const { return m_failed; }

    // NULL reads as 0, as no text and as no bytes.
    qint64 integer(int column) const;
    double real(int column) const;
    bool isNull(int column) const;
    // The engine's text, ended by a NUL; null for NULL.
    const char *text(int column) const;
    // The stored bytes as they stand (text or blob), without a conversion.
    QByteArrayView bytes(int column) const;

private:
    void fail(int code);

    Database &m_db;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_failed = false;
};

} // namespace sqldb
