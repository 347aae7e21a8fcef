#pragma once

#include <QString>

class AppDatabase;

namespace DataHelpers {

// Re-encrypts the open data file with password as its key; an empty password
// makes it a plain file. The engine writes the new file beside the old one,
// checks it and renames it over the old one, so on failure the file and the
// open connection stay exactly as they were. On failure the error window names
// location and the answer is false.
bool SetDataFilePassword(AppDatabase &db, const QString &password, const QString &location);

// Whether the open data file is protected by a password.
bool HasDataFilePassword(const AppDatabase &db);

} // namespace DataHelpers
