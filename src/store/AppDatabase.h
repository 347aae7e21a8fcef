#pragma once

#include "platform/sql/SqlDatabase.h"

#include <QString>

#include <memory>

using RecordSetPtr = std::unique_ptr<sqldb::RecordSet>;

class QWidget;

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

    // Opens an existing data file: asks for its password when it is protected,
    // refuses a newer schema and migrates an older one (unless noUpgrade).
    // Gives the connected database, or nullptr when the file was not opened
    // (the user has been told why, or cancelled). A failing select throws
    // DatabaseException after its error window.
    static std::shared_ptr<AppDatabase> LoadDatabase(const QString &file, QWidget *parent, bool noUpgrade);

protected:
    // Shows the failure of the step named by head and throws DatabaseException.
    [[noreturn]] void ReportAndThrow(const QString &head, const QString &location, const QString &statement,
                                     bool showStatement);

private:
    int m_LastAddedParentCategoryID = 0;

    // Brings a file of an older schema version to the current one in a single
    // transaction; false when a step failed and everything was rolled back.
    bool UpdateDatabaseSchema(int version);
};

namespace FailSafe {
// Shared by the wrappers of AppDatabase and DataHelpers: shows the failure of
// the step described by head (and the statement when given) and throws.
[[noreturn]] void ReportAndThrow(const sqldb::Database &db, const QString &head, const QString &location,
                                 const QString &statement, bool showStatement);
} // namespace FailSafe
