#pragma once

#include "core/RuntimeException.h"

#include <QMetaType>
#include <QString>

#include <cstdint>
#include <limits>

// Thrown by arithmetic on Money whose result lies beyond the amounts a Money
// holds; the result is refused rather than wrapped round to another amount.
class MoneyRangeError final : public RuntimeException
{
public:
    MoneyRangeError();
    QString typeName() const override { return QStringLiteral("MoneyRangeError"); }
};

// A currency amount: a 64-bit count of ten-thousandths. Amounts never live in
// a double in memory; the data file keeps DOUBLE columns, converted at the edge.
class Money final
{
public:
    static constexpr qint64 kScale = 10000;
    // The largest raw count; the smallest is its negative, so every amount
    // can be negated.
    static constexpr qint64 kMaxRaw = std::numeric_limits<qint64>::max();

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw) { Money m; m.m_raw = raw; return m; }
    static constexpr Money fromWhole(qint64 units)
    {
        qint64 raw = 0;
        if (__builtin_mul_overflow(units, kScale, &raw) || raw < -kMaxRaw)
            outOfRange();
        return fromRaw(raw);
    }
    // Rounds half away from zero to four decimals.
    static Money fromDouble(double value);
    // Parses "-1234.5678" style text (a '.' decimal point, no separators).
    // Returns false in *ok (when given) for anything else.
    static Money fromString(const QString &text, bool *ok = nullptr);

    constexpr qint64 raw() const { return m_raw; }
    double toDouble() const { return static_cast<double>(m_raw) / kScale; }
    // Plain text with a '.' and the given number of decimals (0 to 4), rounded half away from zero.
    QString toString(int decimals = 2) const;
    // Rounded half away from zero to the given number of decimals (0 to 4).
    Money rounded(int decimals) const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr bool isNegative() const { return m_raw < 0; }
    constexpr Money abs() const { return m_raw < 0 ? -*this : *this; }

    // The arithmetic checks its range: a result beyond the amounts a Money
    // holds throws MoneyRangeError.
    constexpr Money operator-() const
    {
        if (m_raw < -kMaxRaw)
            outOfRange();
        return fromRaw(-m_raw);
    }
    constexpr Money operator+(Money o) const
    {
        qint64 raw = 0;
        if (__builtin_add_overflow(m_raw, o.m_raw, &raw) || raw < -kMaxRaw)
            outOfRange();
        return fromRaw(raw);
    }
    constexpr Money operator-(Money o) const
    {
        qint64 raw = 0;
        if (__builtin_sub_overflow(m_raw, o.m_raw, &raw) || raw < -kMaxRaw)
            outOfRange();
        return fromRaw(raw);
    }
    Money &operator+=(Money o) { return *this = *this + o; }
    Money &operator-=(Money o) { return *this = *this - o; }
    // Multiplies by a factor (a rate or a quantity) and rounds to four decimals.
    Money operator*(double factor) const;
    // Divides by a factor; a factor of 0 is treated as 1 so nothing divides by zero.
    Money operator/(double factor) const;
    // A raw count worked out elsewhere (in a wider type or a double), refused
    // when it is beyond the range.
    static Money fromCheckedRaw(long double raw);

    [[noreturn]] static void outOfRange();

    constexpr auto operator<=>(const Money &) const = default;

private:
    qint64 m_raw = 0;
};

Q_DECLARE_METATYPE(Money)
