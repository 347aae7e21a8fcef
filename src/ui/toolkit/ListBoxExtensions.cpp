#include "ui/toolkit/ListBoxExtensions.h"

#include "ui/toolkit/ListBoxModel.h"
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
    auto hide = [&](const ListRow &row) { return !RowContains(row, columns, text); };
    // Compact rows are tested by their values, with what they share with other
    // rows tested once.
    const ListRowStore *store = list.Model()->RowStore();
    if (!store) {
        list.FilterRows(hide);
        return;
    }
    if (text.isEmpty()) {
        list.FilterRows(hide, [](int) { return false; });
        return;
    }
    const std::function<bool(int)> contains = store->ContainsTest(columns, text);
    list.FilterRows(hide, [&contains](int record) { return !contains(record); });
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
