#pragma once

#include <QList>
#include <QString>

class QLabel;
class QWidget;

// Figures of the overview page (amounts in labels of a fixed place) shown
// whole, or, where one cannot be, cut with "…" and shown whole as the
// label's tool tip: never a figure cut without a mark.
namespace OverviewFit {

// Shows the figure in the label at the label's present width. The whole
// text stays with the label, so a later fit at another width shows more of
// it or less.
void ShowFigure(QLabel *label, const QString &whole);
// The figure the label was last given, whole ("" for none given).
QString WholeFigure(const QLabel *label);

// Figures side by side under their headings (the overview's "Assets + Debt
// = Net Worth"). A column widens to show its figures whole and moves the
// columns right of it, with their headings and signs, along, as far as the
// room allows; where even that is too little, the widest columns give way
// first and their figures are cut with a mark. A column never gets
// narrower, nor stands further left, than it was built.
class FigureColumns
{
public:
    struct Column
    {
        QList<QWidget *> movers; // headings and signs that keep their place over the column
        QList<QLabel *> figures; // one width for them all
    };
    // Takes the columns as they stand now (their figures' first label gives
    // the column's place and least width). Null widgets are left out.
    void Take(const QList<Column> &columns);
    bool IsEmpty() const { return m_columns.isEmpty(); }
    // Lays the columns out for their present figures, the last one ending
    // at most at right (in the figures' parent's coordinates).
    void Fit(int right);

private:
    struct Built
    {
        Column column;
        int x = 0;
        int width = 0;
        QList<int> moverX; // the movers' built x, in order
    };
    QList<Built> m_columns;
};

} // namespace OverviewFit
