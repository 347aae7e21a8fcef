#pragma once

#include <QString>

// The financial-institution database "VantrelCoinquillFi.dat": a file the
// program only reads. The copy in the application data folder is the one in
// use (App::OfxFiDb); the update check replaces it.
namespace InstitutionDatabase {

// The file in the application data folder; empty when that folder cannot be had.
QString FilePath();
// close: closes App::OfxFiDb. Otherwise opens it read-only (App::ConnectFiDb:
// not connected when the file is missing or does not open).
void Connect(bool close);
// The first row's Version of the open database; 0 without one.
int InstalledVersion();
// Whether the file at path is a whole institution database (read-only check:
// intact, with its two tables) of at least the given version.
bool IsUsable(const QString &path, int atLeastVersion);

} // namespace InstitutionDatabase
