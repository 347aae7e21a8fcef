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

    // Rounded in fixed point: a double would turn 0.125 into 0.12.
    const int kept = std::min(decimals, 4);
    const Money rounded = amount.rounded(kept);
    qint64 raw = rounded.raw();
    const bool negative = raw < 0;
    if (negative)
        raw = -raw;
    const qint64 whole = raw / Money::kScale;
    qint64 fraction = raw % Money::kScale;
    for (int i = kept; i < 4; ++i)
        fraction /= 10;

    QString digits = QString::number(whole);
    if (!noThousands) {
        const QString separator = App::GetThousandsSeparator();
        for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
            digits.insert(at, separator);
    }
    QString number = negative ? QStringLiteral("-") + digits : digits;
    if (decimals > 0) {
        QString fractionText = kept > 0 ? QStringLiteral("%1").arg(fraction, kept, 10, QLatin1Char('0')) : QString();
        fractionText += QString(decimals - kept, QLatin1Char('0'));
        number += App::GetDecimalPoint() + fractionText;
    }
    return (prefix + QLatin1Char(' ') + number + QLatin1Char(' ') + suffix).trimmed();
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
