#pragma once

#include <QString>

#include <vector>

class ThemedListBox;
struct ListRow;

// Hiding rows of a list box and showing them again. Hidden rows stay in the
// list's model with a hidden mark instead of being taken out and put back at
// remembered indexes, so they return in the places the list's current order
// gives them, however the list changed meanwhile.
namespace ListBoxExtensions {

// True when text is empty or one of the row's first `columns` cells contains
// it, regardless of case. text must already be trimmed: a trimmed text found
// in a cell is found in the trimmed cell too, so cells are not trimmed.
bool RowContains(const ListRow &row, int columns, const QString &text);

// Shows exactly the rows that contain text (all of them for an empty text),
// testing every row, shown or hidden, in one pass.
void ShowRowsContaining(ThemedListBox &list, const QString &text);

// The same test for some rows only (indexes in the full list, hidden rows
// counted), the other rows left as they are: after rows changed under a
// search that still stands.
void ShowRowsContainingAmong(ThemedListBox &list, const QString &text, const std::vector<int> &fullRows);

int HiddenRowCount(const ThemedListBox &list);

// Forgets the hidden rows: they are taken out of the list for good.
void ResetHiddenRows(ThemedListBox &list);

} // namespace ListBoxExtensions
