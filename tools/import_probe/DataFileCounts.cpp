/*
 * Counts the rows in a data file's tables before and after an import and puts the differences into
 * words. The caller takes the first snapshot with CountRows; CheckRefusal takes the second and
 * hands both to ChangedCounts. Only a line that reports a refusal is compared.
 */
#include "DataFileCounts.h"

#include "store/AppDatabase.h"

#include <QStringList>

const char *const kStoredPartOfRefusedFile = "STORED PART OF A REFUSED FILE";

DataFileCounts CountRows(AppDatabase &db)
{
    DataFileCounts counts;
    QStringList tables;
    RecordSetPtr rs = db.SqlSelectFailsafe(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (; !rs->eof(); rs->moveNext())
        tables << rs->fieldAt(0).stringValue();
    // A table name cannot be a bound value; the names are the file's own,
    // quoted as identifiers.
    for (const QString &table : tables) {
        QString quoted = table;
        quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // COUNT(*) yields one row even for an empty table, so the field is read without an eof
        // test.
        counts.insert(table, db.SqlSelectFailsafe(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(quoted))
                                 ->fieldAt(0)
                                 .int64Value());
    }
    return counts;
}

QString CheckRefusal(const QString &line, AppDatabase &db, const DataFileCounts &before, bool &storedPart)
{
    if (!line.startsWith(QLatin1String("refused:")))
        return line;
    const QString changed = ChangedCounts(before, CountRows(db));
    if (changed.isEmpty())
        return line;
    // Set here but never cleared, so one flag can serve a whole run of files.
    storedPart = true;
    return line + QStringLiteral("; ") + QLatin1String(kStoredPartOfRefusedFile) + QStringLiteral(": ") + changed;
}

QString ChangedCounts(const DataFileCounts &before, const DataFileCounts &after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        // -1 stands for a table the first snapshot lacks, so even a new empty table shows, as
        // "Name -1 -> 0".
        const qint64 was = before.value(it.key(), -1);
        if (was != it.value())
            changed << QStringLiteral("%1 %2 -> %3").arg(it.key()).arg(was).arg(it.value());
    }
    // The loop above walks the later snapshot, so a table that has vanished is found only here.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            changed << QStringLiteral("%1 %2 -> gone").arg(it.key()).arg(it.value());
    }
    return changed.join(QStringLiteral(", "));
}
