#pragma once

#include <QHash>
#include <QList>
#include <QPair>

class QWidget;
class ThemedListBox;

// How the entry forms that lie over a register row (ordinary and investment
// transactions) find their place: the host over the row and the three rows
// below it, the first line of fields over the register's own columns.
namespace InlinePlacement {

// Places the host (a child of the list's viewport) over row scrollRow. While
// the row is out of view the host shrinks to 1 x 1 and stays so; answers
// false then, and the caller leaves the form's layout alone.
bool PlaceHost(ThemedListBox &list, QWidget &host, int scrollRow);

// Lays each control over its list column (0-based) where the column shows,
// the register scrolled sideways or not: 2 points inside the column, 2
// narrower, 4 from the top; the first control of the list that
// claims a column wins it and gets the column as its tab index. nudged (the
// cleared box) stands 6 points further right.
void PlaceFirstLine(const ThemedListBox &list, const QList<QPair<QWidget *, int>> &controls, const QWidget *nudged,
                    QHash<QWidget *, int> &tabIndex);

// Removes the colon a ColonLabel adds and centres the caption: a caption
// under a field on the row's second line.
void CentreCaption(QWidget *label);

} // namespace InlinePlacement
