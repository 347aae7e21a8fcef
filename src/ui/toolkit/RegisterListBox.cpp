/*
 * Colours the cells of a register and orders its rows, both by the column numbers of a
 * RegisterListLayout. Painting asks Layout afresh for each cell, while a sort reads the copy that
 * SortStarting takes and SortFinished drops. Pairwise comparing and key sorting both go through
 * RegisterRowOrder, so the ordering rules live there.
 */
#include "ui/toolkit/RegisterListBox.h"

#include "ui/toolkit/RegisterRowOrder.h"


RegisterListBox::RegisterListBox(QWidget *parent)
    : ThemedListBox(parent)
{
    // Shown at first so that the scroll bar's room is measured; the register
    // page lets them hide once the list has opened.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

RegisterListBox::~RegisterListBox() = default;

RegisterListLayout RegisterListBox::Layout() const
{
    return m_layoutSource ? m_layoutSource() : RegisterListLayout::FromPreferences();
}

bool RegisterListBox::ReadsAsNumber(const QString &text, double *value)
{
    return RegisterRowOrder::ReadsAsNumber(text, value);
}

bool RegisterListBox::CellTextPaint(CellPaint &cell)
{
    const RegisterListLayout layout = Layout();
    const int column = cell.column;
    if (column == layout.debitColumn || column == layout.creditColumn || column == layout.balanceColumn
        || column == layout.clearedBalanceColumn) {
        // The sign is looked for in the cell's text, so "-12.50" takes the withdrawal look and an
        // empty cell the deposit look.
        if (Cell(cell.row, column).contains(QLatin1Char('-'))) {
            cell.textColor = layout.withdrawalColor;
            cell.bold = layout.withdrawalBold;
            cell.italic = layout.withdrawalItalic;
        } else {
            cell.textColor = layout.depositColor;
            cell.bold = layout.depositBold;
            cell.italic = layout.depositItalic;
        }
    } else if (column == layout.numberColumn && ReadsAsNumber(Cell(cell.row, column))) {
        // A check number such as "1042" gets here; other entries in this column keep the look the
        // cell came with.
        cell.textColor = layout.checkNumberColor;
        cell.bold = layout.checkNumberBold;
        cell.italic = layout.checkNumberItalic;
    }
    if (m_registerText)
        m_registerText(cell);
    return false;
}

void RegisterListBox::SortStarting()
{
    // One copy for the whole sort keeps the columns from changing between comparisons and spares
    // asking the source for every pair.
    m_sortLayout = Layout();
}

void RegisterListBox::SortFinished()
{
    m_sortLayout.reset();
}

bool RegisterListBox::CompareRows(int row1, int row2, int column, int &result)
{
    // Called while the list sorts, when rows are numbered in the full list.
    const RegisterListLayout layout = m_sortLayout ? *m_sortLayout : Layout();
    // An order and two keys are made anew for each pair here, whereas SortRowsByKeys makes one
    // order for all the rows.
    const RegisterRowOrder order(*Model(), column, layout);
    result = RegisterRowOrder::Compare(order.KeyOfRow(row1), order.KeyOfRow(row2));
    return true;
}

bool RegisterListBox::SortRowsByKeys(int column, Qt::SortOrder order, QVector<int> &rows)
{
    const RegisterListLayout layout = m_sortLayout ? *m_sortLayout : Layout();
    RegisterRowOrder(*Model(), column, layout).Sort(rows, order);
    return true;
}
