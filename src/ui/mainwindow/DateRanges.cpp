/*
 * Turns a range kind into two calendar days: both ends are preset to today, then a switch
 * overwrites them, taking the custom kind's days from the preferences of the given view.
 */
#include "ui/mainwindow/DateRanges.h"

#include "core/Clock.h"
#include "prefs/Preferences.h"

namespace UIHelpers {

void ProcessTxRangeSettings(QDate &start, QDate &end, int kind, int context)
{
    const QDate today = Clock::today();
    // The 1st exists in every month, so addMonths never has to clamp the day as it would from a
    // 31st.
    const QDate firstOfMonth(today.year(), today.month(), 1);
    start = today;
    end = today;

    switch (kind) {
    case TxRangeAllDates:
        // Wide but valid bounds, so date comparisons work without a special case.
        start = QDate(1800, 1, 1);
        end = QDate(3000, 12, 31);
        break;
    case TxRangeThisMonth:
        start = firstOfMonth;
        // Works for any month length: 1 February 2024 goes to 1 March, then back to 29 February.
        end = firstOfMonth.addMonths(1).addDays(-1);
        break;
    case TxRangeThisYear:
        start = QDate(today.year(), 1, 1);
        end = QDate(today.year(), 12, 31);
        break;
    case TxRangeCustom: {
        // Copies: the caller may change what it gets without touching the setting.
        QDate storedStart;
        QDate storedEnd;
        switch (context) {
        case TxRangeContextRegister:
            storedStart = Preferences::TxRangeStartDate;
            storedEnd = Preferences::TxRangeEndDate;
            break;
        case TxRangeContextBudget:
            storedStart = Preferences::BudgetTxRangeStartDate;
            storedEnd = Preferences::BudgetTxRangeEndDate;
            break;
        case TxRangeContextCashFlow:
            storedStart = Preferences::CashFlowTxRangeStartDate;
            storedEnd = Preferences::CashFlowTxRangeEndDate;
            break;
        default:
            break;
        }
        // Each end is tested alone, so a stored start without a stored end runs to today.
        if (storedStart.isValid())
            start = storedStart;
        if (storedEnd.isValid())
            end = storedEnd;
        break;
    }
    case TxRangeThisWeek:
        // dayOfWeek: Monday 1 ... Sunday 7.
        start = today.addDays(-(today.dayOfWeek() - 1));
        end = start.addDays(6);
        break;
    case TxRangeLastMonth:
        start = firstOfMonth.addMonths(-1);
        end = firstOfMonth.addDays(-1);
        break;
    case TxRangeLastSixMonths:
        // The current month is left out: 15 March 2024 gives 1 September 2023 to 29 February 2024.
        start = firstOfMonth.addMonths(-6);
        end = firstOfMonth.addDays(-1);
        break;
    default:
        break;
    }
}

} // namespace UIHelpers
