/*
 * Turns a list into tab-separated text and puts it on the clipboard. CopyToSpreadsheet takes the
 * finished text from SpreadsheetText, which passes each heading and each text cell through
 * SpreadsheetCell, while check-box cells are written directly. SpreadsheetCell first blanks the
 * characters that would split a cell and then judges the result, so the formula and number tests
 * see the text exactly as it will be pasted.
 */
#include "ui/toolkit/UIHelpersSpreadsheet.h"

#include "ui/toolkit/ThemedListBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>

namespace UIHelpers {

namespace {

// An amount as the lists show it: a sign, an optional currency sign, digits
// with group and decimal marks, and an optional short unit after it.
bool looksLikeNumber(const QString &text)
{
    // "-$1,234.50" and "+12.5 EUR" match and stay numbers; "-5+3" does not, because no second sign
    // may follow the digits. The pattern has no "=" or "@", so texts starting with those never
    // pass.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?\\p{Sc}?\\d[\\d.,'\\x{00A0}\\x{202F} ]*(?: ?[\\p{L}\\p{Sc}%.]{1,4})?$"));
    return number.match(text).hasMatch();
}

bool startsLikeFormula(const QString &text)
{
    // front() needs a non-empty string.
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
           || first == QLatin1Char('@');
}

} // namespace

QString SpreadsheetCell(const QString &text)
{
    QString cell = text;
    for (QChar &ch : cell) {
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')
            || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            ch = QLatin1Char(' ');
    }
    if (startsLikeFormula(cell) && !looksLikeNumber(cell))
        cell.prepend(QLatin1Char('\''));
    return cell;
}

QString SpreadsheetText(const ThemedListBox &list, bool selectedOnly)
{
    const int columns = list.ColumnCount();
    const ListBoxModel &model = *list.Model();
    QString text;
    // Tabs go between cells only: three columns give two tabs and then the line end.
    auto appendLine = [&](auto cellText) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                text += QLatin1Char('\t');
            text += cellText(c);
        }
        text += QLatin1Char('\n');
    };
    appendLine([&](int c) { return SpreadsheetCell(model.Heading(c)); });

    auto appendRow = [&](int row) {
        appendLine([&](int c) {
            const ListCell &cell = model.Cell(row, c);
            // A negative check value means the cell has no check box, so its text is used.
            if (cell.check >= 0)
                return cell.check == Qt::Checked ? QStringLiteral("C") : QString();
            return SpreadsheetCell(cell.text);
        });
    };
    if (selectedOnly) {
        for (int row : list.SelectedRows())
            appendRow(row);
    } else {
        for (int row = 0; row < list.RowCount(); ++row)
            appendRow(row);
    }
    return text;
}

void CopyToSpreadsheet(const ThemedListBox &list, bool selectedOnly)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(SpreadsheetText(list, selectedOnly));
}

} // namespace UIHelpers
