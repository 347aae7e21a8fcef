#pragma once

#include "core/RuntimeException.h"

namespace sqldb {
class Database;
}

// Raised by the fail-safe wrappers after the error window has shown the
// failure; callers catch it only to roll back. Its message is the engine's
// code, ": " and message ("Unknown error" when the engine reports none), then
// the statement on a line of its own after three blanks.
class DatabaseException final : public RuntimeException
{
public:
    DatabaseException(const sqldb::Database &db, const QString &statement);
    QString typeName() const override { return QStringLiteral("DatabaseException"); }
};
