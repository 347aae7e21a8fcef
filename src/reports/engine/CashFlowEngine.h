#pragma once

#include "core/Money.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class AppDatabase;

namespace Reporting {

// What the totals of a report are keyed by (the report page's "Subtotal by").
enum ReportSubtotal { SubtotalCategory = 0, SubtotalParentCategory = 1, SubtotalPayee = 2 };

// One counted row: a transaction or one of its split lines. transactionId is
// always the transaction's id; amount is in the base currency, withdrawals
// negative.
struct CashFlowEntry
{
    int key = 0;
    int transactionId = 0;
    Money amount;
};

// Totals per key, keys in the order they were first counted (so reports that
// walk them are repeatable from run to run).
class CashFlowTotals
{
public:
    void add(int key, Money amount);
    bool isEmpty() const { return m_keys.isEmpty(); }
    int count() const { return m_keys.size(); }
    const QList<int> &keys() const { return m_keys; }
    bool contains(int key) const { return m_totals.contains(key); }
    Money value(int key) const { return m_totals.value(key); }

private:
    QList<int> m_keys;
    QHash<int, Money> m_totals;
};

// Which rows count beside the period and the id filters.
struct CashFlowOptions
{
    // Only rows of expense categories reach the totals and the entries; the
    // others still add to the income total.
    bool expensesOnly = false;
    // Only rows of tax-related categories count at all.
    bool taxRelatedOnly = false;
    // Only transactions without a payee (the payee key 0); the payee list is
    // then not read.
    bool withoutPayeeOnly = false;
};

// The id of the "<All>" row of the report page's lists. A payee list holding
// it filters nothing, so transactions without a payee count too.
constexpr int kAllRowId = 0;

// Totals the transactions and split lines of the period ("yyyy-MM-dd:yyyy-MM-dd",
// both days included) whose account, payee and category are among the ids,
// converted into the base currency, per key of the subtotal. Appends one entry
// per counted row and adds every counted amount to income or expense, decided
// by the row's category (a refund in an expense category lowers the expenses).
// Any number of ids may be given. Throws DatabaseException (already shown) on
// a database error.
CashFlowTotals DetermineCashFlow(AppDatabase &db, const QString &period, int subtotal, const QList<int> &accounts,
                                 const QList<int> &payees, const QList<int> &categories,
                                 QList<CashFlowEntry> &entries, Money &income, Money &expense,
                                 CashFlowOptions options = {});

// A list of ids handed to queries through a temporary table, so a list of any
// length binds one value per statement and never meets the engine's limit on
// bound values. The table lives in the connection's temporary schema (nothing
// is written to the data file), under the list's name, exactly as long as
// this object: the statements over it are closed before it goes, and it is
// dropped then, also after a failure. One list of a name at a time: a second
// while the first is alive (a report made inside itself) is refused with the
// error shown and DatabaseException. name is a name written in the program,
// never data.
class ReportIdTable final
{
public:
    ReportIdTable(AppDatabase &db, const QString &name, const QList<int> &ids);
    ~ReportIdTable();
    ReportIdTable(const ReportIdTable &) = delete;
    ReportIdTable &operator=(const ReportIdTable &) = delete;

    // " IN (...)" over the table; an empty table matches no row.
    QString in() const;

private:
    void Drop();

    AppDatabase &m_db;
    QString m_name;
};

// ---- report periods --------------------------------------------------------

// The report page's periods: 0 This Month, 1 Last Month, 2..5 Last 3/6/9/12
// Months, 6 Custom Range.
enum ReportPeriod {
    PeriodThisMonth = 0,
    PeriodLastMonth = 1,
    PeriodLast3Months = 2,
    PeriodLast6Months = 3,
    PeriodLast9Months = 4,
    PeriodLast12Months = 5,
    PeriodCustomRange = 6
};

// One "start:end" text of SQL dates.
QString DateRangeText(const QDate &start, const QDate &end);
// The ranges of a period, newest first: whole calendar months for the fixed
// periods (the current month only for This Month), the custom dates as given
// for Custom Range. Empty for an unknown period.
QStringList ReportDateRanges(int period, const QDate &today, const QDate &customStart, const QDate &customEnd);
// From the start of the last range to the end of the first.
QString ReportSpan(const QStringList &ranges);
// The two dates of a range text; invalid dates when the text is not one.
QDate RangeStart(const QString &range);
QDate RangeEnd(const QString &range);

} // namespace Reporting
