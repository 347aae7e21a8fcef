#pragma once

#include <QColor>
#include <QString>

class QPainter;

// Drawing shared by the print paths and the overview's small pictures. Sizes
// taken from the screen or from settings count as points and are scaled to
// the printer chosen last by ResolutionModifier.
namespace GraphicsUtils {

// The resolution of the last print job whose print dialog was confirmed
// (dots per inch, at most 300 as every print path limits it); 0 before one.
// A QPrinter has one resolution for both directions.
inline int PrinterHorizontalResolution = 0;

// Printer dots per point, the fraction dropped: 300 dpi gives 4, 72 gives 1.
int ResolutionModifier();
// A size in points as printer dots.
int GetPlatformFontSize(int points);

// Fills the rectangle with a vertical blend, the top colour on the first row
// and the bottom colour reached at the row below the last. A negative height
// extends the rectangle upward from y.
void FillRectGradient(QPainter &g, int x, int y, int width, int height, const QColor &bottom, const QColor &top);

// Alignment codes of DrawString.
constexpr int kAlignRight = -1;
constexpr int kAlignLeft = 0;
constexpr int kAlignCentre = 1;
constexpr int kAlignLeftEllipsis = 10; // one line, shortened with "..."

// Draws text into a box whose left edge is x and whose first baseline is y,
// with the painter's font and pen: on one line when it fits, else shortened
// by whole words to what width by height can hold and wrapped at blanks (a
// word wider than the box is broken between characters). Nothing checks the
// box's height while drawing; the caller clips. condense hands the text to
// Qt's own word wrap instead.
void DrawString(QPainter &g, const QString &text, int x, int y, int width, int height, int alignment, bool condense);

} // namespace GraphicsUtils
