#include "ui/toolkit/UIHelpersFormat.h"

#include "app/core/App.h"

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
    // Rounded in fixed point: a double would turn 0.125 into 0.12.
    const int kept = std::min(decimals, 4);
    qint64 raw = amount.rounded(kept).raw();
    const bool negative = raw < 0;
    if (negative)
        raw = -raw;
    const qint64 whole = raw / Money::kScale;
    qint64 fraction = raw % Money::kScale;
    for (int i = kept; i < 4; ++i)
        fraction /= 10;

    const QString digits = QString::number(whole);
    QString text;
    text.reserve(digits.size() + digits.size() / 3 * thousands.size() + decimals + 3);
    if (negative)
        text += QLatin1Char('-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += thousands;
        text += digits[i];
    }
    if (decimals > 0) {
        text += point;
        const QString fractionText = QString::number(fraction);
        for (qsizetype i = fractionText.size(); i < kept; ++i)
            text += QLatin1Char('0');
        if (kept > 0)
            text += fractionText;
        for (int i = kept; i < decimals; ++i)
            text += QLatin1Char('0');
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
