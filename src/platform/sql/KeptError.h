#pragma once

#include "platform/sql/SqlDatabase.h"

#include <QString>

namespace sqldb {

// Runs quiet steps (pragmas, optional schema steps) without leaving their
// error state behind: the database reports, afterwards, what it reported
// before them.
class KeptError final
{
public:
    explicit KeptError(Database &db)
        : m_db(db)
        , m_code(db.errorCode())
        , m_message(db.errorMessage())
    {
    }
    ~KeptError()
    {
        if (m_code != 0)
            m_db.setError(m_code, m_message);
        else
            m_db.clearError();
    }
    KeptError(const KeptError &) = delete;
    KeptError &operator=(const KeptError &) = delete;

private:
    Database &m_db;
    int m_code;
    QString m_message;
};

} // namespace sqldb
