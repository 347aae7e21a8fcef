#pragma once

#include "platform/sql/SqlBinding.h"

#include <QByteArray>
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

} // namespace sqldb
