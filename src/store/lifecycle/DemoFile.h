#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

class AppDatabase;

// The demo data file: the program carries a sample household whose recent
// months are April and May 2012. Opening it gives the user a fresh working
// copy with those months moved to the previous and the current month.
namespace DemoFile {

// The name of the delivered file and of its working copy. The automatic
// backup and the last-file preference leave a file of this name out.
QString FileName();

// The message when no demo file can be found or copied.
QString LocatingErrorText();

// Copies the delivered file into a new private temporary folder (owner-only
// access) under FileName() and makes the copy writable. The copy replaces
// the one of the previous demo opening, whose folder is removed. Answers the
// copy's path, or empty when the source is missing or the copy failed.
// A file of the same name in the user's data folder is never touched.
QString CopyFreshDemo(const QString &source);

// The date with its month and year replaced; a day the target month lacks
// falls on that month's last day (31 May to 30 June, 29 February to 28).
QDate MoveToMonth(const QDate &date, int year, int month);

// Moves every transaction of April 2012 to the month before `today` and of
// May 2012 to the month of `today`, and every reminder of May 2012 to the
// month of `today` (April reminders and all other columns stay), in one
// database transaction. On a database error (already shown) the transaction
// is rolled back, nothing is moved, and the answer is false.
bool ShiftDates(AppDatabase &db, const QDate &today);

// Opens a data file: gives the connected database or nullptr when it did not
// open (the loader has told the user why).
using Loader = std::function<std::shared_ptr<AppDatabase>(const QString &path)>;

// The whole opening: a fresh copy of source, opened with load, its dates
// shifted from Clock::today(). Answers nullptr when there is no demo to
// copy (after telling the user), when the load failed, or when the shift
// failed (the copy is then closed again). The caller makes the answer the
// open data file.
std::shared_ptr<AppDatabase> OpenDemo(const QString &source, const Loader &load);

} // namespace DemoFile
