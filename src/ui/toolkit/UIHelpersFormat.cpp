#include "ui/toolkit/UIHelpersFormat.h"

#include "core/App.h"

#include <QLocale>

namespace UIHelpers {

QString FormatAmount(Money amount, bool noThousands, int decimals, const QString &prefix, const QString &suffix)
{
    if (decimals == -1)
        decimals = App::BaseDecimalPlaces;
    if (decimals < 0)
        decimals = 0;
    const QString number =
        FormatAmountNumber(amount, decimals, noThousands ? QString() : App::GetThousandsSeparator(),
                           decimals > 0 ? App::GetDecimalPoint() : QString());
    return (prefix + QLatin1Char(' ') + number + QLatin1Char(' ') + suffix).trimmed();
}

QString FormatAmountNumber(Money amount, int decimals, const QString &thousands, const QString &point)
{
    // Rounded in fixed point: a double would turn 0.125 into 0.12. Registers
    // write tens of thousands of these, so the text is put together in one
    // allocation.
    const int kept = std::min(decimals, 4);
    const qint64 rounded = amount.rounded(kept).raw();
    const bool negative = rounded < 0;
    // Unsigned, so that the most negative amount has a magnitude too.
    const quint64 raw = negative ? 0 - quint64(rounded) : quint64(rounded);
    const quint64 whole = raw / quint64(Money::kScale);
    quint64 fraction = raw % quint64(Money::kScale);
    for (int i = kept; i < 4; ++i)
        fraction /= 10;

    char16_t digits[24];
    int count = 0;
    quint64 rest = whole;
    do {
        digits[count++] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);

    const qsizetype size = (negative ? 1 : 0) + count + qsizetype(count - 1) / 3 * thousands.size() +
                           (decimals > 0 ? point.size() + decimals : 0);
    QString text(size, Qt::Uninitialized);
    QChar *out = text.data();
    if (negative)
        *out++ = QLatin1Char('-');
    for (int i = count; i-- > 0;) {
        *out++ = QChar(digits[i]);
        if (i > 0 && i % 3 == 0) {
            for (QChar c : thousands)
                *out++ = c;
        }
    }
    if (decimals > 0) {
        for (QChar c : point)
            *out++ = c;
        for (int i = kept; i-- > 0;) {
            out[i] = QChar(char16_t(u'0' + fraction % 10));
            fraction /= 10;
        }
        out += kept;
        for (int i = kept; i < decimals; ++i)
            *out++ = QLatin1Char('0');
    }
    return text;
}

namespace {

// Writes the date through `form`, making sure the year has all its digits: the
// form is tried on the same day of 1996 first, and when that shows only "96"
// the date's full year takes its place.
template <typename Form>
QString withFullYear(const QDate &date, Form form)
{
    const QDate probe(1996, date.month(), date.day());
    const QString probeText = form(probe);
    if (probeText.contains(QStringLiteral("1996")))
        return form(date);
    QString text = probeText;
    const qsizetype at = text.indexOf(QStringLiteral("96"));
    if (at >= 0)
        text.replace(at, 2, QString::number(date.year()));
    return text;
}

} // namespace

QString SafeShortDate(const QDate &date)
{
    return withFullYear(date, [](const QDate &d) { return QLocale().toString(d, QLocale::ShortFormat); });
}

QString SafeSqlDate(const QDate &date)
{
    return withFullYear(date, [](const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); });
}

} // namespace UIHelpers
