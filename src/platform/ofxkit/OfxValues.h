#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace OfxKit::OfxValues {

// An OFX date "YYYYMMDD[HHMMSS[.XXX]][[offset:zone]]" as the wall-clock time the
// institution wrote; the zone is not applied, so a calendar day stays that day.
// Empty when the text is not a valid date (31 February included).
std::optional<QDateTime> ParseOfxDate(QStringView text);
// The same for a value's bytes, read as Latin-1 (the characters of OFX dates);
// IsOfxDate only checks them, and ReformatOfxDate writes the date as
// FormatDate would write what ParseOfxDate gives.
std::optional<QDateTime> ParseOfxDate(QLatin1StringView text);
bool IsOfxDate(QLatin1StringView text);
std::optional<QString> ReformatOfxDate(QLatin1StringView text, QStringView pattern);

// Writes a date in a pattern of the kit's settings: "yyyy"/"YYYY", "MM", "dd",
// "HH" (24-hour), "hh" (12-hour), "mm", "ss", "xxx"/"zzz" (milliseconds) and
// "a" (AM/PM); other characters stand for themselves.
QString FormatDate(const QDateTime &moment, QStringView pattern);
// Reads a date written in such a pattern. Text that ends after the date part is
// accepted (the time is then midnight). Empty when the text does not fit.
std::optional<QDateTime> ParseDate(QStringView text, QStringView pattern);

// An OFX amount as plain decimal text with a point ("-1234.50"): a decimal
// comma, a leading "+" and digit grouping are accepted. Empty when the text is
// not a number.
std::optional<QString> NormalizeAmount(QStringView text);
// The same for a value's bytes, read as Latin-1; IsAmount only checks them.
std::optional<QString> NormalizeAmount(QLatin1StringView text);
bool IsAmount(QLatin1StringView text);

// The description of a bank or card transaction type (TRNTYPE).
QString TypeDescription(const QString &trnType);

// Index of an investment transaction aggregate in the kit's type table, -1 when
// the element is not an investment transaction.
int InvestmentTypeCode(const QByteArray &upperName);
const char *InvestmentTypeName(int code);

} // namespace OfxKit::OfxValues
