#include "store/DeferredIndexes.h"

#include "platform/sql/KeptError.h"
#include "store/AppDatabase.h"

#include <QRegularExpression>

namespace {

struct OwnIndex
{
    QString name;
    QString create;  // as the program runs it
    QString defined; // as the file keeps it: the engine drops "IF NOT EXISTS"
};

QList<OwnIndex> ownIndexesOf(const QString &table)
{
    static const QRegularExpression named(QStringLiteral("^CREATE INDEX IF NOT EXISTS (\\w+) ON (\\w+) "));
    QList<OwnIndex> out;
    for (const QString &statement : AppDatabase::IndexCreateStatements()) {
        const QRegularExpressionMatch match = named.match(statement);
        if (!match.hasMatch() || match.captured(2) != table)
            continue;
        QString defined = statement;
        defined.remove(QStringLiteral("IF NOT EXISTS "));
        out << OwnIndex{match.captured(1), statement, defined};
    }
    return out;
}

// The largest id of the table: never fewer than its rows, so a file with
// deleted rows only keeps its indexes more often.
qint64 rowsHeld(AppDatabase &db, const QString &table)
{
    // table is one of the program's own table names, never data.
    auto rs = db.select(QStringLiteral("SELECT IFNULL(MAX(ID), 0) FROM %1").arg(table));
    if (!rs || rs->eof())
        return -1;
    return rs->fieldAt(0).int64Value();
}

bool definedAs(AppDatabase &db, const OwnIndex &index, const QString &table)
{
    auto rs = db.select(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ? AND "
                                       "tbl_name = ?"),
                        {index.name, table});
    return rs && !rs->eof() && rs->fieldAt(0).stringValue() == index.defined;
}

} // namespace

DeferredIndexes::DeferredIndexes(AppDatabase &db, const QString &table, qint64 rows)
    : m_db(db)
{
    if (rows < kMinRows || !db.isConnected() || !db.inTransaction())
        return;
    const QList<OwnIndex> indexes = ownIndexesOf(table);
    if (indexes.isEmpty())
        return;
    sqldb::KeptError kept(db);
    const qint64 held = rowsHeld(db, table);
    if (held < 0 || rows < held)
        return;
    for (const OwnIndex &index : indexes) {
        if (!definedAs(db, index, table))
            continue;
        // The name is the program's own, never data.
        if (!db.execute(QStringLiteral("DROP INDEX %1").arg(index.name)))
            break;
        m_dropped << index.create;
    }
}

void DeferredIndexes::BuildFailsafe(const std::function<void()> &between)
{
    const QStringList dropped = m_dropped;
    m_dropped.clear();
    for (qsizetype i = 0; i < dropped.size(); ++i) {
        if (i > 0 && between)
            between();
        m_db.SqlExecuteFailsafe(dropped.at(i), false);
    }
}
