#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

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
};

// The rows behind a ThemedListBox. Rows are kept flat in display order, as the
// list shows them: the children of an expanded folder follow it with a deeper
// indent. Between BeginUpdate and EndUpdate rows are added without telling the
// view row by row; it is reset once at the end, so large lists fill fast.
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
    void InsertRow(int at, ListRow row);
    void RemoveRow(int row);
    void DeleteAllRows();

    const ListRow &Row(int row) const { return m_rows[row]; }
    // A cell that was never written reads as empty; writes past the end grow the row.
    const ListCell &Cell(int row, int column) const;
    void SetCell(int row, int column, const ListCell &cell);
    ListCell &EditCell(int row, int column);
    void SetRowTag(int row, const QVariant &tag)
    {
        if (row >= 0 && row < m_rows.size())
            m_rows[row].tag = tag;
    }
    void SetExpandedFlag(int row, bool expanded)
    {
        if (row >= 0 && row < m_rows.size())
            m_rows[row].expanded = expanded;
    }
    void CellChanged(int row, int column);

    // Answers -1, 0 or 1 for the ascending order of two rows in a column.
    using Comparator = std::function<int(int row1, int row2, int column)>;
    void SetComparator(Comparator comparator) { m_compare = std::move(comparator); }

private:
    QVector<ListRow> m_rows;
    QStringList m_headings;
    QVector<Qt::Alignment> m_alignments;
    int m_columns = 1;
    int m_updateDepth = 0;
    Comparator m_compare;
};
