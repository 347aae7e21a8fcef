/*
 * Checks the list boxes by what they paint and by the rows and signals they report. Pixel tests
 * set a list up with givenThemedList, take a picture of its viewport with shot and look at points
 * found through rowTop, or compare whole pictures with ones made another way: by Qt's table, a
 * plain scroll bar, the style or the painter. The register tests give cells both a shown text and
 * a tag, since dates and amounts sort by the tag. Many steps let pending events run first, because
 * a view lays out and paints later than the call that changed it.
 */
#include "prefs/Preferences.h"
#include "ui/toolkit/LaidTexts.h"
#include "ui/toolkit/ListScrollBar.h"
#include "ui/toolkit/OSTheme.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QHelpEvent>
#include <QToolTip>

#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// Each channel within 2 of the expected colour (gradients are interpolated
// through a table, which may round a step differently).
::testing::AssertionResult near(QRgb actual, QColor expected)
{
    // Alpha is left out of the comparison. An expected red of 73 accepts 71 to 75, and one channel
    // beyond its range fails the whole colour.
    const QColor a(actual);
    if (std::abs(a.red() - expected.red()) <= 2 && std::abs(a.green() - expected.green()) <= 2
        && std::abs(a.blue() - expected.blue()) <= 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << a.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

// A themed list as the register and configuration lists set it up.
void givenThemedList(ThemedListBox &list, int rows, int rowHeight = 16)
{
    // The tests' pixel positions rest on these numbers: columns start at x = 0, 120 and 240, the
    // last one taking the rest of the width, and a row is 16 pixels high unless told otherwise.
    // Even rows take CustomBgColor and odd rows CustomBgColor2. A test that changes a width or a
    // height has to work out its sample points again.
    list.SetColumnCount(3);
    list.SetHeading(0, QStringLiteral("Payee"));
    list.SetHeading(1, QStringLiteral("Category"));
    list.SetHeading(2, QStringLiteral("Amount"));
    list.SetColumnWidths(QStringLiteral("120,120,*"));
    list.SetDefaultRowHeight(rowHeight);
    list.HasCustomBgColor = true;
    list.CustomBgColor = QColor(255, 255, 255);
    list.CustomBgColor2 = QColor(241, 244, 247);
    list.ShadeSelection = true;
    list.SelectionBold = true;
    list.BeginUpdate();
    for (int row = 0; row < rows; ++row)
        list.AddRow({QStringLiteral("Payee %1").arg(row), QStringLiteral("Food"), QStringLiteral("12.00")});
    list.EndUpdate();
    list.resize(400, 240);
    list.show();
}

QImage shot(ThemedListBox &list)
{
    // The picture is of the viewport alone, so y = 0 is below the header and matches what
    // visualRect returns. The grab also paints at once, which some tests use to force a first
    // paint or to run the paint handlers.
    const QImage image = list.viewport()->grab().toImage();
    // With CQ_SHOT_DIR set, the picture is also saved there under the list's object name. Lists
    // without a name share one file, so a later picture replaces an earlier one.
    if (const QByteArray folder = qgetenv("CQ_SHOT_DIR"); !folder.isEmpty())
        image.save(QString::fromLocal8Bit(folder) + QStringLiteral("/themed-list-%1.png").arg(list.objectName()));
    return image;
}

int rowTop(ThemedListBox &list, int row)
{
    return list.visualRect(list.Model()->index(row, 0)).top();
}

} // namespace

TEST(ThemedListBox, ShadedSelectionAndAlternatingRows)
{
    ThemedListBox list;
    list.setObjectName(QStringLiteral("active"));
    givenThemedList(list, 8);
    // Needed before SetIsActive: on a list without the focus, SetIsActive(true) has no effect
    // while IgnoreLostFocus is off, and the grey gradient would be drawn.
    list.IgnoreLostFocus = true;
    list.SetIsActive(true);
    list.SetListIndex(2);
    const QImage image = shot(list);
    const int x = 300; // right of the texts
    EXPECT_TRUE(near(image.pixel(x, rowTop(list, 0) + 8), QColor(255, 255, 255)));
    EXPECT_TRUE(near(image.pixel(x, rowTop(list, 1) + 8), QColor(241, 244, 247)));
    EXPECT_TRUE(near(image.pixel(x, rowTop(list, 3) + 8), QColor(241, 244, 247)));
    EXPECT_TRUE(near(image.pixel(x, rowTop(list, 4) + 8), QColor(255, 255, 255)));

    // The samples run down one row of 16 pixels: offset 0 is the edge line, 1 the light start of
    // the gradient, 8 its middle and 15 its dark end.
    const int top = rowTop(list, 2);
    EXPECT_TRUE(near(image.pixel(x, top + 0), QColor(73, 162, 226)));  // edge line
    EXPECT_TRUE(near(image.pixel(x, top + 1), QColor(89, 179, 234)));
    EXPECT_TRUE(near(image.pixel(x, top + 8), QColor(62, 150, 217)));
    EXPECT_TRUE(near(image.pixel(x, top + 15), QColor(35, 121, 199)));
    // The whole row is highlighted, every column.
    EXPECT_TRUE(near(image.pixel(10, top + 1), QColor(89, 179, 234)));

    // The selected row's text is white on the gradient.
    int whitest = 0;
    // Takes the brightest pixel in the area of the first column's text. The gradient cannot pass
    // the check by itself: its light shade (89, 179, 234) has a grey value of only 156, so a value
    // above 240 must come from the letters.
    for (int px = 4; px < 80; ++px) {
        for (int py = top + 2; py < top + 14; ++py)
            whitest = std::max(whitest, qGray(image.pixel(px, py)));
    }
    EXPECT_GT(whitest, 240);
}

TEST(ThemedListBox, InactiveAndGreyShadesUseTheGreyGradient)
{
    for (const bool greyWhileActive : {false, true}) {
        ThemedListBox list;
        list.setObjectName(greyWhileActive ? QStringLiteral("grey") : QStringLiteral("inactive"));
        givenThemedList(list, 5);
        list.IgnoreLostFocus = true;
        // The two passes reach the same grey gradient by different ways: first a list that is not
        // active, then an active one that has UseGreyShade set. The expected colours are therefore
        // the same for both.
        list.UseGreyShade = greyWhileActive;
        list.SetIsActive(greyWhileActive);
        list.SetListIndex(1);
        const QImage image = shot(list);
        const int top = rowTop(list, 1);
        EXPECT_TRUE(near(image.pixel(300, top), QColor(186, 196, 216)));
        EXPECT_TRUE(near(image.pixel(300, top + 1), QColor(191, 200, 222)));
        EXPECT_TRUE(near(image.pixel(300, top + 15), QColor(149, 160, 189)));
    }
}

TEST(ThemedListBox, FlatThemeHighlightAndGridLines)
{
    ThemedListBox list;
    givenThemedList(list, 4, 20);
    // Turned off after the set-up, which had turned it on; the selection is then one flat colour,
    // and a single sample inside the row is enough.
    list.ShadeSelection = false;
    list.HasCustomVerticalGridLines = true;
    list.HasCustomHorizontalGridLines = true;
    list.CustomGridLineColor = QColor(224, 224, 244);
    list.SetListIndex(0);
    const QImage image = shot(list); // not focused: the inactive look
    const int top = rowTop(list, 0);
    EXPECT_TRUE(near(image.pixel(300, top + 5), OSTheme::GetHighlightInactiveColor()));
    // Grid lines take the last pixel of a cell: x = 119 in a column 120 wide, and offset 19 in a
    // row 20 high. Row 1 is used because row 0 is selected and would show the highlight instead.
    EXPECT_TRUE(near(image.pixel(119, rowTop(list, 1) + 5), QColor(224, 224, 244))); // right edge of column 0
    EXPECT_TRUE(near(image.pixel(300, rowTop(list, 1) + 19), QColor(224, 224, 244)));
}

TEST(ThemedListBox, BackgroundHandlerThatPaintsLeavesOnlyTheRowColour)
{
    ThemedListBox list;
    givenThemedList(list, 4);
    list.HasCustomVerticalGridLines = true;
    list.CustomGridLineColor = QColor(255, 0, 0);
    // Returning true says that the handler has painted the background itself. This one paints
    // nothing, so what remains shows what the list leaves out: row 1 is selected and has red grid
    // lines switched on, yet both samples show its plain odd-row colour, even at x = 119 where a
    // line would run.
    list.SetCellBackgroundPaintHandler([](CellPaint &) { return true; });
    list.SetListIndex(1);
    const QImage image = shot(list);
    EXPECT_TRUE(near(image.pixel(300, rowTop(list, 1) + 8), QColor(241, 244, 247)));
    EXPECT_TRUE(near(image.pixel(119, rowTop(list, 1) + 8), QColor(241, 244, 247)));
}

TEST(ThemedListBox, HierarchicalListHighlightsOnlyBehindTheFirstText)
{
    ThemedListBox list;
    // Set before the folder is added. The sample at x = 200 lies in the second column, past the
    // short text "Banking", so it keeps the row colour until the full-row highlight is switched
    // on.
    list.Hierarchical = true;
    givenThemedList(list, 0);
    list.AddFolder({QStringLiteral("Banking")});
    list.SetListIndex(0);
    const QImage image = shot(list);
    EXPECT_TRUE(near(image.pixel(200, rowTop(list, 0) + 8), QColor(255, 255, 255)));
    list.HierarchicalFullRowHighlight = true;
    EXPECT_FALSE(near(shot(list).pixel(200, rowTop(list, 0) + 8), QColor(255, 255, 255)));
}

TEST(ThemedListBox, ActiveLookAndItsEvents)
{
    ThemedListBox list;
    QSignalSpy activated(&list, &ThemedListBox::Activated);
    list.SetIsActive(true);
    // The list has no focus and IgnoreLostFocus is still off, so the request is dropped and no
    // signal is sent. Once it is accepted, each call sends Activated, even the second one, which
    // changes nothing; hence the count of 2.
    EXPECT_FALSE(list.IsActive());
    EXPECT_EQ(activated.count(), 0);
    list.IgnoreLostFocus = true;
    list.SetIsActive(true);
    list.SetIsActive(true);
    EXPECT_TRUE(list.IsActive());
    EXPECT_EQ(activated.count(), 2);
}

TEST(ThemedListBox, HeaderResizedOnlyAfterTheFirstPaint)
{
    ThemedListBox list;
    givenThemedList(list, 3);
    // With a "*" column the third width would change along with the first and could add a second
    // signal. With fixed widths, setting column 0 to 150 concerns column 0 alone.
    list.SetColumnWidths(QStringLiteral("120,120,120")); // nothing stretches along
    QSignalSpy resized(&list, &ThemedListBox::HeaderResized);
    // This is the first paint. Width changes made before it belong to the set-up and are not
    // reported; the next change, after it, is.
    shot(list);
    EXPECT_EQ(resized.count(), 0);
    list.setColumnWidth(0, 150);
    shot(list);
    ASSERT_EQ(resized.count(), 1);
    EXPECT_EQ(resized[0][0].toInt(), 0);
}

TEST(ThemedListBox, SharesOfTheWidthFollowTheListAsItIsResized)
{
    // Set up while the list is still small, as a window does before it takes its size.
    ThemedListBox list;
    list.SetColumnCount(3);
    list.resize(60, 100);
    list.SetColumnWidths(QStringLiteral("40%,20%,*"));
    list.resize(500, 100);
    list.show();
    // Shares are taken of the viewport, not of the list's outer width: with a viewport of 500 the
    // first column gets 200 and the second 100. The tolerance of 1 allows for rounding to whole
    // pixels.
    const int width = list.viewport()->width();
    EXPECT_NEAR(list.columnWidth(0), width * 0.4, 1);
    EXPECT_NEAR(list.columnWidth(1), width * 0.2, 1);
    list.resize(300, 100);
    EXPECT_NEAR(list.columnWidth(0), list.viewport()->width() * 0.4, 1);

    // Widths in points stay as they were given.
    list.SetColumnWidths(QStringLiteral("120,90,*"));
    list.resize(600, 100);
    EXPECT_EQ(list.columnWidth(0), 120);
    EXPECT_EQ(list.columnWidth(1), 90);
}

TEST(ThemedListBox, Metrics)
{
    ThemedListBox list;
    // The bar is forced on, yet VerticalScrollbarWidth() below still answers 0 as long as the rows
    // fit, so the answer follows the rows and not just the policy.
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    givenThemedList(list, 0, 24);
    list.horizontalHeader()->setFixedHeight(20);
    list.resize(400, 200);
    EXPECT_EQ(list.HeaderHeight(), 20);
    // The header takes 20 of the 200 pixels and leaves 180. Only whole rows count, so 7.5 becomes
    // 7.
    EXPECT_EQ(list.RowsOnScreen(), 7); // 180 / 24 = 7.5

    list.SetDefaultRowHeight(18);
    for (int row = 0; row < 10; ++row)
        list.AddRow({QStringLiteral("x")});
    // Ten rows of 18 fill the 180 pixels without running over. The eleventh makes 198, and from
    // then on the bar takes up room.
    EXPECT_EQ(list.VerticalScrollbarWidth(), 0); // exactly 180: fits
    list.AddRow({QStringLiteral("x")});
    EXPECT_GT(list.VerticalScrollbarWidth(), 0);

    // Keeps the default scroll bar policy. Its 100 rows need 1800 pixels and its columns 2700, far
    // more than the list shows, and still both bars count as taking no room.
    ThemedListBox autoHiding;
    givenThemedList(autoHiding, 100, 18);
    autoHiding.SetColumnWidths(QStringLiteral("900,900,900"));
    EXPECT_EQ(autoHiding.VerticalScrollbarWidth(), 0);
    EXPECT_EQ(autoHiding.HorizontalScrollbarHeight(), 0);

    ThemedListBox empty;
    empty.SetHeading(0, QStringLiteral("Payee"));
    // The smart width is that of the widest text in the column with one "A" added as a margin. The
    // heading counts as a text too, so a list without rows still gets a useful width.
    const QFontMetrics metrics(QApplication::font());
    EXPECT_EQ(empty.SmartColumnWidth(0), metrics.horizontalAdvance(QStringLiteral("PayeeA")));
    empty.AddRow({QStringLiteral("A much longer payee name")});
    EXPECT_EQ(empty.SmartColumnWidth(0), metrics.horizontalAdvance(QStringLiteral("A much longer payee nameA")));
}

TEST(ThemedListBox, TextSortKeepsSelectionAndFoldersKeepTheirChildren)
{
    ThemedListBox list;
    list.AddRow({QStringLiteral("beta")});
    list.AddRow({QStringLiteral("Alpha")});
    list.AddRow({QStringLiteral("gamma")});
    list.SetListIndex(0);
    list.SortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("Alpha"));
    EXPECT_EQ(list.Cell(2, 0), QStringLiteral("gamma"));
    // "beta" was selected as row 0 and stands at row 1 after the sort. The list index has to move
    // with the row, since an index left at 0 would now select "Alpha".
    EXPECT_EQ(list.Cell(list.ListIndex(), 0), QStringLiteral("beta"));

    ThemedListBox tree;
    tree.Hierarchical = true;
    // The children are made on demand: expanding a folder sends ExpandRow, and the handler inserts
    // them right below it at level 1. That is why two folders and one expansion give three rows.
    QObject::connect(&tree, &ThemedListBox::ExpandRow, &tree, [&tree](int row) {
        tree.InsertRow(row + 1, {tree.Cell(row, 0) + QStringLiteral(" child")}, 1);
    });
    tree.AddFolder({QStringLiteral("Zeta")});
    tree.AddFolder({QStringLiteral("Eta")});
    tree.SetExpanded(0, true);
    ASSERT_EQ(tree.RowCount(), 3);
    // Sorting orders the folders and takes each one's children along. Zeta goes from row 0 to row
    // 1 with its child behind it at row 2; sorted as separate rows, the child could end up under
    // the wrong folder. Collapsing Zeta then takes the child row out again.
    tree.SortByColumn(0, Qt::AscendingOrder);
    EXPECT_EQ(tree.Cell(0, 0), QStringLiteral("Eta"));
    EXPECT_EQ(tree.Cell(1, 0), QStringLiteral("Zeta"));
    EXPECT_EQ(tree.Cell(2, 0), QStringLiteral("Zeta child"));
    tree.SetExpanded(1, false);
    EXPECT_EQ(tree.RowCount(), 2);
}

TEST(ThemedListBox, RefusedHeaderPressDoesNotSort)
{
    ThemedListBox list;
    givenThemedList(list, 0);
    list.AddRow({QStringLiteral("b")});
    list.AddRow({QStringLiteral("a")});
    bool refuse = true;
    // Returning true refuses the press, so the same click at the same place sorts only once refuse
    // is false. The handler captures the flag by reference and sees the change.
    list.SetHeaderPressedHandler([&](int) { return refuse; });
    QWidget *header = list.horizontalHeader()->viewport();
    const QPoint onPayee(20, list.HeaderHeight() / 2);
    QTest::mouseClick(header, Qt::LeftButton, {}, onPayee);
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("b"));
    refuse = false;
    QTest::mouseClick(header, Qt::LeftButton, {}, onPayee);
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("a"));
}

namespace {

struct RegisterRow
{
    const char *date;    // tag
    const char *number;
    double amount;       // signed: withdrawals negative
    const char *cleared; // tag
};

// Rows as the register filling writes them, in the default column order.
void givenRegister(RegisterListBox &list, std::initializer_list<RegisterRow> rows)
{
    list.SetColumnCount(10);
    for (const auto &r : rows) {
        const int row = list.AddRow({});
        const QDate date = QDate::fromString(QString::fromLatin1(r.date), Qt::ISODate);
        list.SetCell(row, 0, date.toString(QStringLiteral("M/d/yyyy")));
        list.SetCellTag(row, 0, QString::fromLatin1(r.date));
        list.SetCell(row, 1, QString::fromLatin1(r.number));
        list.SetCell(row, 2, QStringLiteral("Payee %1").arg(row));
        // An amount has its text in just one of the two columns, but both get a number as tag. For
        // -200 column 3 holds "-200.00" with tag -200 and column 4 is empty with tag 0. This is
        // why the debit sort puts -1000 first and the deposits, with tag 0, last.
        if (r.amount < 0) {
            list.SetCell(row, 3, QString::number(r.amount, 'f', 2));
            list.SetCellTag(row, 3, r.amount);
            list.SetCellTag(row, 4, 0.0);
        } else {
            list.SetCellTag(row, 3, 0.0);
            list.SetCell(row, 4, QString::number(r.amount, 'f', 2));
            list.SetCellTag(row, 4, r.amount);
        }
        list.SetCellTag(row, 8, QString::fromLatin1(r.cleared));
    }
}

QStringList column(const ThemedListBox &list, int col)
{
    QStringList texts;
    for (int row = 0; row < list.RowCount(); ++row)
        texts << list.Cell(row, col);
    return texts;
}

} // namespace

TEST(RegisterListBox, SortsByTheValuesBehindTheCells)
{
    struct Case
    {
        const char *name;
        int column;
        Qt::SortOrder order;
        // The column read back may differ from the one sorted. The payee names hold the row number
        // given at filling, so column 2 shows which original row ended up where, also for rows
        // with equal dates.
        int shownColumn;
        QStringList expected;
    } cases[] = {
        // Dates by date, not by the text "1/10/2024" < "12/1/2023".
        {"date", 0, Qt::AscendingOrder, 0,
         {"12/1/2023", "1/10/2024", "1/10/2024", "2/3/2024", "11/5/2024"}},
        // Same day: the deposit (Payee 3) first ascending, the withdrawal first descending.
        {"same day asc", 0, Qt::AscendingOrder, 2, {"Payee 2", "Payee 3", "Payee 1", "Payee 4", "Payee 0"}},
        {"same day desc", 0, Qt::DescendingOrder, 2, {"Payee 0", "Payee 4", "Payee 1", "Payee 3", "Payee 2"}},
        // Debits numerically, largest withdrawal first, deposits after.
        {"debit", 3, Qt::AscendingOrder, 3, {"-1000.00", "-200.00", "-30.00", "", ""}},
        {"credit", 4, Qt::AscendingOrder, 4, {"", "", "", "95.00", "1200.00"}},
        // Uncleared, then cleared, then reconciled; deposits first within each.
        {"cleared", 8, Qt::AscendingOrder, 2, {"Payee 3", "Payee 1", "Payee 2", "Payee 4", "Payee 0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RegisterListBox list;
        // Payees 0 to 4 in this order. Payees 1 and 3 share a date, one a withdrawal and one a
        // deposit, to test the order within a day. For the cleared sort the blank rows 3 and 1
        // come first, then C with 2 and 4, then R with 0.
        givenRegister(list, {
                                {"2024-11-05", "1001", -200.0, "R"},
                                {"2024-01-10", "999", -1000.0, ""},
                                {"2023-12-01", "ATM", 1200.0, "C"},
                                {"2024-01-10", "", 95.0, ""},
                                {"2024-02-03", "1002", -30.0, "C"},
                            });
        // Sorted after filling, since the rows are written by index and a sort in between would
        // move them.
        list.SortByColumn(c.column, c.order);
        EXPECT_EQ(column(list, c.shownColumn), c.expected);
    }
}

TEST(RegisterListBox, NumbersSortAsNumbersAndWordsAsText)
{
    RegisterListBox list;
    // As text the order would be 10000, 1001, 999, because the characters are compared from the
    // left. As numbers it is the reverse.
    givenRegister(list, {{"2024-01-01", "1001", -1, ""}, {"2024-01-01", "999", -1, ""}, {"2024-01-01", "10000", -1, ""}});
    list.SortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(column(list, 1), (QStringList{"999", "1001", "10000"}));

    RegisterListBox mixed;
    givenRegister(mixed, {{"2024-01-01", "Web", -1, ""}, {"2024-01-01", "ATM", -1, ""}});
    mixed.SortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(column(mixed, 1), (QStringList{"ATM", "Web"}));

    RegisterListBox payees;
    givenRegister(payees, {{"2024-01-01", "", -1, ""}, {"2024-01-01", "", -1, ""}});
    // Replaces the generated names "Payee 0" and "Payee 1", which are in order already and would
    // prove nothing.
    payees.SetCell(0, 2, QStringLiteral("zoo"));
    payees.SetCell(1, 2, QStringLiteral("Apple"));
    payees.SortByColumn(2, Qt::AscendingOrder);
    EXPECT_EQ(column(payees, 2), (QStringList{"Apple", "zoo"}));
}

TEST(RegisterListBox, AmountsAndCheckNumbersTakeTheirColours)
{
    RegisterListBox list;
    givenRegister(list, {{"2024-01-01", "1001", -5.0, ""}, {"2024-01-02", "ATM", 5.0, ""}});
    // Column 7 holds an amount of either sign in one column, so its colour has to come from the
    // value: -5.00 takes the withdrawal colour and 0.00 counts with the deposits.
    list.SetCell(0, 7, QStringLiteral("-5.00"));
    list.SetCell(1, 7, QStringLiteral("0.00"));
    list.HasCustomTextColor = true;
    list.CustomTextColor = QColor(1, 2, 3);
    RegisterListLayout layout;
    layout.withdrawalItalic = true;
    // Gives the list its layout directly instead of through the preferences. The lambda holds its
    // own copy, so italics must be switched on in layout before this line.
    list.SetLayoutSource([layout] { return layout; });

    QMap<QPair<int, int>, QColor> colours;
    QMap<QPair<int, int>, bool> italic;
    // Notes each cell's colour and slant as they stand when the handler is called, after the list
    // has chosen them. The maps stay empty until something is painted, which the grab further down
    // brings about.
    list.SetRegisterTextPaintHandler([&](CellPaint &cell) {
        colours[{cell.row, cell.column}] = cell.textColor;
        italic[{cell.row, cell.column}] = cell.italic;
    });
    list.resize(900, 200);
    list.show();
    list.viewport()->grab();

    const QColor withdrawal(128, 0, 0), deposit(0, 128, 128), plain(1, 2, 3);
    EXPECT_EQ(colours.value({0, 3}), withdrawal);
    EXPECT_TRUE(italic.value({0, 3}));
    EXPECT_EQ(colours.value({0, 7}), withdrawal);
    EXPECT_EQ(colours.value({1, 4}), deposit);
    EXPECT_EQ(colours.value({1, 7}), deposit);
    EXPECT_EQ(colours.value({0, 1}), layout.checkNumberColor);
    // "ATM" is not a number, so it stays in the plain text colour, while "1001" in the same column
    // is coloured as a check number.
    EXPECT_EQ(colours.value({1, 1}), plain);
    EXPECT_EQ(colours.value({0, 2}), plain);
}

TEST(RegisterListBox, FollowsTheColumnOrderAndColoursOfThePreferences)
{
    // Preference positions count from 1 and list columns from 0, so date position 3 is list column
    // 2, as the layout shows below.
    Preferences::SetDateColumnIndex(3);
    Preferences::SetPayeeColumnIndex(1);
    Preferences::WithdrawalColor = Preferences::Rgb(200, 10, 10);
    RegisterListBox list;
    list.SetColumnCount(10);
    for (const char *date : {"2024-05-01", "2023-01-31"}) {
        const int row = list.AddRow({});
        list.SetCell(row, 2, QDate::fromString(QString::fromLatin1(date), Qt::ISODate).toString(QStringLiteral("d MMM")));
        list.SetCellTag(row, 2, QString::fromLatin1(date));
    }
    // The texts are "1 May" and "31 Jan", which as text are in ascending order already. Only a
    // sort by the date tags puts January 2023 first, and it does so only if the list knows that
    // dates now stand in column 2.
    list.SortByColumn(2, Qt::AscendingOrder);
    // Taken before the preferences go back to their defaults. They are shared by the whole
    // process, so they are restored before the checks, and later tests find the usual order and
    // colours.
    const RegisterListLayout layout = list.Layout();
    Preferences::SetDefaultColumnOrder();
    Preferences::WithdrawalColor = Preferences::Rgb(128, 0, 0);

    EXPECT_EQ(list.CellTag(0, 2).toString(), QStringLiteral("2023-01-31"));
    EXPECT_EQ(layout.dateColumn, 2);
    EXPECT_EQ(layout.withdrawalColor, QColor(200, 10, 10));
}

TEST(ThemedListBox, ScrollingIsReportedOnce)
{
    ThemedListBox list;
    givenThemedList(list, 200);
    QSignalSpy scrolled(&list, &ThemedListBox::Scrolled);
    // The move from row 0 to row 50 sends one signal, and the paint that follows must not add
    // another.
    list.SetScrollPosition(50);
    shot(list);
    EXPECT_EQ(list.ScrollPosition(), 50);
    EXPECT_EQ(scrolled.count(), 1);
}

TEST(ThemeColours, HighlightFollowsTheDesktopPaletteAtEveryCall)
{
    // The application palette is global. It is kept here and put back before the last checks,
    // which also shows that the highlight colour is read anew and not remembered from the first
    // call. The inactive colour does not come from the palette.
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Active, QPalette::Highlight, QColor(56, 117, 215));
    QApplication::setPalette(changed);
    EXPECT_EQ(OSTheme::GetHighlightColor(), QColor(56, 117, 215));
    QApplication::setPalette(saved);
    EXPECT_EQ(OSTheme::GetHighlightColor(), saved.color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(OSTheme::GetHighlightInactiveColor(), QColor(212, 208, 200));
}

TEST(ThemedListBox, ClickingACheckBoxCellTogglesItAndReportsTheCell)
{
    ThemedListBox list;
    givenThemedList(list, 3);
    list.SetCellCheck(1, 2, Qt::Unchecked);
    QSignalSpy action(&list, &ThemedListBox::CellAction);
    // The box stands around the middle of the cell, so a click at the centre hits it and one a
    // pixel inside the corner does not.
    const QRect cell = list.visualRect(list.Model()->index(1, 2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(list.CellCheck(1, 2), int(Qt::Checked));
    ASSERT_EQ(action.count(), 1);
    EXPECT_EQ(action[0][0].toInt(), 1);
    EXPECT_EQ(action[0][1].toInt(), 2);
    // A click beside the box selects the row and leaves the box alone.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(1, 1));
    EXPECT_EQ(list.CellCheck(1, 2), int(Qt::Checked));
    EXPECT_EQ(list.ListIndex(), 1);
}

TEST(ThemedListBox, ScatteredSelectionsAreReadAndSetInOneStep)
{
    ThemedListBox list;
    list.SetColumnCount(3);
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int i = 0; i < 20; ++i)
        list.AddRow({QString::number(i), QStringLiteral("b"), QStringLiteral("c")});
    // Rows may come in any order. They are read back ascending, row 99 is dropped because the list
    // has only 20 rows, and the list index becomes the first selected row, 2. An empty list of
    // rows clears the selection and gives -1.
    list.SetSelectedRows({9, 2, 3, 4, 17, 99});
    EXPECT_EQ(list.SelectedRows(), (QList<int>{2, 3, 4, 9, 17}));
    EXPECT_EQ(list.ListIndex(), 2);
    EXPECT_TRUE(list.Selected(3));
    list.SetSelected(3, false);
    list.SetSelected(12, true);
    EXPECT_EQ(list.SelectedRows(), (QList<int>{2, 4, 9, 12, 17}));
    list.SetSelectedRows({});
    EXPECT_EQ(list.ListIndex(), -1);
}

// A text that does not fit its cell is drawn with "…" and shown whole as the
// cell's tool tip. A column that the list's right edge cuts lays its figures
// out in the part that shows: "143.30" reads whole there, never "143".
TEST(ThemedListBox, CutTextCarriesAMarkAndShowsWholeAsItsToolTip)
{
    ThemedListBox list;
    list.SetColumnCount(3);
    list.SetColumnWidths(QStringLiteral("80,60,300"));
    list.SetColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    list.SetColumnAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    list.SetDefaultRowHeight(20);
    list.HasCustomBgColor = true;
    list.CustomBgColor = QColor(255, 255, 255);
    list.CustomBgColor2 = QColor(255, 255, 255);
    list.HasCustomTextColor = true;
    list.CustomTextColor = QColor(0, 0, 0);
    const QString name = QStringLiteral("Joint Checking at the <b>Credit</b> Union");
    const QString figure = QStringLiteral("-1,093,456.78");
    list.AddRow({name, figure, QStringLiteral("143.30")});
    list.AddRow({QStringLiteral("Cash"), QStringLiteral("12.00"), QStringLiteral("9,999,999,999,999,999.99")});
    // Without scroll bars the viewport keeps its full width. The third column then starts at x =
    // 140 and would end at 440, while the list is 260 wide, so roughly 120 of its 300 pixels show.
    list.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list.resize(260, 120);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The third column starts inside the list and ends far outside it.
    const int shownLeft = list.columnViewportPosition(2);
    const int shownWidth = list.viewport()->width() - shownLeft;
    // These two checks guard the set-up itself: the visible part must have room for "143.30" with
    // some margin, yet be less than half the column. With other fonts or widths the expectations
    // below would mean nothing.
    ASSERT_GT(shownWidth, QFontMetrics(list.font()).horizontalAdvance(QStringLiteral("143.30")) + 12);
    ASSERT_LT(shownWidth, list.columnWidth(2) / 2);

    EXPECT_EQ(list.CellToolTip(0, 0), name);
    EXPECT_EQ(list.CellToolTip(0, 1), figure);
    EXPECT_EQ(list.CellToolTip(1, 0), QString());
    EXPECT_EQ(list.CellToolTip(1, 1), QString());
    // In the part that shows: the short figure whole, the long one marked.
    EXPECT_EQ(list.CellToolTip(0, 2), QString());
    EXPECT_EQ(list.CellToolTip(1, 2), QStringLiteral("9,999,999,999,999,999.99"));

    // The short figure is drawn where it can be read, not past the edge.
    const QImage image = list.viewport()->grab().toImage();
    const QRect figureCell = list.visualRect(list.Model()->index(0, 2));
    // Counts dark pixels in the visible part of the cell, black text on white. Aligned to the
    // column's real right edge, near x = 440, the figure would lie wholly outside the picture and
    // the count would be about 0.
    int dark = 0;
    for (int x = shownLeft; x < list.viewport()->width(); ++x) {
        for (int y = figureCell.top(); y <= figureCell.bottom(); ++y)
            dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 10);

    // Resting the pointer on the cut name shows it whole, as plain text.
    const QPoint onName = list.visualRect(list.Model()->index(0, 0)).center();
    // Sent by hand, so the test need not wait for the pointer to rest. The event carries the
    // position both in the viewport and on the screen.
    QHelpEvent help(QEvent::ToolTip, onName, list.viewport()->mapToGlobal(onName));
    QApplication::sendEvent(list.viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    // The name contains tags. They must reach the tool tip escaped, or Qt would take the text as
    // rich text and show "Credit" in bold without its tags.
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("&lt;b&gt;Credit&lt;/b&gt;"))) << QToolTip::text().toStdString();

    // On a cell that shows whole there is none.
    const QPoint onCash = list.visualRect(list.Model()->index(1, 0)).center();
    QHelpEvent none(QEvent::ToolTip, onCash, list.viewport()->mapToGlobal(onCash));
    QApplication::sendEvent(list.viewport(), &none);
    // A tool tip goes away after a short delay, so the test waits for it instead of asking once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}

// A list's texts are laid out once and drawn again from the layout; the
// pixels are those the painter's own text drawing gives, in every font a
// list cell uses, for plain text that looks like markup too.
TEST(ThemedListBox, TextsDrawnFromTheirLayoutLookAsDrawnDirectly)
{
    QFont plain = QApplication::font();
    plain.setPointSize(9);
    QFont bold = plain;
    bold.setBold(true);
    QFont italic = plain;
    italic.setItalic(true);
    QFont large = plain;
    large.setPointSize(13);
    const QStringList texts{QStringLiteral("1.234,56"), QStringLiteral("-85.20"), QStringLiteral("Überweisung Müller"),
                            QStringLiteral("Payee 07 with a long na…"), QStringLiteral("A&B <b>not bold</b>"),
                            QStringLiteral("  spaced  ")};
    for (const QFont &font : {plain, bold, italic, large}) {
        // One LaidTexts per font, shared by the texts below, so that layouts kept for one text
        // must not be mixed up with those of another.
        LaidTexts laid(font);
        for (const QString &text : texts) {
            // Both pictures go through the same steps and differ only in the call that draws the
            // text. The position 22 is the baseline in both, and the comparison is exact, without
            // the tolerance of near.
            auto draw = [&](bool fromLayout) {
                QImage image(260, 32, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QPainter painter(&image);
                painter.setFont(font);
                painter.setPen(QColor(40, 40, 120));
                // Twice: the second time from the layout kept by the first.
                for (int x : {3, 131}) {
                    if (fromLayout)
                        laid.draw(painter, x, 22, text);
                    else
                        painter.drawText(x, 22, text);
                }
                return image;
            };
            EXPECT_EQ(draw(true), draw(false)) << text.toStdString() << " in " << font.toString().toStdString();
        }
    }
}

// The viewport is filled by the list's own paint: beyond the last row and
// the last column it shows the list's background, with row colours or without.
TEST(ThemedListBox, BeyondTheRowsAndColumnsTheListShowsItsBackground)
{
    for (const bool rowColours : {true, false}) {
        ThemedListBox list;
        givenThemedList(list, 3);
        // The columns add up to 260 in a list 400 wide, which leaves a strip on the right that no
        // column covers. The default widths would stretch the last column over it.
        list.SetColumnWidths(QStringLiteral("100,100,60"));
        list.HasCustomBgColor = rowColours;
        // HasCustomBgColor is a plain field and setting it does not repaint the list, so an update
        // is asked for here.
        list.viewport()->update();
        const QColor base = list.viewport()->palette().color(QPalette::Base);
        const QImage image = shot(list);
        // Row 2 is the last one and 16 pixels high, so 30 below its top is 14 pixels past its end.
        const int belowRows = rowTop(list, 2) + 30;
        ASSERT_LT(belowRows, image.height());
        EXPECT_TRUE(near(image.pixel(50, belowRows), base)) << rowColours;
        EXPECT_TRUE(near(image.pixel(image.width() - 5, rowTop(list, 1) + 8), base)) << rowColours;
        EXPECT_TRUE(near(image.pixel(image.width() - 5, image.height() - 2), base)) << rowColours;
        // Inside the rows, their colours.
        EXPECT_TRUE(near(image.pixel(230, rowTop(list, 1) + 8), rowColours ? QColor(241, 244, 247) : base)) << rowColours;
    }
}

// A list's scroll bar drawn from its kept picture looks as a plain bar in the
// same place; a row more that leaves the handle where it was draws nothing
// anew, a handle that moves is drawn anew.
TEST(ThemedListBox, TheScrollBarsKeptPictureIsThePlainBar)
{
    ThemedListBox list;
    givenThemedList(list, 3000);
    QApplication::processEvents();
    // The list must bring its own kind of bar; with a plain one there would be no kept picture and
    // no DrawCount to ask.
    auto *bar = dynamic_cast<ListScrollBar *>(list.verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    // Builds a plain bar with the same place, range, page and value each time it is called, so it
    // can be compared with the list's bar at any moment.
    auto plainBar = [&] {
        // In the same place: the same palette, style and state.
        QScrollBar plain(Qt::Vertical, bar->parentWidget());
        plain.setGeometry(bar->geometry());
        plain.setRange(bar->minimum(), bar->maximum());
        plain.setPageStep(bar->pageStep());
        plain.setValue(bar->value());
        return plain.grab().toImage();
    };
    EXPECT_EQ(bar->grab().toImage(), plainBar());
    // Read after the first grab, so the drawing that made the picture is already counted. One row
    // added to 3000 changes the range but not the handle's pixels, so the count must stay. Moving
    // to the middle shifts the handle and costs exactly one drawing.
    const int drawn = bar->DrawCount();
    list.AddRow({QStringLiteral("Payee new"), QStringLiteral("Food"), QStringLiteral("1.00")});
    QApplication::processEvents();
    EXPECT_EQ(bar->grab().toImage(), plainBar());
    EXPECT_EQ(bar->DrawCount(), drawn);
    bar->setValue(bar->maximum() / 2);
    EXPECT_EQ(bar->grab().toImage(), plainBar());
    EXPECT_EQ(bar->DrawCount(), drawn + 1);
}

// A check box cell drawn from the picture kept for its look is the box the
// style draws there, ticked and not.
TEST(ThemedListBox, ACheckBoxCellIsTheStylesBox)
{
    ThemedListBox list;
    givenThemedList(list, 4);
    for (int row = 0; row < 4; ++row)
        list.SetCellCheck(row, 2, row % 2 == 0 ? Qt::Checked : Qt::Unchecked);
    const QImage image = shot(list);
    for (int row = 0; row < 4; ++row) {
        const QRect cell = list.visualRect(list.Model()->index(row, 2));
        QImage expected(cell.size(), QImage::Format_ARGB32_Premultiplied);
        // The box is drawn over the row colour, white for even rows and grey for odd ones, because
        // the edge of a box may blend with what lies behind it.
        expected.fill(row % 2 == 0 ? QColor(255, 255, 255) : QColor(241, 244, 247));
        QPainter painter(&expected);
        QStyleOptionButton box;
        // The rectangle is relative to the cell, as the expected picture is. When the list's
        // picture is read below, the cell's left and top are added.
        box.rect = list.CheckBoxRect(cell.width(), cell.height());
        box.state = QStyle::State_Enabled | (row % 2 == 0 ? QStyle::State_On : QStyle::State_Off);
        box.palette = QApplication::palette();
        list.style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &painter, &list);
        // The painter must be finished before the pixels of its image are read.
        painter.end();
        int differing = 0;
        // Only the box's own rectangle is compared. The number of differing pixels is checked once
        // per row, so a wrong box gives one message and not one for each pixel.
        for (int y = box.rect.top(); y <= box.rect.bottom(); ++y) {
            for (int x = box.rect.left(); x <= box.rect.right(); ++x)
                differing += near(image.pixel(cell.left() + x, cell.top() + y), expected.pixel(x, y)) ? 0 : 1;
        }
        EXPECT_EQ(differing, 0) << "row " << row;
    }
}

// What the screen shows of a list after rows come above its top and the view
// is put back on its rows, as a refresh after an edit does, or after rows go,
// or after a plain scroll: every pixel as the list drawn anew.
TEST(ThemedListBox, AfterRowsComeOrGoAndTheViewMovesTheScreenShowsTheListDrawnAnew)
{
    ThemedListBox list;
    givenThemedList(list, 200);
    list.SetScrollPosition(10);
    QApplication::processEvents();
    // Reads what the window really shows, including parts that were moved by scrolling and not
    // painted again. drawnAnew has the viewport paint itself in full, so a difference means that
    // something stale was left on the screen. Both go to the same image format, as pictures of
    // different formats do not compare equal.
    auto onScreen = [&] {
        // The view lays its rows out on a timer, then draws.
        QTest::qWait(20);
        // grabWindow counts from the corner of the window, so the viewport's place is worked out
        // relative to it.
        const QPoint at = list.viewport()->mapTo(list.window(), QPoint(0, 0));
        return list.screen()
            ->grabWindow(list.window()->winId(), at.x(), at.y(), list.viewport()->width(), list.viewport()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    auto drawnAnew = [&] { return list.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    struct Step
    {
        const char *name;
        std::function<void()> change;
    };
    // The steps run on one list and build on each other: each starts from the rows and the scroll
    // position that the one before left. Moving, adding or removing a step changes what the later
    // ones test, above all those with fixed row numbers.
    const std::vector<Step> steps{
        {"a row above the top, the view put back",
         [&] {
             // The view starts with row 10 on top. One row more above it makes that row 11, so
             // scrolling to 11 shows the same rows as before.
             list.InsertRow(0, {QStringLiteral("New payee"), QStringLiteral("Food"), QStringLiteral("3.00")});
             list.SetScrollPosition(11);
         }},
        {"a row above the top taken out, the view put back",
         [&] {
             list.RemoveRow(0);
             list.SetScrollPosition(10);
         }},
        {"a row among the shown ones, no scroll",
         [&] { list.InsertRow(14, {QStringLiteral("Between"), QStringLiteral("Rent"), QStringLiteral("9.00")}); }},
        {"a plain scroll by three rows", [&] { list.SetScrollPosition(13); }},
        {"two rows out and a scroll back", [&] {
             list.RemoveRow(0);
             list.RemoveRow(0);
             list.SetScrollPosition(9);
         }},
        {"a row above the top, the view left where it is",
         [&] { list.InsertRow(3, {QStringLiteral("Above"), QStringLiteral("Food"), QStringLiteral("4.00")}); }},
        {"two rows above the top, the view put back",
         [&] {
             list.InsertRow(0, {QStringLiteral("First"), QStringLiteral("Food"), QStringLiteral("1.00")});
             list.InsertRow(0, {QStringLiteral("Second"), QStringLiteral("Food"), QStringLiteral("2.00")});
             list.SetScrollPosition(list.ScrollPosition() + 2);
         }},
        {"a row above the top, a cell written and the view put back",
         [&] {
             list.InsertRow(0, {QStringLiteral("Third"), QStringLiteral("Food"), QStringLiteral("3.00")});
             list.SetCell(list.ScrollPosition() + 3, 2, QStringLiteral("99.00"));
             list.SetScrollPosition(list.ScrollPosition() + 1);
         }},
        {"a row above the top taken out, the view left where it is", [&] { list.RemoveRow(1); }},
        {"a row taken out among the shown ones", [&] { list.RemoveRow(list.ScrollPosition() + 4); }},
        {"a row selected, then one above the top and the view put back",
         [&] {
             list.SetListIndex(list.ScrollPosition() + 3);
             list.InsertRow(0, {QStringLiteral("Fourth"), QStringLiteral("Food"), QStringLiteral("5.00")});
             list.SetListIndex(list.ScrollPosition() + 5);
             list.SetScrollPosition(list.ScrollPosition() + 1);
         }},
        {"cells written without a signal, their rows drawn again",
         [&] {
             // EditCell hands out the cell itself, so writing to it tells no one. Without the
             // UpdateRows call for the same three rows the screen would keep the old texts.
             for (int row = list.ScrollPosition(); row < list.ScrollPosition() + 3; ++row)
                 list.Model()->EditCell(row, 1).text = QStringLiteral("Rent");
             list.UpdateRows(list.ScrollPosition(), list.ScrollPosition() + 2);
         }},
        {"at the top, a row comes at the top",
         [&] {
             list.SetScrollPosition(0);
             QApplication::processEvents();
             list.InsertRow(0, {QStringLiteral("Newest"), QStringLiteral("Food"), QStringLiteral("6.00")});
         }},
        {"at the very end, a row above the top and the view put back",
         [&] {
             list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
             QApplication::processEvents();
             // Taken before the row is inserted, when the bar stands at its end. The new row makes
             // the range longer, and value + 1 reaches the new end, which keeps the same rows in
             // view.
             const int value = list.verticalScrollBar()->value();
             list.InsertRow(0, {QStringLiteral("Oldest"), QStringLiteral("Food"), QStringLiteral("7.00")});
             list.verticalScrollBar()->setValue(value + 1);
         }},
        {"at the very end, the last row taken out", [&] { list.RemoveRow(list.RowCount() - 1); }},
        // A refresh that puts its view back on its top row has the list keep it there meanwhile.
        {"the view kept on its rows at the very end, a row above the top",
         [&] {
             const int top = list.ScrollPosition();
             // Works for as long as the object lives, here to the end of the step. The row
             // inserted above the top moves the view from top to top + 1 without a call to scroll.
             const ThemedListBox::ViewKeptOnItsRows keep(list);
             list.InsertRow(0, {QStringLiteral("Kept 1"), QStringLiteral("Food"), QStringLiteral("1.00")});
             EXPECT_EQ(list.ScrollPosition(), top + 1);
             EXPECT_EQ(list.verticalScrollBar()->value(), list.verticalScrollBar()->maximum());
         }},
        {"the view kept on its rows, a row above the top and one at the top row's place",
         [&] {
             list.SetScrollPosition(20);
             QApplication::processEvents();
             // Traced with row 20 on top: the row put in at 5 moves it to 21. The next goes in at
             // 21, the top row's own place, and pushes it to 22. The view follows its row, so the
             // new one ends up hidden just above.
             const ThemedListBox::ViewKeptOnItsRows keep(list);
             list.InsertRow(5, {QStringLiteral("Kept 2"), QStringLiteral("Food"), QStringLiteral("2.00")});
             list.InsertRow(21, {QStringLiteral("Kept 3"), QStringLiteral("Food"), QStringLiteral("3.00")});
             EXPECT_EQ(list.ScrollPosition(), 22);
             EXPECT_EQ(list.Cell(21, 0), QStringLiteral("Kept 3"));
         }},
        {"the view kept on its rows, a row above the top taken out and the top row too",
         [&] {
             // The top row is 22 from the step before. Removing row 3 makes it 21. Removing row 21
             // then takes out the top row itself, and the row after it moves up to 21, so the
             // position stays.
             const ThemedListBox::ViewKeptOnItsRows keep(list);
             list.RemoveRow(3);
             EXPECT_EQ(list.ScrollPosition(), 21);
             list.RemoveRow(21);
             EXPECT_EQ(list.ScrollPosition(), 21);
         }},
    };
    for (const Step &step : steps) {
        step.change();
        // The screen is read before the list is asked to paint itself, so the picture holds what
        // the step alone left there.
        const QImage shown = onScreen();
        ASSERT_FALSE(shown.isNull()) << step.name;
        EXPECT_EQ(shown, drawnAnew()) << step.name;
    }
}

namespace {

// The list with the table's own answers beside its own.
class TableAnswers : public ThemedListBox
{
public:
    // The call names QTableView, which goes past the list's override and gives the place the table
    // itself would work out. visualRect and ownRegion give the list's answer for the same input.
    QRect tableRect(const QModelIndex &index) const { return QTableView::visualRect(index); }
    QRegion tableRegion(const QItemSelection &selection) const
    {
        return QTableView::visualRegionForSelection(selection);
    }
    QRegion ownRegion(const QItemSelection &selection) const { return visualRegionForSelection(selection); }
};

struct Placed
{
    // Everything that decides where rows appear: the bar's numbers, the header's offset and the
    // viewport's geometry. The defaulted comparison takes in each of them.
    int minimum, maximum, pageStep, singleStep, value, offset;
    QRect viewport;
    bool operator==(const Placed &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Placed &placed)
{
    // Lets a failed EXPECT_EQ print the numbers instead of raw bytes.
    return out << "range " << placed.minimum << "-" << placed.maximum << " page " << placed.pageStep << " step "
               << placed.singleStep << " value " << placed.value << " offset " << placed.offset << " viewport "
               << placed.viewport.width() << "x" << placed.viewport.height();
}

Placed placed(ThemedListBox &list)
{
    const QScrollBar *bar = list.verticalScrollBar();
    return {bar->minimum(),   bar->maximum(), bar->pageStep(), bar->singleStep(), bar->value(),
            list.verticalHeader()->offset(), list.viewport()->geometry()};
}

} // namespace

// After rows come or go, the list places its rows by their one height
// rather than asking the table's header, which adds up every row again:
// the scroll bar, the rows' offset and each row's place are then what the
// table gives, a change of selection draws again what the table would, and the screen shows what a list
// laid out anew with the same rows and scroll shows. At the top, in the
// middle and at the very end of the list (where the top row shows in part),
// as the list grows past its viewport and shrinks back into it.
TEST(ThemedListBox, RowsPlacedByTheirHeightStandWhereTheTablePutsThem)
{
    // One row colour: which colour the first row takes depends on where rows
    // came and went, not on where rows stand.
    const auto oneColour = [](ThemedListBox &box) { box.CustomBgColor2 = box.CustomBgColor; };
    TableAnswers list;
    givenThemedList(list, 12);
    oneColour(list);
    QApplication::processEvents();
    // The text keeps the row number at insertion, so rows put in at different places can be told
    // apart in the pictures.
    const auto addAt = [&](int at) {
        list.InsertRow(at, {QStringLiteral("New %1").arg(at), QStringLiteral("Rent"), QStringLiteral("1.00")});
    };
    struct Step
    {
        const char *name;
        std::function<void()> change;
    };
    // The steps build on each other. The list starts with 12 rows, gets a thirteenth that still
    // fits at 208 pixels, then 200 more, and at the end is cut down to 8, so it crosses the
    // viewport's height in both directions.
    const std::vector<Step> steps{
        {"rows that fit, one more that still fits", [&] { addAt(0); }},
        {"rows past the viewport", [&] {
             for (int row = 0; row < 200; ++row)
                 addAt(row);
         }},
        {"a row above the top, the view put back",
         [&] {
             list.SetScrollPosition(10);
             QApplication::processEvents();
             addAt(0);
             list.SetScrollPosition(11);
         }},
        {"a row below the view", [&] { addAt(150); }},
        {"at the very end of the list", [&] { list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum()); }},
        {"a row above the top at the end of the list",
         [&] {
             addAt(0);
             list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
         }},
        {"the last row taken out at the end", [&] { list.RemoveRow(list.RowCount() - 1); }},
        {"a row selected at the end",
         [&] {
             list.SetListIndex(list.RowCount() - 1);
             list.SetSelectedRows({list.RowCount() - 3, list.RowCount() - 1});
         }},
        {"rows taken out until they fit", [&] {
             // Taken out from the top one by one, so that the scroll position has to come back to
             // 0 as the rows begin to fit.
             while (list.RowCount() > 8)
                 list.RemoveRow(0);
         }},
    };
    for (const Step &step : steps) {
        step.change();
        QApplication::processEvents();
        QTest::qWait(10);

        // Rows that may be resized are placed by the table alone.
        TableAnswers anew;
        givenThemedList(anew, 0);
        // The resize mode is set while the list is empty, so the table's way of placing rows is in
        // force for each row added after it.
        anew.verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        oneColour(anew);
        anew.BeginUpdate();
        for (int row = 0; row < list.RowCount(); ++row)
            anew.AddRow({list.Cell(row, 0), list.Cell(row, 1), list.Cell(row, 2)});
        anew.EndUpdate();
        // An index of -1 means that nothing is selected and is not passed on. The index is set
        // before the selection, which may hold several rows and must have the last word.
        if (list.ListIndex() >= 0)
            anew.SetListIndex(list.ListIndex());
        anew.SetSelectedRows(list.SelectedRows());
        QApplication::processEvents();
        // The bar limits a value to its range, and the range is right only once the new rows have
        // been laid out. The events must therefore run before this line, or a scroll to the end
        // would stop short.
        anew.verticalScrollBar()->setValue(list.verticalScrollBar()->value());
        QApplication::processEvents();
        QTest::qWait(10);

        EXPECT_EQ(placed(list), placed(anew)) << step.name;
        for (int row = 0; row < list.RowCount(); ++row) {
            // ASSERT stops at the first misplaced row, since the ones after it would most likely
            // be wrong too and hide the first in a long output.
            const QModelIndex index = list.Model()->index(row, 1);
            ASSERT_EQ(list.visualRect(index), list.tableRect(index)) << step.name << ", row " << row;
        }
        const QItemSelection selection = list.selectionModel()->selection();
        // Whatever the table would draw again for a change of selection, the list draws again.
        EXPECT_TRUE(((list.tableRegion(selection) & list.viewport()->rect()) - list.ownRegion(selection)).isEmpty())
            << step.name;
        // rowAt(0) gives the row at the viewport's top edge, or -1 when there is none, which the
        // scroll position reports as 0.
        EXPECT_EQ(list.ScrollPosition(), std::max(0, list.rowAt(0))) << step.name;
        // Both drawn without the keyboard, whichever window took it.
        anew.clearFocus();
        list.clearFocus();
        QApplication::processEvents();
        EXPECT_EQ(list.viewport()->grab().toImage(), anew.viewport()->grab().toImage()) << step.name;
    }
}

// The list paints its cells itself where only cells show; a list whose
// table must paint them (here: a delegate given for one column, the list's
// own) shows the same pixels. Every look a cell takes: both row colours,
// the shaded and the flat selection in bold, several rows selected, check
// boxes, a handler's italic and colour, a text cut with a mark, a column cut
// by the edge, a hidden row, moved columns, a sideways scroll; whole and for
// a region of two rectangles that share cells.
TEST(ThemedListBox, CellsPaintedByTheListLookAsTheTablePaintsThem)
{
    struct Look
    {
        const char *name;
        std::function<void(ThemedListBox &)> set;
    };
    // Each look gets a new list, so unlike steps they do not depend on one another. They start
    // from an active list with row 3 selected, shaded and bold, and "plain" keeps just that.
    const std::vector<Look> looks{
        {"plain", [](ThemedListBox &) {}},
        {"flat selection, inactive", [](ThemedListBox &list) {
             list.ShadeSelection = false;
             list.SetIsActive(false);
         }},
        {"rows selected", [](ThemedListBox &list) {
             list.setSelectionMode(QAbstractItemView::ExtendedSelection);
             list.SetSelectedRows({1, 2, 5});
         }},
        {"checks, handler, cut text", [](ThemedListBox &list) {
             list.SetCellCheck(0, 2, Qt::Checked);
             list.SetCellCheck(3, 2, Qt::Unchecked);
             list.SetCell(4, 0, QStringLiteral("A payee whose name runs on past its column"));
             // The handler changes the look of column 1 and returns false, so the list still draws
             // the text itself with the italic and the colour given here.
             list.SetCellTextPaintHandler([](CellPaint &cell) {
                 if (cell.column == 1) {
                     cell.italic = true;
                     cell.textColor = QColor(150, 20, 20);
                 }
                 return false;
             });
         }},
        {"hidden row, moved columns", [](ThemedListBox &list) {
             list.setRowHidden(2, true);
             list.horizontalHeader()->moveSection(0, 2);
         }},
        {"cut by the edge, scrolled sideways", [](ThemedListBox &list) {
             // The columns add up to 610 in a list 400 wide, which leaves enough range for a
             // sideways scroll by 70. The first column is then cut on the left and the last one on
             // the right.
             list.SetColumnWidths(QStringLiteral("200,150,260"));
             // The bar's range is set once the list has laid its columns out.
             QApplication::processEvents();
             list.horizontalScrollBar()->setValue(70);
             ASSERT_EQ(list.horizontalScrollBar()->value(), 70);
         }},
    };
    for (const Look &look : looks) {
        ThemedListBox list;
        givenThemedList(list, 12);
        list.IgnoreLostFocus = true;
        list.SetIsActive(true);
        list.SetListIndex(3);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        look.set(list);
        QApplication::processEvents();
        QWidget &viewport = *list.viewport();
        const int rowHeight = list.rowHeight(0);
        // With rows of 16 pixels the first rectangle covers y = 19 to 50 and the second y = 37 to
        // 100, and both cover x = 150 to 259. A cell in the shared part must not be painted twice,
        // where blended edges would come out darker, nor be left out.
        const QRegion twoRects = QRegion(10, rowHeight + 3, 250, 2 * rowHeight)
                                 + QRegion(150, 2 * rowHeight + 5, 200, 4 * rowHeight);
        auto paint = [&](const QRegion &region) {
            QImage image(viewport.size(), QImage::Format_ARGB32_Premultiplied);
            // An odd colour as ground: a pixel that was not painted keeps it, so the comparison
            // also shows whether both ways paint the same area.
            image.fill(QColor(1, 2, 3));
            viewport.render(&image, QPoint(), region);
            return image;
        };
        const QImage whole = paint(QRegion(viewport.rect()));
        const QImage part = paint(twoRects);
        // From here on the table paints the cells. The list's own pictures had to be taken before
        // this line. The delegate is the one the list uses anyway, so only the way of painting
        // changes and not the look.
        list.setItemDelegateForColumn(0, list.itemDelegate());
        EXPECT_EQ(whole, paint(QRegion(viewport.rect()))) << look.name;
        EXPECT_EQ(part, paint(twoRects)) << look.name;
        list.setItemDelegateForColumn(0, nullptr);
    }
}
