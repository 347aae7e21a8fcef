#include "core/Money.h"

#include <QMetaType>

#include <cmath>
#include <limits>

namespace {

// The largest whole amount the raw count holds (with a few decimals to spare).
constexpr qint64 kMaxRaw = Money::kMaxRaw;
constexpr qint64 kMaxWhole = kMaxRaw / Money::kScale;

// Lets a Money inside a QVariant bind as a DOUBLE and compare like a number.
const bool kConvertersRegistered = [] {
    QMetaType::registerConverter<Money, double>(&Money::toDouble);
    return true;
}();

qint64 roundedRaw(qint64 raw, int decimals)
{
    if (decimals >= 4)
        return raw;
    qint64 step = 1;
    for (int i = decimals < 0 ? 0 : decimals; i < 4; ++i)
        step *= 10;
    const qint64 half = step / 2;
    const qint64 magnitude = raw < 0 ? -raw : raw;
    const qint64 roundedMagnitude = (magnitude + half) / step * step;
    return raw < 0 ? -roundedMagnitude : roundedMagnitude;
}

} // namespace

Money Money::fromDouble(double value)
{
    (void)kConvertersRegistered;
    if (!std::isfinite(value))
        return Money();
    // Past about 1e11 the product with the scale no longer holds the whole
    // units exactly (922337203685477 would lose its last unit): scale the
    // whole units and the fraction apart.
    if (std::fabs(value) >= 1e11) {
        // Beyond the largest amount the raw count holds the value is kept at
        // that largest amount: converting it would be undefined.
        if (std::fabs(value) >= static_cast<double>(kMaxWhole))
            return fromRaw(value < 0 ? -kMaxWhole * kScale : kMaxWhole * kScale);
        const double whole = std::trunc(value);
        const qint64 fraction = std::llround((value - whole) * kScale);
        return fromRaw(static_cast<qint64>(whole) * kScale + fraction);
    }
    return fromRaw(static_cast<qint64>(std::llround(value * kScale)));
}

Money Money::fromString(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    bool negative = false;
    int pos = 0;
    if (pos < t.size() && (t[pos] == QLatin1Char('-') || t[pos] == QLatin1Char('+'))) {
        negative = t[pos] == QLatin1Char('-');
        ++pos;
    }
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool digits = false;
    bool roundUp = false;
    // Whole units past what the raw count holds are no amount: reading on
    // would overflow and wrap to some other number.
    bool tooLarge = false;
    for (; pos < t.size() && t[pos].isDigit(); ++pos) {
        const int digit = t[pos].digitValue();
        if (whole > (kMaxWhole - digit) / 10)
            tooLarge = true;
        else
            whole = whole * 10 + digit;
        digits = true;
    }
    if (pos < t.size() && t[pos] == QLatin1Char('.')) {
        ++pos;
        for (; pos < t.size() && t[pos].isDigit(); ++pos) {
            digits = true;
            if (fractionDigits < 4) {
                fraction = fraction * 10 + t[pos].digitValue();
                ++fractionDigits;
            } else if (fractionDigits == 4) {
                roundUp = t[pos].digitValue() >= 5;
                ++fractionDigits;
            }
        }
    }
    if (whole == kMaxWhole) {
        // The last whole unit holds only part of the decimals.
        qint64 scaled = fraction;
        for (int i = fractionDigits; i < 4; ++i)
            scaled *= 10;
        if (scaled + (roundUp ? 1 : 0) > kMaxRaw - kMaxWhole * kScale)
            tooLarge = true;
    }
    const bool valid = digits && !tooLarge && pos == t.size();
    if (ok)
        *ok = valid;
    if (!valid)
        return Money();
    for (int i = fractionDigits; i < 4; ++i)
        fraction *= 10;
    qint64 raw = whole * kScale + fraction + (roundUp ? 1 : 0);
    return fromRaw(negative ? -raw : raw);
}

Money Money::rounded(int decimals) const
{
    return fromRaw(roundedRaw(m_raw, decimals));
}

QString Money::toString(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    const qint64 r = roundedRaw(m_raw, decimals);
    const qint64 magnitude = r < 0 ? -r : r;
    QString text = QString::number(magnitude / kScale);
    if (decimals > 0) {
        QString fraction = QStringLiteral("%1").arg(magnitude % kScale, 4, 10, QLatin1Char('0'));
        text += QLatin1Char('.') + fraction.left(decimals);
    }
    return r < 0 ? QLatin1Char('-') + text : text;
}

MoneyRangeError::MoneyRangeError()
    : RuntimeException(QStringLiteral("The amount is too large: it is beyond the amounts the program can hold."))
{
}

void Money::outOfRange()
{
    throw MoneyRangeError();
}

Money Money::fromCheckedRaw(long double raw)
{
    // 2^63 is the first value past the range; a long double holds it exactly.
    constexpr long double limit = 9223372036854775808.0L;
    const long double rounded = std::round(raw);
    if (!std::isfinite(rounded) || rounded >= limit || rounded <= -limit)
        outOfRange();
    return fromRaw(static_cast<qint64>(rounded));
}

Money Money::operator*(double factor) const
{
    // Worked out in a double as before, so the rounding of every amount stays as it was.
    return fromCheckedRaw(static_cast<double>(m_raw) * factor);
}

Money Money::operator/(double factor) const
{
    if (factor == 0.0 || !std::isfinite(factor))
        return *this;
    return fromCheckedRaw(static_cast<double>(m_raw) / factor);
}
