/*
 * Runs prepared statements directly on the engine for bulk work: Statement writes with changing
 * values, RowCursor reads rows. Both prepare in their constructor, finalize in their destructor
 * and report into the Database they refer to, which therefore has to outlive them with its
 * connection open. A Statement is run either by execute() with a list or by typed binds followed
 * by run(), both ending in step(), which resets it for the next round. A RowCursor keeps its first
 * failure and gives no more rows after it.
 */
#include "platform/sql/SqlStatement.h"

#include "platform/sql/SqlDatabase.h"

#include <sqlite3.h>

#include <QDate>

#include <utility>

namespace sqldb {

namespace {

// The engine's last message, left in db's error state with code.
void keepFailure(Database &db, int code)
{
    const char *message = db.handle() ? sqlite3_errmsg(db.handle()) : nullptr;
    db.setError(code, message ? QString::fromUtf8(message) : QString());
}

// sql prepared on db; null when that failed, the failure left in db's error
// state.
sqlite3_stmt *prepared(Database &db, const QString &sql)
{
    if (!db.handle()) {
        db.setError(SQLITE_MISUSE, QStringLiteral("The database is not connected."));
        return nullptr;
    }
    sqlite3_stmt *stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db.handle(), utf8.constData(), -1, &stmt, nullptr);
    // Text holding no statement, such as a lone comment, prepares with SQLITE_OK but yields null;
    // it is reported as SQLITE_MISUSE so that a null result always comes with an error.
    if (rc != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        keepFailure(db, rc == SQLITE_OK ? SQLITE_MISUSE : rc);
        return nullptr;
    }
    return stmt;
}

} // namespace

Statement::Statement(Database &db, const QString &sql)
    : m_db(db)
    , m_sql(sql)
    , m_stmt(prepared(db, sql))
{
    // Sized once, one buffer per placeholder. Growing the list later could move bytes that the
    // engine still points to.
    if (m_stmt)
        m_texts.resize(static_cast<size_t>(sqlite3_bind_parameter_count(m_stmt)));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool Statement::fail(int code)
{
    keepFailure(m_db, code);
    return false;
}

bool Statement::execute(const Params &params)
{
    if (!m_stmt) {
        m_db.setError(SQLITE_MISUSE, QStringLiteral("The statement is not prepared."));
        return false;
    }
    // SQLite refuses to bind to a statement in mid-run, so the reset comes first. Clearing the
    // bindings also lets go of pointers into m_texts from typed binds.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    const int wanted = sqlite3_bind_parameter_count(m_stmt);
    // Checked up front because a placeholder without a value would silently run as NULL.
    if (wanted != params.size()) {
        m_db.setError(SQLITE_RANGE,
                      QStringLiteral("The statement takes %1 value(s) but %2 were given.").arg(wanted).arg(params.size()));
        return false;
    }
    for (int i = 0; i < wanted; ++i) {
        const int rc = bindValue(m_stmt, i + 1, params.at(i));
        if (rc != SQLITE_OK)
            return fail(rc);
    }
    return step();
}

bool Statement::step()
{
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(m_stmt);
    if (rc != SQLITE_DONE) {
        // The message is taken before the reset, while it still belongs to the failed step.
        fail(rc);
        sqlite3_reset(m_stmt);
        return false;
    }
    sqlite3_reset(m_stmt);
    m_db.clearError();
    return true;
}

void Statement::bound(int code)
{
    // Binds return nothing, so the first refusal is held for run() to report; later ones do not
    // overwrite it.
    if (code != SQLITE_OK && m_bindFailure == SQLITE_OK)
        m_bindFailure = code;
}

void Statement::bindNull(int index)
{
    if (m_stmt)
        bound(sqlite3_bind_null(m_stmt, index));
}

void Statement::bind(int index, int value)
{
    if (m_stmt)
        bound(sqlite3_bind_int(m_stmt, index, value));
}

void Statement::bind(int index, qint64 value)
{
    if (m_stmt)
        bound(sqlite3_bind_int64(m_stmt, index, value));
}

void Statement::bind(int index, double value)
{
    if (m_stmt)
        bound(sqlite3_bind_double(m_stmt, index, value));
}

QByteArray *Statement::keptText(int index)
{
    // Placeholders count from 1 and buffers from 0: index 3 uses m_texts[2]. An unprepared
    // statement has no buffers, so each index ends here before the engine is called.
    if (index < 1 || static_cast<size_t>(index) > m_texts.size()) {
        bound(SQLITE_RANGE);
        return nullptr;
    }
    return &m_texts[static_cast<size_t>(index - 1)];
}

void Statement::bindKept(int index, const QByteArray &bytes)
{
    // The engine reads the bytes where they are kept, until they are bound again.
    bound(sqlite3_bind_text(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_STATIC));
}

void Statement::bind(int index, const QString &text)
{
    if (QByteArray *kept = keptText(index)) {
        // Refilling the buffer may move its bytes, so it has to be bound again before the next
        // step.
        utf8Into(text, *kept);
        bindKept(index, *kept);
    }
}

void Statement::bind(int index, const QDate &date)
{
    if (QByteArray *kept = keptText(index)) {
        sqlDateInto(date, *kept);
        bindKept(index, *kept);
    }
}

bool Statement::run()
{
    if (!m_stmt) {
        m_db.setError(SQLITE_MISUSE, QStringLiteral("The statement is not prepared."));
        return false;
    }
    // The exchange also clears the failure, so one refused value fails this run and not the next.
    // The statement is not stepped.
    if (const int failure = std::exchange(m_bindFailure, SQLITE_OK); failure != SQLITE_OK)
        return fail(failure);
    return step();
}

RowCursor::RowCursor(Database &db, const QString &sql)
    : m_db(db)
    , m_stmt(prepared(db, sql))
    , m_failed(m_stmt == nullptr)
{
}

RowCursor::~RowCursor()
{
    sqlite3_finalize(m_stmt);
}

// m_failed is not cleared again, not even by rewind(); after a failure a new cursor is needed.
void RowCursor::fail(int code)
{
    keepFailure(m_db, code);
    m_failed = true;
}

void RowCursor::bind(int index, qint64 value)
{
    if (!m_stmt || m_failed)
        return;
    if (const int rc = sqlite3_bind_int64(m_stmt, index, value); rc != SQLITE_OK)
        fail(rc);
}

void RowCursor::rewind()
{
    // A failure of the last step was kept when it happened; the reset repeats it.
    if (m_stmt && !m_failed)
        sqlite3_reset(m_stmt);
}

bool RowCursor::next()
{
    if (!m_stmt || m_failed)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    // The end of the rows clears the error state, so a caller can tell it from a failure by
    // failed() or by the database.
    if (rc == SQLITE_DONE)
        m_db.clearError();
    else
        fail(rc);
    return false;
}

qint64 RowCursor::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double RowCursor::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

bool RowCursor::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

const char *RowCursor::text(int column) const
{
    return reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
}

QByteArrayView RowCursor::bytes(int column) const
{
    // The data is fetched before its size, the order SQLite asks for. A blob of length zero also
    // gives a null pointer and thus an empty view; isNull() tells it from NULL.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

} // namespace sqldb
