#pragma once

#include <QMap>
#include <QString>

class AppDatabase;

// The number of rows of every table of a data file, to show that a refused
// import stored nothing: the counts after the refusal must be the counts
// before the import.
using DataFileCounts = QMap<QString, qint64>;
DataFileCounts CountRows(AppDatabase &db);
// "Transactions 0 -> 3, Payees 0 -> 1" for the tables whose count changed;
// empty when none did.
QString ChangedCounts(const DataFileCounts &before, const DataFileCounts &after);
// The probe's line for a file; a refused file ("refused: ...") whose import
// changed a count gets the changes added and sets storedPart.
QString CheckRefusal(const QString &line, AppDatabase &db, const DataFileCounts &before, bool &storedPart);
// The text the probe adds to the line of a refused file that stored something.
extern const char *const kStoredPartOfRefusedFile;
