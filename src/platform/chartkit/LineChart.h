#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>

class QPicture;

namespace ChartKit {

struct LineSeries
{
    QString name;
    QList<double> values; // one per category label
    QColor color;
    bool dashed = false;
};

// A line chart over category labels. The plot area, legend place and fonts
// are given in pixels of the picture; a plot area without positive size draws
// the background only.
struct LineChartSpec
{
    QSize size;
    QColor background{255, 255, 255};
    QColor gridColor{224, 224, 244};
    QColor textColor{0, 0, 0};
    QRect plotArea;
    QPoint legendTopLeft;
    QFont font;          // titles and legend
    int axisFontSize = 8; // axis labels
    QStringList labels;
    QString xTitle;
    int lineWidth = 2;
    QList<LineSeries> series;
};

// The y axis labels: whole numbers with the locale's thousands separators.
QString AxisNumber(double value);

// Renders the chart into a new picture of spec.size.
std::unique_ptr<QPicture> RenderLineChart(const LineChartSpec &spec);

} // namespace ChartKit
