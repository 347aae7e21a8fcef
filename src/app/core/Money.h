#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

// A currency amount: a 64-bit count of ten-thousandths. Amounts never live in
// a double in memory; the data file keeps DOUBLE columns, converted at the edge.
class Money final
{
public:
    static constexpr qint64 kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw) { Money m; m.m_raw = raw; return m; }
    static constexpr Money fromWhole(qint64 units) { return fromRaw(units * kScale); }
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
    constexpr Money abs() const { return fromRaw(m_raw < 0 ? -m_raw : m_raw); }

    constexpr Money operator-() const { return fromRaw(-m_raw); }
    constexpr Money operator+(Money o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Money operator-(Money o) const { return fromRaw(m_raw - o.m_raw); }
    Money &operator+=(Money o) { m_raw += o.m_raw; return *this; }
    Money &operator-=(Money o) { m_raw -= o.m_raw; return *this; }
    // Multiplies by a factor (a rate or a quantity) and rounds to four decimals.
    Money operator*(double factor) const;
    // Divides by a factor; a factor of 0 is treated as 1 so nothing divides by zero.
    Money operator/(double factor) const;

    constexpr auto operator<=>(const Money &) const = default;

private:
    qint64 m_raw = 0;
};

Q_DECLARE_METATYPE(Money)
