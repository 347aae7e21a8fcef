#pragma once

#include "platform/sql/SqlDatabase.h"

#include <QString>

#include <memory>

using RecordSetPtr = std::unique_ptr<sqldb::RecordSet>;

// The open data file. Every database step of the program goes through the
// fail-safe wrappers below: on failure they show the error window once and
// throw DatabaseException, so callers never test error codes; they catch the
// exception only to roll back their transaction.
class AppDatabase : public sqldb::Database
{
public:
    AppDatabase();
    ~AppDatabase() override;

    void BeginTransactionFailsafe();
    void CommitTransactionFailsafe();
    void RollbackTransactionFailsafe();

    // Runs one statement that returns no rows, with its values bound in
    // placeholder order; commits afterwards when commit is true (harmless with
    // no transaction open).
    void SqlExecuteFailsafe(const QString &statement, bool commit);
    void SqlExecuteFailsafe(const QString &statement, const sqldb::Params &values, bool commit);
    // Runs a select; an empty result is an empty record set, never a failure.
    RecordSetPtr SqlSelectFailsafe(const QString &statement, const sqldb::Params &values = {});
    // Stores one record as a new row; LastRowId() is then its id.
    void InsertRecordFailsafe(const QString &table, const sqldb::DatabaseRecord &record, bool commit);

    qint64 LastRowId() const { return lastRowId(); }

protected:
    // Shows the failure of the step named by head and throws DatabaseException.
    [[noreturn]] void ReportAndThrow(const QString &head, const QString &location, const QString &statement,
                                     bool showStatement);

private:
    int m_LastAddedParentCategoryID = 0;
};

namespace FailSafe {
// Shared by the wrappers of AppDatabase and DataHelpers: shows the failure of
// the step described by head (and the statement when given) and throws.
[[noreturn]] void ReportAndThrow(const sqldb::Database &db, const QString &head, const QString &location,
                                 const QString &statement, bool showStatement);
} // namespace FailSafe
