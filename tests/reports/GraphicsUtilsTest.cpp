// Resolution scaling, the gradient fill and text in a box.
#include "reports/printing/GraphicsUtils.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Rows of the image holding any dark pixel, as bands of text lines.
int inkedLines(const QImage &image, int lineHeight)
{
    QList<int> lines;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                const int line = y / lineHeight;
                if (!lines.contains(line))
                    lines << line;
                break;
            }
        }
    }
    return int(lines.size());
}

int rightmostInk(const QImage &image)
{
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                right = std::max(right, x);
    return right;
}

} // namespace

TEST(GraphicsUtils, ResolutionModifierDropsTheFraction)
{
    const std::pair<int, int> cases[] = {{300, 4}, {150, 2}, {100, 1}, {72, 1}, {360, 5}, {0, 0}};
    for (const auto &[dpi, factor] : cases) {
        GraphicsUtils::PrinterHorizontalResolution = dpi;
        EXPECT_EQ(GraphicsUtils::ResolutionModifier(), factor) << dpi;
    }
    GraphicsUtils::PrinterHorizontalResolution = 300;
    EXPECT_EQ(GraphicsUtils::GetPlatformFontSize(9), 36);
    GraphicsUtils::PrinterHorizontalResolution = 0;
}

TEST(GraphicsUtils, GradientBlendsRowByRowFromTheTopColour)
{
    QImage image(4, 20, QImage::Format_ARGB32);
    image.fill(Qt::black);
    {
        QPainter g(&image);
        GraphicsUtils::FillRectGradient(g, 0, 2, 4, 14, QColor(0, 128, 128), QColor(255, 255, 255));
    }
    const std::pair<int, QColor> rows[] = {
        {0, QColor(255, 255, 255)}, {1, QColor(236, 245, 245)}, {7, QColor(127, 191, 191)}, {13, QColor(18, 137, 137)}};
    for (const auto &[row, colour] : rows)
        EXPECT_EQ(QColor(image.pixel(2, 2 + row)), colour) << row;
    EXPECT_EQ(QColor(image.pixel(2, 1)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(2, 16)), QColor(Qt::black));

    // A negative height grows upward from y; an empty side draws nothing.
    image.fill(Qt::black);
    {
        QPainter g(&image);
        GraphicsUtils::FillRectGradient(g, 0, 18, 4, -10, QColor(0, 0, 0), QColor(255, 255, 255));
        GraphicsUtils::FillRectGradient(g, 0, 0, 0, 5, QColor(0, 0, 0), QColor(255, 255, 255));
    }
    EXPECT_EQ(QColor(image.pixel(1, 8)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(image.pixel(1, 7)), QColor(Qt::black));
}

TEST(GraphicsUtils, TextFitsWrapsAndIsNeverLost)
{
    QFont font;
    font.setPixelSize(20);
    const int lineHeight = QFontMetrics(font).height();
    auto draw = [&](const QString &text, int width, int lines, int alignment) {
        QImage image(width + 20, lineHeight * 6, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter g(&image);
        g.setFont(font);
        g.setPen(Qt::black);
        g.setClipRect(0, 0, width + 1, lineHeight * lines);
        GraphicsUtils::DrawString(g, text, 0, 3 * lineHeight / 4 + 1, width, lineHeight * lines, alignment, false);
        return image;
    };
    const int wide = QFontMetrics(font).horizontalAdvance(QStringLiteral(" Groceries and more")) + 10;
    EXPECT_EQ(inkedLines(draw(QStringLiteral(" Groceries and more"), wide, 3, GraphicsUtils::kAlignLeft), lineHeight), 1);
    // Narrower than the text: wrapped at blanks onto further lines.
    EXPECT_GE(inkedLines(draw(QStringLiteral(" Groceries and more"), wide / 2, 3, GraphicsUtils::kAlignLeft), lineHeight),
              2);
    // One word wider than its cell, after the blank a printed cell begins with:
    // broken between characters, not dropped.
    const int word = QFontMetrics(font).horizontalAdvance(QStringLiteral("Groceries"));
    EXPECT_GE(inkedLines(draw(QStringLiteral(" Groceries"), word / 2, 3, GraphicsUtils::kAlignLeft), lineHeight), 2);
    // Right alignment ends the text at the box's right edge.
    const QImage right = draw(QStringLiteral("12.50 "), 200, 1, GraphicsUtils::kAlignRight);
    EXPECT_GT(rightmostInk(right), 150);
    EXPECT_LE(rightmostInk(right), 200);
}
