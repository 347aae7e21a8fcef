/*
 * Fills a list control from the cash-flow engine's results, either as one row per key with a
 * column per period or as the entries behind each key. Both reports take the same path: empty the
 * list and set its columns, run DetermineCashFlow, turn keys into names and amounts into text,
 * write the rows between BeginUpdate and EndUpdate, and put a summary line in the heading label.
 * The column headings matter after that too, because the colouring handler tells amount columns
 * from the others by their text.
 */
#include "reports/ReportLists.h"

#include "platform/sql/SqlRecordSet.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/EventYield.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"

#include <QLabel>

#include <algorithm>

namespace Reporting {

// Takes the first currency flagged as base. With no such row the defaults stay: no prefix, no
// suffix and two decimals, so a report still prints plain amounts.
BaseCurrencyFormat BaseCurrencyFormat::Read(AppDatabase &db)
{
    BaseCurrencyFormat result;
    RecordSetPtr rs =
        db.SqlSelectFailsafe(QStringLiteral("SELECT Prefix, Suffix, Decimals FROM Currencies WHERE BaseCurrency = ?"),
                             {1});
    if (!rs->eof()) {
        result.prefix = rs->fieldAt(0).stringValue();
        result.suffix = rs->fieldAt(1).stringValue();
        result.decimals = rs->fieldAt(2).integerValue();
    }
    return result;
}

QString BaseCurrencyFormat::format(Money amount) const
{
    return UIHelpers::FormatAmount(amount, false, decimals, prefix, suffix);
}

QString SummaryLine(const BaseCurrencyFormat &currency, Money income, Money expense)
{
    // Expenses arrive as a negative sum, since the engine counts withdrawals below zero, so adding
    // the two gives the difference: income 2500 and expenses -1800 leave 700.
    return QStringLiteral("Income: ") + currency.format(income) + QStringLiteral(" | Expenses: ") +
           currency.format(expense) + QStringLiteral(" | Difference: ") + currency.format(income + expense);
}

// Parent keys are category ids too, so both category groupings share one lookup.
QString KeyName(AppDatabase &db, int subtotal, int key)
{
    return subtotal == SubtotalPayee ? db.GetPayeeName(key) : db.GenerateCategoryName(key);
}

namespace {

// Category 12 and payee 12 are different things under one number, so a row's tag carries the kind
// as well, as in "payee:12".
QString tagPrefix(int subtotal)
{
    switch (subtotal) {
    case SubtotalParentCategory:
        return QStringLiteral("parent:");
    case SubtotalPayee:
        return QStringLiteral("payee:");
    default:
        return QStringLiteral("category:");
    }
}

// Columns as wide as their texts; a very long list keeps the widths it has
// rather than measuring every row.
void fitColumns(ThemedListBox &list)
{
    constexpr int kMeasuredRows = 20000;
    if (list.RowCount() > kMeasuredRows)
        return;
    // A measured width of 30 becomes 46 and is raised to 60; one of 100 becomes 116.
    for (int c = 0; c < list.ColumnCount(); ++c)
        list.setColumnWidth(c, std::max(60, list.SmartColumnWidth(c) + 16));
}

QString nameHeading(int subtotal)
{
    return subtotal == SubtotalPayee ? QStringLiteral("Payee") : QStringLiteral("Category");
}

} // namespace

// Runs the engine once per range and merges the results by key: a key gets its row in the first
// range it occurs in, and later ranges fill further cells of that row.
void CashFlowReport(AppDatabase &db, ThemedListBox &list, QLabel &heading, const QStringList &ranges, int subtotal,
                    const QList<int> &accounts, const QList<int> &payees, const QList<int> &categories,
                    bool taxRelatedOnly)
{
    const int n = static_cast<int>(ranges.size());
    list.DeleteAllRows();
    list.SetColumnCount(n + 1);
    list.SetHeading(0, nameHeading(subtotal));
    for (int k = 0; k < n; ++k) {
        const QDate start = RangeStart(ranges[k]);
        // Only the start names the column, so a custom range over several months is headed by its
        // first month.
        list.SetHeading(k + 1, QString::number(start.month()) + QLatin1Char('/') + QString::number(start.year()));
        list.SetColumnAlignment(k + 1, Qt::AlignRight);
    }
    // Only the name column sorts; the month columns keep their order.
    list.SetHeaderPressedHandler([](int column) { return column != 0; });

    const BaseCurrencyFormat currency = BaseCurrencyFormat::Read(db);
    QList<CashFlowEntry> entries;
    // The engine adds to these two rather than setting them, so one pair carried through the loop
    // ends as the sum over all ranges.
    Money income;
    Money expense;
    // The row numbers kept here stay valid because rows are only appended while the map is in use;
    // sorting waits until after the loop.
    QHash<int, int> rowOfKey;
    EventYield yield;
    list.BeginUpdate();
    for (int k = 0; k < n; ++k) {
        const CashFlowTotals totals = DetermineCashFlow(db, ranges[k], subtotal, accounts, payees, categories,
                                                        entries, income, expense, {false, taxRelatedOnly});
        // The entries of a summary are never read; they need not pile up.
        entries.clear();
        for (int key : totals.keys()) {
            auto it = rowOfKey.find(key);
            if (it == rowOfKey.end()) {
                const int row = list.AddRow({KeyName(db, subtotal, key)});
                list.SetRowTag(row, tagPrefix(subtotal) + QString::number(key));
                it = rowOfKey.insert(key, row);
            }
            // Column 0 holds the name, so range k writes to column k + 1. A key first met in the
            // third range has columns 1 and 2 left empty.
            list.SetCell(*it, k + 1, currency.format(totals.value(key)));
            yield();
        }
    }
    list.EndUpdate();
    heading.setText(SummaryLine(currency, income, expense));
    list.SortByColumn(0, Qt::AscendingOrder);
    fitColumns(list);
}

// One engine run over the whole span yields the totals and the entries behind them. An entry
// carries just its key, transaction id and amount, so date, payee and account come from a second
// query and are matched up in memory.
void CashFlowDetailReport(AppDatabase &db, ThemedListBox &list, QLabel &heading, const QStringList &ranges,
                          int subtotal, const QList<int> &accounts, const QList<int> &payees,
                          const QList<int> &categories, CashFlowOptions options)
{
    const bool payeeColumn = subtotal != SubtotalPayee;
    // The account closes every row, so rows of one payee in two accounts are
    // told apart.
    const int columns = payeeColumn ? 5 : 4;
    list.DeleteAllRows();
    list.SetColumnCount(columns);
    list.SetHeading(0, nameHeading(subtotal));
    list.SetHeading(1, QStringLiteral("Date"));
    list.SetHeading(2, QStringLiteral("Amount"));
    if (payeeColumn)
        list.SetHeading(3, QStringLiteral("Payee"));
    list.SetHeading(columns - 1, QStringLiteral("Account"));
    list.SetColumnAlignment(1, Qt::AlignRight);
    list.SetColumnAlignment(2, Qt::AlignRight);
    // The groups keep the order they were built in.
    list.SetHeaderPressedHandler([](int) { return true; });

    const BaseCurrencyFormat currency = BaseCurrencyFormat::Read(db);
    QList<CashFlowEntry> entries;
    Money income;
    Money expense;
    // ReportSpan joins the start of the last range to the end of the first, so ranges must come
    // newest first: March, February, January gives the start of January to the end of March. An
    // empty list gives no valid dates, and the engine then returns no keys.
    const CashFlowTotals totals = DetermineCashFlow(db, ReportSpan(ranges), subtotal, accounts, payees, categories,
                                                    entries, income, expense, options);

    // Every transaction behind the entries, in date order, read in one query.
    struct TxInfo
    {
        int order = 0;
        QString date;
        int payee = 0;
        QString account;
    };
    QHash<int, TxInfo> transactions;
    if (!entries.isEmpty()) {
        // A split transaction can put its id here several times; the id table ignores duplicates,
        // so the query returns it once.
        QList<int> ids;
        ids.reserve(entries.size());
        for (const CashFlowEntry &e : entries)
            ids.append(e.transactionId);
        ReportIdTable idTable(db, QStringLiteral("ReportDetailIds"), ids);
        // Declared after the id table, the record set is destroyed before it. This order matters
        // because dropping the table is refused while a statement of the connection is open.
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT t.ID, t.TransactionDate, t.PayeeID, a.Name FROM Transactions t "
                           "LEFT JOIN Accounts a ON a.ID = t.AccountID WHERE t.ID") +
            idTable.in() + QStringLiteral(" ORDER BY t.TransactionDate, t.ID"));
        int order = 0;
        for (; !rs->eof(); rs->moveNext()) {
            TxInfo info;
            // The position in the query result stands in for the date when sorting, as formatted
            // date text need not sort by time. The id settles equal dates.
            info.order = order++;
            info.date = UIHelpers::SafeShortDate(rs->fieldAt(1).dateValue());
            info.payee = rs->fieldAt(2).integerValue();
            info.account = rs->fieldAt(3).stringValue();
            transactions.insert(rs->fieldAt(0).integerValue(), info);
        }
    }

    QHash<int, QList<int>> entriesOfKey; // entry indexes, in the engine's order
    for (int i = 0; i < entries.size(); ++i)
        entriesOfKey[entries[i].key].append(i);
    QHash<int, QString> payeeNames;
    // Keeps names already fetched, so a payee shown on many rows is looked up once.
    auto payeeName = [&](int id) {
        auto it = payeeNames.constFind(id);
        if (it != payeeNames.cend())
            return *it;
        return *payeeNames.insert(id, db.GetPayeeName(id));
    };

    EventYield yield;
    list.BeginUpdate();
    for (int key : totals.keys()) {
        QList<int> group = entriesOfKey.value(key);
        // Date order; the lines of one transaction stay in the engine's order.
        std::stable_sort(group.begin(), group.end(), [&](int a, int b) {
            // With positions 5, 2, 5 for entries 0, 1, 2 the group becomes 1, 0, 2; an unstable
            // sort could swap the two lines at position 5.
            return transactions.value(entries[a].transactionId).order <
                   transactions.value(entries[b].transactionId).order;
        });
        const QString name = KeyName(db, subtotal, key);
        for (int index : group) {
            const CashFlowEntry &e = entries[index];
            const TxInfo info = transactions.value(e.transactionId);
            QStringList cells{name, info.date, currency.format(e.amount)};
            if (payeeColumn)
                cells.append(payeeName(info.payee));
            cells.append(info.account);
            const int row = list.AddRow(cells);
            list.SetRowTag(row, e.transactionId);
            yield();
        }
        QStringList total(columns, QString());
        // Equals the sum of the group's amounts, because the engine adds each entry's amount to
        // its key's total as it records the entry.
        total[2] = currency.format(totals.value(key));
        list.AddRow(total);
        list.AddRow(QStringList(columns, QString()));
    }
    // No sort follows, as it would pull the total and blank rows away from their groups.
    list.EndUpdate();
    fitColumns(list);
    // With expensesOnly set, the engine still adds income lines to income while leaving them out
    // of keys and entries, so the heading can include amounts that no row shows.
    heading.setText(SummaryLine(currency, income, expense));
}

// Columns are told apart by heading, not by number, because the layouts differ: column 3 can be a
// payee, an account or a month. Preferences are read at each paint, so a changed colour shows at
// the next repaint.
void InstallAmountColours(ThemedListBox &list)
{
    ThemedListBox *target = &list;
    list.SetCellTextPaintHandler([target](CellPaint &cell) {
        const QString head = target->Model()->Heading(cell.column);
        if (head.compare(QStringLiteral("category"), Qt::CaseInsensitive) == 0 ||
            head.compare(QStringLiteral("payee"), Qt::CaseInsensitive) == 0 ||
            head.compare(QStringLiteral("account"), Qt::CaseInsensitive) == 0 ||
            head.compare(QStringLiteral("date"), Qt::CaseInsensitive) == 0)
            return false;
        // The sign is read from the formatted text: "-12.50" takes the withdrawal style, an amount
        // of zero the deposit style.
        const bool withdrawal = target->Cell(cell.row, cell.column).contains(QLatin1Char('-'));
        // QColor ignores the alpha bits of a QRgb, so the colour is opaque whatever they hold.
        cell.textColor = QColor(static_cast<QRgb>(withdrawal ? Preferences::WithdrawalColor : Preferences::DepositColor));
        cell.bold = withdrawal ? Preferences::WithdrawalBold : Preferences::DepositBold;
        cell.italic = withdrawal ? Preferences::WithdrawalItalic : Preferences::DepositItalic;
        return false;
    });
}

} // namespace Reporting
