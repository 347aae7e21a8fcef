#include "platform/chartkit/LineChart.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace ChartKit {

namespace {

// Pixels left of the plot beside the widest y label: the axis's own gap
// between a label and its line, and a margin at the picture's edge.
constexpr int kLabelRoom = 10;

// A step of 1, 2 or 5 times a power of ten that splits the span into about
// four parts, so the axis reads in round numbers.
double niceStep(double span)
{
    if (span <= 0.0 || !std::isfinite(span))
        return 1.0;
    const double rough = span / 4.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= rough)
            return factor * power;
    }
    return 10.0 * power;
}

} // namespace

QString AxisNumber(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(std::round(value), 'f', 0);
}

std::unique_ptr<QPicture> RenderLineChart(const LineChartSpec &spec)
{
    auto picture = std::make_unique<QPicture>();
    QPainter painter(picture.get());
    painter.fillRect(QRect(QPoint(0, 0), spec.size), spec.background);
    if (spec.plotArea.width() <= 0 || spec.plotArea.height() <= 0 || spec.size.isEmpty())
        return picture;

    // The chart lives in a scene only for the time of rendering.
    QGraphicsScene scene;
    auto *chart = new QChart;
    scene.addItem(chart);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundBrush(spec.background);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setPlotAreaBackgroundVisible(false);
    chart->resize(spec.size);

    double low = 0.0;
    double high = 0.0;
    bool first = true;
    for (const LineSeries &line : spec.series) {
        for (const double value : line.values) {
            low = first ? value : std::min(low, value);
            high = first ? value : std::max(high, value);
            first = false;
        }
    }
    const double step = niceStep(high - low);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;
    if (high <= low)
        high = low + step;

    QFont axisFont = spec.font;
    axisFont.setPointSize(spec.axisFontSize);

    // The y labels stand left of the plot. A plot placed for short labels
    // would cut the sign and first digits off long ones ("-10,000,000"), so
    // it gives way to the widest label; it never narrows below a pixel.
    QStringList yLabels;
    QList<double> yTicks;
    for (double tick = low; tick <= high + step / 2; tick += step) {
        yLabels << AxisNumber(tick);
        yTicks << tick;
    }
    QRect plotArea = spec.plotArea;
    const QFontMetrics axisMetrics(axisFont);
    int widest = 0;
    for (const QString &label : std::as_const(yLabels))
        widest = std::max(widest, axisMetrics.horizontalAdvance(label));
    if (const int needed = widest + kLabelRoom; plotArea.left() < needed)
        plotArea.setLeft(std::min(needed, plotArea.right()));

    auto *xAxis = new QBarCategoryAxis;
    xAxis->append(spec.labels);
    xAxis->setLabelsFont(axisFont);
    xAxis->setLabelsColor(spec.textColor);
    xAxis->setLinePenColor(spec.gridColor);
    xAxis->setGridLineColor(spec.gridColor);
    xAxis->setTitleText(spec.xTitle);
    xAxis->setTitleFont(spec.font);
    xAxis->setTitleBrush(spec.textColor);
    chart->addAxis(xAxis, Qt::AlignBottom);

    auto *yAxis = new QCategoryAxis;
    yAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    yAxis->setRange(low, high);
    for (qsizetype i = 0; i < yLabels.size(); ++i)
        yAxis->append(yLabels[i], yTicks[i]);
    yAxis->setLabelsFont(axisFont);
    yAxis->setLabelsColor(spec.textColor);
    yAxis->setLinePenColor(spec.gridColor);
    yAxis->setGridLineColor(spec.gridColor);
    chart->addAxis(yAxis, Qt::AlignLeft);

    for (const LineSeries &line : spec.series) {
        auto *series = new QLineSeries;
        series->setName(line.name);
        QPen pen(line.color);
        pen.setWidth(spec.lineWidth);
        if (line.dashed)
            pen.setStyle(Qt::DashLine);
        series->setPen(pen);
        // Points sit in the middle of their category, as the labels do.
        for (int i = 0; i < line.values.size(); ++i)
            series->append(i, line.values[i]);
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }

    QLegend *legend = chart->legend();
    legend->setFont(spec.font);
    legend->setLabelColor(spec.textColor);
    legend->setBackgroundVisible(false);
    legend->detachFromChart();
    legend->setAlignment(Qt::AlignTop);
    // The legend keeps its place over the plot, clear of the top y label.
    const QPoint legendTopLeft = spec.legendTopLeft + QPoint(plotArea.left() - spec.plotArea.left(), 0);
    legend->setGeometry(QRectF(legendTopLeft, QSizeF(std::max(60, plotArea.width() - 10), 22)));
    legend->update();

    chart->setPlotArea(plotArea);
    // The chart lays its axes out on layout requests of the event loop; the
    // picture is taken now, so the layout is run first.
    if (chart->layout())
        chart->layout()->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRectF whole(QPointF(0, 0), QSizeF(spec.size));
    scene.setSceneRect(whole);
    painter.setRenderHint(QPainter::Antialiasing, true);
    scene.render(&painter, whole, whole);
    return picture;
}

} // namespace ChartKit
