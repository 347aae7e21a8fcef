#include "ui/toolkit/ListBoxModel.h"

#include "core/FreshMemory.h"

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <numeric>

ListRowStore::~ListRowStore() = default;

std::function<bool(int record)> ListRowStore::ContainsTest(int columns, const QString &text) const
{
    return [this, columns, text](int record) {
        for (int column = 0; column < columns; ++column) {
            if (MakeCell(record, column).text.contains(text, Qt::CaseInsensitive))
                return true;
        }
        return false;
    };
}

void ListBoxModel::KeepRoomAtTop()
{
    // A row put in before the first makes the array grow at its beginning;
    // taken out again, it leaves that room behind. The views are told of
    // both, so that their own list of the rows (the header's sections) grows
    // the same way now: the first row a user adds would otherwise move that
    // whole list to a larger block. A filtered list's views count only the
    // shown rows, and are left as they are.
    if (m_rows.isEmpty())
        return;
    const bool tell = m_updateDepth == 0 && !m_filtered;
    if (tell)
        beginInsertRows({}, 0, 0);
    m_rows.prepend(ListRow());
    if (tell) {
        endInsertRows();
        beginRemoveRows({}, 0, 0);
    }
    m_rows.removeFirst();
    if (tell)
        endRemoveRows();
}

void ListBoxModel::ReserveRows(int count)
{
    const qsizetype before = m_rows.capacity();
    m_rows.reserve(count);
    // Room for many rows at once is filled at once.
    if (m_rows.capacity() > before && count - m_rows.size() >= 4096)
        FreshMemory::Prepare(m_rows.data() + m_rows.size(), std::size_t(count - m_rows.size()) * sizeof(ListRow));
}

ListBoxModel::ListBoxModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int ListBoxModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_filtered ? int(m_shown.size()) : int(m_rows.size());
}

int ListBoxModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant ListBoxModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role != Qt::DisplayRole && role != Qt::UserRole && role != Qt::CheckStateRole) {
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(ColumnAlignment(index.column()));
        return {};
    }
    const ListCell cell = Cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::UserRole:
        return cell.tag;
    case Qt::CheckStateRole:
        return cell.check >= 0 ? QVariant(cell.check) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(ColumnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant ListBoxModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Heading(section);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return QVariant::fromValue(ColumnAlignment(section) | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags ListBoxModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void ListBoxModel::SetColumnCount(int count)
{
    count = std::max(1, count);
    if (count == m_columns)
        return;
    beginResetModel();
    m_columns = count;
    endResetModel();
}

void ListBoxModel::SetHeading(int column, const QString &text)
{
    while (m_headings.size() <= column)
        m_headings << QString();
    m_headings[column] = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

QString ListBoxModel::Heading(int column) const
{
    return column >= 0 && column < m_headings.size() ? m_headings[column] : QString();
}

void ListBoxModel::SetColumnAlignment(int column, Qt::Alignment alignment)
{
    while (m_alignments.size() <= column)
        m_alignments << Qt::AlignLeft;
    m_alignments[column] = alignment;
}

Qt::Alignment ListBoxModel::ColumnAlignment(int column) const
{
    return column >= 0 && column < m_alignments.size() ? m_alignments[column] : Qt::AlignLeft;
}

void ListBoxModel::BeginUpdate()
{
    if (m_updateDepth++ == 0)
        beginResetModel();
}

void ListBoxModel::EndUpdate()
{
    if (m_updateDepth > 0 && --m_updateDepth == 0)
        endResetModel();
}

int ListBoxModel::AddRow(ListRow row)
{
    InsertRow(rowCount(), std::move(row));
    return rowCount() - 1;
}

void ListBoxModel::InsertRow(int at, ListRow row)
{
    at = std::clamp(at, 0, rowCount());
    row.hidden = false;
    // Under a filter the new row goes just before the shown row it displaces,
    // or at the very end.
    int full = at;
    if (m_filtered)
        full = at < m_shown.size() ? m_shown[at] : int(m_rows.size());
    PutRow(full, at, std::move(row));
}

void ListBoxModel::PutRow(int full, int at, ListRow row)
{
    const bool tell = m_updateDepth == 0;
    if (tell)
        beginInsertRows({}, at, at);
    m_rows.insert(full, std::move(row));
    Entered(m_rows[full]);
    ShowInserted(full, at);
    if (tell)
        endInsertRows();
}

void ListBoxModel::InsertAllRow(int fullIndex, ListRow row)
{
    if (!m_filtered) {
        InsertRow(fullIndex, std::move(row));
        return;
    }
    const int full = std::clamp(fullIndex, 0, int(m_rows.size()));
    row.hidden = false;
    // Shown, it takes the place of the first shown row at or after it.
    const int at = int(std::lower_bound(m_shown.begin(), m_shown.end(), full) - m_shown.begin());
    PutRow(full, at, std::move(row));
}

int ListBoxModel::MoveRowToSortedPlace(int row, int column, Qt::SortOrder order)
{
    // Only where the order is one of whole rows and no filter hides any.
    if (m_filtered || row < 0 || row >= rowCount() || column < 0 || column >= m_columns
        || std::any_of(m_rows.cbegin(), m_rows.cend(), [](const ListRow &r) { return r.indent != 0; }))
        return row;
    const Comparator compare = m_compare ? m_compare : [this](int a, int b, int c) {
        return Cell(a, c).text.compare(Cell(b, c).text, Qt::CaseInsensitive);
    };
    auto before = [&](int a, int b) {
        return (order == Qt::AscendingOrder ? compare(a, b, column) : compare(b, a, column)) < 0;
    };
    // The other rows stand in the order: the row goes after every row that
    // does not come after it, as a stable sort with it last would put it.
    int low = 0;
    int high = rowCount() - 1;
    auto other = [row](int at) { return at < row ? at : at + 1; };
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (before(row, other(middle)))
            high = middle;
        else
            low = middle + 1;
    }
    const int place = low;
    if (place == row)
        return row;
    ListRow moving = m_rows[row];
    RemoveRow(row);
    InsertRow(place, std::move(moving));
    return place;
}

void ListBoxModel::RemoveRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    RemoveAllRow(FullIndex(row));
}

void ListBoxModel::RemoveAllRow(int fullIndex)
{
    if (fullIndex < 0 || fullIndex >= m_rows.size())
        return;
    const int row = ShownIndex(fullIndex);
    const bool tell = m_updateDepth == 0 && row >= 0;
    if (tell)
        beginRemoveRows({}, row, row);
    Left(m_rows[fullIndex]);
    m_rows.remove(fullIndex);
    ShowRemoved(fullIndex);
    if (tell)
        endRemoveRows();
}

void ListBoxModel::Entered(const ListRow &row)
{
    if (row.record < 0)
        ++m_plainRows;
    else if (m_store)
        m_store->RowEntered(row.record);
}

void ListBoxModel::Left(const ListRow &row)
{
    if (row.record < 0)
        --m_plainRows;
    else if (m_store)
        m_store->RowLeft(row.record);
}

void ListBoxModel::ShowInserted(int full, int at)
{
    if (!m_filtered)
        return;
    // The rows from `at` on stand one place further down the full list.
    for (qsizetype k = at; k < m_shown.size(); ++k)
        ++m_shown[k];
    m_shown.insert(at, full);
}

void ListBoxModel::ShowRemoved(int full)
{
    if (!m_filtered)
        return;
    auto from = std::lower_bound(m_shown.begin(), m_shown.end(), full);
    if (from != m_shown.end() && *from == full)
        from = m_shown.erase(from);
    for (; from != m_shown.end(); ++from)
        --*from;
    m_filtered = m_shown.size() != m_rows.size();
    if (!m_filtered)
        m_shown.clear();
}

void ListBoxModel::DeleteAllRows()
{
    const bool tell = m_updateDepth == 0;
    if (tell)
        beginResetModel();
    m_rows.clear();
    m_plainRows = 0;
    m_filterText.clear();
    if (m_store)
        m_store->Clear();
    m_shown.clear();
    m_filtered = false;
    if (tell)
        endResetModel();
}

ListCell ListBoxModel::Cell(int row, int column) const
{
    if (row < 0 || row >= rowCount())
        return ListCell();
    return AllCell(FullIndex(row), column);
}

ListCell ListBoxModel::AllCell(int fullIndex, int column) const
{
    if (fullIndex < 0 || fullIndex >= m_rows.size() || column < 0)
        return ListCell();
    const ListRow &row = m_rows[fullIndex];
    if (row.record >= 0)
        return m_store && column < m_columns ? m_store->MakeCell(row.record, column) : ListCell();
    return column < row.cells.size() ? row.cells[column] : ListCell();
}

void ListBoxModel::ExpandRow(ListRow &row) const
{
    if (row.record < 0)
        return;
    row.cells.resize(m_columns);
    for (int column = 0; column < m_columns; ++column)
        row.cells[column] = m_store ? m_store->MakeCell(row.record, column) : ListCell();
    row.record = -1;
}

ListCell &ListBoxModel::EditCell(int row, int column)
{
    return EditAllCell(row >= 0 && row < rowCount() ? FullIndex(row) : -1, column);
}

ListCell &ListBoxModel::EditAllCell(int fullIndex, int column)
{
    // A write to a row or column that does not exist lands in a scratch cell
    // instead of outside the rows.
    static ListCell scratch;
    if (fullIndex < 0 || fullIndex >= m_rows.size() || column < 0) {
        scratch = ListCell();
        return scratch;
    }
    ListRow &written = m_rows[fullIndex];
    if (written.record >= 0) {
        // Its record leaves the list: the row holds its cells from now on.
        Left(written);
        ExpandRow(written);
        Entered(written);
    }
    auto &cells = m_rows[fullIndex].cells;
    if (cells.size() <= column)
        cells.resize(column + 1);
    return cells[column];
}

void ListBoxModel::SetCellCheck(int row, int column, qint8 check)
{
    if (row >= 0 && row < rowCount() && column >= 0 && column < m_columns && m_store) {
        const int record = m_rows[FullIndex(row)].record;
        if (record >= 0 && m_store->SetCheck(record, column, check))
            return;
    }
    EditCell(row, column).check = check;
}

void ListBoxModel::SetCell(int row, int column, const ListCell &cell)
{
    EditCell(row, column) = cell;
    CellChanged(row, column);
}

void ListBoxModel::CellChanged(int row, int column)
{
    if (m_updateDepth == 0 && row >= 0 && row < rowCount())
        Q_EMIT dataChanged(index(row, column), index(row, column));
}

void ListBoxModel::sort(int column, Qt::SortOrder order)
{
    if (m_rows.size() < 2 || column < 0 || column >= m_columns)
        return;
    // The whole list is sorted, hidden rows included, so that they come back
    // in their sorted places. The comparator reads rows by number, so the
    // filter is set aside while it runs.
    const bool filtered = m_filtered;
    m_filtered = false;
    // Rows are compared at their current places, so a comparator may read any
    // cell of either row; they move only once the order is known. Children of
    // a hierarchical list travel with the top-level row above them.
    QVector<int> heads;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].indent == 0 || heads.isEmpty())
            heads << i;
    }
    const bool flat = heads.size() == m_rows.size();
    if (!flat || !m_sorter || !m_sorter(column, order, heads)) {
        const Comparator compare = m_compare ? m_compare : [this](int a, int b, int c) {
            return Cell(a, c).text.compare(Cell(b, c).text, Qt::CaseInsensitive);
        };
        std::stable_sort(heads.begin(), heads.end(), [&](int a, int b) {
            const int result = order == Qt::AscendingOrder ? compare(a, b, column) : compare(b, a, column);
            return result < 0;
        });
    }
    m_filtered = filtered;
    // Rows already in the order stay, and the views hear of no change.
    if (flat) {
        bool unmoved = true;
        for (qsizetype i = 0; i < heads.size() && unmoved; ++i)
            unmoved = heads[i] == int(i);
        if (unmoved)
            return;
    }

    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QVector<int> newPlace(m_rows.size());
    if (flat) {
        // Every row moves alone. The rows move as plain bytes (they are
        // relocatable): gathered in their new order into a block of their
        // size, each read where it stands while the next ones are fetched
        // ahead, then copied back in one sweep. Following the permutation's
        // cycles instead reads and writes every row at a place the memory
        // cannot foresee, which costs a long list more than the sort itself.
        for (int i = 0; i < heads.size(); ++i)
            newPlace[heads[i]] = i;
        const std::size_t count = std::size_t(m_rows.size());
        // Rows in the other direction of their order are turned round where
        // they stand (rows already in it returned above).
        bool reversed = true;
        for (std::size_t i = 0; i < count && reversed; ++i)
            reversed = heads[qsizetype(i)] == int(count - 1 - i);
        const std::size_t bytes = count * sizeof(ListRow);
        FreshMemory::MappedAllocator<unsigned char> memory;
        unsigned char *gathered = reversed ? nullptr : memory.allocate(bytes);
        ListRow *rows = m_rows.data();
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; gathered && i < count; ++i) {
            if (i + kAhead < count)
                __builtin_prefetch(rows + heads[qsizetype(i + kAhead)]);
            std::memcpy(static_cast<void *>(gathered + i * sizeof(ListRow)),
                        static_cast<const void *>(rows + heads[qsizetype(i)]), sizeof(ListRow));
        }
        if (reversed)
            std::reverse(m_rows.begin(), m_rows.end());
        else if (gathered)
            std::memcpy(static_cast<void *>(rows), gathered, bytes);
        if (gathered)
            memory.deallocate(gathered, bytes);
    } else {
        QVector<ListRow> sorted;
        sorted.reserve(m_rows.size());
        for (int head : heads) {
            int end = head + 1;
            while (end < m_rows.size() && m_rows[end].indent > 0)
                ++end;
            for (int i = head; i < end; ++i) {
                newPlace[i] = int(sorted.size());
                sorted.push_back(std::move(m_rows[i]));
            }
        }
        m_rows = std::move(sorted);
    }

    const QVector<int> oldShown = m_shown;
    if (m_filtered)
        RebuildShown();
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &old : before) {
        const int oldFull = m_filtered ? oldShown[old.row()] : old.row();
        after << index(ShownIndex(newPlace[oldFull]), old.column());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListBoxModel::FilterRows(const std::function<bool(const ListRow &row)> &hide,
                              const std::function<bool(int record)> &hideRecord)
{
    beginResetModel();
    m_filterText.clear();
    // A row of the row store is tested by its record, or with its cells
    // written out in one scratch row used again and again.
    ListRow scratch;
    for (ListRow &row : m_rows) {
        if (row.record < 0) {
            row.hidden = hide(row);
            continue;
        }
        if (hideRecord) {
            row.hidden = hideRecord(row.record);
            continue;
        }
        scratch.tag = row.tag;
        scratch.record = row.record;
        ExpandRow(scratch);
        row.hidden = hide(scratch);
    }
    RebuildShown();
    endResetModel();
}

void ListBoxModel::DropHiddenRows()
{
    m_filterText.clear();
    if (!m_filtered)
        return;
    beginResetModel();
    if (m_rows.removeIf([this](const ListRow &row) {
            if (row.hidden)
                Left(row);
            return row.hidden;
        }) > 0 && m_store)
        m_store->RowsDropped();
    m_shown.clear();
    m_filtered = false;
    endResetModel();
}

void ListBoxModel::DropHiddenRowsWhere(const std::function<bool(const ListRow &row)> &drop)
{
    if (!m_filtered)
        return;
    // Hidden rows are not in the view, so it hears nothing of them. A row of
    // the row store is tested with its cells written out, as in FilterRows.
    ListRow scratch;
    const qsizetype dropped = m_rows.removeIf([&](const ListRow &row) {
        if (!row.hidden)
            return false;
        bool dropping = false;
        if (row.record < 0) {
            dropping = drop(row);
        } else {
            scratch.tag = row.tag;
            scratch.record = row.record;
            ExpandRow(scratch);
            dropping = drop(scratch);
        }
        if (dropping)
            Left(row);
        return dropping;
    });
    if (dropped > 0 && m_store)
        m_store->RowsDropped();
    RebuildShown();
}

void ListBoxModel::SetAllRowHidden(int fullIndex, bool hidden)
{
    if (fullIndex < 0 || fullIndex >= m_rows.size() || m_rows[fullIndex].hidden == hidden)
        return;
    const bool tell = m_updateDepth == 0;
    if (hidden) {
        if (!m_filtered) {
            m_shown.resize(m_rows.size());
            std::iota(m_shown.begin(), m_shown.end(), 0);
            m_filtered = true;
        }
        const int at = ShownIndex(fullIndex);
        if (tell)
            beginRemoveRows({}, at, at);
        m_rows[fullIndex].hidden = true;
        m_shown.remove(at);
        if (tell)
            endRemoveRows();
        return;
    }
    const int at = int(std::lower_bound(m_shown.begin(), m_shown.end(), fullIndex) - m_shown.begin());
    if (tell)
        beginInsertRows({}, at, at);
    m_rows[fullIndex].hidden = false;
    m_shown.insert(at, fullIndex);
    if (m_shown.size() == m_rows.size()) {
        m_filtered = false;
        m_shown.clear();
    }
    if (tell)
        endInsertRows();
}

int ListBoxModel::ShownIndex(int fullIndex) const
{
    if (fullIndex < 0 || fullIndex >= m_rows.size())
        return -1;
    if (!m_filtered)
        return fullIndex;
    const auto at = std::lower_bound(m_shown.begin(), m_shown.end(), fullIndex);
    return at != m_shown.end() && *at == fullIndex ? int(at - m_shown.begin()) : -1;
}

void ListBoxModel::RebuildShown()
{
    m_shown.clear();
    for (int i = 0; i < m_rows.size(); ++i) {
        if (!m_rows[i].hidden)
            m_shown << i;
    }
    m_filtered = m_shown.size() != m_rows.size();
    if (!m_filtered)
        m_shown.clear();
}
