/*
 * Draws net spending per key as a pie and finds the sector under a point. ExpensesChart collects
 * the totals, LayoutPie turns them into wedges and label boxes, and drawPie paints those into a
 * picture. The same layout goes as text from PieChartImageMap to ParsePieChart, which fills the
 * two region lists that FindPieChartSector searches, so a map must be parsed before a lookup can
 * hit. The sector number found is an index into PieChartSectorIds, which holds the keys. There is
 * one set of these lists, so they describe one chart at a time.
 */
#include "reports/PieChart.h"

#include "reports/ReportLists.h"
#include "reports/engine/CashFlowEngine.h"
#include "store/AppDatabase.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPicture>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Reporting {

QList<int> PieChartSectorIds;
QList<Poly> mPieChartPolys;
QList<rect2> mPieChartRects;

namespace {

// The number at the start of the text, as far as it reads as one; 0 when the
// text does not start with a number.
double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

int truncated(double value)
{
    return static_cast<int>(value);
}

// PieChartImageMap writes this same prefix in its links; if the two differ, the sector numbers are
// no longer read back.
const QString kSectorLink = QStringLiteral("a?sector=");

// Degrees run anticlockwise from three o'clock, so the first wedge starts at the upper left.
constexpr double kStartAngle = 135.0;
// The widest slice of arc drawn as one straight edge; smaller steps give a rounder pie but longer
// polygons and image maps.
constexpr double kStepDegrees = 2.0;

// Sector colours in data order; they repeat past the last.
const QList<QColor> &palette()
{
    static const QList<QColor> colours{
        QColor(0xFF, 0x33, 0x33), QColor(0x66, 0x99, 0xFF), QColor(0x99, 0xCC, 0x33), QColor(0xFF, 0xCC, 0x33),
        QColor(0xCC, 0x66, 0xCC), QColor(0x33, 0xCC, 0xCC), QColor(0xFF, 0x99, 0x66), QColor(0x99, 0x99, 0x99),
        QColor(0x66, 0x33, 0x99), QColor(0x33, 0x99, 0x66), QColor(0xCC, 0x99, 0x66), QColor(0x99, 0x33, 0x33)};
    return colours;
}

QFont labelFont()
{
    // LayoutPie measures the labels with this font and drawPie writes them with it, so the boxes
    // fit their text.
    QFont font;
    font.setPointSizeF(9.0);
    return font;
}

QPointF onCircle(QPointF centre, double radius, double degrees)
{
    const double rad = degrees * std::numbers::pi / 180.0;
    // Screen y grows downwards, so the sine is subtracted: 90 degrees lies above the centre.
    return {centre.x() + radius * std::cos(rad), centre.y() - radius * std::sin(rad)};
}

} // namespace

void Poly::setCoords(const QString &coords)
{
    const QStringList parts = coords.split(QLatin1Char(','));
    // Numbers are taken in pairs and a last one without a partner is dropped: "10,20,30" adds only
    // the point (10, 20). Points are appended to those already held.
    for (int k = 0; k + 1 < parts.size(); k += 2) {
        x.append(leadingNumber(parts[k]));
        y.append(leadingNumber(parts[k + 1]));
    }
}

void Poly::setSector(const QString &link)
{
    // A link of another form leaves the sector as it was.
    if (link.startsWith(kSectorLink))
        sector = truncated(leadingNumber(link.mid(kSectorLink.size())));
}

void rect2::setCoords(const QString &coords)
{
    const QStringList parts = coords.split(QLatin1Char(','));
    // A missing coordinate reads as 0 instead of reaching past the end of the list.
    auto at = [&](int i) { return i < parts.size() ? truncated(leadingNumber(parts[i])) : 0; };
    left = at(0);
    top = at(1);
    right = at(2);
    bottom = at(3);
}

void rect2::setSector(const QString &link)
{
    if (link.startsWith(kSectorLink))
        sector = truncated(leadingNumber(link.mid(kSectorLink.size())));
    else if (link.startsWith(QStringLiteral("a?x=")))
        sector = truncated(leadingNumber(link.mid(4)));
}

QList<PieSector> LayoutPie(const QList<double> &values, const QStringList &labels, int width, int height)
{
    QList<PieSector> sectors;
    double total = 0;
    for (double v : values)
        total += v;
    // Also keeps the division by total below from meeting zero.
    if (values.isEmpty() || total <= 0)
        return sectors;
    const QPointF centre(truncated(width - width / 2.0), truncated(height - height / 2.0));
    const double radius = truncated(height / 5.0);
    const QFontMetrics metrics(labelFont());
    double angle = kStartAngle;
    for (int i = 0; i < values.size(); ++i) {
        PieSector s;
        s.value = values[i];
        s.label = i < labels.size() ? labels[i] : QString();
        // Values are expected not to be negative; ExpensesChart passes only positive ones. With 30
        // and 10 the sweeps are 270 and 90 degrees.
        const double sweep = 360.0 * values[i] / total;
        // The shape is the centre followed by steps + 1 points on the arc. drawPie counts on this
        // order when it picks the middle arc point as the start of the label line.
        s.shape.append(centre);
        // At least one step, so even a sliver has both its edges; 270 degrees takes 135 steps.
        const int steps = std::max(1, static_cast<int>(std::ceil(sweep / kStepDegrees)));
        // The angle falls from point to point, so wedges follow each other clockwise. Each point
        // is computed from the wedge's start, so rounding errors do not add up along the arc.
        for (int k = 0; k <= steps; ++k)
            s.shape.append(onCircle(centre, radius, angle - sweep * k / steps));
        const double middle = angle - sweep / 2;
        const QPointF anchor = onCircle(centre, radius + 18, middle);
        const int boxWidth = metrics.horizontalAdvance(s.label) + 8;
        const int boxHeight = metrics.height() + 4;
        // Picks the column by the wedge's middle. For 30 and 10 the middles are 0 and -180
        // degrees, so the first label goes right and the second left.
        const bool rightSide = std::cos(middle * std::numbers::pi / 180.0) >= 0;
        // Labels stand clear of the pie, in a column on either side of it.
        const int left = rightSide ? std::max(truncated(anchor.x()), truncated(centre.x() + radius + 14))
                                   : std::min(truncated(anchor.x()), truncated(centre.x() - radius - 14)) - boxWidth;
        s.labelBox = QRect(left, truncated(anchor.y()) - boxHeight / 2, boxWidth, boxHeight);
        // Inside the picture, even where that brings a long label nearer the pie.
        if (s.labelBox.right() > width - 2)
            s.labelBox.moveRight(width - 2);
        // Checked after the right edge, so a label wider than the picture keeps its beginning
        // visible.
        if (s.labelBox.left() < 2)
            s.labelBox.moveLeft(2);
        sectors.append(s);
        angle -= sweep;
    }
    // Labels of small neighbouring sectors would sit on top of each other:
    // on each side of the pie they are spread downwards, then pulled back up
    // where the last ones would leave the picture.
    for (const bool right : {true, false}) {
        QList<int> side;
        for (int i = 0; i < sectors.size(); ++i) {
            if ((sectors[i].labelBox.left() >= centre.x()) == right)
                side.append(i);
        }
        // Both passes below compare a box only with its neighbour in this list, so it must run
        // from top to bottom.
        std::sort(side.begin(), side.end(),
                  [&](int a, int b) { return sectors[a].labelBox.center().y() < sectors[b].labelBox.center().y(); });
        // QRect's bottom is top + height - 1, so a box at 100 with height 20 ends at 119 and the
        // next may start at 121 at the earliest.
        for (int k = 1; k < side.size(); ++k) {
            QRect &box = sectors[side[k]].labelBox;
            const int minTop = sectors[side[k - 1]].labelBox.bottom() + 2;
            if (box.top() < minTop)
                box.moveTop(minTop);
        }
        // Runs from the lowest box up, since each limit depends on the box below having its final
        // place. The lowest is held to height - 2 and pushes the others up only as far as needed.
        for (int k = static_cast<int>(side.size()) - 1; k >= 0; --k) {
            QRect &box = sectors[side[k]].labelBox;
            const int maxBottom =
                k + 1 < side.size() ? sectors[side[k + 1]].labelBox.top() - 2 : height - 2;
            if (box.bottom() > maxBottom)
                box.moveBottom(maxBottom);
        }
    }
    return sectors;
}

QString PieChartImageMap(const QList<PieSector> &sectors)
{
    QStringList lines;
    for (int i = 0; i < sectors.size(); ++i) {
        QStringList coords;
        // Whole pixels are enough, as the lookup takes whole mouse coordinates.
        for (const QPointF &p : sectors[i].shape)
            coords << QString::number(qRound(p.x())) << QString::number(qRound(p.y()));
        // The link carries the position in the list, not the key. ParsePieChart finds the values
        // by counting quotes, so the order of the attributes must stay as it is.
        lines << QStringLiteral("<area shape=\"poly\" coords=\"%1\" href=\"a?sector=%2\">")
                     .arg(coords.join(QLatin1Char(',')))
                     .arg(i);
        const QRect &b = sectors[i].labelBox;
        lines << QStringLiteral("<area shape=\"rect\" coords=\"%1,%2,%3,%4\" href=\"a?sector=%5\">")
                     .arg(b.left())
                     .arg(b.top())
                     .arg(b.right())
                     .arg(b.bottom())
                     .arg(i);
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// The text broken into lines of at most width pixels, at most maxLines of
// them; the last line takes what is left and ends in an ellipsis where it
// does not fit.
QStringList noteLines(const QString &text, const QFont &font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // A word longer than the width is broken inside, so it cannot run out of the picture.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's start and length are read, as it decides where
        // the text breaks.
        line.setLineWidth(width);
        // maxLines must be at least 1, which drawPie ensures; with 0 this would never be true and
        // nothing would limit the lines.
        const bool last = lines.size() + 1 == maxLines;
        QString shown = text.mid(line.textStart(), last ? -1 : line.textLength());
        if (last)
            shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, width);
        while (shown.endsWith(QLatin1Char(' ')))
            shown.chop(1);
        lines << shown;
        if (last)
            break;
    }
    layout.endLayout();
    return lines;
}

void drawPie(QPainter &g, const QList<PieSector> &sectors, int width, int height, const QString &note)
{
    g.setRenderHint(QPainter::Antialiasing);
    g.fillRect(QRect(0, 0, width, height), Qt::white);
    g.setFont(labelFont());
    // Centre and radius repeat the formulas of LayoutPie and must change together with them, or
    // the shading and the note's place no longer match the wedges.
    const QPointF centre(truncated(width - width / 2.0), truncated(height - height / 2.0));
    const double radius = truncated(height / 5.0);
    for (int i = 0; i < sectors.size(); ++i) {
        const PieSector &s = sectors[i];
        const QColor colour = palette()[i % palette().size()];
        // A soft glare over each wedge, lighter towards the top left.
        QRadialGradient shade(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
        shade.setColorAt(0, colour.lighter(150));
        shade.setColorAt(1, colour.darker(115));
        g.setPen(QPen(colour.darker(140), 1));
        g.setBrush(shade);
        g.drawPolygon(s.shape);
    }
    // Labels after every wedge, so no wedge covers a label.
    for (const PieSector &s : sectors) {
        // The line from the wedge to its label.
        const QPointF edge = s.shape.size() > 2 ? s.shape[1 + (s.shape.size() - 2) / 2] : centre;
        g.setPen(QColor(0xB3, 0xB3, 0xB3));
        // The line ends at the side of the box that faces the pie.
        const QPointF boxSide(s.labelBox.center().x() < centre.x() ? s.labelBox.right() : s.labelBox.left(),
                              s.labelBox.center().y());
        g.drawLine(edge, boxSide);
        g.setPen(QColor(0x80, 0x80, 0x80));
        g.setBrush(QColor(0xFA, 0xFA, 0xF0));
        g.drawRoundedRect(s.labelBox, 3, 3);
        g.setPen(Qt::black);
        g.drawText(s.labelBox, Qt::AlignCenter, s.label);
    }
    if (!note.isEmpty()) {
        // Under the pie and its lowest label, ending at the bottom margin.
        int top = truncated(centre.y() + radius);
        for (const PieSector &s : sectors)
            top = std::max(top, s.labelBox.bottom());
        const QFontMetrics metrics(g.font());
        // With height 400, lowest label at 300 and a spacing of 15 this is (392 - 306) / 15 = 5
        // lines. It can fall to 0 or below, so at least one line is asked for.
        const int room = (height - 8 - (top + 6)) / metrics.lineSpacing();
        const QStringList lines = noteLines(note, g.font(), width - 16, std::max(1, room));
        g.setPen(QColor(0x40, 0x40, 0x40));
        // Counted up from the bottom margin: three lines at height 400, descent 3 and spacing 15
        // start at 359 and end at 389.
        int baseline = height - 8 - metrics.descent() - (int(lines.size()) - 1) * metrics.lineSpacing();
        for (const QString &line : lines) {
            g.drawText(QPointF(8, baseline), line);
            baseline += metrics.lineSpacing();
        }
    }
}

} // namespace

void ExpensesChart(AppDatabase &db, std::unique_ptr<QPicture> &picture, int width, int height, QLabel &heading,
                   const QStringList &ranges, int subtotal, const QList<int> &accounts, const QList<int> &payees,
                   const QList<int> &categories)
{
    QList<CashFlowEntry> entries;
    Money income;
    Money expense;
    const CashFlowTotals totals = DetermineCashFlow(db, ReportSpan(ranges), subtotal, accounts, payees, categories,
                                                    entries, income, expense, {true, false});
    // Cleared before the early return below, so no keys of an earlier chart remain when there is
    // nothing to show.
    PieChartSectorIds.clear();
    const BaseCurrencyFormat currency = BaseCurrencyFormat::Read(db);
    QList<double> values;
    QStringList labels;
    QStringList leftOut;
    for (int key : totals.keys()) {
        const Money total = totals.value(key);
        const QString name = KeyName(db, subtotal, key);
        // Spending is negative in the engine; a key whose refunds or income
        // make up for its spending has no size in a pie of spending.
        if (!total.isNegative()) {
            leftOut.append(name);
            continue;
        }
        values.append((-total).toDouble());
        labels.append(name + QStringLiteral(": ") + currency.format(-total));
        // Appended together with the value and label, so the sector number finds its key: totals
        // of -30, +5 and -10 for keys 7, 2 and 9 leave 7 and 9, and sector 1 is key 9.
        PieChartSectorIds.append(key);
    }
    // Without any net spending the caller's picture and heading stay untouched.
    if (values.isEmpty())
        return;

    const QList<PieSector> sectors = LayoutPie(values, labels, width, height);
    const QString note =
        leftOut.isEmpty() ? QString() : QStringLiteral("Not shown (no net spending): ") + leftOut.join(QStringLiteral(", "));
    auto chart = std::make_unique<QPicture>();
    {
        // The inner block ends the painter before the picture is handed over; a QPicture is
        // complete only once its painter has finished.
        QPainter g(chart.get());
        drawPie(g, sectors, width, height, note);
    }
    chart->setBoundingRect(QRect(0, 0, width, height));
    picture = std::move(chart);
    ParsePieChart(PieChartImageMap(sectors));
    // Spending is negative, as in the cash-flow report's summary line.
    heading.setText(QStringLiteral("Expenses: ") + currency.format(expense));
}

void ParsePieChart(const QString &imageMap)
{
    mPieChartPolys.clear();
    mPieChartRects.clear();
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const QString &line : imageMap.split(lineEnd)) {
        const QStringList pieces = line.split(QLatin1Char('"'));
        // A complete area line splits at its six quotes into seven pieces, with shape, coordinates
        // and link at 1, 3 and 5; anything shorter is skipped.
        if (pieces.size() < 7)
            continue;
        if (pieces[1] == QStringLiteral("poly")) {
            Poly p;
            p.setCoords(pieces[3]);
            p.setSector(pieces[5]);
            mPieChartPolys.append(p);
        } else if (pieces[1] == QStringLiteral("rect")) {
            rect2 r;
            r.setCoords(pieces[3]);
            r.setSector(pieces[5]);
            mPieChartRects.append(r);
        }
    }
}

int FindPieChartSector(int x, int y)
{
    // Labels are searched first because they are painted over the wedges. Their edges are
    // inclusive, as the map holds QRect's last pixel.
    for (const rect2 &r : mPieChartRects) {
        if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom)
            return r.sector;
    }
    const double X = x;
    const double Y = y;
    for (const Poly &p : mPieChartPolys) {
        const int n = static_cast<int>(std::min(p.x.size(), p.y.size()));
        bool inside = false;
        // j trails i by one and starts at the last point, which closes the outline; a polygon
        // without points skips the loop.
        for (int i = 0, j = n - 1; i < n; j = i++) {
            // Counts the edges crossed to the left of the point; an odd number means inside. One
            // end must lie strictly above Y and the other on or below it, so a corner shared by
            // two edges is not counted twice, and level edges are skipped before the division by
            // their zero height. In a square from 0 to 10, the point (5, 5) crosses only the edge
            // at x = 0.
            if (((p.y[i] < Y && p.y[j] >= Y) || (p.y[j] < Y && p.y[i] >= Y)) &&
                p.x[i] + (Y - p.y[i]) / (p.y[j] - p.y[i]) * (p.x[j] - p.x[i]) < X)
                inside = !inside;
        }
        if (inside)
            return p.sector;
    }
    // No sector is hit; callers must test for this before using the result as an index.
    return -1;
}

} // namespace Reporting
