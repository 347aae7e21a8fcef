#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/mainwindow/RegisterState.h"

#include "core/App.h"
#include "platform/sql/SqlBinding.h"
#include "store/AppDatabase.h"
#include "store/BalanceSql.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/mainwindow/RegisterFormat.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterRowOrder.h"
#include "ui/toolkit/RegisterListLayout.h"
#include "ui/toolkit/RegisterRowStore.h"

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <vector>

namespace UIHelpers {

namespace {

using RegisterState::kInvestmentAccountType;

// The account's movement per calendar day, all and cleared only, summed by the
// engine under the rules of AppDatabase::GetAccountBalance, in the store's
// own statement pieces: each amount (times its rate) rounded to four decimals
// and summed in ten-thousandths; an investment account counts only its cash;
// an entry is cleared when its status on this account's side is not 0. Only
// fixed text goes into the statement. One statement per source, each grouped
// by the stored date so the engine can go along its (account or category,
// date) index; days with a time of day are put together afterwards. Entries
// without a readable date (and split lines whose transaction is gone) count
// in the balance but on no day.
QStringList dailyMovementStatements()
{
    const QString own = BalanceSql::OwnAmount(QString(), QStringLiteral("?2 = %1").arg(kInvestmentAccountType));
    const QString in = BalanceSql::TransferAmount(QString());
    const QString split = BalanceSql::TransferAmount(QStringLiteral("s."));
    return {
        QStringLiteral("SELECT DATE(TransactionDate), SUM(%1), SUM(CASE WHEN Status <> 0 THEN %1 ELSE 0 END) "
                       "FROM Transactions WHERE AccountID = ?1 AND (?2 <> %2 OR %3) "
                       "GROUP BY TransactionDate")
            .arg(own)
            .arg(kInvestmentAccountType)
            .arg(BalanceSql::InvestmentCashRow(QString())),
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

// The register's columns as the one order of its rows reads them.
RegisterListLayout registerLayout(const RegisterColumns &c)
{
    return RegisterListLayout(static_cast<const RegisterRowStore::Columns &>(c));
}

// Writes the Balance and Cleared Bal columns of the rows on fromDay or later
// (every row for 0), hidden rows too, from the account's balances by day, in
// the register's one order by date whatever order the list is sorted in.
// Rows of the row store get their balances as values, written out when
// shown; other rows get texts. The balance after a row depends only on its
// day's end and the rows after it on that day, so the rows before fromDay
// keep theirs.
void walkBalances(ThemedListBox &list, const RegisterRowStore::Balances &b, const std::function<QString(qint64)> &format,
                  int fromDay = 0)
{
    ListBoxModel &model = *list.Model();
    RegisterRowStore *store = RegisterRowStore::Find(model);
    // Rows hidden by the register search still count: every row keeps the
    // balance after it, so rows shown again carry right balances too.
    const int rows = model.AllRowCount();
    if (rows == 0)
        return;
    const Money opening = Money::fromRaw(b.opening);
    const Money openingCleared = Money::fromRaw(b.openingCleared);
    // The balance after the last entry on or before a day.
    auto endOfDay = [&](int day) -> std::pair<Money, Money> {
        auto after = std::upper_bound(b.days.begin(), b.days.end(), day,
                                      [](int d, const RegisterRowStore::DayBalance &x) { return d < x.day; });
        if (after == b.days.begin())
            return {opening, openingCleared};
        const RegisterRowStore::DayBalance &last = *(after - 1);
        return {Money::fromRaw(last.balance), Money::fromRaw(last.cleared)};
    };

    const RegisterColumns c = RegisterColumns::FromPreferences();
    const RegisterRowStore::Columns stored = store ? store->ColumnsOf() : RegisterRowStore::Columns();
    const bool storeColumns = store && stored.date == c.date && stored.credit == c.credit &&
                              stored.balance == c.balance && stored.clearedBalance == c.clearedBalance &&
                              stored.cleared == c.cleared;
    auto recordOf = [&](int i) -> RegisterRecord * {
        const int record = model.AllRow(i).record;
        return record >= 0 && storeColumns ? &store->Record(record) : nullptr;
    };
    auto dayOf = [&](int i) {
        if (const RegisterRecord *r = recordOf(i))
            return store->HasDay(r->day) ? r->day : 0;
        return rowDayKey(model.AllCell(i, c.date).tag);
    };
    // A balance often stands unchanged over several rows (the cleared one over
    // every uncleared row): its text is written once and shared.
    class BalanceText
    {
    public:
        explicit BalanceText(const std::function<QString(qint64)> &format)
            : m_format(format)
        {
        }
        const QString &operator()(Money value)
        {
            if (!m_written || value != m_value) {
                m_text = m_format(value.raw());
                m_value = value;
                m_written = true;
            }
            return m_text;
        }

    private:
        const std::function<QString(qint64)> &m_format;
        bool m_written = false;
        Money m_value;
        QString m_text;
    };
    BalanceText balanceText(format);
    BalanceText clearedText(format);

    // Newest first: each row gets the balance after it; within a day the rows
    // after it are taken off again.
    int currentDay = 0;
    bool started = false;
    Money balance;
    Money cleared;
    // The shown rows written, drawn again at the end: from a day on, the
    // rows of that day and after; from the start, every row.
    int firstShown = -1;
    int lastShown = -1;
    auto walkRow = [&](int i, int day) {
        if (fromDay > 0) {
            if (const int shown = model.ShownIndex(i); shown >= 0) {
                firstShown = firstShown < 0 ? shown : std::min(firstShown, shown);
                lastShown = std::max(lastShown, shown);
            }
        }
        if (!started || day != currentDay) {
            started = true;
            currentDay = day;
            std::tie(balance, cleared) = endOfDay(day);
        }
        Money amount;
        bool isCleared = false;
        if (RegisterRecord *r = recordOf(i)) {
            r->balance = balance.raw();
            r->cleared = cleared.raw();
            r->walked = true;
            amount = Money::fromRaw(r->movement);
            isCleared = r->status == 1 || r->status == 2;
        } else {
            ListCell &balanceCell = model.EditAllCell(i, c.balance);
            balanceCell.text = balanceText(balance);
            model.EditAllCell(i, c.clearedBalance).text = clearedText(cleared);
            // The builder leaves the row's value (raw Money) in the Balance cell's tag.
            if (balanceCell.tag.typeId() == QMetaType::LongLong)
                amount = Money::fromRaw(balanceCell.tag.toLongLong());
            else
                amount = amountFromText(model.AllCell(i, c.debit).text) + amountFromText(model.AllCell(i, c.credit).text);
            const ListCell mark = model.AllCell(i, c.cleared);
            isCleared = mark.check == Qt::Checked || mark.text == QStringLiteral("R");
        }
        balance -= amount;
        if (isCleared)
            cleared -= amount;
    };

    // The cells were written without a signal per cell; one repaint of the
    // rows written shows them.
    auto showWritten = [&] {
        if (fromDay > 0 && firstShown < 0)
            return;
        if (fromDay > 0)
            list.UpdateRows(firstShown, lastShown);
        else
            list.viewport()->update();
    };

    // The register's one order by date (by day, deposits before withdrawals,
    // then by transaction), which a register sorted by date shows top down or
    // bottom up: then the rows are walked as they stand, from the newest end
    // to the first row before fromDay, with no order made for them. So each
    // balance is the one beside it plus or minus the row's amount.
    const RegisterRowOrder byDate(model, c.date, registerLayout(c));
    if (qobject_cast<RegisterListBox *>(&list) && list.SortedColumn() == c.date) {
        const bool ascending = list.ColumnSortDirection() == Qt::AscendingOrder;
        bool inOrder = true;
        std::optional<RegisterRowKey> newer;
        for (int k = 0; k < rows && inOrder; ++k) {
            const int i = ascending ? rows - 1 - k : k;
            const int day = dayOf(i);
            if (day < fromDay)
                break;
            RegisterRowKey key = byDate.KeyOfRow(i);
            inOrder = !newer || RegisterRowOrder::Compare(key, *newer) < 0;
            newer = std::move(key);
            if (inOrder)
                walkRow(i, day);
        }
        if (inOrder) {
            showWritten();
            return;
        }
        started = false; // not in the order after all: the rows are put in it below
    }
    QVector<int> order;
    for (int i = 0; i < rows; ++i) {
        if (dayOf(i) >= fromDay)
            order.push_back(i);
    }
    byDate.Sort(order, Qt::AscendingOrder);
    for (qsizetype k = order.size(); k-- > 0;)
        walkRow(order[k], dayOf(order[k]));
    showWritten();
}

// The balances by day moved by what rows written again changed: each day's
// end moves by the changes of that day and every day before it; a day that
// had no entries before gets one.
void moveDayBalances(RegisterRowStore::Balances &b, const std::map<int, RegisterRowStore::DayChange> &changes)
{
    qint64 shift = 0;
    qint64 clearedShift = 0;
    for (const auto &entry : changes) {
        b.total += entry.second.amount;
        b.totalCleared += entry.second.cleared;
    }
    std::vector<RegisterRowStore::DayBalance> days;
    days.reserve(b.days.size() + changes.size());
    auto change = changes.cbegin();
    // Rows of no day count before every day.
    if (change != changes.cend() && change->first <= 0) {
        for (; change != changes.cend() && change->first <= 0; ++change) {
            shift += change->second.amount;
            clearedShift += change->second.cleared;
        }
        b.opening += shift;
        b.openingCleared += clearedShift;
    }
    qint64 before = b.opening - shift; // the day's end as it stood, for a day that had no entries
    qint64 clearedBefore = b.openingCleared - clearedShift;
    auto day = b.days.cbegin();
    while (day != b.days.cend() || change != changes.cend()) {
        const bool takeDay = day != b.days.cend() && (change == changes.cend() || day->day <= change->first);
        const bool takeChange = change != changes.cend() && (day == b.days.cend() || change->first <= day->day);
        int at = 0;
        if (takeChange) {
            at = change->first;
            shift += change->second.amount;
            clearedShift += change->second.cleared;
            ++change;
        }
        if (takeDay) {
            at = day->day;
            before = day->balance;
            clearedBefore = day->cleared;
            ++day;
        }
        days.push_back({at, before + shift, clearedBefore + clearedShift});
    }
    b.days = std::move(days);
}

// The day changes the store had noted (now forgotten) moved into its day
// balances, and the rows from the first changed day on given their new
// balances; gives the account's new total.
Money applyDayChanges(RegisterRowStore &store, ThemedListBox &list,
                      const std::map<int, RegisterRowStore::DayChange> &changes)
{
    store.ForgetDayChanges();
    RegisterRowStore::Balances &balances = *store.DayBalances();
    if (!changes.empty()) {
        moveDayBalances(balances, changes);
        walkBalances(list, balances, [&store](qint64 raw) { return store.BalanceText(raw); }, changes.cbegin()->first);
    }
    return Money::fromRaw(balances.total);
}

} // namespace

} // namespace UIHelpers

RegisterRowStore::Balances RegisterDayBalances(int account, Money initialBalance,
                                               const std::map<int, RegisterDayMovement> &byDay)
{
    RegisterRowStore::Balances b;
    b.account = account;
    qint64 sum = 0;
    qint64 clearedSum = 0;
    for (const auto &[day, m] : byDay) {
        sum += m.amount;
        clearedSum += m.cleared;
    }
    const Money total = initialBalance + Money::fromRaw(sum);
    const Money totalCleared = initialBalance + Money::fromRaw(clearedSum);
    b.total = total.raw();
    b.totalCleared = totalCleared.raw();
    std::vector<std::pair<int, RegisterDayMovement>> movements;
    movements.reserve(byDay.size());
    for (const auto &[day, m] : byDay) {
        if (day != 0)
            movements.emplace_back(day, m);
    }
    b.days.resize(movements.size());
    Money balance = total;
    Money cleared = totalCleared;
    for (std::size_t i = movements.size(); i-- > 0;) {
        b.days[i] = {movements[i].first, balance.raw(), cleared.raw()};
        balance -= Money::fromRaw(movements[i].second.amount);
        cleared -= Money::fromRaw(movements[i].second.cleared);
    }
    b.opening = balance.raw();
    b.openingCleared = cleared.raw();
    return b;
}

namespace UIHelpers {

Money PopulateRegisterListBalances(int accountId, ThemedListBox &list)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return Money();
    const int decimals = db->GetAccountDecimalPlaces(accountId);
    const int accountType = db->GetAccountType(accountId);

    // The engine sums the account's movement per day by the rules of
    // GetAccountBalance, which with the opening balance gives its balance. The
    // balance at the end of a day is the account's balance less what came on
    // later days, whether or not the list shows those days or entries, so a
    // shorter range or hidden entries leave every balance right.
    RecordSetPtr initial =
        db->SqlSelectFailsafe(QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ? LIMIT 1"), {accountId});
    const Money initialBalance = initial->eof() ? Money() : Money::fromDouble(initial->fieldAt(0).doubleValue());
    std::map<int, RegisterDayMovement> byDay; // RegisterDayKey 0: no readable day
    const QStringList statements = dailyMovementStatements();
    for (int source = 0; source < statements.size(); ++source) {
        RecordSetPtr rs = source == 0 ? db->SqlSelectFailsafe(statements[source], {accountId, accountType})
                                      : db->SqlSelectFailsafe(statements[source], {accountId});
        for (; !rs->eof(); rs->moveNext()) {
            RegisterDayMovement &m = byDay[RegisterDayKey(rs->fieldAt(0).stringValue())];
            m.amount += rs->fieldAt(1).int64Value();
            m.cleared += rs->fieldAt(2).int64Value();
        }
    }
    RegisterRowStore::Balances balances = RegisterDayBalances(accountId, initialBalance, byDay);
    const Money total = Money::fromRaw(balances.total);

    const RegisterAmountText amountText(decimals);
    const std::function<QString(qint64)> format = [amountText](qint64 raw) { return amountText(Money::fromRaw(raw)); };
    if (list.Model()->AllRowCount() == 0)
        return total;
    walkBalances(list, balances, format);
    // Kept for walking the rows again after a sort.
    if (RegisterRowStore *store = RegisterRowStore::Find(*list.Model())) {
        store->SetBalanceFormat(format);
        store->SetBalances(std::move(balances));
    }
    return total;
}

std::optional<Money> WriteBuiltRegisterBalances(int accountId, ThemedListBox &list)
{
    const RegisterRowStore *store = RegisterRowStore::Find(*list.Model());
    if (!store || !store->DayBalances() || store->DayBalances()->account != accountId)
        return std::nullopt;
    walkBalances(list, *store->DayBalances(), [store](qint64 raw) { return store->BalanceText(raw); });
    return Money::fromRaw(store->DayBalances()->total);
}

std::optional<Money> WalkChangedRegisterBalances(int accountId, ThemedListBox &list, const QList<int> &transactionIds)
{
    // Taken whatever happens next: the changes are of this one write.
    std::optional<QList<AppDatabase::DayShare>> fileChanges;
    if (App::MainDatabase && !transactionIds.isEmpty())
        fileChanges = App::MainDatabase->TakeDayShareChanges(accountId, transactionIds);
    RegisterRowStore *store = RegisterRowStore::Find(*list.Model());
    if (!store || !store->DayBalances() || store->DayBalances()->account != accountId)
        return std::nullopt;
    // A list that shows every entry of the account knows from its rows what
    // they changed. One that leaves entries out (another range, hidden
    // reconciled entries) takes the change from the file's shares of the
    // written transactions before and after the write; the days of the rows
    // written again are walked too, whatever they count.
    std::map<int, RegisterRowStore::DayChange> changes;
    if (store->Complete()) {
        changes = store->DayChanges();
    } else if (fileChanges) {
        for (const auto &entry : store->DayChanges())
            changes[entry.first];
        for (const AppDatabase::DayShare &share : std::as_const(*fileChanges)) {
            RegisterRowStore::DayChange &change = changes[RegisterDayKey(share.day)];
            change.amount += share.amount;
            change.cleared += share.cleared;
        }
    } else {
        return std::nullopt;
    }
    return applyDayChanges(*store, list, changes);
}

std::optional<Money> WalkNotedRegisterBalances(int accountId, ThemedListBox &list)
{
    RegisterRowStore *store = RegisterRowStore::Find(*list.Model());
    if (!store || !store->DayBalances() || store->DayBalances()->account != accountId)
        return std::nullopt;
    const std::map<int, RegisterRowStore::DayChange> changes = store->DayChanges();
    return applyDayChanges(*store, list, changes);
}

bool RewalkRegisterListBalances(ThemedListBox &list)
{
    const RegisterRowStore *store = RegisterRowStore::Find(*list.Model());
    if (!store || !store->DayBalances())
        return false;
    walkBalances(list, *store->DayBalances(), [store](qint64 raw) { return store->BalanceText(raw); });
    return true;
}

} // namespace UIHelpers
