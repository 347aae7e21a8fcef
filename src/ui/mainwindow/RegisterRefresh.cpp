// The refresh of a register's rows in place after its transactions were
// written: their rows found through the row store's index, written over
// where they stand, and the cleared marks read back alone after a write of
// marks only.
#include "ui/mainwindow/RegisterRefresh.h"
#include "ui/mainwindow/RegisterState.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/RecordMaintenance.h"
#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/RegisterRowOrder.h"
#include "ui/toolkit/RegisterRowStore.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace UIHelpers {

namespace {

// Asked of every row of the register after an edit: read in place, without
// a copy of the tag's text.
bool namesTransaction(const QVariant &tag, int transactionId)
{
    if (tag.typeId() == QMetaType::Int)
        return *static_cast<const int *>(tag.constData()) == transactionId;
    if (tag.typeId() == QMetaType::QString && transactionId >= 0) {
        // A split line's "transaction;split line": the digits before ";".
        const QString &text = *static_cast<const QString *>(tag.constData());
        qint64 id = 0;
        qsizetype at = 0;
        for (; at < text.size() && text[at] != u';' && id <= transactionId; ++at) {
            const char16_t digit = text[at].unicode();
            if (digit < u'0' || digit > u'9')
                return RegisterRowTag::TransactionId(tag) == transactionId;
            id = id * 10 + (digit - u'0');
        }
        if (at > 0 && (at == text.size() || text[at] == u';'))
            return id == transactionId;
        if (id > transactionId)
            return false;
    }
    return RegisterRowTag::TransactionId(tag) == transactionId;
}

} // namespace

namespace RegisterRefresh {

bool NoteRowChange(RegisterRowStore &store, const ListRow &row, const RegisterColumns &c, int sign)
{
    if (row.record >= 0) {
        const RegisterRecord &r = store.Record(row.record);
        store.NoteDayChange(store.HasDay(r.day) ? r.day : 0, sign * r.movement, r.status != 0 ? sign * r.movement : 0);
        return true;
    }
    auto cell = [&row](int column) { return column >= 0 && column < row.cells.size() ? row.cells[column] : ListCell(); };
    const QVariant movement = cell(c.balance).tag;
    if (movement.typeId() != QMetaType::LongLong)
        return false;
    const ListCell mark = cell(c.cleared);
    const bool cleared = mark.check == Qt::Checked || mark.text == QStringLiteral("R");
    const qint64 amount = sign * movement.toLongLong();
    store.NoteDayChange(RegisterDayKey(cell(c.date).tag.toString()), amount, cleared ? amount : 0);
    return true;
}

std::vector<int> RowsOfTransaction(const ListBoxModel &model, RegisterRowStore &store, const RegisterRowOrder *order,
                                   Qt::SortOrder direction, int transactionId)
{
    std::vector<int> rows;
    if (order && model.PlainRowCount() == 0) {
        if (!store.Indexed())
            store.IndexRows(model);
        bool found = true;
        for (int record : store.RecordsOfTransaction(transactionId)) {
            const int at = order->PlaceOf(order->KeyOfRecord(record), direction) - 1;
            if (at < 0 || model.AllRow(at).record != record) {
                found = false; // not where the order puts it: looked for below
                break;
            }
            rows.push_back(at);
        }
        if (found) {
            std::sort(rows.begin(), rows.end());
            return rows;
        }
        rows.clear();
    }
    for (int i = 0; i < model.AllRowCount(); ++i) {
        if (namesTransaction(model.AllRow(i).tag, transactionId))
            rows.push_back(i);
    }
    return rows;
}

bool RewriteInPlace(ListBoxModel &model, RegisterRowStore &store, const RegisterRowOrder *order,
                    Qt::SortOrder direction, const std::vector<int> &old, std::vector<int> records,
                    const RegisterColumns &columns)
{
    if (old.empty() || old.size() != records.size() || (!order && old.size() > 1))
        return false;
    auto precedes = [direction](const RegisterRowKey &a, const RegisterRowKey &b) {
        const int result = RegisterRowOrder::Compare(a, b);
        return direction == Qt::AscendingOrder ? result < 0 : result > 0;
    };
    std::vector<RegisterRowKey> keys;
    if (order) {
        // The new rows in the list's order, to stand in the old rows' places (ascending).
        std::sort(records.begin(), records.end(), [&](int a, int b) {
            return precedes(order->KeyOfRecord(a), order->KeyOfRecord(b));
        });
        for (int record : records)
            keys.push_back(order->KeyOfRecord(record));
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        const int at = old[i];
        const ListRow &standing = model.AllRow(at);
        if (standing.record < 0)
            return false;
        const RegisterRecord &now = store.Record(records[i]);
        const RegisterRecord &before = store.Record(standing.record);
        if (now.id != before.id || now.splitId != before.splitId)
            return false;
        if (!order)
            continue;
        // Between the rows beside it as they will stand.
        if (at > 0) {
            const bool besideOld = i > 0 && old[i - 1] == at - 1;
            if (!precedes(besideOld ? keys[i - 1] : order->KeyOfRow(at - 1), keys[i]))
                return false;
        }
        if (at + 1 < model.AllRowCount()) {
            const bool besideOld = i + 1 < old.size() && old[i + 1] == at + 1;
            if (!precedes(keys[i], besideOld ? keys[i + 1] : order->KeyOfRow(at + 1)))
                return false;
        }
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        const ListRow &standing = model.AllRow(old[i]);
        NoteRowChange(store, standing, columns, -1);
        store.Record(standing.record) = store.Record(records[i]);
        NoteRowChange(store, standing, columns, 1);
    }
    return true;
}

} // namespace RegisterRefresh

std::vector<int> RegisterRowsOfTransaction(ThemedListBox &list, int transactionId, bool sorted)
{
    ListBoxModel &model = *list.Model();
    RegisterRowStore &store = RegisterRowStore::Of(model);
    auto *registerList = qobject_cast<RegisterListBox *>(&list);
    const RegisterColumns columns = RegisterColumns::FromPreferences();
    std::optional<RegisterRowOrder> order;
    if (registerList && sorted && list.SortedColumn() >= 0 && list.SortedColumn() != columns.balance &&
        list.SortedColumn() != columns.clearedBalance)
        order.emplace(model, list.SortedColumn(), registerList->Layout());
    const RegisterRowOrder *finder = order ? &*order : nullptr;
    return RegisterRefresh::RowsOfTransaction(model, store, finder, list.ColumnSortDirection(), transactionId);
}

int RegisterShownRowOfTag(ThemedListBox &list, const QVariant &tag, int near)
{
    const int transactionId = RegisterRowTag::TransactionId(tag);
    if (transactionId < 0)
        return -1;
    const ListBoxModel &model = *list.Model();
    const QString text = tag.toString();
    int found = -1;
    for (int full : RegisterRowsOfTransaction(list, transactionId)) {
        const int shown = model.ShownIndex(full);
        if (shown < 0 || model.AllRow(full).tag.toString() != text)
            continue;
        if (near < 0)
            return shown;
        if (found < 0 || std::abs(shown - near) < std::abs(found - near))
            found = shown;
    }
    return found;
}

namespace {

// Up to this many changed rows each is found through the order; past it one
// pass over the list finds them all.
constexpr std::size_t kFoundThroughOrder = 256;

} // namespace

std::optional<std::vector<int>> RefreshRegisterStatuses(int accountId, ThemedListBox &list,
                                                        const AppDatabase::StatusNote &written, bool hideReconciled)
{
    ListBoxModel &model = *list.Model();
    RegisterRowStore *store = RegisterRowStore::Find(model);
    const RegisterColumns c = RegisterColumns::FromPreferences();
    if (!store || !store->DayBalances() || store->DayBalances()->account != accountId ||
        written.viewingAccountId != accountId || !store->DayChanges().empty() || model.PlainRowCount() != 0)
        return std::nullopt;
    const RegisterRowStore::Columns &stored = store->ColumnsOf();
    if (stored.cleared != c.cleared || stored.date != c.date || stored.balance != c.balance ||
        stored.clearedBalance != c.clearedBalance)
        return std::nullopt;
    // Rows sorted by their mark or a balance would move.
    const int sorted = list.SortedColumn();
    if (sorted == c.cleared || sorted == c.balance || sorted == c.clearedBalance)
        return std::nullopt;
    const qint8 status = qint8(std::clamp(written.status, -1, 3));
    if (hideReconciled && status == RegisterState::kReconciled)
        return std::nullopt;

    // The record each written row's mark landed on: a split line's own row;
    // for a transaction, its own row where the account has one (the status
    // written is the one of the side the account sees), else the other side
    // of its transfer into the account. That other side stands alone only
    // where the transaction was written in another account, unless Hide
    // Reconciled hides a reconciled own row: the file tells which, and
    // where one does, the rows are read again.
    std::vector<qint64> aloneUnderHiding;
    if (!store->Indexed())
        store->IndexRows(model);
    struct Change
    {
        int record;
        qint8 status;
    };
    std::vector<Change> changes;
    changes.reserve(written.rows.size());
    for (const auto &[transaction, line] : written.rows) {
        int own = -1;
        int other = -1;
        int split = -1;
        for (int record : store->RecordsOfTransaction(transaction)) {
            const RegisterRecord &r = store->Record(record);
            if (line >= 0 ? r.splitId == line : r.splitId < 0)
                (line >= 0 ? split : (r.otherSide ? other : own)) = record;
        }
        const int record = line >= 0 ? split : (own >= 0 ? own : other);
        if (record < 0)
            return std::nullopt;
        if (line < 0 && own < 0 && hideReconciled)
            aloneUnderHiding.push_back(transaction);
        if (store->Record(record).status != status)
            changes.push_back({record, status});
    }

    if (!aloneUnderHiding.empty()) {
        const std::shared_ptr<AppDatabase> db = App::MainDatabase;
        if (!db)
            return std::nullopt;
        DataHelpers::LoadIdTable(*db, QStringLiteral("CqStatusRows"), std::move(aloneUnderHiding));
        RecordSetPtr own = db->SqlSelectFailsafe(
            QStringLiteral("SELECT 1 FROM Transactions WHERE ID IN (SELECT ID FROM temp.CqStatusRows) "
                           "AND AccountID = ? LIMIT 1"),
            {accountId});
        if (!own->eof())
            return std::nullopt;
    }
    std::sort(changes.begin(), changes.end(), [](const Change &x, const Change &y) { return x.record < y.record; });
    changes.erase(std::unique(changes.begin(), changes.end(),
                              [](const Change &x, const Change &y) { return x.record == y.record; }),
                  changes.end());
    // Written over: the cleared balances move by each row that changed.
    int lastRecord = -1;
    for (const Change &change : changes) {
        RegisterRecord &r = store->Record(change.record);
        const qint64 before = r.status != 0 ? r.movement : 0;
        const qint64 after = change.status != 0 ? r.movement : 0;
        if (after != before)
            store->NoteDayChange(store->HasDay(r.day) ? r.day : 0, 0, after - before);
        r.status = change.status;
        lastRecord = std::max(lastRecord, change.record);
    }
    std::vector<int> rows;
    if (changes.size() <= kFoundThroughOrder) {
        for (const Change &change : changes) {
            const RegisterRecord &r = store->Record(change.record);
            for (int full : RegisterRowsOfTransaction(list, int(r.id))) {
                if (model.AllRow(full).record == change.record)
                    rows.push_back(full);
            }
        }
        std::sort(rows.begin(), rows.end());
        rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    } else {
        std::vector<char> changed(std::size_t(lastRecord + 1), 0);
        for (const Change &change : changes)
            changed[std::size_t(change.record)] = 1;
        for (int full = 0; full < model.AllRowCount(); ++full) {
            const int record = model.AllRow(full).record;
            if (record >= 0 && record <= lastRecord && changed[std::size_t(record)])
                rows.push_back(full);
        }
    }
    // One signal for the span of shown rows that changed.
    int firstShown = -1;
    int lastShown = -1;
    for (int full : rows) {
        const int shown = model.ShownIndex(full);
        if (shown < 0)
            continue;
        firstShown = firstShown < 0 ? shown : std::min(firstShown, shown);
        lastShown = std::max(lastShown, shown);
    }
    if (firstShown >= 0)
        Q_EMIT model.dataChanged(model.index(firstShown, 0), model.index(lastShown, model.columnCount() - 1));
    return rows;
}

} // namespace UIHelpers
