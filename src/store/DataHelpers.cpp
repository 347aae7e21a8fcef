/*
 * Sends every failed record-set write down one path: a false return, or an error left on the
 * database, ends in FailSafe::ReportAndThrow. To change a row, call EditFailsafe, then setField,
 * then UpdateFailsafe.
 */
#include "store/DataHelpers.h"

namespace DataHelpers {

void EditFailsafe(sqldb::RecordSet &rs, AppDatabase &db)
{
    if (!rs.edit() || db.error())
        FailSafe::ReportAndThrow(db, QStringLiteral("Error editing record:"), QStringLiteral("EditFailsafe"),
                                 QString(), false);
}

void UpdateFailsafe(sqldb::RecordSet &rs, AppDatabase &db, bool commit)
{
    if (!rs.update() || db.error())
        FailSafe::ReportAndThrow(db, QStringLiteral("Error updating record:"), QStringLiteral("UpdateFailsafe"),
                                 QString(), false);
    // Reached only once the write has succeeded. With false nothing is committed here, so a caller
    // can group several writes under one commit.
    if (commit)
        db.CommitTransactionFailsafe();
}

void DeleteRecordFailsafe(sqldb::RecordSet &rs, AppDatabase &db, bool commit)
{
    if (!rs.deleteRecord() || db.error())
        FailSafe::ReportAndThrow(db, QStringLiteral("Error deleting record:"), QStringLiteral("DeleteRecord"),
                                 QString(), false);
    if (commit)
        db.CommitTransactionFailsafe();
}

QString MakeTextDbFriendly(const QString &text)
{
    return text;
}

} // namespace DataHelpers
