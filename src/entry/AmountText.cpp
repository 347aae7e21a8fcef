/*
 * Converts between what the user types or sees and the numbers behind it. The readers turn the
 * locale's decimal separator into "." before parsing, and RateText does the reverse.
 */
#include "entry/AmountText.h"

#include "core/App.h"

#include <QLocale>

#include <cmath>

namespace {

QString decimalPoint()
{
    const QString point = App::GetDecimalPoint();
    return point.isEmpty() ? QStringLiteral(".") : point;
}

// Text with the locale's decimal separator turned into "." for Money.
QString plainNumber(QString text)
{
    text = text.trimmed();
    const QString point = decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(point, QStringLiteral("."));
    return text;
}

} // namespace

namespace EntryAmounts {

int FirstRefused(const QString &text)
{
    const QString point = decimalPoint();
    int whole = 0;
    int fraction = 0;
    bool afterPoint = false;
    for (int i = 0; i < text.size();) {
        // Only the first separator is taken; a second one falls through to the digit test and is
        // refused.
        if (!afterPoint && text.mid(i, point.size()) == point) {
            afterPoint = true;
            i += int(point.size());
            continue;
        }
        const QChar c = text[i];
        if (c.unicode() < '0' || c.unicode() > '9')
            return i;
        // The fifth decimal or eleventh whole digit is refused: "1.23456" gives 6, the position of
        // its last digit.
        if (afterPoint ? ++fraction > 4 : ++whole > 10)
            return i;
        ++i;
    }
    return -1;
}

Money ReadAmount(const QString &text)
{
    bool ok = false;
    const Money value = Money::fromString(plainNumber(text), &ok);
    return ok ? value : Money();
}

Money ReadListAmount(const QString &text)
{
    QString plain = text;
    const QString thousands = App::GetThousandsSeparator();
    // Removed before the decimal separator is converted: "1.234,56" has to become "1234,56" first,
    // or its two marks could not be told apart.
    if (!thousands.isEmpty())
        plain.remove(thousands);
    return ReadAmount(plain);
}

double ReadRate(const QString &text, bool *ok)
{
    bool read = false;
    double value = plainNumber(text).toDouble(&read);
    // The second attempt lets the default locale read forms the plain parse rejects, such as
    // grouped digits.
    if (!read)
        value = QLocale().toDouble(text.trimmed(), &read);
    if (ok)
        *ok = read;
    return read ? value : 0.0;
}

std::optional<double> ReadUsableRate(const QString &text)
{
    bool ok = false;
    const double rate = ReadRate(text, &ok);
    if (!ok || !std::isfinite(rate) || rate <= 0.0)
        return std::nullopt;
    return rate;
}

QString RateText(double rate)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 is written as 0.3.
    QString text = QString::number(rate, 'g', 15);
    const QString point = decimalPoint();
    if (point != QStringLiteral("."))
        text.replace(QLatin1Char('.'), point);
    return text;
}

} // namespace EntryAmounts
