#include "ui/mainwindow/UIHelpersRegister.h"

#include "app/core/App.h"
#include "platform/sql/SqlBinding.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/mainwindow/RegisterFormat.h"

#include <algorithm>
#include <map>
#include <vector>

namespace UIHelpers {

namespace {

constexpr int kInvestmentAccountType = 6;

// The account's movement per calendar day, all and cleared only, summed by the
// engine under the rules of AppDatabase::GetAccountBalance: each amount (times
// its rate) rounded to four decimals and summed in ten-thousandths; an
// investment account counts only its cash; an entry is cleared when its status
// on this account's side is not 0. Only fixed text goes into the statement.
// One statement per source, each grouped by the stored date so the engine can
// go along its (account or category, date) index; days with a time of day
// are put together afterwards. Entries without a readable date (and split
// lines whose transaction is gone) count in the balance but on no day.
QStringList dailyMovementStatements()
{
    auto raw = [](const QString &amount) {
        return QStringLiteral("CAST(ROUND(IFNULL(%1, 0) * 10000) AS INTEGER)").arg(amount);
    };
    // A reinvested dividend's total is the cash it leaves over (see
    // AppDatabase::GetAccountBalance): it counts with its sign as stored.
    const QString own = QStringLiteral("CASE WHEN IFNULL(InvestmentAction, 0) = 3 THEN %1 - %2 ELSE %2 - %1 END")
                            .arg(raw(QStringLiteral("Withdrawal")), raw(QStringLiteral("Deposit")));
    const QString in = raw(QStringLiteral("Withdrawal * IFNULL(Rate, 1)")) + QStringLiteral(" - ") +
                       raw(QStringLiteral("Deposit * IFNULL(Rate, 1)"));
    const QString split = raw(QStringLiteral("s.Withdrawal * IFNULL(s.Rate, 1)")) + QStringLiteral(" - ") +
                          raw(QStringLiteral("s.Deposit * IFNULL(s.Rate, 1)"));
    return {
        QStringLiteral("SELECT DATE(TransactionDate), SUM(%1), SUM(CASE WHEN Status <> 0 THEN %1 ELSE 0 END) "
                       "FROM Transactions WHERE AccountID = ?1 AND (?2 <> %2 OR (CategoryID IS NULL AND "
                       "(IFNULL(InvestmentAction, 0) <> 3 OR IFNULL(InvestmentDividend, 0) <> 0)) "
                       "OR IFNULL(InvestmentAction, 0) IN (6, 7)) "
                       "GROUP BY TransactionDate")
            .arg(own)
            .arg(kInvestmentAccountType),
        QStringLiteral("SELECT DATE(TransactionDate), SUM(%1), SUM(CASE WHEN Status2 <> 0 THEN %1 ELSE 0 END) "
                       "FROM Transactions WHERE CategoryID = ?1 GROUP BY TransactionDate")
            .arg(in),
        QStringLiteral("SELECT DATE(t.TransactionDate), SUM(%1), SUM(CASE WHEN s.Status <> 0 THEN %1 ELSE 0 END) "
                       "FROM Splits s LEFT JOIN Transactions t ON t.ID = s.TransactionID "
                       "WHERE s.CategoryID = ?1 AND s.TransactionID IS NOT NULL GROUP BY t.TransactionDate")
            .arg(split),
    };
}

// The day of a row from its Date cell's tag, read in place.
int rowDayKey(const QVariant &tag)
{
    if (tag.typeId() == QMetaType::QString)
        return RegisterDayKey(*static_cast<const QString *>(tag.constData()));
    return RegisterDayKey(tag.toString());
}

struct DayBalance
{
    int day;       // RegisterDayKey
    Money balance; // after the last entry of the day
    Money cleared;
};

// Reads a shown amount back with the user's separators; text that does not
// start with a number counts nothing. Used only for rows that carry no value.
Money amountFromText(const QString &text)
{
    QString plain = text.trimmed();
    plain.remove(App::GetThousandsSeparator());
    plain.replace(App::GetDecimalPoint(), QStringLiteral("."));
    bool ok = false;
    const Money value = Money::fromString(plain, &ok);
    return ok ? value : Money();
}

} // namespace

Money PopulateRegisterListBalances(int accountId, ThemedListBox &list)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return Money();
    const int decimals = db->GetAccountDecimalPlaces(accountId);
    const int accountType = db->GetAccountType(accountId);

    // The engine sums the account's movement per day by the rules of
    // GetAccountBalance, which with the opening balance gives its balance. The balance at the end of a day is
    // the account's balance less what came on later days, whether or not the
    // list shows those days or entries, so a shorter range or hidden entries
    // leave every balance right.
    std::vector<DayBalance> days;
    Money total;
    Money totalCleared;
    Money opening;
    Money openingCleared;
    {
        RecordSetPtr initial =
            db->SqlSelectFailsafe(QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ? LIMIT 1"), {accountId});
        const Money initialBalance = initial->eof() ? Money() : Money::fromDouble(initial->fieldAt(0).doubleValue());
        struct Movement
        {
            qint64 amount = 0;
            qint64 cleared = 0;
        };
        std::map<int, Movement> byDay; // RegisterDayKey 0: no readable day
        qint64 sum = 0;
        qint64 clearedSum = 0;
        const QStringList statements = dailyMovementStatements();
        for (int source = 0; source < statements.size(); ++source) {
            RecordSetPtr rs = source == 0 ? db->SqlSelectFailsafe(statements[source], {accountId, accountType})
                                          : db->SqlSelectFailsafe(statements[source], {accountId});
            for (; !rs->eof(); rs->moveNext()) {
                Movement &m = byDay[RegisterDayKey(rs->fieldAt(0).stringValue())];
                const qint64 amount = rs->fieldAt(1).int64Value();
                const qint64 cleared = rs->fieldAt(2).int64Value();
                m.amount += amount;
                m.cleared += cleared;
                sum += amount;
                clearedSum += cleared;
            }
        }
        struct DayMovement
        {
            int day;
            qint64 amount;
            qint64 cleared;
        };
        std::vector<DayMovement> movements;
        movements.reserve(byDay.size());
        for (const auto &[day, m] : byDay) {
            if (day != 0)
                movements.push_back({day, m.amount, m.cleared});
        }
        total = initialBalance + Money::fromRaw(sum);
        totalCleared = initialBalance + Money::fromRaw(clearedSum);
        days.resize(movements.size());
        Money balance = total;
        Money cleared = totalCleared;
        for (std::size_t i = movements.size(); i-- > 0;) {
            days[i] = {movements[i].day, balance, cleared};
            balance -= Money::fromRaw(movements[i].amount);
            cleared -= Money::fromRaw(movements[i].cleared);
        }
        opening = balance;
        openingCleared = cleared;
    }
    // Rows hidden by the register search still count: every row keeps the
    // balance after it, so rows shown again carry right balances too.
    const int rows = list.Model()->AllRowCount();
    if (rows == 0)
        return total;

    // The balance after the last entry on or before a day.
    auto endOfDay = [&](int day) -> std::pair<Money, Money> {
        auto after = std::upper_bound(days.begin(), days.end(), day,
                                      [](int d, const DayBalance &b) { return d < b.day; });
        if (after == days.begin())
            return {opening, openingCleared};
        const DayBalance &last = *(after - 1);
        return {last.balance, last.cleared};
    };

    const RegisterColumns c = RegisterColumns::FromPreferences();
    // A balance often stands unchanged over several rows (the cleared one over
    // every uncleared row): its text is written once and shared.
    class BalanceText
    {
    public:
        explicit BalanceText(const RegisterAmountText &format)
            : m_format(format)
        {
        }
        const QString &operator()(Money value)
        {
            if (!m_written || value != m_value) {
                m_text = m_format(value);
                m_value = value;
                m_written = true;
            }
            return m_text;
        }

    private:
        const RegisterAmountText &m_format;
        bool m_written = false;
        Money m_value;
        QString m_text;
    };
    const RegisterAmountText amountText(decimals);
    BalanceText balanceText(amountText);
    BalanceText clearedText(amountText);
    ListBoxModel &model = *list.Model();

    // Date order of the rows, oldest first, whatever the list is sorted by: by
    // day, deposits before withdrawals on one day (as the register sorts
    // them), and otherwise as the rows stand in a list sorted by date.
    const bool ascending = list.SortedColumn() < 0 || list.ColumnSortDirection() == Qt::AscendingOrder;
    std::vector<int> order(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i)
        order[std::size_t(i)] = i;
    std::vector<int> dayOf(static_cast<std::size_t>(rows));
    std::vector<bool> withdrawal(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        dayOf[std::size_t(i)] = rowDayKey(model.AllCell(i, c.date).tag);
        withdrawal[std::size_t(i)] = model.AllCell(i, c.credit).text.isEmpty();
    }
    // Sorted by date, the rows already stand in date order (upside down when
    // descending), and rows of one day in the order the sort left them: the
    // walk follows them as shown, so each balance is the one beside it plus
    // or minus the row's amount.
    if (list.SortedColumn() == c.date) {
        if (!ascending)
            std::reverse(order.begin(), order.end());
    } else {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int dayA = dayOf[std::size_t(a)];
        const int dayB = dayOf[std::size_t(b)];
        if (dayA != dayB)
            return dayA < dayB;
        if (withdrawal[std::size_t(a)] != withdrawal[std::size_t(b)])
            return !withdrawal[std::size_t(a)];
        return ascending ? a < b : a > b;
        });
    }

    // Newest first: each row gets the balance after it; within a day the rows
    // after it are taken off again.
    int currentDay = 0;
    bool started = false;
    Money balance;
    Money cleared;
    for (std::size_t k = order.size(); k-- > 0;) {
        const int i = order[k];
        const int day = dayOf[std::size_t(i)];
        if (!started || day != currentDay) {
            started = true;
            currentDay = day;
            std::tie(balance, cleared) = endOfDay(day);
        }
        ListCell &balanceCell = model.EditAllCell(i, c.balance);
        balanceCell.text = balanceText(balance);
        model.EditAllCell(i, c.clearedBalance).text = clearedText(cleared);

        Money amount;
        // The builder leaves the row's value (raw Money) in the Balance cell's tag.
        if (balanceCell.tag.typeId() == QMetaType::LongLong)
            amount = Money::fromRaw(balanceCell.tag.toLongLong());
        else
            amount = amountFromText(model.AllCell(i, c.debit).text) + amountFromText(model.AllCell(i, c.credit).text);
        const ListCell &mark = model.AllCell(i, c.cleared);
        const bool isCleared = mark.check == Qt::Checked || mark.text == QStringLiteral("R");
        balance -= amount;
        if (isCleared)
            cleared -= amount;
    }
    // The cells were written without a signal per cell; one repaint shows them.
    list.viewport()->update();
    return total;
}

} // namespace UIHelpers
