// Lists and pictures printed into PDF files and read back with poppler.
#include "reports/printing/ListPrinting.h"

#include "prefs/Preferences.h"
#include "support/PdfText.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace PrintThemedListBox;

namespace {

class ListPrinting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::PrinterSettings.clear();
        folder = newTestFolder();
        list.SetHasHeading(true);
        list.SetColumnCount(2);
        list.SetHeading(0, QStringLiteral("Name"));
        list.SetHeading(1, QStringLiteral("Amount"));
        list.SetColumnAlignment(1, Qt::AlignRight);
        list.SetDefaultRowHeight(18);
        list.resize(400, 300);
        for (int i = 1; i <= 100; ++i)
            list.AddRow({QStringLiteral("Row%1").arg(i), QStringLiteral("%1.00").arg(i)});
    }
    QString pdf(const QString &name) const { return QDir(folder).filePath(name); }

    ScopedScriptedInteraction user;
    QString folder;
    ThemedListBox list;
};

TEST_F(ListPrinting, PagesCarryTheHeadingAndEveryRowOnce)
{
    user->printFiles.enqueue(pdf(QStringLiteral("list.pdf")));
    Print(list, nullptr);
    const int pages = pdfPageCount(pdf(QStringLiteral("list.pdf")));
    ASSERT_GT(pages, 1);
    QString all;
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdfPageText(pdf(QStringLiteral("list.pdf")), p);
        EXPECT_TRUE(text.contains(QStringLiteral("Name"))) << "page " << p;
        all += text;
    }
    for (int i = 1; i <= 100; ++i)
        EXPECT_EQ(all.count(QRegularExpression(QStringLiteral("\\bRow%1\\b").arg(i))), 1) << i;
    EXPECT_FALSE(Preferences::PrinterSettings.isEmpty());
}

TEST_F(ListPrinting, PageRangeAndCopies)
{
    user->printFiles.enqueue(pdf(QStringLiteral("range.pdf")));
    user->printFromPage = 2;
    user->printToPage = 2;
    Print(list, nullptr);
    EXPECT_EQ(pdfPageCount(pdf(QStringLiteral("range.pdf"))), 1);
    EXPECT_FALSE(pdfPageText(pdf(QStringLiteral("range.pdf")), 1).contains(QStringLiteral("Row1 ")));

    user->printFiles.enqueue(pdf(QStringLiteral("copies.pdf")));
    user->printFromPage = 0;
    user->printToPage = 0;
    user->printCopies = 2;
    Print(list, nullptr);
    user->printCopies = 1;
    user->printFiles.enqueue(pdf(QStringLiteral("one.pdf")));
    Print(list, nullptr);
    EXPECT_EQ(pdfPageCount(pdf(QStringLiteral("copies.pdf"))), 2 * pdfPageCount(pdf(QStringLiteral("one.pdf"))));
}

TEST_F(ListPrinting, WideListsPrintInBandsAndCancelPrintsNothing)
{
    const Layout narrow = LayoutFor(list, 300 / 72.0, 400, 3000);
    EXPECT_GE(narrow.bands.size(), 1);
    // A page narrower than any column still moves on, one column a band.
    const Layout tiny = LayoutFor(list, 300 / 72.0, 10, 3000);
    ASSERT_EQ(tiny.bands.size(), 2);
    EXPECT_EQ(tiny.pageCount(), 2 * tiny.pagesPerBand);
    // Heading line plus rows, one row height left free.
    const Layout tall = LayoutFor(list, 4, 4000, 3000);
    EXPECT_EQ(tall.rowsPerPage, 39);

    Print(list, nullptr); // no file queued: the dialog is cancelled
    EXPECT_EQ(user->printDialogs, 1);
    EXPECT_FALSE(QFile::exists(pdf(QStringLiteral("none.pdf"))));
}

TEST_F(ListPrinting, AColumnWiderThanThePageIsCutAndPrintingMovesOn)
{
    ThemedListBox wide;
    wide.SetHasHeading(true);
    wide.SetColumnCount(2);
    wide.SetHeading(0, QStringLiteral("Memo"));
    wide.SetHeading(1, QStringLiteral("Amount"));
    wide.SetDefaultRowHeight(18);
    wide.resize(400, 300);
    for (int i = 1; i <= 3; ++i)
        wide.AddRow({QStringLiteral("Start%1 ").arg(i) + QStringLiteral("word ").repeated(400), QStringLiteral("%1.00").arg(i)});
    user->printFiles.enqueue(pdf(QStringLiteral("wide.pdf")));
    Print(wide, nullptr);
    // One band per column, one page each: the memo band is cut at the page's edge.
    EXPECT_EQ(pdfPageCount(pdf(QStringLiteral("wide.pdf"))), 2);
    const QString first = pdfPageText(pdf(QStringLiteral("wide.pdf")), 1);
    EXPECT_TRUE(first.contains(QStringLiteral("Start3")));
    EXPECT_LT(first.count(QStringLiteral("word")), 3 * 400);
    EXPECT_TRUE(pdfPageText(pdf(QStringLiteral("wide.pdf")), 2).contains(QStringLiteral("3.00")));
}

TEST_F(ListPrinting, PictureIsOnePagePerCopy)
{
    QPicture picture;
    {
        QPainter g(&picture);
        g.drawText(QRect(0, 0, 200, 100), QStringLiteral("ChartText"));
    }
    user->printFiles.enqueue(pdf(QStringLiteral("picture.pdf")));
    user->printCopies = 2;
    PrintPicture(picture, QRect(0, 0, 200, 100), nullptr);
    EXPECT_EQ(pdfPageCount(pdf(QStringLiteral("picture.pdf"))), 2);
    EXPECT_TRUE(pdfPageText(pdf(QStringLiteral("picture.pdf")), 1).contains(QStringLiteral("ChartText")));
    // The chart print keeps away from the saved page setup.
    EXPECT_TRUE(Preferences::PrinterSettings.isEmpty());
}

// A picture is scaled once into the page: a square in its far corner lands
// in the page's corner at the page's scale, and the text keeps its size
// relative to the picture. (Played at the printer's resolution on top of the
// page scale it went off the page, leaving the white background alone.)
TEST_F(ListPrinting, PictureIsScaledOnceIntoThePage)
{
    QPicture picture;
    {
        QPainter g(&picture);
        g.fillRect(QRect(0, 0, 200, 100), Qt::white);
        g.fillRect(QRect(160, 60, 40, 40), Qt::red);
        g.drawText(QRect(0, 0, 200, 100), QStringLiteral("ChartText"));
    }
    picture.setBoundingRect(QRect(0, 0, 200, 100));
    const QString file = pdf(QStringLiteral("scaled.pdf"));
    user->printFiles.enqueue(file);
    PrintPicture(picture, QRect(0, 0, 200, 100), nullptr);
    ASSERT_EQ(pdfPageCount(file), 1);

    QTemporaryDir dir;
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("36"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), file, dir.filePath(QStringLiteral("p"))});
    render.waitForFinished(30000);
    const QImage page(dir.filePath(QStringLiteral("p.png")));
    ASSERT_FALSE(page.isNull());
    int red = 0;
    QRect where;
    for (int y = 0; y < page.height(); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                ++red;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    // The picture spans the printable width; the square is a fifth of it.
    const double side = where.width();
    EXPECT_NEAR(side / page.width(), 0.2, 0.04) << side << " of " << page.width();
    EXPECT_NEAR(red, side * side, side * side * 0.2);
    EXPECT_GT(where.left(), page.width() * 0.7);

    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    boxes.waitForFinished(30000);
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpressionMatch word = QRegularExpression(
        QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">ChartText<")).match(html);
    ASSERT_TRUE(word.hasMatch()) << qPrintable(html);
    // A line of text is well under a third of a picture 100 high.
    const double pageWidthPoints = page.width() * 2.0; // 36 dpi against 72 points per inch
    const double pictureHeightPoints = pageWidthPoints * 0.9 / 2.0;
    EXPECT_LT(word.captured(2).toDouble() - word.captured(1).toDouble(), pictureHeightPoints / 3);
}

} // namespace
