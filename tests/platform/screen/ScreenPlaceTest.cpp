#include "platform/screen/ScreenPlace.h"

#include <gtest/gtest.h>

namespace {

// A window wearing a frame of 1, 24, 1, 1 pixels on a 1280x800 screen whose
// free area starts below a 20-pixel panel.
TEST(ScreenPlace, TheWholeFrameIsFittedIntoTheFreeArea)
{
    const QMargins frame(1, 24, 1, 1);
    const QRect area(0, 20, 1280, 780);
    const QSize minimum(600, 400);
    const struct
    {
        const char *what;
        QPoint corner;
        QSize inside;
        QRect expected;
    } cases[] = {
        {"fits as it is", {100, 60}, {900, 500}, {101, 84, 900, 500}},
        {"inside as tall as the free area", {0, 20}, {1000, 780}, {1, 44, 1000, 755}},
        {"kept on a larger screen", {0, 0}, {1920, 1160}, {1, 44, 1278, 755}},
        {"over the right and bottom edges", {900, 500}, {1000, 600}, {279, 199, 1000, 600}},
        {"over the left and top edges", {-300, -50}, {1000, 600}, {1, 44, 1000, 600}},
        {"below its minimum", {0, 0}, {200, 100}, {1, 44, 600, 400}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QRect placed = ScreenPlace::WholeInside(c.corner, c.inside, minimum, frame, area);
        EXPECT_EQ(placed, c.expected) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                      << placed.height();
        EXPECT_TRUE(area.contains(placed.marginsAdded(frame)));
    }
    // A free area smaller than the minimum: the top left corner stays in.
    const QRect tiny(0, 0, 500, 300);
    const QRect placed = ScreenPlace::WholeInside({200, 100}, {900, 500}, minimum, frame, tiny);
    EXPECT_EQ(placed.size(), minimum);
    EXPECT_EQ(placed.topLeft(), QPoint(1, 24));
}

} // namespace
