#pragma once

#include <QList>
#include <QPolygonF>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class AppDatabase;
class QLabel;
class QPicture;

namespace Reporting {

// A polygon region of the chart's click map.
class Poly
{
public:
    int sector = 0;
    QList<double> x;
    QList<double> y;

    // "x1,y1,x2,y2,..."
    void setCoords(const QString &coords);
    // A link "a?sector=N..." sets the sector; any other link leaves it.
    void setSector(const QString &link);
};

// A rectangle region of the chart's click map (the box of a sector's label).
class rect2
{
public:
    int sector = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // "left,top,right,bottom"
    void setCoords(const QString &coords);
    // "a?sector=N..." or "a?x=N..." set the sector; any other link leaves it.
    void setSector(const QString &link);
};

// The chart on show: element n is the category, parent category or payee id of
// sector n; the regions map a point back to a sector.
extern QList<int> PieChartSectorIds;
extern QList<Poly> mPieChartPolys;
extern QList<rect2> mPieChartRects;

// One sector as drawn and as clicked.
struct PieSector
{
    QPolygonF shape;   // the wedge, its centre first
    QRect labelBox;    // where its label is written
    QString label;
    double value = 0;  // the spending, positive
};

// Lays out a pie of the given size: centred, a radius of a fifth of the
// height, starting at 135 degrees and running clockwise, one wedge per value
// in order, each label in a box outside its wedge.
QList<PieSector> LayoutPie(const QList<double> &values, const QStringList &labels, int width, int height);
// The click map of a layout: one area line per wedge and per label box, links
// "a?sector=" and the sector number.
QString PieChartImageMap(const QList<PieSector> &sectors);

// The expenses pie chart over the span of ranges: one sector per key with net
// spending, drawn with its spending as a positive amount; keys whose refunds
// or income outweigh their spending are left out and named below the pie.
// With at least one sector, replaces picture, sets heading to "Expenses: " and
// the total spending, and refills the click map; otherwise leaves picture and
// heading alone and only empties PieChartSectorIds.
void ExpensesChart(AppDatabase &db, std::unique_ptr<QPicture> &picture, int width, int height, QLabel &heading,
                   const QStringList &ranges, int subtotal, const QList<int> &accounts, const QList<int> &payees,
                   const QList<int> &categories);

// Reads a click map into mPieChartPolys and mPieChartRects.
void ParsePieChart(const QString &imageMap);
// The sector under the point, rectangles before polygons; -1 for none.
int FindPieChartSector(int x, int y);

} // namespace Reporting
