#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/mainwindow/RegisterRefresh.h"
#include "ui/mainwindow/RegisterState.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "ui/mainwindow/RegisterFormat.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterRowOrder.h"
#include "ui/toolkit/RegisterListLayout.h"
#include "ui/toolkit/RegisterRowStore.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QHash>
#include <QScrollBar>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

namespace RegisterRowTag {

QVariant SplitRowId(qint64 transactionId, qint64 splitId)
{
    return QString::number(transactionId) + QLatin1Char(';') + QString::number(splitId);
}

bool IsSplitRow(const QVariant &tag)
{
    return tag.typeId() == QMetaType::QString && tag.toString().contains(QLatin1Char(';'));
}

int TransactionId(const QVariant &tag)
{
    if (!tag.isValid() || tag.isNull())
        return -1;
    if (tag.typeId() == QMetaType::QString) {
        const QString text = tag.toString();
        bool ok = false;
        const int id = text.section(QLatin1Char(';'), 0, 0).toInt(&ok);
        return ok ? id : -1;
    }
    bool ok = false;
    const int id = tag.toInt(&ok);
    return ok ? id : -1;
}

} // namespace RegisterRowTag

RegisterColumns RegisterColumns::FromPreferences()
{
    return RegisterColumns{RegisterListLayout::ColumnsFromPreferences()};
}

namespace UIHelpers {

namespace {

constexpr int kColumnCount = 10;
using RegisterState::kInvestmentAccountType;
using RegisterState::kReconciled;

QString investmentActionName(int action)
{
    static const char *const names[] = {"Buy",        "Sell",       "Dividend",   "Reinvest Dividend",
                                        "Short Sell", "Cover Short", "Withdrawal", "Deposit",
                                        "Misc Income", "Misc Expense"};
    if (action < 0 || action >= int(std::size(names)))
        return QString();
    return QString::fromLatin1(names[action]);
}

// Names, dates and tests asked once per distinct value in one build: a
// register of many thousand rows names only a few hundred payees and days.
// Texts go into the list's row store once and rows name them by number.
class BuildContext
{
public:
    BuildContext(AppDatabase &db, int accountId, RegisterRowStore &store)
        : decimals(db.GetAccountDecimalPlaces(accountId))
        , accountType(db.GetAccountType(accountId))
        , m_db(db)
        , m_accountId(accountId)
        , m_store(store)
    {
    }

    int decimals = 2;
    int accountType = 0;

    quint32 payee(const QVariant &id)
    {
        return cached(m_payees, id, [this](int key) { return m_db.GetPayeeName(key); });
    }
    quint32 accountOrCategory(const QVariant &id)
    {
        return cached(m_categories, id, [this](int key) { return m_db.GenerateAccountOrCategoryName(key); });
    }
    quint32 account(const QVariant &id)
    {
        return cached(m_accounts, id, [this](int key) { return m_db.GenerateAccountName(key, false); });
    }
    quint32 investment(const QVariant &id)
    {
        return cached(m_investments, id, [this](int key) { return m_db.GetInvestmentName(key); });
    }
    bool isAccount(int id)
    {
        auto found = m_isAccount.constFind(id);
        if (found == m_isAccount.cend())
            found = m_isAccount.insert(id, m_db.IsAccountId(id));
        return *found;
    }
    bool isExpense(int categoryId, bool withdrawal)
    {
        const qint64 key = (qint64(categoryId) << 1) | (withdrawal ? 1 : 0);
        auto found = m_expense.constFind(key);
        if (found == m_expense.cend())
            found = m_expense.insert(
                key, m_db.IsCategoryExpense(categoryId, Money::fromWhole(withdrawal ? -1 : 1), m_accountId));
        return *found;
    }
    // The day of a "yyyy-MM-dd" text as the query gives it, its texts as
    // shown and as sorted put into the store; 0 for no day.
    int day(const QString &sqlDay)
    {
        const int key = RegisterDayKey(sqlDay);
        if (key == 0 || m_store.HasDay(key))
            return key;
        const QDate date = QDate::fromString(sqlDay, Qt::ISODate);
        if (!date.isValid())
            return 0; // shown and sorted as no day
        // The day as sorted is the query's text itself: a day of this form
        // is written back the same.
        m_store.SetDayTexts(key, SafeShortDate(date), sqlDay);
        return key;
    }
    quint32 text(const QString &text) { return m_store.Text(text); }

private:
    template <typename Lookup>
    quint32 cached(QHash<int, quint32> &cache, const QVariant &id, Lookup lookup)
    {
        const int key = id.isNull() ? 0 : id.toInt();
        auto found = cache.constFind(key);
        if (found == cache.cend())
            found = cache.insert(key, key == 0 ? 0 : m_store.Text(lookup(key)));
        return *found;
    }

    AppDatabase &m_db;
    int m_accountId;
    RegisterRowStore &m_store;
    QHash<int, quint32> m_payees;
    QHash<int, quint32> m_categories;
    QHash<int, quint32> m_accounts;
    QHash<int, quint32> m_investments;
    QHash<int, bool> m_isAccount;
    QHash<qint64, bool> m_expense;
};

bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// The engine's rounding of one amount (times its rate) to four decimals.
Money engineAmount(const QVariant &value, double rate = 1.0)
{
    return isNull(value) ? Money() : Money::fromDouble(value.toDouble() * rate);
}

int statusOf(const QVariant &status)
{
    return isNull(status) ? 0 : status.toInt();
}

// The record sets' columns are read by position: the names are asked once.
struct Columns
{
    explicit Columns(const sqldb::RecordSet &rs)
    {
        for (int i = 0; i < rs.fieldCount(); ++i)
            index.insert(rs.columnName(i).toUpper(), i);
    }
    int operator[](const char *name) const { return index.value(QString::fromLatin1(name).toUpper(), -1); }
    QHash<QString, int> index;
};

// The records of the new rows in the row store, by where they are placed.
struct Placed
{
    std::vector<int> top;    // own rows of a list not sorted ascending, in query order
    std::vector<int> bottom; // every other new row, in order
};

// The new rows' records, top ones first.
std::vector<int> placedRecords(const Placed &placed)
{
    std::vector<int> records(placed.top);
    records.insert(records.end(), placed.bottom.begin(), placed.bottom.end());
    return records;
}

// The list's row for a record of the store, with its row tag.
ListRow storedRow(const RegisterRowStore &store, int record)
{
    const RegisterRecord &r = store.Record(record);
    ListRow row;
    row.tag = r.splitId >= 0 ? RegisterRowTag::SplitRowId(r.id, r.splitId) : QVariant(int(r.id));
    row.record = record;
    return row;
}

class Builder
{
public:
    Builder(AppDatabase &db, int accountId, RegisterRowStore &store)
        : m_db(db)
        , m_accountId(accountId)
        , m_store(store)
        , m_context(db, accountId, store)
    {
    }

    // A whole build also sums what every entry of the account moves its
    // balance by, day by day, listed or not: the balance columns are then
    // walked without reading the account again.
    void Build(int transactionId, const QDate &start, const QDate &end, bool hideReconciled, bool includeExpenses,
               bool includeIncome, bool skipTransfers, bool ownAtTop, Placed &placed)
    {
        m_testExpense = !(includeExpenses && includeIncome);
        m_start = sqldb::toSqlDate(start);
        m_end = sqldb::toSqlDate(end);
        m_includeExpenses = includeExpenses;
        m_includeIncome = includeIncome;
        m_hideReconciled = hideReconciled;
        m_countBalances = transactionId == -1;
        if (transactionId == -1) {
            m_scanOwn = LargeShare(QStringLiteral("Transactions"), QStringLiteral("AccountID"));
            m_scanOther = LargeShare(QStringLiteral("Transactions"), QStringLiteral("CategoryID"));
            m_scanLines = LargeShare(QStringLiteral("Splits"), QStringLiteral("CategoryID"));
        }
        OwnRows(transactionId, skipTransfers, ownAtTop ? placed.top : placed.bottom);
        // Transfers in count in the balance even where the list leaves them out.
        if (!skipTransfers || m_countBalances) {
            OtherSideRows(transactionId, skipTransfers, placed.bottom);
            SplitRows(transactionId, skipTransfers, placed.bottom);
        }
    }

    const BuildContext &Context() const { return m_context; }
    // Whether an entry the balance counts on a day of its own got no row
    // (another range, a hidden reconciled entry, a test that left it out).
    bool LeftOut() const { return m_leftOut; }
    // The day balances of a whole build; none after a refresh of one transaction.
    std::optional<RegisterRowStore::Balances> Balances()
    {
        if (!m_countBalances)
            return std::nullopt;
        RecordSetPtr initial = m_db.SqlSelectFailsafe(
            QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ? LIMIT 1"), {m_accountId});
        const Money initialBalance = initial->eof() ? Money() : Money::fromDouble(initial->fieldAt(0).doubleValue());
        const std::map<int, RegisterDayMovement> byDay(m_movements.cbegin(), m_movements.cend());
        return RegisterDayBalances(m_accountId, initialBalance, byDay);
    }

private:
    // Past this share of a table's rows, one pass over the table costs less
    // than going through the account's index, which reads each row on its
    // own, from anywhere in the file.
    static constexpr qint64 kLargeShareDivisor = 8;
    // Whether the rows of the account in a table (a fixed name of this file)
    // are a large share of it: counted on the index, which costs a read of
    // the account's index entries, against the largest row id, which costs
    // nothing and stands above the table's row count when rows were deleted
    // (so the index is kept where in doubt).
    bool LargeShare(const QString &table, const QString &column)
    {
        RecordSetPtr rs = m_db.SqlSelectFailsafe(
            QStringLiteral("SELECT (SELECT COUNT(*) FROM %1 WHERE %2 = ?), (SELECT MAX(rowid) FROM %1)").arg(table, column),
            {m_accountId});
        if (rs->eof())
            return false;
        const qint64 rows = rs->fieldAt(0).int64Value();
        const qint64 largest = rs->fieldAt(1).isNull() ? 0 : rs->fieldAt(1).int64Value();
        return rows > 0 && rows * kLargeShareDivisor > largest;
    }

    // Whether the day ("yyyy-MM-dd" as the engine's DATE writes it) lies in
    // the range. Compared here rather than in the statement, where the
    // engine would work the day out twice more for every row; texts of this
    // form compare as the engine compares them.
    bool InRange(const QString &day) const { return !day.isNull() && day >= m_start && day <= m_end; }

    void Count(const QString &day, Money amount, const QVariant &status)
    {
        if (!m_countBalances)
            return;
        RegisterDayMovement &m = m_movements[RegisterDayKey(day)];
        m.amount += amount.raw();
        // As the balance counts it: a status that is set and not 0.
        if (!isNull(status) && status.toInt() != 0)
            m.cleared += amount.raw();
    }

    bool Listed(const QVariant &categoryId, const QVariant &withdrawal)
    {
        if (!m_testExpense)
            return true;
        const bool expense = m_context.isExpense(isNull(categoryId) ? 0 : categoryId.toInt(), !isNull(withdrawal));
        return (m_includeExpenses && expense) || (m_includeIncome && !expense);
    }

    void Common(RegisterRecord &row, const QString &sqlDay, const QVariant &number, const QVariant &payeeId)
    {
        row.day = m_context.day(sqlDay);
        row.payee = m_context.payee(payeeId);
        if (isNull(number))
            return;
        const QString text = number.toString();
        // A check number written plainly is kept as its value: it is written
        // back as the same text. Other numbers ("ATM") repeat and are shared.
        const qsizetype size = text.size();
        bool plain = size > 0 && size <= 9 && (text[0] != u'0' || size == 1);
        for (qsizetype i = 0; plain && i < size; ++i)
            plain = text[i] >= u'0' && text[i] <= u'9';
        if (plain)
            row.checkNumber = text.toInt();
        else
            row.number = m_context.text(text);
    }

    // An amount cell: the Double behind it, written out when shown.
    static void SetValue(RegisterRecord &row, bool debit, double value)
    {
        (debit ? row.debitText : row.creditText) = RegisterRecord::kValueText;
        (debit ? row.debitTag : row.creditTag) = RegisterRecord::ValueTag;
        row.value = value;
    }
    // The other amount cell: empty, its tag 0.
    static void SetZero(RegisterRecord &row, bool debit)
    {
        (debit ? row.debitText : row.creditText) = 0;
        (debit ? row.debitTag : row.creditTag) = RegisterRecord::ZeroTag;
    }
    // The amount is written as the store's amount format writes it (set
    // before the build).
    void Prefix(RegisterRecord &row, bool debit, const QString &prefix)
    {
        quint32 &text = debit ? row.debitText : row.creditText;
        text = m_context.text(prefix + m_store.AmountText(text, row));
    }

    // The other side's amounts: withdrawals come in as credits, deposits go
    // out as debits, both converted at the rate; a withdrawal wins over a deposit.
    void OtherSideAmounts(RegisterRecord &row, const QVariant &withdrawal, const QVariant &deposit, double rate)
    {
        if (!isNull(deposit)) {
            SetValue(row, true, -(deposit.toDouble() * rate));
            SetZero(row, false);
        }
        if (!isNull(withdrawal)) {
            SetValue(row, false, withdrawal.toDouble() * rate);
            SetZero(row, true);
        }
    }

    void Place(RegisterRecord record, qint64 id, qint64 splitId, std::vector<int> &out)
    {
        record.id = id;
        record.splitId = splitId;
        out.push_back(m_store.Add(std::move(record)));
    }

    void OwnRows(int transactionId, bool skipTransfers, std::vector<int> &out)
    {
        // The split test is one set the engine builds once: a correlated
        // look-up per row is a scan per row in a file without indexes.
        QString sql = QStringLiteral(
            "SELECT t.ID, DATE(t.TransactionDate) AS TxDay, t.Number, t.PayeeID, t.CategoryID, t.Withdrawal, "
            "t.Deposit, t.Memo, t.Status, t.InvestmentTransaction, t.InvestmentID, t.InvestmentAction, "
            "IFNULL(t.InvestmentDividend, 0) <> 0 AS HasDividend, "
            "CASE WHEN t.CategoryID IS NULL THEN t.ID IN (SELECT TransactionID FROM Splits) "
            "ELSE 0 END AS HasSplits FROM Transactions t WHERE %1t.AccountID = ?");
        // For one transaction the engine must go by its id, not by the
        // account; for an account of a large share of the file, through the
        // table, not the account's index.
        sql = sql.arg(transactionId != -1 || m_scanOwn ? QStringLiteral("+") : QString());
        sqldb::Params params{m_accountId};
        if (transactionId != -1) {
            sql += QStringLiteral(" AND t.ID = ?");
            params << transactionId;
        }
        RecordSetPtr rs = m_db.SqlSelectFailsafe(sql, params);
        const Columns col(*rs);
        const int cId = col["ID"], cDay = col["TxDay"], cNumber = col["Number"], cPayee = col["PayeeID"],
                  cCategory = col["CategoryID"], cWithdrawal = col["Withdrawal"], cDeposit = col["Deposit"],
                  cMemo = col["Memo"], cStatus = col["Status"], cInvestment = col["InvestmentTransaction"],
                  cInvestmentId = col["InvestmentID"], cAction = col["InvestmentAction"], cSplits = col["HasSplits"],
                  cDividend = col["HasDividend"];
        const bool investmentAccount = m_context.accountType == kInvestmentAccountType;

        for (; !rs->eof(); rs->moveNext()) {
            const sqldb::Field dayField = rs->fieldAt(cDay);
            const QString day = dayField.isNull() ? QString() : dayField.stringValue();
            const bool inRange = InRange(day);
            if (!inRange && !m_countBalances) {
                m_leftOut = true;
                continue;
            }
            const QVariant category = rs->fieldAt(cCategory).value();
            const QVariant withdrawal = rs->fieldAt(cWithdrawal).value();
            const QVariant deposit = rs->fieldAt(cDeposit).value();
            const QVariant status = rs->fieldAt(cStatus).value();
            const int action = rs->fieldAt(cAction).integerValue();
            // Only an investment account keeps a reinvested dividend's cash
            // in its Withdrawal column; any other account (one whose type
            // was changed from investment) counts and shows the row as it
            // counts every row.
            const bool reinvestCash = investmentAccount && action == 3 && rs->fieldAt(cDividend).booleanValue();

            // What the account's balance counts for this row: an investment
            // account counts only its cash (as the balance query does); a
            // reinvested dividend with its dividend recorded counts the cash
            // it leaves over, its total as stored.
            const bool counts = !investmentAccount || (isNull(category) && (action != 3 || reinvestCash)) ||
                                action == 6 || action == 7;
            const Money movement = reinvestCash ? engineAmount(withdrawal) - engineAmount(deposit)
                                                : engineAmount(deposit) - engineAmount(withdrawal);
            Count(day, counts ? movement : Money(), status);

            if (!inRange || (m_hideReconciled && statusOf(status) == kReconciled) || !Listed(category, withdrawal) ||
                (skipTransfers && !isNull(category) && m_context.isAccount(category.toInt()))) {
                m_leftOut = true;
                continue;
            }

            RegisterRecord row;
            row.movement = counts ? movement.raw() : 0;
            Common(row, day, rs->fieldAt(cNumber).value(), rs->fieldAt(cPayee).value());
            if (isNull(category))
                row.category = rs->fieldAt(cSplits).booleanValue() ? m_context.text(QStringLiteral("Split")) : 0;
            else
                row.category = m_context.accountOrCategory(category);

            if (!isNull(withdrawal)) {
                SetValue(row, true, -withdrawal.toDouble());
                SetZero(row, false);
            }
            if (!isNull(deposit)) {
                SetValue(row, false, deposit.toDouble());
                SetZero(row, true);
            }

            if (rs->fieldAt(cInvestment).booleanValue()) {
                row.checkNumber = -1;
                row.number = m_context.text(investmentActionName(action));
                row.payee = m_context.investment(rs->fieldAt(cInvestmentId).value());
                row.category = m_context.accountOrCategory(category);
                if (!isNull(deposit)) {
                    SetValue(row, false, deposit.toDouble());
                    SetZero(row, true);
                } else {
                    // A reinvested dividend entered with its dividend keeps the
                    // cash it leaves over as its total: shown with that sign.
                    SetValue(row, true, reinvestCash ? withdrawal.toDouble() : -withdrawal.toDouble());
                    SetZero(row, false);
                }
                // The prefixes change the texts only; the tags keep the amounts.
                if (!isNull(category) && action != 6 && action != 7)
                    Prefix(row, row.debitText != 0, QStringLiteral("Xfer: "));
                if (action == 3 && row.movement > 0) {
                    // Cash left over that the balance counts stands where
                    // money coming in stands, so the figure and the balance
                    // beside it move the same way.
                    const double leftOver = row.value;
                    SetValue(row, false, leftOver);
                    SetZero(row, true);
                    Prefix(row, false, QStringLiteral("ReInv: "));
                    row.debitText = 0;
                } else if (action == 3) {
                    Prefix(row, true, QStringLiteral("ReInv: "));
                    row.creditText = 0;
                }
            }

            row.status = qint8(std::clamp(statusOf(status), -1, 3));
            m_store.SetMemo(row, rs->fieldAt(cMemo).stringValue());
            Place(std::move(row), rs->fieldAt(cId).integerValue(), -1, out);
        }
    }

    void OtherSideRows(int transactionId, bool skipTransfers, std::vector<int> &out)
    {
        QString sql = QStringLiteral("SELECT ID, DATE(TransactionDate) AS TxDay, Number, PayeeID, AccountID, "
                                     "Withdrawal, Deposit, Memo, Status2, Rate FROM Transactions WHERE %1CategoryID = ?");
        sql = sql.arg(transactionId != -1 || m_scanOther ? QStringLiteral("+") : QString());
        sqldb::Params params{m_accountId};
        if (transactionId != -1) {
            sql += QStringLiteral(" AND ID = ?");
            params << transactionId;
        }
        RecordSetPtr rs = m_db.SqlSelectFailsafe(sql, params);
        const Columns col(*rs);
        const int cId = col["ID"], cDay = col["TxDay"], cNumber = col["Number"], cPayee = col["PayeeID"],
                  cAccount = col["AccountID"], cWithdrawal = col["Withdrawal"], cDeposit = col["Deposit"],
                  cMemo = col["Memo"], cStatus = col["Status2"], cRate = col["Rate"];
        for (; !rs->eof(); rs->moveNext()) {
            const sqldb::Field dayField = rs->fieldAt(cDay);
            const QString day = dayField.isNull() ? QString() : dayField.stringValue();
            const bool inRange = InRange(day);
            if (!inRange && !m_countBalances) {
                m_leftOut = true;
                continue;
            }
            const QVariant withdrawal = rs->fieldAt(cWithdrawal).value();
            const QVariant deposit = rs->fieldAt(cDeposit).value();
            const QVariant status = rs->fieldAt(cStatus).value();
            const QVariant rateValue = rs->fieldAt(cRate).value();
            const double rate = isNull(rateValue) ? 1.0 : rateValue.toDouble();
            const Money movement = engineAmount(withdrawal, rate) - engineAmount(deposit, rate);
            Count(day, movement, status);

            // The category of the other side is the account it was written in.
            if (skipTransfers || !inRange || (m_hideReconciled && statusOf(status) == kReconciled) ||
                !Listed(QVariant(m_accountId), withdrawal)) {
                m_leftOut = true;
                continue;
            }
            RegisterRecord row;
            row.movement = movement.raw();
            Common(row, day, rs->fieldAt(cNumber).value(), rs->fieldAt(cPayee).value());
            row.category = m_context.account(rs->fieldAt(cAccount).value());
            OtherSideAmounts(row, withdrawal, deposit, rate);
            row.otherSide = true;
            row.status = qint8(std::clamp(statusOf(status), -1, 3));
            m_store.SetMemo(row, rs->fieldAt(cMemo).stringValue());
            Place(std::move(row), rs->fieldAt(cId).integerValue(), -1, out);
        }
    }

    void SplitRows(int transactionId, bool skipTransfers, std::vector<int> &out)
    {
        // A split line without its transaction has no date and no row, but
        // counts in the balance.
        QString sql = QStringLiteral(
            "SELECT s.ID, s.TransactionID, s.CategoryID, s.Withdrawal, s.Deposit, s.Memo, s.Rate, s.Status, "
            "DATE(t.TransactionDate) AS TxDay, t.Number, t.PayeeID, t.AccountID, t.ID AS ParentID FROM Splits s "
            "LEFT JOIN Transactions t ON t.ID = s.TransactionID "
            "WHERE %1s.CategoryID = ? AND s.TransactionID IS NOT NULL");
        sql = sql.arg(transactionId != -1 || m_scanLines ? QStringLiteral("+") : QString());
        sqldb::Params params{m_accountId};
        if (transactionId != -1) {
            sql += QStringLiteral(" AND s.TransactionID = ?");
            params << transactionId;
        }
        RecordSetPtr rs = m_db.SqlSelectFailsafe(sql, params);
        const Columns col(*rs);
        const int cId = col["ID"], cParent = col["TransactionID"], cCategory = col["CategoryID"],
                  cWithdrawal = col["Withdrawal"], cDeposit = col["Deposit"], cMemo = col["Memo"],
                  cRate = col["Rate"], cStatus = col["Status"], cDay = col["TxDay"], cNumber = col["Number"],
                  cPayee = col["PayeeID"], cAccount = col["AccountID"], cParentId = col["ParentID"];
        for (; !rs->eof(); rs->moveNext()) {
            const bool orphan = rs->fieldAt(cParentId).isNull();
            const sqldb::Field dayField = rs->fieldAt(cDay);
            const QString day = dayField.isNull() ? QString() : dayField.stringValue();
            const bool inRange = !orphan && InRange(day);
            // A split line without its transaction counts on no day: no
            // change of a transaction reaches it.
            if (!inRange && !m_countBalances) {
                m_leftOut = m_leftOut || !orphan;
                continue;
            }
            const QVariant withdrawal = rs->fieldAt(cWithdrawal).value();
            const QVariant deposit = rs->fieldAt(cDeposit).value();
            const QVariant status = rs->fieldAt(cStatus).value();
            const QVariant rateValue = rs->fieldAt(cRate).value();
            const double rate = isNull(rateValue) ? 1.0 : rateValue.toDouble();
            const Money movement = engineAmount(withdrawal, rate) - engineAmount(deposit, rate);
            Count(orphan ? QString() : day, movement, status);

            if (skipTransfers || !inRange || (m_hideReconciled && statusOf(status) == kReconciled) ||
                !Listed(rs->fieldAt(cCategory).value(), withdrawal)) {
                m_leftOut = m_leftOut || !orphan;
                continue;
            }
            RegisterRecord row;
            row.movement = movement.raw();
            Common(row, day, rs->fieldAt(cNumber).value(), rs->fieldAt(cPayee).value());
            row.category = m_context.account(rs->fieldAt(cAccount).value());
            row.status = qint8(std::clamp(statusOf(status), -1, 3));
            m_store.SetMemo(row, rs->fieldAt(cMemo).stringValue());
            OtherSideAmounts(row, withdrawal, deposit, rate);
            Place(std::move(row), rs->fieldAt(cParent).int64Value(), rs->fieldAt(cId).int64Value(), out);
        }
    }

    AppDatabase &m_db;
    int m_accountId;
    RegisterRowStore &m_store;
    BuildContext m_context;
    bool m_testExpense = false;
    bool m_includeExpenses = true;
    bool m_includeIncome = true;
    bool m_hideReconciled = false;
    bool m_countBalances = false;
    bool m_leftOut = false;
    // A whole build reads these sources through their tables (LargeShare).
    bool m_scanOwn = false;
    bool m_scanOther = false;
    bool m_scanLines = false;
    QString m_start;
    QString m_end;
    // Summed in a hash, a look-up per entry, and put in day order once.
    std::unordered_map<int, RegisterDayMovement> m_movements;
};

void layOutColumns(ThemedListBox &list, const RegisterColumns &c, bool investment)
{
    list.SetColumnCount(kColumnCount);
    struct Column
    {
        int at;
        const char *heading;
        const char *investmentHeading;
        int width;
        bool right;
    };
    const Column columns[] = {
        {c.date, "Date", "Date", Preferences::DateColumnWidth, true},
        {c.number, "#", "Action", Preferences::NumberColumnWidth, false},
        {c.payee, "Payee", "Investment", Preferences::PayeeColumnWidth, false},
        {c.category, "Category", "Xfer Account", Preferences::CategoryColumnWidth, false},
        {c.debit, "Debit", "Debit", Preferences::AmountColumnWidth, true},
        {c.credit, "Credit", "Credit", Preferences::CreditColumnWidth, true},
        {c.cleared, "C", "C", Preferences::ClearedColumnWidth, false},
        {c.memo, "Memo", "Memo", Preferences::MemoColumnWidth, false},
        {c.balance, "Balance", "Balance", Preferences::BalanceColumnWidth, true},
        {c.clearedBalance, "Cleared Bal", "Cleared Bal", Preferences::ClearedBalanceColumnWidth, true},
    };
    for (const Column &column : columns) {
        if (column.at < 0 || column.at >= kColumnCount)
            continue;
        list.SetHeading(column.at, QString::fromLatin1(investment ? column.investmentHeading : column.heading));
        list.SetColumnAlignment(column.at, column.right ? (Qt::AlignRight | Qt::AlignVCenter)
                                                        : (Qt::AlignLeft | Qt::AlignVCenter));
        // The stored widths, grown with a larger grid font. Nothing is widened
        // to a sample figure: the default widths keep the Balance column
        // inside the window at its first size, and a figure that does not fit
        // its cell is drawn with "…" and shown whole as its tool tip.
        list.setColumnWidth(column.at, RegisterListLayout::ShownWidth(column.width));
    }
}

} // namespace

namespace {

int populate(int accountId, int transactionId, int row, ThemedListBox &list, const QDate &startDate,
             const QDate &endDate, bool scrollToTop, bool hideReconciled, bool includeExpenses, bool includeIncome,
             bool append, bool skipTransfers, bool noSort, bool *rowsInPlace)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return -1;
    WaitCursor waiting;
    const RegisterColumns columns = RegisterColumns::FromPreferences();
    // The list reads its layout at every comparison of its sort: taken once here.
    const RegisterListLayout layout = RegisterListLayout::FromPreferences();
    auto *registerList = qobject_cast<RegisterListBox *>(&list);
    if (registerList)
        registerList->SetLayoutSource([layout] { return layout; });

    ListBoxModel &model = *list.Model();
    const bool wholeBuild = transactionId == -1;
    if (!append && wholeBuild)
        list.DeleteAllRows(); // empties the row store too
    // The rows are kept compact in the list's row store.
    RegisterRowStore &store = RegisterRowStore::Of(model);
    store.SetColumns(columns);

    Builder builder(*db, accountId, store);
    const RegisterAmountText balanceText(builder.Context().decimals);
    store.SetBalanceFormat([balanceText](qint64 raw) { return balanceText(Money::fromRaw(raw)); });
    store.SetAmountFormat([balanceText](double value) { return balanceText(Money::fromDouble(value)); });

    if (!append) {
        if (wholeBuild)
            layOutColumns(list, columns, builder.Context().accountType == kInvestmentAccountType);
        if (scrollToTop) {
            list.SetScrollPosition(0);
            list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->minimum());
        }
    }

    const bool ascending = list.SortedColumn() >= 0 && list.ColumnSortDirection() == Qt::AscendingOrder;
    Placed placed;
    builder.Build(transactionId, startDate, endDate, hideReconciled, includeExpenses, includeIncome, skipTransfers,
                  !ascending, placed);
    // The balances of a whole build stay with the rows for the balance walk.
    if (wholeBuild && !append) {
        if (std::optional<RegisterRowStore::Balances> balances = builder.Balances())
            store.SetBalances(std::move(*balances));
        store.SetComplete(!builder.LeftOut());
    }

    // Where the transaction's rows went, in the full list.
    std::vector<int> newPlaces;
    if (wholeBuild) {
        // Rows are put together off screen and shown once. Own rows of a list
        // not sorted ascending each go to the top, so they end there in the
        // reverse of the order read.
        model.BeginUpdate();
        model.ReserveRows(model.rowCount() + int(placed.top.size() + placed.bottom.size()));
        int at = 0;
        for (auto it = placed.top.rbegin(); it != placed.top.rend(); ++it)
            model.InsertRow(at++, storedRow(store, *it));
        for (int record : placed.bottom)
            model.AddRow(storedRow(store, record));
        model.EndUpdate();
        // The index of rows by transaction is made with the rows, so the
        // first edit after an opening finds its rows as fast as the next.
        store.IndexRows(model);
    } else {
        // Every row that shows the transaction goes, hidden by the search or
        // not; its rows as they are now go where the list's one order puts
        // them in the whole list, hidden rows counted, or else (unsorted)
        // take the place of the first one.
        // What the rows that go and come change is noted for the balances.
        bool complete = store.Complete() && !builder.LeftOut();
        const bool sorted = !noSort && registerList && list.SortedColumn() >= 0;
        std::optional<RegisterRowOrder> order;
        if (sorted)
            order.emplace(model, list.SortedColumn(), layout);
        const std::vector<int> old = RegisterRowsOfTransaction(list, transactionId, !noSort);
        const bool inPlace =
            RegisterRefresh::RewriteInPlace(model, store, order ? &*order : nullptr, list.ColumnSortDirection(), old,
                                            placedRecords(placed), columns);
        if (rowsInPlace)
            *rowsInPlace = inPlace;
        if (inPlace) {
            // Only what the rows show changed: no row moved, none came or
            // went. As rows written again, they show whatever the search hid;
            // the search that stands tests them again.
            store.SetComplete(complete);
            for (int full : old)
                model.SetAllRowHidden(full, false);
            for (int full : old) {
                if (const int shown = model.ShownIndex(full); shown >= 0)
                    Q_EMIT model.dataChanged(model.index(shown, 0), model.index(shown, model.columnCount() - 1));
            }
            for (int full : old) {
                if (const int shown = model.ShownIndex(full); shown >= 0)
                    return shown;
            }
            return -1;
        }
        int at = -1;
        for (std::size_t k = old.size(); k-- > 0;) {
            const ListRow &gone = model.AllRow(old[k]);
            complete = RegisterRefresh::NoteRowChange(store, gone, columns, -1) && complete;
            // The first shown one's place once all of them are gone.
            if (!gone.hidden)
                at = old[k] - int(k);
            model.RemoveAllRow(old[k]);
        }
        store.SetComplete(complete);
        // A row named by the caller that no longer shows the transaction is
        // left alone: the new rows are placed as for a new transaction.
        (void)row;
        std::vector<ListRow> rows;
        for (int record : placed.top)
            rows.push_back(storedRow(store, record));
        for (int record : placed.bottom)
            rows.push_back(storedRow(store, record));
        for (const ListRow &added : rows)
            RegisterRefresh::NoteRowChange(store, added, columns, 1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            int place = 0;
            if (order)
                place = order->PlaceOf(order->KeyOfRecord(rows[i].record), list.ColumnSortDirection());
            else if (at >= 0)
                place = at++;
            else
                place = i < placed.top.size() ? 0 : model.AllRowCount();
            model.InsertAllRow(place, std::move(rows[i]));
            for (int &earlier : newPlaces)
                earlier += earlier >= place ? 1 : 0;
            newPlaces.push_back(place);
        }
    }

    // A whole build sorts once, by keys made once per row; a refresh of a
    // register list has put its rows in sorted places already.
    const bool sortedInPlace = !wholeBuild && registerList;
    const bool sortedAfter = !noSort && !sortedInPlace && list.SortedColumn() >= 0;
    if (sortedAfter)
        list.SortByColumn(list.SortedColumn(), list.ColumnSortDirection());

    if (wholeBuild) {
        model.KeepRoomAtTop();
        return -1;
    }
    // The places the rows were put in, unless the sort moved them since.
    if (sortedAfter)
        newPlaces = RegisterRowsOfTransaction(list, transactionId, true);
    std::sort(newPlaces.begin(), newPlaces.end());
    for (int full : newPlaces) {
        const int shown = model.ShownIndex(full);
        if (shown >= 0)
            return shown;
    }
    return -1;
}

} // namespace

int PopulateRegisterList(int accountId, int transactionId, int row, ThemedListBox &list, const QDate &startDate,
                         const QDate &endDate, bool scrollToTop, bool hideReconciled, bool includeExpenses,
                         bool includeIncome, bool append, bool skipTransfers, bool /*reserved*/, bool noSort)
{
    return populate(accountId, transactionId, row, list, startDate, endDate, scrollToTop, hideReconciled,
                    includeExpenses, includeIncome, append, skipTransfers, noSort, nullptr);
}

int RefreshRegisterTransaction(int accountId, int transactionId, ThemedListBox &list, const QDate &startDate,
                               const QDate &endDate, bool hideReconciled, bool &rowsInPlace)
{
    rowsInPlace = false;
    return populate(accountId, transactionId, -1, list, startDate, endDate, false, hideReconciled, true, true, false,
                    false, false, &rowsInPlace);
}

} // namespace UIHelpers
