#include "entry/InlinePlacement.h"

#include "ui/toolkit/ThemedListBox.h"

#include <QHeaderView>
#include <QLabel>

#include <algorithm>

namespace InlinePlacement {

bool PlaceHost(ThemedListBox &list, QWidget &host, int scrollRow)
{
    QWidget *viewport = list.viewport();
    // The host is a child of the list's viewport, so the heading, the border
    // and the scroll bars are already outside these coordinates.
    const int s = list.ScrollPosition();
    const int h = std::max(1, list.DefaultRowHeight());
    const int rowsOnScreen = list.RowsOnScreen();
    const int offset = scrollRow - s;
    // Where the list itself puts the row (it may scroll by pixels); a row
    // that does not exist yet (a new item in an empty list) by the row height.
    const bool rowExists = scrollRow >= 0 && scrollRow < list.RowCount();
    const int y = rowExists ? list.rowViewportPosition(scrollRow) : offset * h;
    int formHeight = 0;
    int top = 0;
    if (scrollRow == 0) {
        formHeight = 4 * h - 3;
        top = y + 1;
    } else {
        formHeight = 4 * h - 1;
        top = y - 1;
    }
    const int lowestTop = viewport->height() - formHeight;
    if (lowestTop < top)
        top = lowestTop;

    // A row that exists is judged where the list draws it: scrolled to its
    // end, the list shows its last row whole under a top row cut short, and
    // counting whole rows from that top row would leave the last one out.
    const bool rowVisible = rowExists ? y + h > 0 && y < viewport->height() : offset >= 0 && offset < rowsOnScreen;
    const bool expanded = host.width() > 1 && host.height() > 1;
    const bool collapsed = host.width() <= 1 && host.height() <= 1;
    if (list.RowCount() > 0 && expanded && !rowVisible) {
        host.resize(1, 1);
        return false;
    }
    if (collapsed && !rowVisible)
        return false;
    host.setGeometry(0, top, viewport->width(), formHeight);
    return true;
}

void PlaceFirstLine(const ThemedListBox &list, const QList<QPair<QWidget *, int>> &controls, const QWidget *nudged,
                    QHash<QWidget *, int> &tabIndex)
{
    for (const auto &[control, column] : controls)
        control->setGeometry(2, 4, std::max(0, list.columnWidth(column) - 2), control->height());
    const int columnCount = list.ColumnCount();
    // Over the columns as they stand: a register scrolled sideways takes the
    // fields along, so that scrolling brings a field out of sight into view.
    int left = 2 - list.horizontalHeader()->offset();
    for (int c = 0; c < columnCount; ++c) {
        for (const auto &[control, column] : controls) {
            if (column != c)
                continue;
            tabIndex[control] = c;
            control->move(control == nudged ? left + 6 : left, control->y());
            break;
        }
        left += list.columnWidth(c);
    }
}

void CentreCaption(QWidget *label)
{
    auto *caption = qobject_cast<QLabel *>(label);
    if (!caption)
        return;
    QString text = caption->text();
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        text.remove(colon, 1);
    caption->setText(text);
    caption->setAlignment(Qt::AlignCenter);
}

} // namespace InlinePlacement
