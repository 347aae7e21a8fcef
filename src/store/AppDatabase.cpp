/*
 * Wraps the engine's steps so that a failure shows an error window and throws DatabaseException,
 * and adds batches that join many small transactions into one. The begin, commit and rollback
 * wrappers look at m_batchOpen and inTransaction: inside a batch they work on a savepoint and
 * count it in m_batchSteps, otherwise on a real transaction. The batch calls go through the same
 * wrappers, so the order in which they set or clear that state matters.
 */
#include "store/AppDatabase.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "store/DatabaseException.h"

namespace FailSafe {

// The code and text come from the connection, so this has to run right after the failed step,
// before another call on db replaces them.
void ReportAndThrow(const sqldb::Database &db, const QString &head, const QString &location,
                    const QString &statement, bool showStatement)
{
    const QString eol = ErrorReport::endOfLine();
    // The disk's faults in plain words; the engine's own text for the rest.
    const QString plain = sqldb::describeEngineError(db.errorCode(), db.databaseFile());
    QString message = head + eol + (plain.isEmpty() ? db.errorMessage() : plain);
    if (!showStatement) {
        App::ShowError(message, db.errorCode(), location);
        throw DatabaseException(db, QString());
    }
    // The window names the table; the statement itself (long, and the same
    // for every file) goes into the report only.
    if (const QString table = ErrorReport::tableOfStatement(statement); !table.isEmpty())
        message += eol + QStringLiteral("Table: ") + table;
    App::ShowError(message, db.errorCode(), location, statement);
    throw DatabaseException(db, statement);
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
    static const QString step = QStringLiteral("SAVEPOINT batch_step");
    // The flag alone is not enough: SQLite can end a transaction by itself after some errors, and
    // a savepoint outside one would start a transaction of its own.
    if (m_batchOpen && inTransaction()) {
        if (!execute(step))
            ReportAndThrow(QStringLiteral("Error beginning transaction:"), QStringLiteral("BeginTransactionFailsafe"),
                           QString(), false);
        // Steps may nest under one name, because RELEASE and ROLLBACK TO act on the newest
        // savepoint called batch_step.
        ++m_batchSteps;
        return;
    }
    if (!execute(statement))
        ReportAndThrow(QStringLiteral("Error beginning transaction:"), QStringLiteral("BeginTransactionFailsafe"),
                       QString(), false);
}

void AppDatabase::CommitTransactionFailsafe()
{
    if (m_batchOpen && inTransaction()) {
        // With no step open there is no savepoint to release, and the changes wait for
        // CommitBatchFailsafe. SqlExecuteFailsafe ends up here when asked to commit inside a batch
        // without a begin.
        if (m_batchSteps == 0)
            return;
        --m_batchSteps;
        if (!execute(QStringLiteral("RELEASE batch_step")))
            ReportAndThrow(QStringLiteral("Error commiting transaction:"), QStringLiteral("CommitTransactionFailsafe"),
                           QString(), false);
        return;
    }
    if (!commit())
        ReportAndThrow(QStringLiteral("Error commiting transaction:"), QStringLiteral("CommitTransactionFailsafe"),
                       QString(), false);
}

void AppDatabase::RollbackTransactionFailsafe()
{
    // If step A was committed and step B then fails, this takes back B and leaves A in the batch.
    if (m_batchOpen && inTransaction()) {
        if (m_batchSteps == 0)
            return;
        --m_batchSteps;
        // ROLLBACK TO keeps the savepoint open; the release then drops it
        // with nothing left in it.
        if (!execute(QStringLiteral("ROLLBACK TO batch_step")) || !execute(QStringLiteral("RELEASE batch_step")))
            ReportAndThrow(QStringLiteral("Error rollbacking transaction:"),
                           QStringLiteral("RollbackTransactionFailsafe"), QString(), false);
        return;
    }
    if (!rollback())
        ReportAndThrow(QStringLiteral("Error rollbacking transaction:"),
                       QStringLiteral("RollbackTransactionFailsafe"), QString(), false);
}

void AppDatabase::RollbackAfterFailure()
{
    try {
        RollbackTransactionFailsafe();
    } catch (const DatabaseException &) {
        // Shown already; the caller's own failure is what it reports.
    }
}

void AppDatabase::BeginBatchFailsafe()
{
    // The begin comes before the flag, so it opens a real transaction, and a failed begin leaves
    // no batch marked as open.
    BeginTransactionFailsafe();
    m_batchOpen = true;
    m_batchSteps = 0;
}

void AppDatabase::CommitBatchFailsafe()
{
    // The batch ends even when its commit fails, so later transactions are
    // plain ones again; a failed commit leaves the rollback to the caller.
    m_batchOpen = false;
    m_batchSteps = 0;
    // With the flag still set, this would return at the test for no open step and write nothing.
    CommitTransactionFailsafe();
}

void AppDatabase::RollbackBatchFailsafe()
{
    m_batchOpen = false;
    m_batchSteps = 0;
    RollbackTransactionFailsafe();
}

void AppDatabase::SqlExecuteFailsafe(const QString &statement, bool commit)
{
    SqlExecuteFailsafe(statement, {}, commit);
}

void AppDatabase::SqlExecuteFailsafe(const QString &statement, const sqldb::Params &values, bool commit)
{
    if (!execute(statement, values))
        ReportAndThrow(QStringLiteral("Error executing SQL:"), QStringLiteral("SqlExecuteFailsafe"), statement, true);
    // Reached after success alone, since ReportAndThrow does not return.
    if (commit)
        CommitTransactionFailsafe();
}

RecordSetPtr AppDatabase::SqlSelectFailsafe(const QString &statement, const sqldb::Params &values)
{
    RecordSetPtr rs = select(statement, values);
    // A null pointer means the select failed. Callers such as TransactionSearch::Run rely on this
    // test and use the result without one of their own.
    if (!rs)
        ReportAndThrow(QStringLiteral("Error selecting record(s):"), QStringLiteral("SqlSelectFailsafe"), statement,
                       true);
    return rs;
}

void AppDatabase::InsertRecordFailsafe(const QString &table, const sqldb::DatabaseRecord &record, bool commit)
{
    // The SQL is built inside insertRecord and is not at hand here, so the report goes without a
    // statement.
    if (!insertRecord(table, record))
        ReportAndThrow(QStringLiteral("Error inserting record:"), QStringLiteral("InsertRecordFailsafe"), QString(),
                       false);
    if (commit)
        CommitTransactionFailsafe();
}
