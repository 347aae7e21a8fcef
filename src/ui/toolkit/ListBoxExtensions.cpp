#include "ui/toolkit/ListBoxExtensions.h"

#include "ui/toolkit/ListBoxModel.h"
#include "ui/toolkit/ThemedListBox.h"

#include <algorithm>
#include <functional>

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

namespace {

// What hides a row under a search for text: a plain row is tested on its
// cells; a row of the list's row store (if it has one) by its record's
// values, with what they share with other rows tested once.
struct HiddenBy
{
    std::function<bool(const ListRow &)> plain;
    std::function<bool(int)> record;
};

HiddenBy hiddenBy(const ThemedListBox &list, const QString &text)
{
    const int columns = list.ColumnCount();
    HiddenBy hidden;
    hidden.plain = [columns, text](const ListRow &row) { return !RowContains(row, columns, text); };
    if (const ListRowStore *store = list.Model()->RowStore()) {
        if (text.isEmpty()) {
            hidden.record = [](int) { return false; };
        } else {
            hidden.record = [contains = store->ContainsTest(columns, text)](int record) { return !contains(record); };
        }
    }
    return hidden;
}

} // namespace

void ShowRowsContaining(ThemedListBox &list, const QString &text)
{
    if (text.isEmpty() && list.HiddenRowCount() == 0) {
        list.Model()->NoteFilterText(text);
        return;
    }
    const HiddenBy hidden = hiddenBy(list, text);
    list.FilterRows(hidden.plain, hidden.record);
    list.Model()->NoteFilterText(text);
}

void ShowRowsContainingAmong(ThemedListBox &list, const QString &text, const std::vector<int> &fullRows)
{
    ListBoxModel &model = *list.Model();
    const HiddenBy hidden = hiddenBy(list, text);
    for (int full : fullRows) {
        if (full < 0 || full >= model.AllRowCount())
            continue;
        const ListRow &row = model.AllRow(full);
        model.SetAllRowHidden(full, row.record >= 0 && hidden.record ? hidden.record(row.record) : hidden.plain(row));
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
