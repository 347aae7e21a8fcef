#pragma once

#include <QHash>
#include <QString>

namespace sqldb {
class Field;
}

// Full category paths ("Top:Child:Grandchild") put together from Accounts rows
// read once, for lists that need many of them without a query per level. The
// rules are AppDatabase::GenerateCategoryName's: a parent that names no known
// row contributes an empty name, and a parent chain that loops in a damaged
// file ends at the first category met twice.
class CategoryPaths
{
public:
    // One row; parent is its ParentCategoryID column (NULL for a top level).
    void AddRow(qint64 id, const QString &name, const sqldb::Field &parent);
    QString Path(qint64 id) const;

private:
    struct Row
    {
        QString name;
        bool hasParent = false;
        qint64 parentId = 0;
    };
    QHash<qint64, Row> m_rows;
};
