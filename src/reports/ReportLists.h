#pragma once

#include "reports/engine/CashFlowEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

class AppDatabase;
class QLabel;
class ThemedListBox;

namespace Reporting {

// The base currency's look, read once per report.
struct BaseCurrencyFormat
{
    QString prefix;
    QString suffix;
    int decimals = 2;

    static BaseCurrencyFormat Read(AppDatabase &db);
    // With the thousands separator; negative amounts keep their minus sign.
    QString format(Money amount) const;
};

// "Income: ... | Expenses: ... | Difference: ..."
QString SummaryLine(const BaseCurrencyFormat &currency, Money income, Money expense);

// The summary report: a name column ("Category" or "Payee") and one
// right-aligned column per range headed "month/year" of its start, one row per
// key tagged "category:", "parent:" or "payee:" and the id, a cell left empty
// where the key has no total in that range, rows sorted by name. The summary
// line goes into heading. The list is emptied first.
void CashFlowReport(AppDatabase &db, ThemedListBox &list, QLabel &heading, const QStringList &ranges, int subtotal,
                    const QList<int> &accounts, const QList<int> &payees, const QList<int> &categories,
                    bool taxRelatedOnly);

// The transactions behind the totals over the whole span of ranges: per key a
// group of rows (name, date, amount and, unless grouped by payee, the payee)
// in date order, tagged with the transaction id, then the group's total and a
// blank row, both untagged. Groups follow the order the engine counted them.
void CashFlowDetailReport(AppDatabase &db, ThemedListBox &list, QLabel &heading, const QStringList &ranges,
                          int subtotal, const QList<int> &accounts, const QList<int> &payees,
                          const QList<int> &categories, CashFlowOptions options);

// The name of a key: a category's path, or a payee's name for subtotal 2.
QString KeyName(AppDatabase &db, int subtotal, int key);

// Amount cells in the withdrawal or deposit colour and style of the user's
// preferences, by the sign in their text; name, payee and date columns keep
// the list's text colour.
void InstallAmountColours(ThemedListBox &list);

} // namespace Reporting
