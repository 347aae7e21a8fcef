#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

// One cell of a list box: its text, the value behind it (the tag that sorting
// and the owner read) and, for a check-box cell, its check state.
struct ListCell
{
    QString text;
    QVariant tag;
    qint8 check = -1; // -1 no check box, else a Qt::CheckState
    bool bold = false;
    bool italic = false;
};

struct ListRow
{
    QVector<ListCell> cells;
    QVariant tag;
    int indent = 0;       // level in a hierarchical list
    bool folder = false;  // can be expanded
    bool expanded = false;
    bool hidden = false;  // taken out by a row filter; keeps its place among the rows
    int record = -1;      // a row kept in the list's row store: its record there, and no cells here
};

// Both move as plain bytes: a row put in at the top of a long list takes the
// room left free there instead of moving every row after it.
Q_DECLARE_TYPEINFO(ListCell, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(ListRow, Q_RELOCATABLE_TYPE);

// Rows an owner keeps in a compact form of its own, for lists of many
// thousand rows: such a row holds only its tag and the number of its record
// here, and the list makes a cell from the record when it shows or reads it.
// A row whose cell is written becomes an ordinary row with all its cells.
class ListRowStore
{
public:
    virtual ~ListRowStore();
    virtual ListCell MakeCell(int record, int column) const = 0;
    // A test of whether one of a record's first `columns` cells holds text
    // (trimmed, not empty), regardless of case: the answer a search would give
    // on the cells written out. Made once per search, then asked per record;
    // this one writes the cells out.
    virtual std::function<bool(int record)> ContainsTest(int columns, const QString &text) const;
    // The list dropped all its rows.
    virtual void Clear() = 0;
    // The list took rows hidden by its filter out for good.
    virtual void RowsDropped() {}
    // A row of this record came into the list, or left it (taken out, or
    // written out as an ordinary row): for a store that finds its records'
    // rows without going through the list.
    virtual void RowEntered(int /*record*/) {}
    virtual void RowLeft(int /*record*/) {}
    // A check box of a record's cell set to check (a Qt::CheckState) in the
    // record itself, the row kept compact; false where the record cannot
    // hold it (the row is then written out).
    virtual bool SetCheck(int /*record*/, int /*column*/, qint8 /*check*/) { return false; }
};

// The rows behind a ThemedListBox. Rows are kept flat in display order, as the
// list shows them: the children of an expanded folder follow it with a deeper
// indent. Between BeginUpdate and EndUpdate rows are added without telling the
// view row by row; it is reset once at the end, so large lists fill fast.
// A row filter hides rows without taking them out: every row-numbered call
// below counts only the rows shown, while the hidden rows keep their places
// in the full list (and are sorted with it), so showing them again puts them
// back exactly where the current order has them.
class ListBoxModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListBoxModel)

public:
    explicit ListBoxModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order) override;

    void SetColumnCount(int count);
    void SetHeading(int column, const QString &text);
    QString Heading(int column) const;
    void SetColumnAlignment(int column, Qt::Alignment alignment);
    Qt::Alignment ColumnAlignment(int column) const;

    void BeginUpdate();
    void EndUpdate();

    int AddRow(ListRow row);
    // Room for this many rows in all, so that a large list is filled without moving.
    void ReserveRows(int count);
    // Room before the first row, so that the first row put in at the top of
    // a long list (a new transaction, newest first) takes it instead of
    // moving the whole list to a larger block: that cost is paid here, when
    // the list is made. Changes no row; an unfiltered list's views see a row
    // come and go at the top, which gives them the same room.
    void KeepRoomAtTop();
    void InsertRow(int at, ListRow row);
    // The same at a place in the full list, hidden rows counted (see AllRow):
    // a row put back in its sorted place while a filter hides others.
    void InsertAllRow(int fullIndex, ListRow row);
    void RemoveRow(int row);
    // Moves a row to where a sort by column in order would put it among the
    // others, which stand in that order, and answers its place: a row added
    // to a sorted list then moves only the rows below its place.
    int MoveRowToSortedPlace(int row, int column, Qt::SortOrder order);
    // The same at a place in the full list, hidden rows counted: a hidden row
    // goes without the view hearing of it.
    void RemoveAllRow(int fullIndex);
    void DeleteAllRows();
    // Rows that hold their own cells rather than a record of the row store.
    int PlainRowCount() const { return m_plainRows; }

    // A row of the row store has no cells of its own: read them through Cell.
    const ListRow &Row(int row) const { return m_rows[FullIndex(row)]; }
    // A cell that was never written reads as empty; writes past the end grow the row.
    ListCell Cell(int row, int column) const;
    void SetCell(int row, int column, const ListCell &cell);
    ListCell &EditCell(int row, int column);
    // A check box set: in the row store's record where it takes it, else in
    // the row's own cell.
    void SetCellCheck(int row, int column, qint8 check);
    void SetRowTag(int row, const QVariant &tag)
    {
        if (row >= 0 && row < rowCount())
            m_rows[FullIndex(row)].tag = tag;
    }
    void SetExpandedFlag(int row, bool expanded)
    {
        if (row >= 0 && row < rowCount())
            m_rows[FullIndex(row)].expanded = expanded;
    }
    void CellChanged(int row, int column);

    // Answers -1, 0 or 1 for the ascending order of two rows in a column.
    using Comparator = std::function<int(int row1, int row2, int column)>;
    void SetComparator(Comparator comparator) { m_compare = std::move(comparator); }
    // A faster way to the same order: puts the rows numbered in rows into
    // their sorted order (stable, as the comparator would) and answers true,
    // or answers false to leave it to the comparator. Asked once per sort of
    // a list without child rows.
    using Sorter = std::function<bool(int column, Qt::SortOrder order, QVector<int> &rows)>;
    void SetSorter(Sorter sorter) { m_sorter = std::move(sorter); }

    // The store that holds the compact rows (see ListRowStore); none by default.
    void SetRowStore(std::shared_ptr<ListRowStore> store) { m_store = std::move(store); }
    ListRowStore *RowStore() const { return m_store.get(); }
    const std::shared_ptr<ListRowStore> &SharedRowStore() const { return m_store; }

    // The row filter. FilterRows tests every row, shown or hidden, hides those
    // for which hide answers true and shows the rest, then resets the view once.
    // Rows added or inserted later are shown; DeleteAllRows forgets the filter.
    // Rows of the row store are tested by hideRecord with their record where
    // it is given, else by hide with their cells written out.
    void FilterRows(const std::function<bool(const ListRow &row)> &hide,
                    const std::function<bool(int record)> &hideRecord = {});
    // Takes the hidden rows out for good: all of them, or those a test picks
    // (the rows of a transaction that was changed or deleted, so that no stale
    // copy comes back when the filter ends). The shown rows keep their numbers.
    void DropHiddenRows();
    void DropHiddenRowsWhere(const std::function<bool(const ListRow &row)> &drop);
    // Hides or shows one row of the full list, the others left as they are.
    void SetAllRowHidden(int fullIndex, bool hidden);
    // The text whose search the filter shows, as its owner noted it after
    // FilterRows; empty once the rows are filtered otherwise, dropped or
    // deleted.
    const QString &FilterText() const { return m_filterText; }
    void NoteFilterText(const QString &text) { m_filterText = text; }
    int HiddenRowCount() const { return m_filtered ? int(m_rows.size() - m_shown.size()) : 0; }
    // Index in the full list of shown row `row`, and the shown row of a full
    // index (-1 while it is hidden).
    int FullIndex(int row) const { return m_filtered ? m_shown[row] : row; }
    int ShownIndex(int fullIndex) const;
    // Every row, hidden ones included, in the list's order: for work that must
    // see the whole list, such as running balances.
    int AllRowCount() const { return int(m_rows.size()); }
    const ListRow &AllRow(int fullIndex) const { return m_rows[fullIndex]; }
    ListCell AllCell(int fullIndex, int column) const;
    ListCell &EditAllCell(int fullIndex, int column);

private:
    void RebuildShown();
    // The shown rows after a row came in at, or left, full index `full`.
    void ShowInserted(int full, int at);
    void ShowRemoved(int full);
    // Puts a visible row in at full index `full`, shown at `at`, and tells the views.
    void PutRow(int full, int at, ListRow row);
    void Entered(const ListRow &row);
    void Left(const ListRow &row);
    // A row of the row store with its cells written out, as an ordinary row.
    void ExpandRow(ListRow &row) const;

    QVector<ListRow> m_rows;
    bool m_filtered = false;
    QVector<int> m_shown; // full index of every shown row, ascending, while filtered
    QStringList m_headings;
    QVector<Qt::Alignment> m_alignments;
    int m_columns = 1;
    int m_updateDepth = 0;
    int m_plainRows = 0;
    QString m_filterText;
    Comparator m_compare;
    Sorter m_sorter;
    std::shared_ptr<ListRowStore> m_store;
};
