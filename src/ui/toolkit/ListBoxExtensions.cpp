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
    if (text.isEmpty() && list.HiddenRowCount() == 0) {
        list.Model()->NoteFilterText(text);
        return;
    }
    const int columns = list.ColumnCount();
    auto hide = [&](const ListRow &row) { return !RowContains(row, columns, text); };
    // Compact rows are tested by their values, with what they share with other
    // rows tested once.
    const ListRowStore *store = list.Model()->RowStore();
    if (!store) {
        list.FilterRows(hide);
    } else if (text.isEmpty()) {
        list.FilterRows(hide, [](int) { return false; });
    } else {
        const std::function<bool(int)> contains = store->ContainsTest(columns, text);
        list.FilterRows(hide, [&contains](int record) { return !contains(record); });
    }
    list.Model()->NoteFilterText(text);
}

void ShowRowsContainingAmong(ThemedListBox &list, const QString &text, const std::vector<int> &fullRows)
{
    ListBoxModel &model = *list.Model();
    const int columns = list.ColumnCount();
    const ListRowStore *store = model.RowStore();
    std::function<bool(int)> contains;
    for (int full : fullRows) {
        if (full < 0 || full >= model.AllRowCount())
            continue;
        const ListRow &row = model.AllRow(full);
        bool shown = text.isEmpty();
        if (!shown && row.record >= 0 && store) {
            if (!contains)
                contains = store->ContainsTest(columns, text);
            shown = contains(row.record);
        } else if (!shown) {
            shown = RowContains(row, columns, text);
        }
        model.SetAllRowHidden(full, !shown);
    }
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
