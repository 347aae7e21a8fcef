// The dialog's values without its widgets: typed font sizes, the register
// column order as rows and back, and the sort column across a reorder.
#include "prefs/Preferences.h"
#include "ui/options/OptionsSettings.h"

#include <gtest/gtest.h>

using namespace OptionsSettings;

namespace {

class ColumnOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::SetDefaultColumnOrder();
        Preferences::SortColumn = 1;
    }
    void TearDown() override { SetUp(); }

    static void givenPositions(std::array<int, 9> positions)
    {
        Values v = Values::FromPreferences();
        v.columnPositions = positions;
        v.Assign();
    }
    // Moves the row at `from` to `to`, as Up and Down presses would.
    static ColumnRows moved(ColumnRows rows, int from, int to)
    {
        rows.names.move(from, to);
        if (rows.sortRow == from)
            rows.sortRow = to;
        else if (rows.sortRow >= std::min(from, to) && rows.sortRow <= std::max(from, to))
            rows.sortRow += from < to ? -1 : 1;
        return rows;
    }
};

const QStringList kDefaultRows = {QStringLiteral("Date"),     QStringLiteral("#"),       QStringLiteral("Payee"),
                                  QStringLiteral("Amount"),   QStringLiteral("Category"), QStringLiteral("Memo"),
                                  QStringLiteral("Balance"),  QStringLiteral("C"),       QStringLiteral("Cleared Bal")};

} // namespace

TEST(FontSize, TypedTextIsReadAsAWholeSizeWithinTheBounds)
{
    const struct
    {
        const char *text;
        int size;
    } cases[] = {
        {"12", 12},  {"15", 15},  {"12.6", 13}, {"14 pt", 14}, {" 9", 9}, {"72", 72}, {"100", kMaxFontSize},
        {"0", kMinFontSize}, {"-4", kMinFontSize}, {"", kMinFontSize}, {"large", kMinFontSize}, {"3", kMinFontSize},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadFontSize(QString::fromLatin1(c.text)), c.size) << c.text;
}

TEST_F(ColumnOrder, DefaultPositionsListTheRegisterOrderWithDateMarkedForSorting)
{
    const ColumnRows rows = ColumnRowsFromPreferences();
    EXPECT_EQ(rows.names, kDefaultRows);
    EXPECT_EQ(rows.sortRow, 0);
    EXPECT_FALSE(rows.sortOnCredit);
}

TEST_F(ColumnOrder, StoredPositionsGiveTheirRows)
{
    // Date, #, Payee, Category, Amount, Memo, Balance, C, Cleared Bal
    givenPositions({2, 3, 4, 6, 5, 1, 7, 8, 9});
    EXPECT_EQ(ColumnRowsFromPreferences().names,
              (QStringList{"Memo", "Date", "#", "Payee", "Amount", "Category", "Balance", "C", "Cleared Bal"}));

    givenPositions({2, 3, 4, 5, 1, 6, 7, 8, 9});
    EXPECT_EQ(ColumnRowsFromPreferences().names.first(), QStringLiteral("Amount"));
    EXPECT_EQ(ColumnRowsFromPreferences().names.size(), 9);

    // Two columns on one place before Amount: the first in the fixed order wins.
    givenPositions({1, 1, 3, 5, 4, 6, 7, 8, 9});
    const ColumnRows rows = ColumnRowsFromPreferences();
    EXPECT_EQ(rows.names.size(), 8);
    EXPECT_FALSE(rows.names.contains(QStringLiteral("#")));
}

TEST_F(ColumnOrder, MemoMovedToTheTopIsStoredFirstAndTheRestShifted)
{
    Values v = Values::FromPreferences();
    v.SetColumnOrder(moved(ColumnRowsFromPreferences(), 5, 0));
    // Date, #, Payee, Category, Amount, Memo, Balance, C, Cleared Bal
    EXPECT_EQ(v.columnPositions, (std::array<int, 9>{2, 3, 4, 6, 5, 1, 7, 8, 9}));
}

TEST_F(ColumnOrder, TheSortColumnStaysOnItsColumnAfterAReorder)
{
    // Sorted list column (1-based, Amount counting twice) before and after
    // moving one row, default order to start with.
    const struct
    {
        const char *sortedBy;
        int sortColumn;
        int from, to;
        int sortColumnAfter;
    } cases[] = {
        {"Memo", 7, 5, 0, 1},        // Memo to the top
        {"Date", 1, 5, 0, 2},        // Memo to the top pushes Date right
        {"Balance", 8, 6, 1, 2},     // Balance before Amount: one list column
        {"Payee", 3, 2, 5, 7},       // Payee after Amount: one further right
        {"Amount (debit)", 4, 3, 0, 1},
        {"Amount (credit)", 5, 3, 0, 2},
        {"Cleared Bal", 10, 0, 8, 9}, // Date moved past it: one place left
    };
    for (const auto &c : cases) {
        Preferences::SetDefaultColumnOrder();
        Preferences::SortColumn = c.sortColumn;
        Values v = Values::FromPreferences();
        v.SetColumnOrder(moved(ColumnRowsFromPreferences(), c.from, c.to));
        EXPECT_EQ(v.sortColumn, c.sortColumnAfter) << c.sortedBy;
        // The register reads it back on the same column.
        v.Assign();
        const ColumnRows after = ColumnRowsFromPreferences();
        ASSERT_GE(after.sortRow, 0) << c.sortedBy;
        const QString name = QString::fromLatin1(c.sortedBy).section(QLatin1Char(' '), 0, 0);
        EXPECT_TRUE(after.names[after.sortRow].startsWith(name)) << c.sortedBy;
    }
}

TEST_F(ColumnOrder, AnUnchangedOrderWritesBackTheSameSortColumn)
{
    for (int sortColumn = 1; sortColumn <= 10; ++sortColumn) {
        Preferences::SortColumn = sortColumn;
        Values v = Values::FromPreferences();
        v.SetColumnOrder(ColumnRowsFromPreferences());
        EXPECT_EQ(v.sortColumn, sortColumn);
    }
}

TEST_F(ColumnOrder, RowsThatAreNotTheNineColumnsChangeNothing)
{
    Values v = Values::FromPreferences();
    ColumnRows rows = ColumnRowsFromPreferences();
    rows.names[1] = QStringLiteral("Date"); // twice
    EXPECT_FALSE(v.SetColumnOrder(rows));
    EXPECT_EQ(v.columnPositions, (std::array<int, 9>{1, 2, 3, 5, 4, 6, 7, 8, 9}));
    rows.names.removeLast();
    EXPECT_FALSE(v.SetColumnOrder(rows));
    EXPECT_EQ(v.columnPositions, (std::array<int, 9>{1, 2, 3, 5, 4, 6, 7, 8, 9}));
}
