#include "ui/mainwindow/RegisterFormat.h"

#include "app/core/App.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <algorithm>

RegisterAmountText::RegisterAmountText(int decimals)
    : m_decimals(decimals == -1 ? App::BaseDecimalPlaces : std::max(decimals, 0))
    , m_thousands(App::GetThousandsSeparator())
    , m_point(App::GetDecimalPoint())
{
}

QString RegisterAmountText::operator()(Money amount) const
{
    return UIHelpers::FormatAmountNumber(amount, m_decimals, m_thousands, m_point);
}

int RegisterDayKey(QStringView day)
{
    if (day.size() != 10 || day[4] != u'-' || day[7] != u'-')
        return 0;
    int value = 0;
    for (qsizetype i = 0; i < day.size(); ++i) {
        if (i == 4 || i == 7)
            continue;
        const char16_t c = day[i].unicode();
        // The engine and the register write ASCII digits only.
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
    }
    return value;
}
