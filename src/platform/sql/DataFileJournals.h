#pragma once

#include <QString>
#include <QStringList>

// The journals the engine keeps beside a database file's name.
namespace sqldb {

// The journal suffixes the engine uses beside a database file.
const QStringList &journalSuffixes();

// Removes the journals beside realPath's name; for a name whose file is
// missing, or that holds a new file of this process's which no one else has
// opened yet.
void removeStrayJournals(const QString &realPath);

} // namespace sqldb
