#pragma once

#include <QString>

class ThemedListBox;

namespace UIHelpers {

// The list as tab-separated text for a spreadsheet: the headings, then one
// line per row in the list's order (only the selected rows when selectedOnly),
// every line ended by "\n". A ticked check-box cell is "C", an unticked one
// empty. Rows hidden by a search are not in the list and are left out.
//
// Cells are made safe for pasting: tabs and line breaks inside a cell become
// blanks (so every row stays one line with its columns in place), and a text
// starting with "=", "+", "-" or "@" that is not a number gets a leading "'",
// so a spreadsheet takes it as text and never runs it as a formula.
QString SpreadsheetText(const ThemedListBox &list, bool selectedOnly);

// One cell's text as SpreadsheetText writes it.
QString SpreadsheetCell(const QString &text);

// Puts SpreadsheetText on the clipboard, replacing what it held.
void CopyToSpreadsheet(const ThemedListBox &list, bool selectedOnly);

} // namespace UIHelpers
