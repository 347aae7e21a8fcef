#include "store/AppDatabase.h"

#include "app/core/App.h"
#include "app/core/ErrorReport.h"
#include "store/DatabaseException.h"

namespace FailSafe {

void ReportAndThrow(const sqldb::Database &db, const QString &head, const QString &location,
                    const QString &statement, bool showStatement)
{
    const QString eol = ErrorReport::endOfLine();
    QString message = head + eol + db.errorMessage();
    if (showStatement)
        message += eol + statement;
    App::ShowError(message, db.errorCode(), location);
    throw DatabaseException(db, showStatement ? statement : QString());
}

} // namespace FailSafe

AppDatabase::AppDatabase() = default;
AppDatabase::~AppDatabase() = default;

void AppDatabase::ReportAndThrow(const QString &head, const QString &location, const QString &statement,
                                 bool showStatement)
{
    FailSafe::ReportAndThrow(*this, head, location, statement, showStatement);
}

void AppDatabase::BeginTransactionFailsafe()
{
    static const QString statement = QStringLiteral("BEGIN TRANSACTION");
    if (!execute(statement))
        ReportAndThrow(QStringLiteral("Error beginning transaction:"), QStringLiteral("BeginTransactionFailsafe"),
                       QString(), false);
}

void AppDatabase::CommitTransactionFailsafe()
{
    if (!commit())
        ReportAndThrow(QStringLiteral("Error commiting transaction:"), QStringLiteral("CommitTransactionFailsafe"),
                       QString(), false);
}

void AppDatabase::RollbackTransactionFailsafe()
{
    if (!rollback())
        ReportAndThrow(QStringLiteral("Error rollbacking transaction:"),
                       QStringLiteral("RollbackTransactionFailsafe"), QString(), false);
}

void AppDatabase::SqlExecuteFailsafe(const QString &statement, bool commit)
{
    SqlExecuteFailsafe(statement, {}, commit);
}

void AppDatabase::SqlExecuteFailsafe(const QString &statement, const sqldb::Params &values, bool commit)
{
    if (!execute(statement, values))
        ReportAndThrow(QStringLiteral("Error executing SQL:"), QStringLiteral("SqlExecuteFailsafe"), statement, true);
    if (commit)
        CommitTransactionFailsafe();
}

RecordSetPtr AppDatabase::SqlSelectFailsafe(const QString &statement, const sqldb::Params &values)
{
    RecordSetPtr rs = select(statement, values);
    if (!rs)
        ReportAndThrow(QStringLiteral("Error selecting record(s):"), QStringLiteral("SqlSelectFailsafe"), statement,
                       true);
    return rs;
}

void AppDatabase::InsertRecordFailsafe(const QString &table, const sqldb::DatabaseRecord &record, bool commit)
{
    if (!insertRecord(table, record))
        ReportAndThrow(QStringLiteral("Error inserting record:"), QStringLiteral("InsertRecordFailsafe"), QString(),
                       false);
    if (commit)
        CommitTransactionFailsafe();
}
