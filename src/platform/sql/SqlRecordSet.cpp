/*
 * Steps a prepared select row by row, turns its values into C++ types and writes changes of the
 * current row back with SQL of its own. moveNext() drives the statement and sets the end flag,
 * which field reads and row edits check before touching the row. Changes wait in m_pending until
 * update() sends them through Database::execute(), and meanwhile fieldAt() prefers them to the
 * values read. Errors go to the Database behind m_db, which is not owned and has to outlive the
 * use of the set.
 */
#include "platform/sql/SqlRecordSet.h"

#include "platform/sql/SqlDatabase.h"
#include "platform/sql/StatementCache.h"

#include <sqlite3.h>

namespace sqldb {

QString Field::stringValue() const
{
    if (isNull())
        return QString();
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", not
    // "0.30000000000000004".
    if (m_value.typeId() == QMetaType::Double) {
        // Print doubles without a spurious exponent or trailing zeros.
        return QString::number(m_value.toDouble(), 'g', 15);
    }
    return m_value.toString();
}

qint64 Field::int64Value() const
{
    if (isNull())
        return 0;
    switch (m_value.typeId()) {
    case QMetaType::LongLong:
        return m_value.toLongLong();
    case QMetaType::Double:
        return static_cast<qint64>(m_value.toDouble());
    // Pending values of other types, such as int, come this way too. A whole number is tried first
    // because a double cannot hold every 64-bit integer; "12.7" fails there, is read as a double
    // and is cut to 12.
    default: {
        // Text is read as SQLite would: its leading number.
        const QString text = m_value.toString().trimmed();
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        const double real = text.toDouble(&ok);
        return ok ? static_cast<qint64>(real) : 0;
    }
    }
}

double Field::doubleValue() const
{
    if (isNull())
        return 0.0;
    bool ok = false;
    const double value = m_value.toDouble(&ok);
    return ok ? value : 0.0;
}

bool Field::booleanValue() const
{
    if (isNull())
        return false;
    if (m_value.typeId() == QMetaType::QString) {
        const QString text = m_value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return text.toDouble() != 0.0;
    }
    return m_value.toDouble() != 0.0;
}

QDate Field::dateValue() const
{
    return dateTimeValue().date();
}

QDateTime Field::dateTimeValue() const
{
    if (isNull())
        return QDateTime();
    const QString text = m_value.toString().trimmed();
    QDateTime result = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Text in another form keeps only its date: "2024-03-05 10:20" becomes midnight of 2024-03-05.
    // If the first ten characters are no date either, the result stays invalid.
    if (!result.isValid()) {
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            result = QDateTime(date, QTime(0, 0));
    }
    return result;
}

RecordSet::RecordSet(Database *db, sqlite3_stmt *stmt, QString sql, Params params,
                     std::weak_ptr<StatementCache> cache, QByteArray text)
    : m_db(db)
    , m_stmt(stmt)
    , m_cache(std::move(cache))
    , m_text(std::move(text))
    , m_sql(std::move(sql))
    , m_params(std::move(params))
{
    // The flag starts as true in the class; left so, the first moveNext() would return at once.
    m_eof = false;
}

// Read after the first step: a kept statement whose tables changed since it
// was prepared is prepared again by that step, and may name other columns.
void RecordSet::readColumnNames()
{
    m_columns.clear();
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(sqlite3_column_name(m_stmt, i)).toUpper();
        // The first of several equal names wins: in "SELECT a.ID, b.ID" the name ID leads to index
        // 0, and the second column is reached by fieldAt(1).
        if (!m_columns.contains(name))
            m_columns.insert(name, i);
    }
    m_columnsRead = true;
}

RecordSet::~RecordSet()
{
    close();
}

void RecordSet::close()
{
    if (m_stmt) {
        // The lock fails once the cache is gone; the set is then the last owner of the statement
        // and finalizes it. Clearing m_stmt afterwards makes a second close() harmless, such as
        // the one from the destructor.
        if (const std::shared_ptr<StatementCache> cache = m_cache.lock())
            cache->give(m_text, m_stmt);
        else
            sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_eof = true;
}

void RecordSet::moveNext()
{
    // Stepping a finished statement again would make SQLite restart the select from its first row,
    // so the end is final.
    if (!m_stmt || m_eof)
        return;
    m_editing = false;
    m_pending.clear();
    const int rc = sqlite3_step(m_stmt);
    if (!m_columnsRead)
        readColumnNames();
    if (rc == SQLITE_ROW) {
        m_db->clearError();
        return;
    }
    // A failed step ends the rows just as the last row does; a caller tells the two apart by the
    // database's error state.
    m_eof = true;
    if (rc == SQLITE_DONE)
        m_db->clearError();
    else
        m_db->setError(rc, QString::fromUtf8(sqlite3_errmsg(m_db->handle())));
}

int RecordSet::recordCount() const
{
    // Wraps the select as a subquery with the same values, leaving this cursor where it stands.
    // The result is -1 on failure, and the database's error state is then that of the count.
    auto counter = m_db->select(QStringLiteral("SELECT count(*) FROM (%1)").arg(m_sql), m_params);
    if (!counter || counter->eof())
        return -1;
    return counter->fieldAt(0).integerValue();
}

int RecordSet::fieldCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString RecordSet::columnName(int index) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, index)) : QString();
}

int RecordSet::indexOf(const QString &name) const
{
    return m_columns.value(name.toUpper(), -1);
}

bool RecordSet::hasField(const QString &name) const
{
    return indexOf(name) >= 0;
}

Field RecordSet::field(const QString &name) const
{
    return fieldAt(indexOf(name));
}

Field RecordSet::fieldAt(int index) const
{
    // An unknown name arrives from field() as index -1 and gives a NULL field, as does a closed or
    // finished set.
    if (!m_stmt || m_eof || index < 0 || index >= fieldCount())
        return Field();
    for (const auto &[column, value] : m_pending) {
        if (column == index)
            return Field(value);
    }
    return Field(columnValue(m_stmt, index));
}

QByteArrayView RecordSet::textAt(int index) const
{
    if (!m_stmt || m_eof || index < 0 || index >= fieldCount())
        return {};
    // The text is asked for before its length, because that call may convert the value and the
    // length has to be that of the converted UTF-8. Pending changes are not seen here.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index));
    return text ? QByteArrayView(text, sqlite3_column_bytes(m_stmt, index)) : QByteArrayView();
}

// Finds the table and key of the current row by the columns' origin names, so an alias does not
// matter: "SELECT ID AS K" still works. Expressions have no origin and are passed over, as is a
// NULL key, for instance from an outer join. The first integer key found decides the table.
bool RecordSet::locateRow(QString &table, qint64 &rowId)
{
    if (!m_stmt || m_eof) {
        m_db->setError(SQLITE_MISUSE, QStringLiteral("There is no current record."));
        return false;
    }
    const int count = fieldCount();
    for (int i = 0; i < count; ++i) {
        const char *origin = sqlite3_column_origin_name(m_stmt, i);
        const char *tableName = sqlite3_column_table_name(m_stmt, i);
        if (!origin || !tableName)
            continue;
        const QString column = QString::fromUtf8(origin);
        const bool isKey = column.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0
            || column.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0;
        if (isKey && sqlite3_column_type(m_stmt, i) == SQLITE_INTEGER) {
            table = QString::fromUtf8(tableName);
            rowId = sqlite3_column_int64(m_stmt, i);
            return true;
        }
    }
    m_db->setError(SQLITE_MISUSE, QStringLiteral("The record set has no ID column to edit by."));
    return false;
}

bool RecordSet::edit()
{
    QString table;
    qint64 rowId = 0;
    // The table and id are dropped here; the call only checks early that update() will be able to
    // name the row.
    if (!locateRow(table, rowId))
        return false;
    m_editing = true;
    m_pending.clear();
    m_db->clearError();
    return true;
}

void RecordSet::setField(const QString &name, const QVariant &value)
{
    const int index = indexOf(name);
    if (index < 0)
        return;
    // A field set twice keeps one entry with the later value, so update() names each column once.
    // Values set before edit() are lost, as it clears the list.
    for (auto &[column, pending] : m_pending) {
        if (column == index) {
            pending = value;
            return;
        }
    }
    m_pending.emplace_back(index, value);
}

bool RecordSet::update()
{
    if (!m_editing) {
        m_db->setError(SQLITE_MISUSE, QStringLiteral("The record is not being edited."));
        return false;
    }
    QString table;
    qint64 rowId = 0;
    if (!locateRow(table, rowId))
        return false;
    if (m_pending.empty()) {
        m_editing = false;
        m_db->clearError();
        return true;
    }
    QStringList assignments;
    Params values;
    for (const auto &[index, value] : m_pending) {
        const char *origin = sqlite3_column_origin_name(m_stmt, index);
        const char *tableName = sqlite3_column_table_name(m_stmt, index);
        // Only columns of the table that supplied the key can be written; a computed column or one
        // from a joined table is refused before any SQL runs.
        if (!origin || !tableName || table != QString::fromUtf8(tableName)) {
            m_db->setError(SQLITE_MISUSE, QStringLiteral("The field %1 cannot be updated.").arg(columnName(index)));
            return false;
        }
        assignments << quoteIdentifier(QString::fromUtf8(origin)) + QStringLiteral(" = ?");
        values << value;
    }
    // The id is bound last, to match the WHERE placeholder. Setting NAME and AGE in row 7 binds
    // name, age, 7. As the row is looked up by rowid, an ID column has to be the table's alias for
    // it. One arg() call fills both places, so a percent sign in a name is not taken for a
    // placeholder.
    values << rowId;
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                            .arg(quoteIdentifier(table), assignments.join(QStringLiteral(", ")));
    if (!m_db->execute(sql, values))
        return false;
    // m_pending is kept, so fieldAt() goes on giving the written values until the next move or
    // edit().
    m_editing = false;
    return true;
}

bool RecordSet::deleteRecord()
{
    QString table;
    qint64 rowId = 0;
    if (!locateRow(table, rowId))
        return false;
    // The pending changes are dropped even if the delete fails. The cursor does not move; the
    // caller goes on with moveNext().
    m_pending.clear();
    m_editing = false;
    return m_db->execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdentifier(table)), {rowId});
}

} // namespace sqldb
