/*
 * Scales point sizes to printer dots, paints vertical colour blends and sets text into a box for
 * the print paths. DrawString measures the text with the painter's font, shortens it to an
 * estimate of what the box holds, then draws it line by line: wrap() cuts a line at the width and
 * hands back the rest as carry, which becomes the next line, and leftEdge() places what is drawn.
 * The scaling reads the shared PrinterHorizontalResolution, so its results change with a newly
 * confirmed print job.
 */
#include "reports/printing/GraphicsUtils.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace GraphicsUtils {

int ResolutionModifier()
{
    // Zero until a print dialog has been confirmed, and GetPlatformFontSize then returns 0 as
    // well.
    return PrinterHorizontalResolution / 72;
}

int GetPlatformFontSize(int points)
{
    return points * ResolutionModifier();
}

void FillRectGradient(QPainter &g, int x, int y, int width, int height, const QColor &bottom, const QColor &top)
{
    const int w = std::abs(width);
    const int h = std::abs(height);
    if (w == 0 || h == 0)
        return;
    QImage picture(w, h, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // Row h lies below the image and is clipped, so the pure bottom colour does not show: with h =
    // 4 and a channel going from 0 to 100, the visible rows get 0, 25, 50 and 75.
    for (int r = h; r >= 0; --r) {
        auto channel = [&](int t, int b) { return (t * (h - r) + b * r) / h; };
        p.setPen(QColor(channel(top.red(), bottom.red()), channel(top.green(), bottom.green()),
                        channel(top.blue(), bottom.blue())));
        p.drawLine(0, r, w, r);
    }
    p.end();
    g.drawImage(x, height < 0 ? y + height : y, picture);
}

namespace {

QString withoutLastWord(const QString &text)
{
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    return blank < 0 ? QString() : text.left(blank);
}

double leftEdge(int alignment, int x, int width, double lineWidth)
{
    switch (alignment) {
    case kAlignRight:
        return std::floor(x + width - (lineWidth + 1));
    case kAlignLeft:
    case kAlignLeftEllipsis:
        return x + 1;
    case kAlignCentre:
        return std::floor(x + width / 2.0 - lineWidth / 2.0);
    default:
        return 0;
    }
}

// Splits what fits on one line off the front of piece; the rest goes to carry.
void wrap(const QFontMetricsF &fm, QString &piece, QString &carry, int width)
{
    auto wide = [&](const QString &t) { return fm.horizontalAdvance(t); };
    // Whole words go first, but never the last word standing: a piece such as
    // " Groceries" (the blank a left-aligned cell starts with) would otherwise
    // wrap into an empty line and lose its text.
    while (wide(piece) > width - 2) {
        const QString head = withoutLastWord(piece);
        if (head.trimmed().isEmpty())
            break;
        const QString word = piece.mid(head.size() + 1);
        // Words come off the end, so each goes in front of the carry to keep the reading order:
        // "one two three" cut down to "one" carries "three", then "two three".
        carry = carry.isEmpty() ? word : word + QLatin1Char(' ') + carry;
        piece = head;
    }
    // A single word wider than the box is broken between characters.
    QString cut;
    // One visible character stays even when it is too wide, so the carry is shorter than the text
    // that came in and DrawString's loop ends.
    while (wide(piece) > width - 1 && piece.trimmed().size() > 1) {
        cut.prepend(piece.back());
        piece.chop(1);
    }
    if (!cut.isEmpty())
        carry = carry.isEmpty() ? cut : cut + QLatin1Char(' ') + carry;
}

} // namespace

void DrawString(QPainter &g, const QString &text, int x, int y, int width, int height, int alignment, bool condense)
{
    const QFontMetricsF fm(g.font());
    const double lineHeight = std::max(1.0, fm.height());
    auto wide = [&](const QString &t) { return fm.horizontalAdvance(t); };
    QString s = text;
    QStringList hardLines = s.split(QLatin1Char('\n'));
    // An estimate in whole lines: a height of 36 with lines of 16 gives 2, plus 1 for a text
    // without line breaks, so 3.
    int budget = static_cast<int>(std::lround(height / lineHeight) + hardLines.size());
    if (wide(s) < width || alignment == kAlignLeftEllipsis)
        budget = 1;

    if (condense) {
        const double left = budget == 1 ? leftEdge(alignment, x, width, wide(s)) : x;
        g.drawText(QRectF(left, y - fm.ascent(), width + 1, std::max(1.0, budget * lineHeight)),
                   Qt::TextWordWrap, s);
        return;
    }
    if (alignment == kAlignLeftEllipsis)
        s.replace(QLatin1Char('\n'), QLatin1Char(' '));

    // Shortening to what the box can hold.
    if (double(width) * budget < wide(s)) {
        if (alignment == kAlignLeftEllipsis) {
            const QString dots = QStringLiteral("...");
            while (!s.isEmpty() && wide(s + dots) > width - 3)
                s.chop(1);
            if (!s.isEmpty())
                s += dots;
        } else {
            const double room = double(width) * budget - 10;
            while (!withoutLastWord(s).trimmed().isEmpty() && wide(s) > room)
                s = withoutLastWord(s);
            while (!s.isEmpty() && wide(s) > room)
                s.chop(1);
        }
    }

    double baseline = y;
    // An empty line between two breaks does not enter the inner loop, so it takes no height.
    for (const QString &line : s.split(QLatin1Char('\n'))) {
        QString piece = line;
        while (!piece.isEmpty()) {
            QString carry;
            if (wide(piece) > width + 1 && alignment != kAlignLeftEllipsis)
                wrap(fm, piece, carry, width);
            g.drawText(QPointF(leftEdge(alignment, x, width, wide(piece)), baseline), piece);
            baseline += lineHeight;
            piece = carry;
        }
    }
}

} // namespace GraphicsUtils
