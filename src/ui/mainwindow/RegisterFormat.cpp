/*
 * Turns amounts into text with settings fixed at construction, so changed separators need a new
 * object.
 */
#include "ui/mainwindow/RegisterFormat.h"

#include "core/App.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <algorithm>

// Only -1 means the base currency's places; other negatives become 0, so -3 gives 0.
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
