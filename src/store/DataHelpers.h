#pragma once

#include "store/AppDatabase.h"

#include <QString>

namespace DataHelpers {

// Puts the record set's current row into edit mode; must precede setField.
void EditFailsafe(sqldb::RecordSet &rs, AppDatabase &db);
// Writes the edited row back; commits when commit is true.
void UpdateFailsafe(sqldb::RecordSet &rs, AppDatabase &db, bool commit);
// Deletes the current row; commits when commit is true.
void DeleteRecordFailsafe(sqldb::RecordSet &rs, AppDatabase &db, bool commit);

// Text typed by the user or read from a file, ready to be bound into SQL.
// Text in the program is already Unicode and binds as UTF-8, so apart from its
// encoding it passes unchanged.
QString MakeTextDbFriendly(const QString &text);

} // namespace DataHelpers
