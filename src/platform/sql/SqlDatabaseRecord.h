/*
 * Collects the column values for one new row. The typed setters go through setColumn(), which
 * takes the value as a QVariant, so setting a name again replaces its value whatever type it had
 * before. columns() hands out the list by reference, valid while the record lives.
 */
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

namespace sqldb {

// A row to insert: column names with their values, kept in the order they were set.
class DatabaseRecord final
{
public:
    void setColumn(const QString &name, const QVariant &value);
    void setText(const QString &name, const QString &value) { setColumn(name, value); }
    void setInteger(const QString &name, qint64 value) { setColumn(name, value); }
    void setDouble(const QString &name, double value) { setColumn(name, value); }
    void setBoolean(const QString &name, bool value) { setColumn(name, value); }
    void setDate(const QString &name, const QDate &value) { setColumn(name, value); }
    void setDateTime(const QString &name, const QDateTime &value) { setColumn(name, value); }
    // The invalid QVariant keeps the column listed, unlike a column never set.
    void setNull(const QString &name) { setColumn(name, QVariant()); }

    const std::vector<std::pair<QString, QVariant>> &columns() const { return m_columns; }
    bool isEmpty() const { return m_columns.empty(); }

private:
    std::vector<std::pair<QString, QVariant>> m_columns;
};

} // namespace sqldb
