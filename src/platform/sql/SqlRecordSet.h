#pragma once

#include "platform/sql/SqlBinding.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

struct sqlite3_stmt;

namespace sqldb {

class Database;
class StatementCache;

// One column value of the current row. A NULL reads as the empty value of the
// asked type (0, 0.0, empty text, false, null date).
class Field final
{
public:
    Field() = default;
    explicit Field(QVariant value) : m_value(std::move(value)) {}

    bool isNull() const { return !m_value.isValid() || m_value.isNull(); }
    QVariant value() const { return m_value; }
    QString stringValue() const;
    qint64 int64Value() const;
    int integerValue() const { return static_cast<int>(int64Value()); }
    double doubleValue() const;
    bool booleanValue() const;
    QDate dateValue() const;
    QDateTime dateTimeValue() const;

private:
    QVariant m_value;
};

// A forward cursor over the rows of a select. The current row can be edited,
// updated and deleted when the select reads one table and includes its ID
// (or rowid) column.
class RecordSet final
{
public:
    // Reads nothing yet: the first moveNext() steps to the first row. The
    // statement goes back to cache (when it still stands) as the set closes.
    RecordSet(Database *db, sqlite3_stmt *stmt, QString sql, Params params,
              std::weak_ptr<StatementCache> cache = {}, QByteArray text = {});
    ~RecordSet();
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;

    bool eof() const { return m_eof; }
    void moveNext();
    // Counts the rows of the whole select (it runs the select once more).
    int recordCount() const;

    int fieldCount() const;
    QString columnName(int index) const;
    bool hasField(const QString &name) const;
    Field field(const QString &name) const;
    Field fieldAt(int index) const;
    // The column's value of the row as read, as UTF-8 text (empty for NULL),
    // without a copy: valid until the next moveNext(). For readers of many
    // rows of one text column.
    QByteArrayView textAt(int index) const;

    // Editing follows edit, setField..., update. Failures set the error state
    // of the database that produced the record set and return false.
    bool edit();
    void setField(const QString &name, const QVariant &value);
    bool update();
    bool deleteRecord();
    void close();

private:
    int indexOf(const QString &name) const;
    void readColumnNames();
    bool locateRow(QString &table, qint64 &rowId);

    Database *m_db;
    sqlite3_stmt *m_stmt;
    std::weak_ptr<StatementCache> m_cache;
    QByteArray m_text;
    QString m_sql;
    Params m_params;
    bool m_eof = true;
    QHash<QString, int> m_columns; // upper-cased name -> index
    bool m_columnsRead = false;
    bool m_editing = false;
    std::vector<std::pair<int, QVariant>> m_pending;
};

} // namespace sqldb
