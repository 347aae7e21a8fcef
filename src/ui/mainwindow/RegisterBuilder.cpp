#include "ui/mainwindow/UIHelpersRegister.h"

#include "app/core/App.h"
#include "prefs/Preferences.h"
#include "ui/mainwindow/RegisterFormat.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterListLayout.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QHash>
#include <QScrollBar>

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
    RegisterColumns c;
    c.date = Preferences::DateColumnIndex() - 1;
    c.number = Preferences::NumberColumnIndex() - 1;
    c.payee = Preferences::PayeeColumnIndex() - 1;
    c.debit = Preferences::AmountColumnIndex() - 1;
    c.credit = Preferences::AmountColumnIndex();
    c.category = Preferences::CategoryColumnIndex() - 1;
    c.memo = Preferences::MemoColumnIndex() - 1;
    c.balance = Preferences::BalanceColumnIndex() - 1;
    c.cleared = Preferences::ClearedColumnIndex() - 1;
    c.clearedBalance = Preferences::ClearedBalanceColumnIndex() - 1;
    return c;
}

namespace UIHelpers {

namespace {

constexpr int kColumnCount = 10;
constexpr int kInvestmentAccountType = 6;
constexpr int kReconciled = 2;
constexpr int kCleared = 1;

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
class BuildContext
{
public:
    BuildContext(AppDatabase &db, int accountId)
        : decimals(db.GetAccountDecimalPlaces(accountId))
        , accountType(db.GetAccountType(accountId))
        , m_db(db)
        , m_accountId(accountId)
        , m_amountText(decimals)
    {
    }

    int decimals = 2;
    int accountType = 0;

    const QString &payee(const QVariant &id)
    {
        return cached(m_payees, id, [this](int key) { return m_db.GetPayeeName(key); });
    }
    const QString &accountOrCategory(const QVariant &id)
    {
        return cached(m_categories, id, [this](int key) { return m_db.GenerateAccountOrCategoryName(key); });
    }
    const QString &account(const QVariant &id)
    {
        return cached(m_accounts, id, [this](int key) { return m_db.GenerateAccountName(key, false); });
    }
    const QString &investment(const QVariant &id)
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
    // Day text as shown and as sorted, from the "yyyy-MM-dd" the query gives.
    // Kept by the day's number: hashing and comparing the texts cost more
    // than reading their digits.
    const std::pair<QString, QString> &day(const QString &sqlDay)
    {
        const int key = RegisterDayKey(sqlDay);
        if (key == 0) {
            // Not a day the engine writes: shown and sorted as no day.
            static const std::pair<QString, QString> none;
            return none;
        }
        auto found = m_days.constFind(key);
        if (found == m_days.cend()) {
            const QDate date = QDate::fromString(sqlDay, Qt::ISODate);
            found = m_days.insert(key, date.isValid() ? std::make_pair(SafeShortDate(date), SafeSqlDate(date))
                                                      : std::make_pair(QString(), QString()));
        }
        return *found;
    }
    // A register repeats its amounts: each text is written once and shared.
    const QString &amount(double value)
    {
        const qint64 key = Money::fromDouble(value).raw();
        auto found = m_amounts.constFind(key);
        if (found == m_amounts.cend())
            found = m_amounts.insert(key, m_amountText(Money::fromRaw(key)));
        return *found;
    }

private:
    template <typename Lookup>
    const QString &cached(QHash<int, QString> &cache, const QVariant &id, Lookup lookup)
    {
        const int key = id.isNull() ? 0 : id.toInt();
        auto found = cache.constFind(key);
        if (found == cache.cend())
            found = cache.insert(key, key == 0 ? QString() : lookup(key));
        return *found;
    }

    AppDatabase &m_db;
    int m_accountId;
    RegisterAmountText m_amountText;
    QHash<int, QString> m_payees;
    QHash<int, QString> m_categories;
    QHash<int, QString> m_accounts;
    QHash<int, QString> m_investments;
    QHash<int, bool> m_isAccount;
    QHash<qint64, bool> m_expense;
    QHash<int, std::pair<QString, QString>> m_days;
    QHash<qint64, QString> m_amounts;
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

void setAmount(ListRow &row, int column, const QString &text, const QVariant &tag)
{
    row.cells[column].text = text;
    row.cells[column].tag = tag;
}

void setClearedCell(ListRow &row, int column, const QVariant &status)
{
    ListCell &cell = row.cells[column];
    const int value = isNull(status) ? 0 : status.toInt();
    if (value == kReconciled) {
        cell.text = QStringLiteral("R");
        cell.tag = QStringLiteral("R");
        cell.check = -1;
    } else {
        cell.text.clear();
        cell.check = value == kCleared ? Qt::Checked : Qt::Unchecked;
        cell.tag = value == kCleared ? QStringLiteral("C") : QString();
    }
}

ListRow emptyRow()
{
    ListRow row;
    row.cells.resize(kColumnCount);
    return row;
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

struct Placed
{
    std::vector<ListRow> top;    // own rows of a list not sorted ascending, in query order
    std::vector<ListRow> bottom; // every other new row, in order
};

class Builder
{
public:
    Builder(AppDatabase &db, int accountId, const RegisterColumns &columns)
        : m_db(db)
        , m_accountId(accountId)
        , m_c(columns)
        , m_context(db, accountId)
    {
    }

    void Build(int transactionId, const QDate &start, const QDate &end, bool hideReconciled, bool includeExpenses,
               bool includeIncome, bool skipTransfers, bool ownAtTop, Placed &placed)
    {
        m_testExpense = !(includeExpenses && includeIncome);
        m_start = sqldb::toSqlDate(start);
        m_end = sqldb::toSqlDate(end);
        m_includeExpenses = includeExpenses;
        m_includeIncome = includeIncome;
        OwnRows(transactionId, hideReconciled, skipTransfers, ownAtTop ? placed.top : placed.bottom);
        if (!skipTransfers) {
            OtherSideRows(transactionId, hideReconciled, placed.bottom);
            SplitRows(transactionId, hideReconciled, placed.bottom);
        }
    }

    const BuildContext &Context() const { return m_context; }

private:
    // The day of the current row ("yyyy-MM-dd" as the engine's DATE writes
    // it), or a null text when the row has no day or falls outside the range.
    // Compared here rather than in the statement, where the engine would
    // work the day out twice more for every row; texts of this form compare
    // as the engine compares them.
    QString DayInRange(const sqldb::RecordSet &rs, int column) const
    {
        const sqldb::Field field = rs.fieldAt(column);
        if (field.isNull())
            return QString();
        QString day = field.stringValue();
        return day >= m_start && day <= m_end ? day : QString();
    }

    bool Listed(const QVariant &categoryId, const QVariant &withdrawal)
    {
        if (!m_testExpense)
            return true;
        const bool expense = m_context.isExpense(isNull(categoryId) ? 0 : categoryId.toInt(), !isNull(withdrawal));
        return (m_includeExpenses && expense) || (m_includeIncome && !expense);
    }

    void Common(ListRow &row, const QString &sqlDay, const QVariant &number, const QVariant &payeeId)
    {
        const auto &day = m_context.day(sqlDay);
        row.cells[m_c.date].text = day.first;
        row.cells[m_c.date].tag = day.second;
        row.cells[m_c.number].text = isNull(number) ? QString() : number.toString();
        row.cells[m_c.payee].text = m_context.payee(payeeId);
    }

    // The other side's amounts: withdrawals come in as credits, deposits go
    // out as debits, both converted at the rate; a withdrawal wins over a deposit.
    void OtherSideAmounts(ListRow &row, const QVariant &withdrawal, const QVariant &deposit, double rate)
    {
        if (!isNull(deposit)) {
            const double value = -(deposit.toDouble() * rate);
            setAmount(row, m_c.debit, m_context.amount(value), value);
            setAmount(row, m_c.credit, QString(), 0);
        }
        if (!isNull(withdrawal)) {
            const double value = withdrawal.toDouble() * rate;
            setAmount(row, m_c.credit, m_context.amount(value), value);
            setAmount(row, m_c.debit, QString(), 0);
        }
        // What the account's balance counts for this row (raw Money).
        row.cells[m_c.balance].tag = QVariant(qlonglong(
            (engineAmount(withdrawal, rate) - engineAmount(deposit, rate)).raw()));
    }

    void OwnRows(int transactionId, bool hideReconciled, bool skipTransfers,
                 std::vector<ListRow> &out)
    {
        // The split test is one set the engine builds once: a correlated
        // look-up per row is a scan per row in a file without indexes.
        QString sql = QStringLiteral(
            "SELECT t.ID, DATE(t.TransactionDate) AS TxDay, t.Number, t.PayeeID, t.CategoryID, t.Withdrawal, "
            "t.Deposit, t.Memo, t.Status, t.InvestmentTransaction, t.InvestmentID, t.InvestmentAction, "
            "IFNULL(t.InvestmentDividend, 0) <> 0 AS HasDividend, "
            "CASE WHEN t.CategoryID IS NULL THEN t.ID IN (SELECT TransactionID FROM Splits) "
            "ELSE 0 END AS HasSplits FROM Transactions t WHERE %1t.AccountID = ?");
        // For one transaction the engine must go by its id, not by the account.
        sql = sql.arg(transactionId != -1 ? QStringLiteral("+") : QString());
        sqldb::Params params{m_accountId};
        if (transactionId != -1) {
            sql += QStringLiteral(" AND t.ID = ?");
            params << transactionId;
        }
        // A missing status is uncleared, never reconciled.
        if (hideReconciled) {
            sql += QStringLiteral(" AND IFNULL(t.Status, 0) <> ?");
            params << kReconciled;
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
            const QString day = DayInRange(*rs, cDay);
            if (day.isNull())
                continue;
            const QVariant category = rs->fieldAt(cCategory).value();
            const QVariant withdrawal = rs->fieldAt(cWithdrawal).value();
            const QVariant deposit = rs->fieldAt(cDeposit).value();
            if (!Listed(category, withdrawal))
                continue;
            if (skipTransfers && !isNull(category) && m_context.isAccount(category.toInt()))
                continue;

            ListRow row = emptyRow();
            Common(row, day, rs->fieldAt(cNumber).value(), rs->fieldAt(cPayee).value());
            if (isNull(category))
                row.cells[m_c.category].text =
                    rs->fieldAt(cSplits).booleanValue() ? QStringLiteral("Split") : QString();
            else
                row.cells[m_c.category].text = m_context.accountOrCategory(category);

            if (!isNull(withdrawal)) {
                const double value = -withdrawal.toDouble();
                setAmount(row, m_c.debit, m_context.amount(value), value);
                setAmount(row, m_c.credit, QString(), 0);
            }
            if (!isNull(deposit)) {
                const double value = deposit.toDouble();
                setAmount(row, m_c.credit, m_context.amount(value), value);
                setAmount(row, m_c.debit, QString(), 0);
            }

            const int action = rs->fieldAt(cAction).integerValue();
            if (rs->fieldAt(cInvestment).booleanValue()) {
                row.cells[m_c.number].text = investmentActionName(action);
                row.cells[m_c.payee].text = m_context.investment(rs->fieldAt(cInvestmentId).value());
                row.cells[m_c.category].text = m_context.accountOrCategory(category);
                if (!isNull(deposit)) {
                    const double value = deposit.toDouble();
                    setAmount(row, m_c.credit, m_context.amount(value), value);
                    setAmount(row, m_c.debit, QString(), 0);
                } else {
                    // A reinvested dividend entered with its dividend keeps the
                    // cash it leaves over as its total: shown with that sign.
                    const bool leftOver = action == 3 && rs->fieldAt(cDividend).booleanValue();
                    const double value = leftOver ? withdrawal.toDouble() : -withdrawal.toDouble();
                    setAmount(row, m_c.debit, m_context.amount(value), value);
                    setAmount(row, m_c.credit, QString(), 0);
                }
                // The prefixes change the texts only; the tags keep the amounts.
                if (!isNull(category) && action != 6 && action != 7) {
                    ListCell &shown = row.cells[m_c.debit].text.isEmpty() ? row.cells[m_c.credit] : row.cells[m_c.debit];
                    shown.text.prepend(QStringLiteral("Xfer: "));
                }
                if (action == 3) {
                    row.cells[m_c.debit].text.prepend(QStringLiteral("ReInv: "));
                    row.cells[m_c.credit].text.clear();
                }
            }

            // What the account's balance counts for this row: an investment
            // account counts only its cash (as the balance query does); a
            // reinvested dividend with its dividend recorded counts the cash
            // it leaves over, its total as stored.
            const bool reinvestCash = action == 3 && rs->fieldAt(cDividend).booleanValue();
            const bool counts = !investmentAccount || (isNull(category) && (action != 3 || reinvestCash)) ||
                                action == 6 || action == 7;
            const Money movement = action == 3 ? engineAmount(withdrawal) - engineAmount(deposit)
                                               : engineAmount(deposit) - engineAmount(withdrawal);
            row.cells[m_c.balance].tag = QVariant(qlonglong(counts ? movement.raw() : 0));

            setClearedCell(row, m_c.cleared, rs->fieldAt(cStatus).value());
            row.cells[m_c.memo].text = rs->fieldAt(cMemo).stringValue();
            row.tag = rs->fieldAt(cId).integerValue();
            out.push_back(std::move(row));
        }
    }

    void OtherSideRows(int transactionId, bool hideReconciled,
                       std::vector<ListRow> &out)
    {
        QString sql = QStringLiteral("SELECT ID, DATE(TransactionDate) AS TxDay, Number, PayeeID, AccountID, "
                                     "Withdrawal, Deposit, Memo, Status2, Rate FROM Transactions WHERE %1CategoryID = ?");
        sql = sql.arg(transactionId != -1 ? QStringLiteral("+") : QString());
        sqldb::Params params{m_accountId};
        if (transactionId != -1) {
            sql += QStringLiteral(" AND ID = ?");
            params << transactionId;
        }
        if (hideReconciled) {
            sql += QStringLiteral(" AND IFNULL(Status2, 0) <> ?");
            params << kReconciled;
        }
        RecordSetPtr rs = m_db.SqlSelectFailsafe(sql, params);
        const Columns col(*rs);
        const int cId = col["ID"], cDay = col["TxDay"], cNumber = col["Number"], cPayee = col["PayeeID"],
                  cAccount = col["AccountID"], cWithdrawal = col["Withdrawal"], cDeposit = col["Deposit"],
                  cMemo = col["Memo"], cStatus = col["Status2"], cRate = col["Rate"];
        for (; !rs->eof(); rs->moveNext()) {
            const QString day = DayInRange(*rs, cDay);
            if (day.isNull())
                continue;
            const QVariant withdrawal = rs->fieldAt(cWithdrawal).value();
            // The category of the other side is the account it was written in.
            if (!Listed(QVariant(m_accountId), withdrawal))
                continue;
            ListRow row = emptyRow();
            Common(row, day, rs->fieldAt(cNumber).value(), rs->fieldAt(cPayee).value());
            row.cells[m_c.category].text = m_context.account(rs->fieldAt(cAccount).value());
            const QVariant rate = rs->fieldAt(cRate).value();
            OtherSideAmounts(row, withdrawal, rs->fieldAt(cDeposit).value(), isNull(rate) ? 1.0 : rate.toDouble());
            setClearedCell(row, m_c.cleared, rs->fieldAt(cStatus).value());
            row.cells[m_c.memo].text = rs->fieldAt(cMemo).stringValue();
            row.tag = rs->fieldAt(cId).integerValue();
            out.push_back(std::move(row));
        }
    }

    void SplitRows(int transactionId, bool hideReconciled,
                   std::vector<ListRow> &out)
    {
        // A split line without its transaction has no date and no row.
        QString sql = QStringLiteral(
            "SELECT s.ID, s.TransactionID, s.CategoryID, s.Withdrawal, s.Deposit, s.Memo, s.Rate, s.Status, "
            "DATE(t.TransactionDate) AS TxDay, t.Number, t.PayeeID, t.AccountID FROM Splits s "
            "JOIN Transactions t ON t.ID = s.TransactionID WHERE %1s.CategoryID = ? AND s.TransactionID IS NOT NULL");
        sql = sql.arg(transactionId != -1 ? QStringLiteral("+") : QString());
        sqldb::Params params{m_accountId};
        if (transactionId != -1) {
            sql += QStringLiteral(" AND s.TransactionID = ?");
            params << transactionId;
        }
        if (hideReconciled) {
            sql += QStringLiteral(" AND IFNULL(s.Status, 0) <> ?");
            params << kReconciled;
        }
        RecordSetPtr rs = m_db.SqlSelectFailsafe(sql, params);
        const Columns col(*rs);
        const int cId = col["ID"], cParent = col["TransactionID"], cCategory = col["CategoryID"],
                  cWithdrawal = col["Withdrawal"], cDeposit = col["Deposit"], cMemo = col["Memo"],
                  cRate = col["Rate"], cStatus = col["Status"], cDay = col["TxDay"], cNumber = col["Number"],
                  cPayee = col["PayeeID"], cAccount = col["AccountID"];
        for (; !rs->eof(); rs->moveNext()) {
            const QString day = DayInRange(*rs, cDay);
            if (day.isNull())
                continue;
            const QVariant withdrawal = rs->fieldAt(cWithdrawal).value();
            if (!Listed(rs->fieldAt(cCategory).value(), withdrawal))
                continue;
            ListRow row = emptyRow();
            Common(row, day, rs->fieldAt(cNumber).value(), rs->fieldAt(cPayee).value());
            row.cells[m_c.category].text = m_context.account(rs->fieldAt(cAccount).value());
            setClearedCell(row, m_c.cleared, rs->fieldAt(cStatus).value());
            row.cells[m_c.memo].text = rs->fieldAt(cMemo).stringValue();
            row.tag = RegisterRowTag::SplitRowId(rs->fieldAt(cParent).int64Value(), rs->fieldAt(cId).int64Value());
            const QVariant rate = rs->fieldAt(cRate).value();
            OtherSideAmounts(row, withdrawal, rs->fieldAt(cDeposit).value(), isNull(rate) ? 1.0 : rate.toDouble());
            out.push_back(std::move(row));
        }
    }

    AppDatabase &m_db;
    int m_accountId;
    RegisterColumns m_c;
    BuildContext m_context;
    bool m_testExpense = false;
    bool m_includeExpenses = true;
    bool m_includeIncome = true;
    QString m_start;
    QString m_end;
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
        list.setColumnWidth(column.at, column.width);
    }
}

bool namesTransaction(const QVariant &tag, int transactionId)
{
    if (tag.typeId() == QMetaType::Int)
        return tag.toInt() == transactionId;
    return RegisterRowTag::TransactionId(tag) == transactionId;
}

int sign(double difference)
{
    return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

// The ascending order of two rows as RegisterListBox sorts them (its
// CompareRows, then the text), so that a refreshed row can be put straight
// where the sort would put it instead of sorting the whole list again.
int compareRows(const ListRow &x, const ListRow &y, int column, const RegisterListLayout &layout)
{
    auto cell = [](const ListRow &row, int at) -> const ListCell & {
        static const ListCell empty;
        return at >= 0 && at < row.cells.size() ? row.cells[at] : empty;
    };
    const std::optional<int> order = RegisterListBox::CompareByValues(
        layout, column, [&](int i, int at) -> const QVariant & { return cell(i == 0 ? x : y, at).tag; },
        [&](int i, int at) -> const QString & { return cell(i == 0 ? x : y, at).text; });
    if (order)
        return *order;
    return sign(cell(x, column).text.compare(cell(y, column).text, Qt::CaseInsensitive));
}

// Where a new row goes in a list sorted by column: after the rows it ties with.
int sortedPlace(const ListBoxModel &model, const ListRow &row, int column, Qt::SortOrder order,
                const RegisterListLayout &layout)
{
    int low = 0;
    int high = model.rowCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int result = compareRows(model.Row(middle), row, column, layout);
        const bool before = order == Qt::AscendingOrder ? result <= 0 : result >= 0;
        if (before)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The rows of a whole build in the order ListBoxModel::sort would give them
// once placed (top rows reversed, then the others; stable). The rows stay
// where they are: the list takes each from its place once, in this order.
std::vector<ListRow *> sortedPlacedRows(Placed &placed, int column, Qt::SortOrder order,
                                        const RegisterListLayout &layout)
{
    std::vector<ListRow *> rows;
    rows.reserve(placed.top.size() + placed.bottom.size());
    for (auto it = placed.top.rbegin(); it != placed.top.rend(); ++it)
        rows.push_back(&*it);
    for (ListRow &row : placed.bottom)
        rows.push_back(&row);

    const bool ascending = order == Qt::AscendingOrder;
    auto tagOf = [column](const ListRow &row) -> const QVariant & {
        static const QVariant none;
        return column < row.cells.size() ? row.cells[column].tag : none;
    };
    auto withdrawalRow = [&layout](const ListRow &row) {
        return layout.creditColumn >= row.cells.size() || row.cells[layout.creditColumn].text.isEmpty();
    };
    // The common sort, by day, then deposits first: each row's key is one
    // number (the day's digits, then 0 for a deposit and 1 for a withdrawal),
    // read once. A day tag is "yyyy-MM-dd" or empty, so the numbers go in the
    // order of the texts.
    if (column == layout.dateColumn) {
        std::vector<std::pair<qint64, ListRow *>> keyed(rows.size());
        bool numeric = true;
        for (std::size_t i = 0; i < rows.size() && numeric; ++i) {
            const QString text = tagOf(*rows[i]).toString();
            const int day = RegisterDayKey(text);
            numeric = day != 0 || text.isEmpty();
            keyed[i] = {qint64(day) * 2 + (withdrawalRow(*rows[i]) ? 1 : 0), rows[i]};
        }
        if (numeric) {
            std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto &x, const auto &y) {
                return ascending ? x.first < y.first : y.first < x.first;
            });
            for (std::size_t i = 0; i < rows.size(); ++i)
                rows[i] = keyed[i].second;
            return rows;
        }
        // A tag of some other form: compared as text below.
    }
    if (column == layout.dateColumn || column == layout.clearedColumn) {
        // By day (or status), then deposits first: keys read once.
        struct Key
        {
            QString text;
            bool withdrawal;
            ListRow *row;
        };
        std::vector<Key> keys(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i)
            keys[i] = {tagOf(*rows[i]).toString(), withdrawalRow(*rows[i]), rows[i]};
        auto compare = [](const Key &x, const Key &y) {
            const int result = sign(x.text.compare(y.text));
            if (result != 0)
                return result;
            return x.withdrawal == y.withdrawal ? 0 : (x.withdrawal ? 1 : -1);
        };
        std::stable_sort(keys.begin(), keys.end(), [&](const Key &x, const Key &y) {
            return (ascending ? compare(x, y) : compare(y, x)) < 0;
        });
        for (std::size_t i = 0; i < rows.size(); ++i)
            rows[i] = keys[i].row;
    } else {
        std::stable_sort(rows.begin(), rows.end(), [&](const ListRow *x, const ListRow *y) {
            return (ascending ? compareRows(*x, *y, column, layout) : compareRows(*y, *x, column, layout)) < 0;
        });
    }
    return rows;
}

// Restores the normal cursor however the build ends.
struct WaitCursor
{
    WaitCursor() { ShowWaitCursor(true); }
    ~WaitCursor() { ShowWaitCursor(false); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

int PopulateRegisterList(int accountId, int transactionId, int row, ThemedListBox &list, const QDate &startDate,
                         const QDate &endDate, bool scrollToTop, bool hideReconciled, bool includeExpenses,
                         bool includeIncome, bool append, bool skipTransfers, bool /*reserved*/, bool noSort)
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

    Builder builder(*db, accountId, columns);
    ListBoxModel &model = *list.Model();
    const bool wholeBuild = transactionId == -1;

    if (!append) {
        if (wholeBuild) {
            list.DeleteAllRows();
            layOutColumns(list, columns, builder.Context().accountType == kInvestmentAccountType);
        }
        if (scrollToTop) {
            list.SetScrollPosition(0);
            list.horizontalScrollBar()->setValue(list.horizontalScrollBar()->minimum());
        }
    }

    const bool ascending = list.SortedColumn() >= 0 && list.ColumnSortDirection() == Qt::AscendingOrder;
    Placed placed;
    builder.Build(transactionId, startDate, endDate, hideReconciled, includeExpenses, includeIncome, skipTransfers,
                  !ascending, placed);

    // A whole build sorts its rows before they go into the list, with the list's
    // own order, keys taken once per row.
    const bool sortedInBuild = wholeBuild && !append && !noSort && registerList && list.SortedColumn() >= 0;

    if (sortedInBuild) {
        // Rows are put together off screen and shown once.
        const std::vector<ListRow *> sorted =
            sortedPlacedRows(placed, list.SortedColumn(), list.ColumnSortDirection(), layout);
        model.BeginUpdate();
        for (ListRow *newRow : sorted)
            model.AddRow(std::move(*newRow));
        model.EndUpdate();
    } else if (wholeBuild) {
        model.BeginUpdate();
        // Own rows of a list not sorted ascending each go to the top, so they
        // end there in the reverse of the order read.
        int at = 0;
        for (auto it = placed.top.rbegin(); it != placed.top.rend(); ++it)
            model.InsertRow(at++, std::move(*it));
        for (ListRow &newRow : placed.bottom)
            model.AddRow(std::move(newRow));
        model.EndUpdate();
    } else {
        // Every row that shows the transaction goes, hidden by the search or
        // not; its rows as they are now take the place of the first one, or
        // where the sort puts them.
        model.DropHiddenRowsWhere([&](const ListRow &hidden) { return namesTransaction(hidden.tag, transactionId); });
        int at = -1;
        for (int i = model.rowCount() - 1; i >= 0; --i) {
            if (namesTransaction(model.Row(i).tag, transactionId)) {
                model.RemoveRow(i);
                at = i;
            }
        }
        // A row named by the caller that no longer shows the transaction is
        // left alone: the new rows are placed as for a new transaction.
        (void)row;
        std::vector<ListRow> rows;
        for (ListRow &newRow : placed.top)
            rows.push_back(std::move(newRow));
        for (ListRow &newRow : placed.bottom)
            rows.push_back(std::move(newRow));
        const bool sorted = !noSort && registerList && list.SortedColumn() >= 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            int place = 0;
            if (sorted)
                place = sortedPlace(model, rows[i], list.SortedColumn(), list.ColumnSortDirection(), layout);
            else if (at >= 0)
                place = at++;
            else
                place = i < placed.top.size() ? 0 : model.rowCount();
            model.InsertRow(place, std::move(rows[i]));
        }
    }

    // A refresh of a register list has put its rows in sorted places already.
    const bool sortedInPlace = sortedInBuild || (!wholeBuild && registerList);
    if (!noSort && !sortedInPlace && list.SortedColumn() >= 0)
        list.SortByColumn(list.SortedColumn(), list.ColumnSortDirection());

    if (wholeBuild)
        return -1;
    for (int i = 0; i < model.rowCount(); ++i) {
        if (namesTransaction(model.Row(i).tag, transactionId))
            return i;
    }
    return -1;
}

} // namespace UIHelpers
