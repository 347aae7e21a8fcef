#include "ui/toolkit/text/DateFieldText.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace DateFieldText {

namespace {

// The value of a run of decimal digits of any script: locales such as Nepali
// or Arabic show (and their keyboards type) their own digits, which toInt()
// does not read.
int numberOf(QStringView digits)
{
    int number = 0;
    for (const QChar c : digits)
        number = number * 10 + c.digitValue();
    return number;
}

// The three parts of the format with the separator between the first two,
// and nothing else: text some locales write around a date ("17.12.2026 г.",
// an era, a year in words) cannot be typed back into the field.
QString digitsOnly(const QString &format)
{
    static const QRegularExpression quoted(QStringLiteral("'[^']*'?"));
    static const QRegularExpression part(QStringLiteral("d+|M+|y+"));
    static const QRegularExpression letter(QStringLiteral("\\w"));
    QString plain = format;
    plain.remove(quoted);
    QStringList parts;
    QString separator;
    qsizetype end = -1;
    for (auto it = part.globalMatch(plain); it.hasNext() && parts.size() < 3;) {
        const QRegularExpressionMatch match = it.next();
        if (parts.size() == 1)
            separator = plain.mid(end, match.capturedStart() - end);
        parts << match.captured();
        end = match.capturedEnd();
    }
    separator.remove(letter);
    if (parts.size() != 3)
        return format;
    if (separator.trimmed().isEmpty())
        separator = QStringLiteral("/");
    return parts.join(separator);
}

} // namespace

QString FieldFormat()
{
    return FieldFormat(QLocale().dateFormat(QLocale::ShortFormat));
}

QString FieldFormat(const QString &shortFormat)
{
    QString format = shortFormat;
    if (format.contains(QStringLiteral("MMM")) || !format.contains(QLatin1Char('d'))
        || !format.contains(QLatin1Char('M')) || !format.contains(QLatin1Char('y')))
        format = QStringLiteral("yyyy-MM-dd");
    format = digitsOnly(format);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    format.replace(QLatin1Char('-'), QLatin1Char('/'));
    format.replace(QLatin1Char('+'), QLatin1Char('/'));
    return format;
}

QString PartOrder(const QString &format)
{
    QString order;
    for (QChar c : format) {
        if ((c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y')) && !order.contains(c))
            order += c;
    }
    return order.size() == 3 ? order : QStringLiteral("Mdy");
}

QDate ReadTyped(const QString &text, const QString &format)
{
    // QDate would not make 31 February, but a lenient reading must never
    // carry such a day over into March.
    static const QRegularExpression shape(QStringLiteral("^\\s*(\\d{1,4})[^\\d\\w]+(\\d{1,4})[^\\d\\w]+(\\d{1,4})\\s*$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return {};
    const QString order = PartOrder(format);
    int day = 0, month = 0, year = 0;
    for (int i = 0; i < 3; ++i) {
        const int number = numberOf(match.capturedView(i + 1));
        if (order[i] == QLatin1Char('d'))
            day = number;
        else if (order[i] == QLatin1Char('M'))
            month = number;
        else
            year = number;
    }
    // A year below 100 is this century's: "00" is 2000 (there is no year 0
    // to hold until the field is left), 7 is 2007, 100 stays 100.
    if (year < 100)
        year += 2000;
    return QDate(year, month, day);
}

} // namespace DateFieldText
