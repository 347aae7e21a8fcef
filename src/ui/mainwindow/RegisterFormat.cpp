#include "ui/mainwindow/RegisterFormat.h"

#include "app/core/App.h"

#include <algorithm>

RegisterAmountText::RegisterAmountText(int decimals)
    : m_decimals(decimals == -1 ? App::BaseDecimalPlaces : std::max(decimals, 0))
    , m_thousands(App::GetThousandsSeparator())
    , m_point(App::GetDecimalPoint())
{
}

QString RegisterAmountText::operator()(Money amount) const
{
    const int kept = std::min(m_decimals, 4);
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
    text.reserve(digits.size() + digits.size() / 3 * m_thousands.size() + m_decimals + 3);
    if (negative)
        text += QLatin1Char('-');
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += m_thousands;
        text += digits[i];
    }
    if (m_decimals > 0) {
        text += m_point;
        const QString fractionText = QString::number(fraction);
        for (qsizetype i = fractionText.size(); i < kept; ++i)
            text += QLatin1Char('0');
        if (kept > 0)
            text += fractionText;
        for (int i = kept; i < m_decimals; ++i)
            text += QLatin1Char('0');
    }
    return text.trimmed();
}
