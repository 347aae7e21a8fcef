#pragma once

#include <QDate>
#include <QString>

// The text of the date field, apart from the widget: the format it shows and
// how typed text reads as a date.
namespace DateFieldText {

// The locale's short date format with the year always written in full. A
// short format that names the month in words, or leaves out a part, cannot be
// typed as digits; such locales get the numeric ISO order instead. "+" and
// "-" step the day, so a format that separates with "-" shows "/" instead:
// whatever the field shows can be typed back.
QString FieldFormat();
QString FieldFormat(const QString &shortFormat);

// Order of day, month and year in the format, as the letters 'd', 'M', 'y'
// ("Mdy" for a format that lacks one of them).
QString PartOrder(const QString &format);

// The date the text reads as in the format's order: three runs of digits
// apart by anything that is neither a digit nor a letter. Invalid when it
// reads as none (a day or month that does not exist included).
QDate ReadTyped(const QString &text, const QString &format);

} // namespace DateFieldText
