#pragma once

// The journal a finished write leaves beside a data file, found at its opening.
namespace sqldb {

class Database;

// Removes the "-journal" left beside db's file by a write killed after it was
// finished with (the engine leaves one that holds no change to put back in
// place, where it stands in the way of any replacement written in place).
// For an opening, once the engine has read the file, while db holds the
// file's lock and no transaction; true when one went.
bool removeStaleJournal(Database &db);

} // namespace sqldb
