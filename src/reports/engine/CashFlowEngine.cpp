#include "reports/engine/CashFlowEngine.h"

#include "platform/sql/SqlBinding.h"
#include "platform/sql/SqlRecordSet.h"
#include "store/AppDatabase.h"
#include "store/EventYield.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QStringList>

namespace Reporting {

void CashFlowTotals::add(int key, Money amount)
{
    auto it = m_totals.find(key);
    if (it == m_totals.end()) {
        m_keys.append(key);
        m_totals.insert(key, amount);
    } else {
        *it += amount;
    }
}

namespace {

constexpr int kCategoryType = 10;

// What the engine needs of an Accounts row (a category or an account), read
// once per run instead of once per counted row.
struct RowInfo
{
    int type = 0;
    bool expense = false;
    bool taxRelated = false;
    bool hasParent = false;
    int parent = 0;
};

class AccountRows final
{
public:
    explicit AccountRows(AppDatabase &db) : m_db(db)
    {
        RecordSetPtr rs = db.SqlSelectFailsafe(
            QStringLiteral("SELECT ID, Type, Expense, TaxRelated, ParentCategoryID FROM Accounts"));
        for (; !rs->eof(); rs->moveNext()) {
            RowInfo info;
            info.type = rs->fieldAt(1).integerValue();
            info.expense = rs->fieldAt(2).booleanValue();
            info.taxRelated = rs->fieldAt(3).booleanValue();
            info.hasParent = !rs->fieldAt(4).isNull();
            info.parent = rs->fieldAt(4).integerValue();
            m_rows.insert(rs->fieldAt(0).integerValue(), info);
        }
    }

    bool isTaxRelated(int id) const
    {
        auto it = m_rows.constFind(id);
        return it != m_rows.cend() && it->taxRelated;
    }
    // As AppDatabase::IsCategoryExpense with amount 0 and no viewing account:
    // an account used as a category (a transfer) and no category count as
    // income; an id with no row at all counts as an expense.
    bool isExpense(int id) const
    {
        if (id == 0)
            return false;
        auto it = m_rows.constFind(id);
        if (it == m_rows.cend())
            return true;
        if (it->type != kCategoryType)
            return false;
        return it->expense;
    }
    // One level up only; a top-level category is its own parent.
    int parent(int id) const
    {
        auto it = m_rows.constFind(id);
        return it != m_rows.cend() && it->hasParent ? it->parent : id;
    }
    double rate(int accountId)
    {
        auto it = m_rates.constFind(accountId);
        if (it != m_rates.cend())
            return *it;
        const double r = m_db.GetCorrectRate(accountId);
        m_rates.insert(accountId, r);
        return r;
    }

private:
    AppDatabase &m_db;
    QHash<int, RowInfo> m_rows;
    QHash<int, double> m_rates;
};

} // namespace

CashFlowTotals DetermineCashFlow(AppDatabase &db, const QString &period, int subtotal, const QList<int> &accounts,
                                 const QList<int> &payees, const QList<int> &categories,
                                 QList<CashFlowEntry> &entries, Money &income, Money &expense,
                                 CashFlowOptions options)
{
    CashFlowTotals result;
    const QDate start = RangeStart(period);
    const QDate end = RangeEnd(period);
    if (!start.isValid() || !end.isValid() || end < start)
        return result;

    AccountRows rows(db);
    ReportIdTable accountIds(db, QStringLiteral("CashFlowAccountIds"), accounts);
    ReportIdTable categoryIds(db, QStringLiteral("CashFlowCategoryIds"), categories);
    const bool allPayees = payees.contains(kAllRowId);
    ReportIdTable payeeIds(db, QStringLiteral("CashFlowPayeeIds"), allPayees ? QList<int>() : payees);

    // Dates are stored as "yyyy-MM-dd" text, with or without a time after
    // it, so text bounds from the first day to before the day after the last
    // take the same rows as DATE() would, and let the date indexes work.
    const QString dateCondition = QStringLiteral("T.TransactionDate >= ? AND T.TransactionDate < ?");
    QString common = dateCondition + QStringLiteral(" AND T.AccountID") + accountIds.in();
    if (options.withoutPayeeOnly)
        common += QStringLiteral(" AND COALESCE(T.PayeeID, 0) = 0");
    else if (!allPayees)
        common += QStringLiteral(" AND T.PayeeID") + payeeIds.in();
    const sqldb::Params values{sqldb::toSqlDate(start), sqldb::toSqlDate(end.addDays(1))};

    const QString transactionQuery =
        QStringLiteral("SELECT T.ID, T.AccountID, T.CategoryID, T.PayeeID, T.Withdrawal, T.Deposit "
                       "FROM Transactions T WHERE ") +
        common + QStringLiteral(" AND T.CategoryID") + categoryIds.in();
    // The period's transactions lead and their split lines are looked up by
    // transaction, rather than every split line of the file being read.
    const QString splitQuery =
        QStringLiteral("SELECT S.TransactionID, T.AccountID, S.CategoryID, T.PayeeID, S.Withdrawal, S.Deposit "
                       "FROM Transactions T CROSS JOIN Splits S ON S.TransactionID = T.ID WHERE ") +
        common + QStringLiteral(" AND S.CategoryID") + categoryIds.in();

    EventYield yield;
    for (const QString &query : {transactionQuery, splitQuery}) {
        RecordSetPtr rs = db.SqlSelectFailsafe(query, values);
        for (; !rs->eof(); rs->moveNext(), yield()) {
            const int category = rs->fieldAt(2).integerValue();
            if (options.taxRelatedOnly && !rows.isTaxRelated(category))
                continue;
            const bool isExpense = rows.isExpense(category);
            const int account = rs->fieldAt(1).integerValue();
            const sqldb::Field withdrawal = rs->fieldAt(4);
            const sqldb::Field deposit = rs->fieldAt(5);
            Money amount;
            if (!withdrawal.isNull())
                amount = Money::fromDouble(-withdrawal.doubleValue() / rows.rate(account));
            else if (!deposit.isNull())
                amount = Money::fromDouble(deposit.doubleValue() / rows.rate(account));
            if (!options.expensesOnly || isExpense) {
                int key = category;
                if (subtotal == SubtotalParentCategory)
                    key = rows.parent(category);
                else if (subtotal == SubtotalPayee)
                    key = rs->fieldAt(3).integerValue();
                result.add(key, amount);
                entries.append({key, rs->fieldAt(0).integerValue(), amount});
            }
            if (isExpense)
                expense += amount;
            else
                income += amount;
        }
        yield();
    }
    return result;
}

namespace {

// Per connection: the names of the id tables alive now, and the tables whose
// drop was refused (another statement of the connection was still open),
// emptied and dropped at the next chance.
struct IdTables
{
    QSet<QString> alive;
    QStringList leftOver;
};

IdTables &idTablesOf(const AppDatabase &db)
{
    static QHash<const AppDatabase *, IdTables> tables;
    return tables[&db];
}

void dropLeftOvers(AppDatabase &db, IdTables &tables)
{
    for (auto it = tables.leftOver.begin(); it != tables.leftOver.end();) {
        if (db.execute(QStringLiteral("DROP TABLE IF EXISTS temp.") + *it))
            it = tables.leftOver.erase(it);
        else
            ++it;
    }
}

} // namespace

ReportIdTable::ReportIdTable(AppDatabase &db, const QString &name, const QList<int> &ids)
    : m_db(db), m_name(name)
{
    IdTables &tables = idTablesOf(db);
    // A second list of a name while the first is alive means a report was
    // made inside itself: it is refused, never given the first one's rows.
    if (tables.alive.contains(name)) {
        constexpr int kMisuse = 21; // the engine's SQLITE_MISUSE
        db.setError(kMisuse, QStringLiteral("The report's list ") + name +
                            QStringLiteral(" is in use by the report being made."));
        FailSafe::ReportAndThrow(db, QStringLiteral("Error making the report:"), QStringLiteral("ReportIdTable"),
                                 QString(), false);
    }
    dropLeftOvers(db, tables);
    // The table's name is the list's own, the same at every report: the
    // statements over it are the same texts each time, and the connection's
    // kept statements are the few a report runs again, not one of each list.
    // A table whose drop is still refused was emptied then and serves again.
    if (tables.leftOver.removeAll(m_name) > 0)
        m_db.SqlExecuteFailsafe(QStringLiteral("DELETE FROM temp.") + m_name, false);
    else
        m_db.SqlExecuteFailsafe(
            QStringLiteral("CREATE TEMP TABLE ") + m_name + QStringLiteral(" (ID INTEGER PRIMARY KEY)"), false);
    tables.alive.insert(name);
    if (ids.isEmpty())
        return;
    // One savepoint around the rows: works inside and outside a caller's
    // transaction and keeps a long list from committing row by row.
    bool inSavepoint = false;
    try {
        m_db.SqlExecuteFailsafe(QStringLiteral("SAVEPOINT ReportIds"), false);
        inSavepoint = true;
        const QString insert = QStringLiteral("INSERT OR IGNORE INTO temp.") + m_name + QStringLiteral(" (ID) VALUES (?)");
        for (int id : ids)
            m_db.SqlExecuteFailsafe(insert, {id}, false);
        m_db.SqlExecuteFailsafe(QStringLiteral("RELEASE ReportIds"), false);
    } catch (...) {
        if (inSavepoint) {
            m_db.execute(QStringLiteral("ROLLBACK TO ReportIds"));
            m_db.execute(QStringLiteral("RELEASE ReportIds"));
        }
        Drop();
        throw;
    }
}

ReportIdTable::~ReportIdTable()
{
    Drop();
}

void ReportIdTable::Drop()
{
    IdTables &tables = idTablesOf(m_db);
    tables.alive.remove(m_name);
    // Refused while any statement of the connection is open: emptied now
    // (that is never refused) and dropped by the next list made.
    if (!m_db.execute(QStringLiteral("DROP TABLE temp.") + m_name)) {
        m_db.execute(QStringLiteral("DELETE FROM temp.") + m_name);
        tables.leftOver.append(m_name);
    }
}

QString ReportIdTable::in() const
{
    return QStringLiteral(" IN (SELECT ID FROM temp.") + m_name + QStringLiteral(")");
}

// ---- report periods --------------------------------------------------------

QString DateRangeText(const QDate &start, const QDate &end)
{
    return sqldb::toSqlDate(start) + QLatin1Char(':') + sqldb::toSqlDate(end);
}

QStringList ReportDateRanges(int period, const QDate &today, const QDate &customStart, const QDate &customEnd)
{
    QStringList ranges;
    const QDate firstOfMonth(today.year(), today.month(), 1);
    auto month = [&](int monthsBack) {
        const QDate start = firstOfMonth.addMonths(-monthsBack);
        ranges.append(DateRangeText(start, start.addMonths(1).addDays(-1)));
    };
    switch (period) {
    case PeriodThisMonth:
        month(0);
        break;
    case PeriodLastMonth:
        month(1);
        break;
    case PeriodLast3Months:
    case PeriodLast6Months:
    case PeriodLast9Months:
    case PeriodLast12Months: {
        const int count = period == PeriodLast3Months   ? 3
                          : period == PeriodLast6Months ? 6
                          : period == PeriodLast9Months ? 9
                                                        : 12;
        for (int i = 1; i <= count; ++i)
            month(i);
        break;
    }
    case PeriodCustomRange:
        ranges.append(DateRangeText(customStart, customEnd));
        break;
    default:
        break;
    }
    return ranges;
}

QString ReportSpan(const QStringList &ranges)
{
    if (ranges.isEmpty())
        return QString();
    return ranges.last().section(QLatin1Char(':'), 0, 0) + QLatin1Char(':') +
           ranges.first().section(QLatin1Char(':'), 1);
}

QDate RangeStart(const QString &range)
{
    return QDate::fromString(range.section(QLatin1Char(':'), 0, 0), QStringLiteral("yyyy-MM-dd"));
}

QDate RangeEnd(const QString &range)
{
    return QDate::fromString(range.section(QLatin1Char(':'), 1), QStringLiteral("yyyy-MM-dd"));
}

} // namespace Reporting
