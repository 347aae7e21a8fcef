#pragma once

#include "core/Money.h"

#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Reading amounts and dates out of the text of import files. Every importer
// decides the decimal mark once per file and reads dates by the order the user
// confirmed, so a file is read the same way from its first line to its last.
namespace ImportValues {

// The decimal mark of a file, from all values of its amount columns: a '.' or
// ',' followed by one or two digits at the end of a value marks that character
// as the decimal mark. With no such value the fallback holds. When both
// characters are marked somewhere, *conflictIndex (when given) receives the
// index of the first value that contradicts the earlier ones and the result
// is a null QChar.
QChar DecideDecimalMark(const QStringList &values, QChar fallback, int *conflictIndex = nullptr);
// The same decision value by value, for a file read piece by piece.
class DecimalMarkDecision
{
public:
    // One value of an amount column, and its line.
    void Add(const QString &value, int line);
    // The mark decided so far: null while no value has marked one.
    QChar Decided() const { return m_decided; }
    // The line of the first value that contradicts the earlier ones; 0 for none.
    int ConflictLine() const { return m_conflictLine; }

private:
    QChar m_decided;
    int m_conflictLine = 0;
};
// The refusal of a file whose amounts use both marks, with the line of the
// first amount that contradicts the earlier ones.
QString MixedDecimalMarksMessage(int line);

// The most whole digits an amount of a file may have: far beyond any real
// amount, and more would not fit the fixed-point value.
constexpr int kMostWholeDigits = 13;

// Reads one amount with the file's decimal mark; the other of '.' and ',' (and
// an apostrophe) groups thousands. Blanks and currency signs are ignored;
// "(12.50)", "12.50-" and "-12.50" are negative. An empty or blank text gives
// std::nullopt in *empty = true; text that is no amount gives std::nullopt with
// *empty = false.
std::optional<Money> ParseAmount(const QString &text, QChar decimalMark, bool *empty = nullptr);

// The three numbers of a date as they stand in the text, in file order. Digits
// separated by anything else form the numbers; an English month name or its
// abbreviation counts as the month's number; a date written as eight digits
// without separators is split into year, month and day (or day, month and
// year when it does not begin with 19 or 20) for showing, and kept whole so
// that the order the user chooses splits it. Fewer than three numbers give
// std::nullopt.
struct DateNumbers
{
    int n1 = 0;
    int n2 = 0;
    int n3 = 0;
    QString packed = QString(); // the eight digits of a date without separators, else empty
};
std::optional<DateNumbers> ReadDateNumbers(const QString &text);

// The century (1900 or 2000) that completes a year written with fewer than
// four digits, by a pivot one year ahead of the current year.
int GetCorrectCentury(int year);
int GetCorrectCentury(int year, int currentYear);

// The orders a date's numbers can be read in, with the tags the date-format
// question hands back.
inline const QString kTagMonthDayYear = QStringLiteral("mmddyy");
inline const QString kTagDayMonthYear = QStringLiteral("ddmmyy");
inline const QString kTagYearMonthDay = QStringLiteral("yymmdd");
inline const QString kTagToday = QStringLiteral("today");
inline const QString kTagCancel = QStringLiteral("cancel");

// The date the numbers give in the order of tag; an invalid date for an
// impossible one (31 February) or an unknown tag. Years below 1000 are completed.
// Eight digits without separators are split by the order: 19012024 is the
// 19th of January 2024 read day first, 20240119 the same day read year first.
QDate DateFromNumbers(const DateNumbers &numbers, const QString &tag);
// The same with the year of today given: a reading of many dates asks the
// clock (and with it the time zone) once, not once a date.
QDate DateFromNumbers(const DateNumbers &numbers, const QString &tag, int currentYear);

struct DateReading
{
    QString tag;
    QString suffix; // " (mm/dd/yy)" and so on
    QDate date;     // invalid when the numbers make no date in this order
};
// The three readings in the order the question offers them.
QList<DateReading> DateReadings(const DateNumbers &numbers);

// A value of a file as a refusal quotes it: on one line, and short enough to
// read even when the file is not what it claims to be.
QString Quoted(const QString &text);
// The refusals of an amount or a date that cannot be read, with its line.
QString AmountMessage(int line, const QString &text);
QString DateMessage(int line, const QString &text);

} // namespace ImportValues
