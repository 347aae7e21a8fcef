#pragma once

#include "core/Money.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

class AppDatabase;

// The figures of the overview page, computed without widgets: the asset, debt
// and net-worth totals, the net-worth trend, the reminders' states and the
// budget against the actual income and expenses of a period. Every figure is
// one set-based statement (sums in the engine), never one query per row.
// A failing select throws DatabaseException (already shown).
namespace OverviewFigures {

// Asset and debt kinds of the account types 0 to 6.
bool IsAssetType(int accountType);

// What the totals need to know of an account of types 0 to 6.
struct AccountFacts
{
    int type = 0;
    bool closed = false;
    double rate = 1.0; // units of the account's currency per base unit; never 0
};
QHash<int, AccountFacts> ReadAccountFacts(AppDatabase &db);

struct Totals
{
    Money assets;
    Money debt;
    Money netWorth;
};

// Totals of the cached balances (each in its account's currency) in the base
// currency. Closed accounts count nowhere, as in the sidebar's folder totals
// and the net-worth trend. Each type's total is rounded to four decimals after
// every account.
Totals ComputeTotals(const QHash<int, AccountFacts> &accounts, const QHash<int, Money> &balances);

// The last day of the month that lies monthsBack months before today's month.
QDate MonthEnd(const QDate &today, int monthsBack);

struct NetWorthSeries
{
    std::array<QDate, 7> dates;
    QStringList labels; // the first three letters of each month's name
    std::array<double, 7> assets{};
    std::array<double, 7> debt{};
    std::array<double, 7> netWorth{};
};

// The open accounts' balances at the last days of the six months before
// today's month and of today's month, in the base currency at today's rates.
// A balance is the account's initial balance and every movement dated on or
// before the day, counted as the account's register counts it. Given the
// accounts' current balances (the sidebar's), each point is worked back from
// them through the movements after it, which reads only the last months.
NetWorthSeries ComputeNetWorth(AppDatabase &db, const QDate &today,
                               const QHash<int, Money> *currentBalances = nullptr);

// ---- reminders ----

enum class ReminderState { PastDue, DueToday, Pending };

struct ReminderRow
{
    int id = 0;
    QString description;
    QDate date;
    int days = 0; // calendar days from today; below 0 past due
    ReminderState state = ReminderState::Pending;
    bool transaction = false;
    // A transaction reminder's amount in its account's own currency (a
    // withdrawal negative) and that currency's format.
    Money amount;
    int decimals = 2;
    QString prefix;
    QString suffix;
    QString accountName;
};

struct ReminderSummary
{
    QList<ReminderRow> rows; // in the order of their dates
    int pastDue = 0;
    int dueToday = 0;
    int pending = 0;
};

// Whole calendar days from today to the date, so a day of a clock change or a
// reminder stored with a time of day still falls on its own day.
int DaysUntilDue(const QDate &today, const QDate &date);
ReminderState StateOfDays(int days);
// "Past due 3 days", "Due today", "Due 1 day".
// A reminder without a date (days the largest int) reads "Pending".
QString StatusText(int days);

ReminderSummary ReadReminders(AppDatabase &db, const QDate &today);

// ---- budgets ----

// Calendar months from the first to the last day; a last day of the month not
// after the first day's day of the month drops one (so 15 January to
// 15 February is 1, and a single day 0).
int PeriodMonthCount(const QDate &first, const QDate &last);

// The bar's percentage: shown actual over shown budget, times 100, truncated;
// 0 for a zero budget, held within the 32-bit range.
int BudgetPercentage(Money shownActual, Money shownBudget);

struct BudgetLine
{
    QString name;
    QList<int> categoryIds; // the row's BudgetRowTag
    bool income = false;
    Money budget;
    Money actual;
    Money difference; // shown actual minus shown budget
    int percentage = 0;
};

struct BudgetStatus
{
    bool hasBudget = false;
    int monthCount = 0;
    QList<BudgetLine> lines;     // the budget lines by category name
    bool hasUnbudgeted = false;  // the last line is "Unbudgeted Expenses"
    Money budgetedIncome;
    Money budgetedExpenses;
    Money actualIncome;
    Money actualExpenses;
};

// The budget against the actual amounts from first to last (both included).
// Amounts shown are rounded to decimals; income is positive, expenses
// negative. budgetId -1 (or a missing budget) gives no lines and no budget.
BudgetStatus ComputeBudgetStatus(AppDatabase &db, int budgetId, const QDate &first, const QDate &last,
                                 int decimals);

} // namespace OverviewFigures
