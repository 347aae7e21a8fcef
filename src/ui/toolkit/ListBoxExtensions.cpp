#include "ui/toolkit/ListBoxExtensions.h"

#include "ui/toolkit/ThemedListBox.h"

#include <algorithm>

namespace ListBoxExtensions {

bool RowContains(const ListRow &row, int columns, const QString &text)
{
    if (text.isEmpty())
        return true;
    const int n = std::min(columns, int(row.cells.size()));
    for (int c = 0; c < n; ++c) {
        if (row.cells[c].text.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void ShowRowsContaining(ThemedListBox &list, const QString &text)
{
    if (text.isEmpty() && list.HiddenRowCount() == 0)
        return;
    const int columns = list.ColumnCount();
    list.FilterRows([&](const ListRow &row) { return !RowContains(row, columns, text); });
}

int HiddenRowCount(const ThemedListBox &list)
{
    return list.HiddenRowCount();
}

void ResetHiddenRows(ThemedListBox &list)
{
    list.Model()->DropHiddenRows();
}

} // namespace ListBoxExtensions
