#pragma once

#include "core/Money.h"
#include "importexport/engines/CsvImport.h"
#include "importexport/engines/ImportBounds.h"
#include "importexport/engines/ImportValues.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ImportText;

// The reading half of the CSV import: the file's bytes to rows with every
// amount checked, and the rows' dates in the order the user confirmed.
// Headless, so it can be checked (and fuzzed) without a data file.
namespace CsvImport {

// One line of the file as the engine reads it, before anything is stored.
struct Row
{
    int line = 0;
    QString dateText;
    std::optional<ImportValues::DateNumbers> numbers;
    QDate date;
    QString number;
    QString payee;
    QString memo;
    QString category;
    Money amount;
};

struct ReadResult
{
    QList<Row> rows;
    QString refusal; // the text the user is shown; empty when the rows were read
    bool cancelled = false; // goOn answered false: no rows, no refusal
};

// A line can hold a value of each column the assistant offers; a longer one
// is no row of a statement, and is refused before it is decoded and split.
constexpr qint64 kMostLineLength = qint64(ImportBounds::kMostFieldLength) * 24;

// What the first reading of a file learns, before anything is asked or
// stored: every row checked, the decimal mark, and what the storing needs
// to know of all rows beforehand. The rows themselves are not kept.
struct Scan
{
    QString refusal;        // the text the user is shown; empty when every row reads
    bool cancelled = false; // goOn answered false
    QChar mark;             // the file's decimal mark
    int rows = 0;
    Row first;              // the first row, for the date question (no date yet)
    // What the rows add up to per category (by upper-case path).
    QHash<QString, double> categoryTotals;
    // The refusal of the first date that does not exist in each order of the
    // date question (month-day-year, day-month-year, year-month-day).
    QString badDates[3];
    // The line of a last row that looks cut short; 0 when it does not.
    int cutLastRowLine = 0;
    quint64 checksum = 0; // of the bytes read
};

// Reads the whole text once and checks every row by the settings'
// delimiter, column roles, starting row and amount columns. goOn (when
// given) is asked now and then; its false (the user's Cancel) stops the
// reading.
Scan ScanRows(ImportText &text, const Settings &settings, const std::function<bool()> &goOn = {});
// The refusal of a date that does not exist in the order of the date
// question's tag; empty when every date exists (or for the import day).
QString DateRefusal(const Scan &scan, const QString &order);
// Reads the rows of the scanned text again and hands each to each, dated
// by the order tag (the import day for any other tag but an empty one,
// which leaves the date unset); each's false stops the reading. Returns the
// refusal of a file that changed since it was scanned, or an empty text.
QString ReadEachRow(ImportText &text, const Settings &settings, const Scan &scan, const QString &order,
                    const QDate &importDay, const std::function<bool(const Row &)> &each);
// The note of a last row that looks cut short.
QString CutLastRowNote(int line);

// Reads the file's bytes by the settings' delimiter, column roles, starting
// row and amount columns. goOn (when given) runs after each row and between
// the steps of the reading; its false (the user's Cancel) stops the reading.
ReadResult ReadRows(const QByteArray &bytes, const Settings &settings, const std::function<bool()> &goOn = {});

// Gives every row its date by the order tag of the date question (any other
// tag than the three orders: the import day). Returns the refusal for a row
// whose date does not exist in that order, or an empty text.
QString SettleDates(QList<Row> &rows, const QString &order, const QDate &importDay);

} // namespace CsvImport
