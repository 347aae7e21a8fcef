#pragma once

#include <QString>

// The financial-institution database "VantrelCoinquillFi.dat": a file the
// program only reads. The copy in the application data folder
// (App::AppDataFiDbPath) is the one in use (App::OfxFiDb, connected by
// App::ConnectFiDb); the update check replaces it.
namespace InstitutionDatabase {

// The first row's Version of the open database; 0 without one.
int InstalledVersion();
// Whether the file at path is a whole institution database (read-only check:
// intact, with its two tables) of at least the given version.
bool IsUsable(const QString &path, int atLeastVersion);

} // namespace InstitutionDatabase
