#pragma once

class AppDatabase;

namespace DemoHousehold {

// Writes the sample household of the demo file into a freshly created data
// file (schema, currencies and presets already there): categories, payees,
// accounts in dollars and euros, April and May 2012 of transactions with
// splits and transfers, reminders in May 2012 and a budget. Never commits;
// a database failure throws DatabaseException.
//
// Opening the demo moves April and May 2012 to the previous and the current
// month, so every dated row lies in those two months. No reminder records
// itself: a recorded reminder would add transactions the user never saw.
void Write(AppDatabase &db);

} // namespace DemoHousehold
