/*
 * Prints a list as ruled pages, or a picture or image scaled to one page. The public print calls
 * pass through withPrinter, which prepares the printer, shows the dialog and runs the drawing when
 * it is confirmed. For a list, LayoutFor first splits the columns into bands that fit the page
 * width and the rows into pages; PrintList then draws band after band with the same measures.
 * withPrinter also sets the resolution GraphicsUtils scales by and, for lists and images, carries
 * the page setup from one run to the next through Preferences::PrinterSettings.
 */
#include "reports/printing/ListPrinting.h"

#include "core/Interaction.h"
#include "reports/printing/GraphicsUtils.h"
#include "prefs/Preferences.h"
#include "store/EventYield.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QHeaderView>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <functional>

namespace PrintThemedListBox {

namespace {

constexpr int kMaxResolution = 300;

void limitResolution(QPrinter &printer)
{
    if (printer.resolution() > kMaxResolution)
        printer.setResolution(kMaxResolution);
}

// How many times this program has to draw the pages: the printer makes the
// copies itself where it can, so they are never multiplied twice.
int copiesToDraw(const QPrinter &printer)
{
    return printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
}

// Printer dots per point, at least one.
int dotsPerPoint(const QPrinter &printer)
{
    return std::max(1, printer.resolution() / 72);
}

bool inRange(const QPrinter &printer, int page)
{
    const int from = printer.fromPage();
    const int to = printer.toPage();
    if (from == 0 && to == 0)
        return true;
    // Page numbers start at 1. A start without an end is open: from 3 to 0 prints page 3 and all
    // after it.
    return page >= from && (to == 0 || page <= to);
}

// Runs a print with the run's page setup, and keeps what the dialog changed.
void withPrinter(QWidget *parent, bool fromSavedSetup, const std::function<void(QPrinter &)> &print)
{
    QPrinter printer(QPrinter::HighResolution);
    // Has to come before the dialog, so that it opens with the page size and orientation of the
    // last run.
    if (fromSavedSetup && !Preferences::PrinterSettings.isEmpty())
        ApplySetupText(printer, Preferences::PrinterSettings);
    limitResolution(printer);
    const bool chosen = Interaction::current().choosePrinter(&printer, parent);
    if (chosen) {
        // The dialog can change the printer and its resolution, so the cap is applied again before
        // the value is shared and the layout measured.
        limitResolution(printer);
        GraphicsUtils::PrinterHorizontalResolution = printer.resolution();
        print(printer);
    }
    // Runs after a cancelled dialog too. SetupText keeps the page size and orientation; the
    // printer, copies and page range are not stored.
    if (fromSavedSetup)
        Preferences::PrinterSettings = SetupText(printer);
}

} // namespace

// f is the number of printer dots per unit of the list's own row height and column widths; the
// page size is in printer dots. Bands and rows are worked out independently, so a full print has
// bands times pagesPerBand pages.
Layout LayoutFor(const ThemedListBox &list, double f, int pageWidth, int pageHeight)
{
    Layout layout;
    layout.rowHeight = std::max(1, static_cast<int>(std::lround(list.DefaultRowHeight() * f)));
    layout.headingHeight = list.HasHeading() ? layout.rowHeight : 0;
    const int columns = list.ColumnCount();
    for (int c = 0; c < columns; ++c)
        layout.columnWidths.append(static_cast<int>(std::lround(list.SmartColumnWidth(c) * f)));
    int first = 0;
    while (first < columns) {
        int end = first;
        int used = 0;
        // The first column is taken whatever its width, otherwise one wider than the page would
        // keep the outer loop from advancing. With a page of 1000 and widths 400, 500 and 300, the
        // bands are {0, 2} and {2, 3}, since 1200 no longer fits.
        while (end < columns && (end == first || used + layout.columnWidths[end] < pageWidth)) {
            used += layout.columnWidths[end];
            ++end;
        }
        layout.bands.append({first, end});
        first = end;
    }
    if (layout.bands.isEmpty())
        layout.bands.append({0, 0});
    // The heading line, then rows, with one row height free at the foot.
    const int fit = (pageHeight - layout.headingHeight) / layout.rowHeight - 1;
    // A page height of 1000 with heading and rows of 30 gives 970 / 30 = 32, less the free one, so
    // 31 rows. A page too low for that still gets one row, which keeps the division below valid.
    layout.rowsPerPage = std::max(1, fit);
    const int rows = list.RowCount();
    // Rounded up: 100 rows at 31 a page need 4 pages. An empty list still gets one page, which
    // shows the headings.
    layout.pagesPerBand = std::max(1, (rows + layout.rowsPerPage - 1) / layout.rowsPerPage);
    return layout;
}

Layout LayoutForPrinter(const ThemedListBox &list, const QPrinter &printer)
{
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    return LayoutFor(list, dotsPerPoint(printer), page.width(), page.height());
}

namespace {

// Draws one cell: its ruled box and its text, clipped to the box.
void drawCell(QPainter &g, const QRect &box, const QString &text, int alignment, const QPen &pen)
{
    g.setPen(pen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(box);
    g.save();
    // DrawString does not check the height, so wrapped lines that run past the cell are cut here
    // instead of landing in the row below. The inset of one dot keeps text off the box's outline.
    g.setClipRect(box.adjusted(1, 1, -1, -1));
    g.setPen(Qt::black);
    const QFontMetrics fm(g.font());
    const int baseline = box.top() + 3 * fm.height() / 4 + 1;
    GraphicsUtils::DrawString(g, text, box.left(), baseline, box.width(), box.height(), alignment, false);
    g.restore();
}

// A data cell's text and DrawString alignment for the column's alignment:
// left-aligned text keeps a blank before it, right-aligned a blank after it.
std::pair<QString, int> placed(const QString &text, Qt::Alignment columnAlignment)
{
    const Qt::Alignment horizontal = columnAlignment & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight)
        return {text + QLatin1Char(' '), GraphicsUtils::kAlignRight};
    if (horizontal & Qt::AlignHCenter)
        return {text, GraphicsUtils::kAlignCentre};
    return {QLatin1Char(' ') + text, GraphicsUtils::kAlignLeft};
}

} // namespace

// Returns the number of pages drawn for one copy, after the page range is applied, or 0 when
// painting on the printer can't begin.
int PrintList(const ThemedListBox &list, QPrinter &printer)
{
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const Layout layout = LayoutForPrinter(list, printer);
    const int f = dotsPerPoint(printer);
    QPainter g;
    if (!g.begin(&printer))
        return 0;
    QFont font = list.font();
    // A font sized in pixels reports -1 points, hence the minimum of one. The size is then set in
    // pixels from the same factor as the layout, so text and rows scale together: 9 points at 4
    // dots each become 36 pixels.
    const int textPoints = list.CustomTextSize > 0 ? list.CustomTextSize : std::max(1, qRound(font.pointSizeF()));
    font.setPixelSize(std::max(1, textPoints * f));
    g.setFont(font);
    QPen pen(Qt::black);
    pen.setWidth(std::max(1, f / 2));
    const ListBoxModel &model = *list.Model();
    EventYield yield;

    int sheets = 0;
    bool first = true;
    const int copies = copiesToDraw(printer);
    for (int copy = 0; copy < copies; ++copy) {
        int pageNumber = 0;
        int drawnThisCopy = 0;
        // All rows of one band come before the next band. With 2 bands of 3 pages, page 4 holds
        // the first rows of the second band.
        for (const Layout::Band &band : layout.bands) {
            for (int p = 0; p < layout.pagesPerBand; ++p) {
                ++pageNumber;
                // Skipped pages have already been counted, so the dialog's range refers to the
                // numbering of the full print.
                if (!inRange(printer, pageNumber))
                    continue;
                // The painter starts on a fresh page, so a new one is asked for only between drawn
                // pages. The flag outlives the copy loop, which makes a second copy start on its
                // own page.
                if (!first)
                    printer.newPage();
                first = false;
                ++drawnThisCopy;
                int x = 0;
                for (int c = band.firstColumn; c < band.endColumn && x < page.width(); ++c) {
                    // A column wider than the page is cut at the page's edge.
                    const int w = std::min(layout.columnWidths[c], page.width() - x);
                    // A column hidden on screen leaves its gap but prints nothing.
                    if (!list.horizontalHeader()->isSectionHidden(c) && list.columnWidth(c) > 0) {
                        if (layout.headingHeight > 0)
                            drawCell(g, QRect(x, 0, w, layout.headingHeight), QLatin1Char(' ') + model.Heading(c),
                                     GraphicsUtils::kAlignLeft, pen);
                        const int firstRow = p * layout.rowsPerPage;
                        const int endRow = std::min(list.RowCount(), firstRow + layout.rowsPerPage);
                        for (int r = firstRow; r < endRow; ++r) {
                            // A checked cell prints "C" in place of its text.
                            const QString text =
                                list.CellCheck(r, c) == Qt::Checked ? QStringLiteral("C") : list.Cell(r, c);
                            const auto [shown, alignment] = placed(text, model.ColumnAlignment(c));
                            drawCell(g,
                                     QRect(x, layout.headingHeight + (r - firstRow) * layout.rowHeight, w,
                                           layout.rowHeight),
                                     shown, alignment, pen);
                            yield();
                        }
                    }
                    x += w;
                }
            }
            // Looked at once per band; pages past the end within the band were already passed over
            // by inRange.
            if (printer.toPage() > 0 && pageNumber >= printer.toPage())
                break;
        }
        if (copy == 0)
            sheets = drawnThisCopy;
    }
    g.end();
    return sheets;
}

void Print(const ThemedListBox &list, QWidget *parent)
{
    withPrinter(parent, true, [&](QPrinter &printer) { PrintList(list, printer); });
}

namespace {

// Draws the same content once per copy, each on its own page from the top left corner. draw works
// in the source's units: a source of 400 by 300 on a page of 2000 by 3000 is scaled by min(5, 10)
// = 5.
void printScaled(QPrinter &printer, const QSize &size, const std::function<void(QPainter &)> &draw)
{
    QPainter g;
    if (!g.begin(&printer) || size.isEmpty())
        return;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // One scale for both directions: the picture keeps its proportions.
    const double scale = std::min(page.width() / double(size.width()), page.height() / double(size.height()));
    const int copies = copiesToDraw(printer);
    EventYield yield;
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0)
            printer.newPage();
        // draw may set a clip and further transforms; restoring drops them, so the next copy
        // starts from the same state.
        g.save();
        g.scale(scale, scale);
        draw(g);
        g.restore();
        yield();
    }
    g.end();
}

} // namespace

void PrintPicture(const QPicture &picture, const QRect &source, QWidget *parent)
{
    withPrinter(parent, false, [&](QPrinter &printer) {
        printScaled(printer, source.size(), [&](QPainter &g) {
            // Set before the translation, so the clip covers the area at the page's origin to
            // which the source's corner is then moved.
            g.setClipRect(QRect(QPoint(0, 0), source.size()));
            g.translate(-source.topLeft());
            // Playing a picture scales it from the resolution it was recorded
            // at to the device's; the scale into the page already does that,
            // so the picture's own scaling is taken back out.
            const QPaintDevice *device = g.device();
            // A picture recorded at 96 dpi and played at 300 would grow by 3.125; the factor 0.32
            // cancels that.
            g.scale(double(picture.logicalDpiX()) / device->logicalDpiX(),
                    double(picture.logicalDpiY()) / device->logicalDpiY());
            g.drawPicture(0, 0, picture);
        });
    });
}

void PrintImage(const QImage &image, const QRect &source, QWidget *parent)
{
    // Unlike PrintPicture, this starts from the saved page setup and updates it.
    withPrinter(parent, true, [&](QPrinter &printer) {
        printScaled(printer, source.size(), [&](QPainter &g) { g.drawImage(QPoint(0, 0), image, source); });
    });
}

// Writes the text ApplySetupText reads back, such as "page=A4;orientation=portrait".
QString SetupText(const QPrinter &printer)
{
    const QPageLayout layout = printer.pageLayout();
    return QStringLiteral("page=%1;orientation=%2")
        .arg(layout.pageSize().key())
        .arg(layout.orientation() == QPageLayout::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
}

// Parts with an unknown key are ignored, and an orientation other than "landscape" counts as
// portrait. A page key that matches none of the ids tried leaves the printer's size as it was.
void ApplySetupText(QPrinter &printer, const QString &text)
{
    for (const QString &part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        const QString value = part.section(QLatin1Char('='), 1);
        if (key == QStringLiteral("orientation"))
            printer.setPageOrientation(value == QStringLiteral("landscape") ? QPageLayout::Landscape
                                                                             : QPageLayout::Portrait);
        else if (key == QStringLiteral("page")) {
            for (int id = 0; id < QPageSize::LastPageSize; ++id) {
                const auto sizeId = static_cast<QPageSize::PageSizeId>(id);
                if (QPageSize::key(sizeId) == value) {
                    printer.setPageSize(QPageSize(sizeId));
                    break;
                }
            }
        }
    }
}

} // namespace PrintThemedListBox
