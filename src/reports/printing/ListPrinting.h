#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QImage;
class QPicture;
class QPrinter;
class QWidget;
class ThemedListBox;

// Printing of lists and pictures through Qt Print Support. Every print asks
// for the printer through the interaction seam (so tests print into PDF
// files) and starts from the page setup of this run.
namespace PrintThemedListBox {

// The layout of a printed list for a page of the given size, in printer
// pixels at scale f (printer dots per point).
struct Layout
{
    struct Band
    {
        int firstColumn = 0;
        int endColumn = 0; // one past the last column of the band
    };
    int rowHeight = 0;
    int headingHeight = 0;
    int rowsPerPage = 1;
    int pagesPerBand = 1;
    QList<int> columnWidths;
    QList<Band> bands;
    int pageCount() const { return pagesPerBand * static_cast<int>(bands.size()); }
};
// Columns as wide as their widest text, bands of the columns that fit across
// the page (at least one column each, so printing always moves on), a
// heading line on every page and one row height left free at its foot.
Layout LayoutFor(const ThemedListBox &list, double f, int pageWidth, int pageHeight);
// The layout on the printer's printable area at its resolution.
Layout LayoutForPrinter(const ThemedListBox &list, const QPrinter &printer);

// Draws pages of list onto a printer already chosen: every band's pages, the
// heading line at the top of each, only the pages of the printer's page range
// (all when none is set), and the copies the printer cannot make itself.
// Returns the number of sheets drawn in one copy.
int PrintList(const ThemedListBox &list, QPrinter &printer);

// The whole flow of File > Print for a list: a printer from the saved page
// setup at no more than 300 dots per inch, the print dialog, the list, and the
// setup written back (also when the dialog was cancelled).
void Print(const ThemedListBox &list, QWidget *parent);

// A picture scaled uniformly into the printable area, one page per copy.
// source is the part of the picture printed.
void PrintPicture(const QPicture &picture, const QRect &source, QWidget *parent);
void PrintImage(const QImage &image, const QRect &source, QWidget *parent);

// The page setup of the run as text, and a printer set from it.
QString SetupText(const QPrinter &printer);
void ApplySetupText(QPrinter &printer, const QString &text);

} // namespace PrintThemedListBox
