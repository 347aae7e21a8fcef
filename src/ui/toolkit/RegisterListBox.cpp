#include "ui/toolkit/RegisterListBox.h"

#include <QRegularExpression>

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
    static const QRegularExpression plainNumber(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!plainNumber.match(text).hasMatch())
        return false;
    if (value)
        *value = text.trimmed().toDouble();
    return true;
}

bool RegisterListBox::CellTextPaint(CellPaint &cell)
{
    const RegisterListLayout layout = Layout();
    const int column = cell.column;
    if (column == layout.debitColumn || column == layout.creditColumn || column == layout.balanceColumn
        || column == layout.clearedBalanceColumn) {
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
    m_sortLayout = Layout();
}

void RegisterListBox::SortFinished()
{
    m_sortLayout.reset();
}

bool RegisterListBox::CompareRows(int row1, int row2, int column, int &result)
{
    const RegisterListLayout layout = m_sortLayout ? *m_sortLayout : Layout();
    auto sign = [](auto difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); };

    if (column == layout.dateColumn || column == layout.clearedColumn) {
        result = sign(CellTag(row1, column).toString().compare(CellTag(row2, column).toString()));
        if (result == 0) {
            // On one day (or one status) deposits go first.
            const bool withdrawal1 = Cell(row1, layout.creditColumn).isEmpty();
            const bool withdrawal2 = Cell(row2, layout.creditColumn).isEmpty();
            result = withdrawal1 == withdrawal2 ? 0 : (withdrawal1 ? 1 : -1);
        }
        return true;
    }
    if (column == layout.debitColumn || column == layout.creditColumn) {
        result = sign(CellTag(row1, column).toDouble() - CellTag(row2, column).toDouble());
        return true;
    }
    if (column == layout.numberColumn) {
        double number1 = 0;
        double number2 = 0;
        if (!ReadsAsNumber(Cell(row1, column), &number1) || !ReadsAsNumber(Cell(row2, column), &number2))
            return false;
        result = sign(number1 - number2);
        return true;
    }
    return false;
}
