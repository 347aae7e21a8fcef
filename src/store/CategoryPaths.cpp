/*
 * Rows are held by id and a path is built by climbing from the category to its top level, so a
 * category's ancestors must be added before its path is asked for.
 */
#include "store/CategoryPaths.h"

#include "platform/sql/SqlRecordSet.h"

#include <QSet>
#include <QStringList>

void CategoryPaths::AddRow(qint64 id, const QString &name, const sqldb::Field &parent)
{
    m_rows.insert(id, Row{name, !parent.isNull(), parent.isNull() ? 0 : parent.int64Value()});
}

QString CategoryPaths::Path(qint64 id) const
{
    QStringList names;
    QSet<qint64> seen;
    qint64 current = id;
    while (!seen.contains(current)) {
        seen.insert(current);
        const auto row = m_rows.constFind(current);
        if (row == m_rows.constEnd()) {
            // A row "Food" whose parent is unknown gives ":Food".
            names.prepend(QString());
            break;
        }
        names.prepend(row->name);
        if (!row->hasParent)
            break;
        current = row->parentId;
    }
    return names.join(QLatin1Char(':'));
}
