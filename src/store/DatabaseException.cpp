/*
 * Copies the connection's current error into the exception while it is being constructed, so later
 * work on the connection, such as a rollback, cannot change the message.
 */
#include "store/DatabaseException.h"

#include "core/ErrorReport.h"
#include "platform/sql/SqlDatabase.h"

DatabaseException::DatabaseException(const sqldb::Database &db, const QString &statement)
{
    if (!db.error()) {
        Message = QStringLiteral("Unknown error");
    } else {
        ErrorNumber = db.errorCode();
        Message = QString::number(ErrorNumber) + QStringLiteral(": ") + db.errorMessage();
    }
    if (!statement.isEmpty())
        Message += ErrorReport::endOfLine() + QStringLiteral("   ") + statement;
}
