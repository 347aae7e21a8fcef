#pragma once

#include <QDate>

// The periods a view can show its transactions for, stored as a kind (and,
// for the custom kind, a pair of days kept per view in the preferences).
enum TxRangeKind : int
{
    TxRangeAllDates = 0,
    TxRangeThisMonth = 1,
    TxRangeThisYear = 2,
    TxRangeCustom = 3,
    TxRangeThisWeek = 4,
    TxRangeLastMonth = 5,
    TxRangeLastSixMonths = 6,
};

// The view whose stored custom days the custom kind uses.
enum TxRangeContext : int
{
    TxRangeContextBudget = 1,
    TxRangeContextRegister = 4,
    TxRangeContextCashFlow = 999,
};

namespace UIHelpers {

// The first and last day (both inclusive) of a range kind, worked out from
// Clock::today() at the moment of the call. Weeks run Monday to Sunday.
// Anything that is not a range (an unknown kind, a custom kind whose stored day
// is not set, a custom kind of an unknown context) gives today for the end
// concerned, so a view comparing by day then shows only today. Never throws.
void ProcessTxRangeSettings(QDate &start, QDate &end, int kind, int context);

} // namespace UIHelpers
