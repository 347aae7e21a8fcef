/*
 * Checks the arithmetic behind a printed check without printing one. CheckLayout holds the
 * positions of a stock, reads and stores them through the static preferences, and Place turns a
 * position into printer dots for a check's place on the sheet. ResolutionFactor supplies the scale
 * for Place, and SheetPlacer tells which place each check takes and when a new sheet begins. Tests
 * that store other positions put the built-in ones back at their end, because the preferences
 * outlive a test.
 */
#include "checks/CheckLayout.h"
#include "checks/CheckPrintRun.h"

#include "prefs/Preferences.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(CheckLayout, PreferencesStartAtTheBuiltInLayoutsAndAFileChangesOnlyItsKeys)
{
    Preferences::LoadOptions();
    EXPECT_EQ(CheckLayout::FromPreferences(WalletCheck), CheckLayout::Defaults(WalletCheck));
    EXPECT_EQ(CheckLayout::FromPreferences(StandardCheck), CheckLayout::Defaults(StandardCheck));
    EXPECT_EQ(CheckLayout::Defaults(WalletCheck).BandHeight(), 213);
    EXPECT_EQ(CheckLayout::Defaults(StandardCheck).BandHeight(), 263);
    EXPECT_EQ(Preferences::CheckType, 0);
    EXPECT_EQ(Preferences::ChecksFirstPage, 1);
    EXPECT_EQ(Preferences::CheckFontSize, 9);

    QFile file(Preferences::PreferencesFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("WalletCheckMemoTop=170\n");
    file.close();
    Preferences::LoadOptions();
    CheckLayout expected = CheckLayout::Defaults(WalletCheck);
    expected.MemoTop = 170;
    EXPECT_EQ(CheckLayout::FromPreferences(WalletCheck), expected);
    // The band grows with MemoTop: moving it from 160 to 170 turns a height of 213 into 223.
    EXPECT_EQ(CheckLayout::FromPreferences(WalletCheck).BandHeight(), 223);
    EXPECT_EQ(CheckLayout::FromPreferences(StandardCheck), CheckLayout::Defaults(StandardCheck));
    CheckLayout::Defaults(WalletCheck).StoreInPreferences(WalletCheck);
}

TEST(CheckLayout, StoringOneStockLeavesTheOtherAndAnUnknownStockChangesNothing)
{
    CheckLayout moved = CheckLayout::Defaults(StandardCheck);
    moved.DateLeft = 1;
    moved.StoreInPreferences(StandardCheck);
    EXPECT_EQ(CheckLayout::FromPreferences(StandardCheck), moved);
    EXPECT_EQ(CheckLayout::FromPreferences(WalletCheck), CheckLayout::Defaults(WalletCheck));
    // 7 is neither stock: storing under it leaves both known stocks alone, and reading it gives a
    // default-constructed layout.
    CheckLayout{}.StoreInPreferences(7);
    EXPECT_EQ(CheckLayout::FromPreferences(StandardCheck), moved);
    EXPECT_EQ(CheckLayout::FromPreferences(7), CheckLayout{});
    CheckLayout::Defaults(StandardCheck).StoreInPreferences(StandardCheck);
}

TEST(CheckLayout, PositionsScaleByTheWholeResolutionFactorAndMoveDownByBands)
{
    const CheckLayout wallet = CheckLayout::Defaults(WalletCheck);
    const CheckLayout standard = CheckLayout::Defaults(StandardCheck);
    // 300 / 72 gives a factor of 4, so 236 and 49 become 944 and 196.
    EXPECT_EQ(wallet.Place(wallet.DateLeft, wallet.DateTop, 1, Checks::ResolutionFactor(300)), QPoint(944, 196));
    // The second check lies one band of 213 lower, and scaling comes after that shift: (160 + 213)
    // * 2 = 746.
    EXPECT_EQ(wallet.Place(wallet.MemoLeft, wallet.MemoTop, 2, Checks::ResolutionFactor(150)), QPoint(66, 746));
    EXPECT_EQ(standard.Place(standard.MemoLeft, standard.MemoTop, 3, Checks::ResolutionFactor(72)), QPoint(48, 740));

    CheckLayout margin = wallet;
    // The bottom margin is part of the band, so 10 more leaves the first check in place and moves
    // the second by 10 and the third by 20.
    margin.BottomMargin += 10;
    EXPECT_EQ(margin.Place(33, 160, 1, 1), wallet.Place(33, 160, 1, 1));
    EXPECT_EQ(margin.Place(33, 160, 2, 1).y(), wallet.Place(33, 160, 2, 1).y() + 10);
    EXPECT_EQ(margin.Place(33, 160, 3, 1).y(), wallet.Place(33, 160, 3, 1).y() + 20);
}

TEST(CheckLayout, ResolutionsBelow72CountAs72)
{
    // The division by 72 drops the remainder, so 143 still gives 1 and 300 gives 4. Zero and
    // negative resolutions are held at 1, which keeps the positions from collapsing to a point.
    const struct
    {
        int dpi;
        int factor;
    } cases[] = {{0, 1}, {-5, 1}, {50, 1}, {72, 1}, {143, 1}, {144, 2}, {150, 2}, {300, 4}, {600, 8}};
    for (const auto &c : cases)
        EXPECT_EQ(Checks::ResolutionFactor(c.dpi), c.factor) << c.dpi;
}

TEST(SheetPlacer, ChecksFillEachSheetFromTheTopAndOnlyLaterChecksStartSheets)
{
    // The first check does not ask for a new sheet, since a print job already starts on one. A
    // count of 0 checks a sheet is treated as 1.
    const struct
    {
        int perSheet;
        int count;
        QList<QPair<int, bool>> spots;
    } cases[] = {
        {2, 5, {{1, false}, {2, false}, {1, true}, {2, false}, {1, true}}},
        {1, 3, {{1, false}, {1, true}, {1, true}}},
        {3, 4, {{1, false}, {2, false}, {3, false}, {1, true}}},
        {0, 2, {{1, false}, {1, true}}},
    };
    for (const auto &c : cases) {
        // The placer remembers its place from one Next to the following one, so each case needs a
        // placer of its own.
        Checks::SheetPlacer placer(c.perSheet);
        QList<QPair<int, bool>> spots;
        for (int i = 0; i < c.count; ++i) {
            const auto spot = placer.Next();
            spots << qMakePair(spot.position, spot.newSheet);
        }
        EXPECT_EQ(spots, c.spots) << c.perSheet;
    }
}
