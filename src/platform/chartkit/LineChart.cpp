#include "platform/chartkit/LineChart.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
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
    for (double tick = low; tick <= high + step / 2; tick += step)
        yAxis->append(AxisNumber(tick), tick);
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
    legend->setGeometry(QRectF(spec.legendTopLeft, QSizeF(std::max(60, spec.plotArea.width() - 10), 22)));
    legend->update();

    chart->setPlotArea(spec.plotArea);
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
