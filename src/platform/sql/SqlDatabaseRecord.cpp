/*
 * Replaces or appends a column by a linear, case-insensitive search: "Name" then "NAME" leaves one
 * entry, still spelled "Name".
 */
#include "platform/sql/SqlDatabaseRecord.h"

namespace sqldb {

void DatabaseRecord::setColumn(const QString &name, const QVariant &value)
{
    for (auto &column : m_columns) {
        if (column.first.compare(name, Qt::CaseInsensitive) == 0) {
            column.second = value;
            return;
        }
    }
    m_columns.emplace_back(name, value);
}

} // namespace sqldb
