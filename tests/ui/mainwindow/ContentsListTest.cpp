/*
 * Exercises the sidebar list from two sides. One group of tests fills a sidebar from fixture data
 * and sends real mouse clicks to its cells, to see which rows get selected, which fold or unfold,
 * and which do nothing. The other group builds bare lists and reads their row height, colours,
 * pictures, tag parsing and balance column directly. The look tests share the global
 * Preferences::GridFontSize, so those that depend on it set it before they build their list.
 * Column widths are checked after resizes, new figures and a changed text size.
 */
#include "SidebarFixture.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ListBoxModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <utility>

namespace {

// Clicks the middle of a cell. The rectangle is in viewport coordinates, so the click goes to the
// viewport and not to the list itself. The row must be on show: a row of -1 gives an invalid index
// and an empty rectangle, and the click would land somewhere unrelated.
void clickRow(ContentsList &list, int row, int column = 0)
{
    const QRect cell = list.visualRect(list.Model()->index(row, column));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class ContentsListClicks : public SidebarTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, then the data, and the list is populated last, because its
        // rows are made from the accounts and reports present at that moment. Events are processed
        // at the end so that pending layout work is done before a test asks for cell rectangles.
        SidebarTest::SetUp();
        givenAccount(QStringLiteral("Checking"), 0, 10.0);
        givenAccount(QStringLiteral("Old"), 2, 0.0, 1, true);
        givenSavedReport(QStringLiteral("Monthly"));
        sidebar->PopulateContentsList();
        QCoreApplication::processEvents();
    }
};

TEST_F(ContentsListClicks, AccountFolderClickFlipsItWithoutSelecting)
{
    // A known row is selected beforehand, so that a folder click which wrongly moved the selection
    // would show.
    list.SetListIndex(rowOf(QStringLiteral("Overview")));
    const int bank = rowOf(QStringLiteral("Bank Accounts"));
    // This click lands in the balance column and the next one on the name; both must flip the
    // folder.
    clickRow(list, bank, 1);
    EXPECT_FALSE(list.Expanded(bank));
    // Folding takes the child rows out of the list, so the lookup finds nothing. The folder keeps
    // its own index, since only rows below it go away, which is why bank can be used again for the
    // second click.
    EXPECT_EQ(rowOf(QStringLiteral("Checking")), -1);
    EXPECT_EQ(list.ListIndex(), rowOf(QStringLiteral("Overview")));
    clickRow(list, bank);
    EXPECT_TRUE(list.Expanded(bank));
    EXPECT_EQ(rowOf(QStringLiteral("Checking")), bank + 1);

    // Looked up only now, because folding and unfolding the bank folder shifts the rows below it.
    // This folder starts folded, so a single click brings its account out right beneath it.
    const int closed = rowOf(QStringLiteral("Closed"));
    clickRow(list, closed, 1);
    EXPECT_EQ(rowOf(QStringLiteral("Old")), closed + 1);
    EXPECT_EQ(list.ListIndex(), rowOf(QStringLiteral("Overview")));
}

TEST_F(ContentsListClicks, ARightClickSelectsNothing)
{
    list.SetListIndex(rowOf(QStringLiteral("Overview")));
    // One row of each kind: a folder that a left click would fold, a heading and an account that a
    // left click would select.
    for (const QString &caption : {QStringLiteral("Bank Accounts"), QStringLiteral("Reports"), QStringLiteral("Checking")}) {
        SCOPED_TRACE(caption.toStdString());
        const QRect cell = list.visualRect(list.Model()->index(rowOf(caption), 0));
        QTest::mouseClick(list.viewport(), Qt::RightButton, {}, cell.center());
        EXPECT_EQ(list.ListIndex(), rowOf(QStringLiteral("Overview")));
    }
    // The selection check in the loop would not notice a folder folded by the right button, so its
    // state is checked apart.
    EXPECT_TRUE(list.Expanded(rowOf(QStringLiteral("Bank Accounts"))));
}

TEST_F(ContentsListClicks, ReportsAccountAndPageRowsAreSelected)
{
    for (const QString &caption : {QStringLiteral("Reports"), QStringLiteral("Monthly"), QStringLiteral("Checking"),
                                   QStringLiteral("Configuration")}) {
        SCOPED_TRACE(caption.toStdString());
        clickRow(list, rowOf(caption), 1);
        EXPECT_EQ(list.ListIndex(), rowOf(caption));
    }
    // Configuration is clicked last, so this is the page its click left open.
    EXPECT_EQ(App::CurrentPage, 3);
}

TEST_F(ContentsListClicks, RowWithoutTagIgnoresClicks)
{
    // The invalid QVariant is what makes this row untagged.
    const int row = list.AddContentsRow(QStringLiteral("Untagged"), QVariant(), QString(), false);
    list.SetListIndex(0);
    // A press on the row counts as handled although nothing is selected; only a press below the
    // last row is reported as not handled.
    EXPECT_TRUE(list.HandleMouseDown(5, list.visualRect(list.Model()->index(row, 0)).center().y()));
    clickRow(list, row);
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_FALSE(list.HandleMouseDown(5, 5000)); // below the last row
}

TEST(ContentsListLook, ColoursRowHeightAndStripColour)
{
    Preferences::GridFontSize = 12;
    ContentsList list;
    list.show();
    // 12 x 2.4 is 28.8, and the fraction is dropped.
    EXPECT_EQ(list.DefaultRowHeight(), 28);
    EXPECT_EQ(list.CustomTextSize, 12);
    EXPECT_EQ(list.CustomBgColor, QColor(225, 230, 236));
    EXPECT_EQ(list.CustomBgColor2, QColor(225, 230, 236));
    EXPECT_EQ(list.CustomInactiveBgColor, QColor(241, 241, 241));

    // The strip takes the list's background colour while the list is active and the inactive
    // background otherwise, so both states are checked against the colours above.
    list.SetIsActive(true);
    EXPECT_EQ(list.StripColor(), QColor(225, 230, 236));
    list.SetIsActive(false);
    EXPECT_EQ(list.StripColor(), QColor(241, 241, 241));
}

TEST(ContentsListLook, RowHeightFollowsTheGridFontSize)
{
    Preferences::GridFontSize = 15;
    ContentsList list;
    list.show();
    EXPECT_EQ(list.DefaultRowHeight(), 36); // 15 x 2.4, fraction dropped
    EXPECT_EQ(list.CustomTextSize, 15);
    // The size is shared by the whole process, so it goes back to the 12 that the other tests use.
    Preferences::GridFontSize = 12;
}

TEST(ContentsListLook, EveryRowPictureIsAResource)
{
    for (const char *name : {"overview_16.png", "configuration_16.png", "tools_and_reports_16.png", "bank_16.png",
                             "credit_16.png", "cash_16.png", "loan.png", "misc.png", "investment_16.png",
                             "Folder_16.png", "doc_16.png"}) {
        SCOPED_TRACE(name);
        const QPixmap picture = ContentsList::Picture(QString::fromUtf8(name));
        // A name that finds no picture gives a null pixmap, whose size is 0 x 0, so this check
        // also catches a missing resource.
        EXPECT_EQ(picture.size(), QSize(16, 16));
    }
    EXPECT_TRUE(ContentsList::Picture(QStringLiteral("nothing.png")).isNull());
}

TEST(ContentsListRowTag, NumbersAfterThePrefix)
{
    // The second argument is the length of the prefix with its semicolon: "account;" has 8
    // characters, "report;" and "folder;" have 7. Text that is no number after the prefix, such as
    // "closed", gives 0.
    EXPECT_EQ(ContentsListRowTag::NumberAfter(QStringLiteral("account;42"), 8), 42);
    EXPECT_EQ(ContentsListRowTag::NumberAfter(QStringLiteral("report;7"), 7), 7);
    EXPECT_EQ(ContentsListRowTag::NumberAfter(QStringLiteral("folder;closed"), 7), 0);
    EXPECT_EQ(ContentsListRowTag::Text(QVariant(3)), QStringLiteral("3"));
    EXPECT_EQ(ContentsListRowTag::Text(QVariant()), QString());
}

namespace {

// A sidebar of accounts as the main window lays it out: names and bold
// balances sharing the width, one row for each name and balance given.
void showBalances(ContentsList &list, const QSize &size, const QList<std::pair<QString, QString>> &accounts)
{
    Preferences::GridFontSize = 12;
    list.resize(size);
    list.SetColumnCount(2);
    list.SetColumnAlignment(1, Qt::AlignRight);
    list.SetRelativeColumnWidths(QStringLiteral("65%,35%"));
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        // Account numbers in the tags count from 1, while rows count from 0.
        const int row = list.AddContentsRow(accounts[i].first, ContentsListRowTag::Account(int(i) + 1), QString(), false);
        list.SetCell(row, 1, accounts[i].second);
        list.SetCellStyle(row, 1, true, false);
    }
    list.show();
}

} // namespace

TEST(ContentsListLook, BalanceColourFollowsTheSign)
{
    ContentsList list;
    showBalances(list, {300, 200},
                 {{QStringLiteral("Visa"), QStringLiteral("$ -300.00")}, {QStringLiteral("Cash"), QStringLiteral("$ 40.00")}});
    // The picture is read with the cell's own coordinates below, which presumes one image pixel
    // for each logical pixel.
    const QImage shot = list.viewport()->grab().toImage();

    // Counts exact matches only. Smoothed glyph edges blend into other shades, so a figure is
    // taken to be drawn in a colour when at least one pixel has it in full, and the opposite
    // colour must not occur at all.
    auto pixelsOf = [&](int row, const QColor &colour) {
        const QRect cell = list.visualRect(list.Model()->index(row, 1));
        int found = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y) {
            for (int x = cell.left(); x <= cell.right(); ++x)
                found += QColor(shot.pixel(x, y)) == colour ? 1 : 0;
        }
        return found;
    };
    const QColor withdrawal(128, 0, 0);
    const QColor deposit(0, 128, 128);
    EXPECT_GT(pixelsOf(0, withdrawal), 0);
    EXPECT_EQ(pixelsOf(0, deposit), 0);
    EXPECT_GT(pixelsOf(1, deposit), 0);
    EXPECT_EQ(pixelsOf(1, withdrawal), 0);
}

namespace {

// Sidebar rows kept in a row store, which counts how often a balance is read.
class CountedBalances final : public ListRowStore
{
public:
    ListCell MakeCell(int record, int column) const override
    {
        ListCell cell;
        if (column == 1) {
            // Each reading of column 1 is counted, whoever asks for it: painting as well as
            // measuring.
            ++balanceReads;
            cell.text = QStringLiteral("$ 1,234,567.89");
        } else {
            cell.text = QStringLiteral("Account %1").arg(record);
        }
        return cell;
    }
    void Clear() override {}

    // Mutable because MakeCell is const.
    mutable int balanceReads = 0;
};

} // namespace

// A change of size keeps the width the figures were measured at; new figures
// or a larger text are measured again, and show whole.
TEST(ContentsListLook, TheBalanceColumnIsMeasuredWhenItsFiguresOrTextSizeChange)
{
    QWidget window;
    auto *list = new ContentsList(&window);
    list->SetColumnCount(2);
    list->SetRelativeColumnWidths(QStringLiteral("65%,35%"));
    const auto balances = std::make_shared<CountedBalances>();
    // The store is shared with the model, so the test can go on reading and resetting the counter.
    list->Model()->SetRowStore(balances);
    for (int record = 0; record < 40; ++record) {
        // A row carries just its record number; the store makes the text when a cell is asked for.
        ListRow row;
        row.record = record;
        list->Model()->AddRow(row);
    }
    window.resize(400, 600);
    list->setGeometry(0, 0, 200, 600);
    window.show();
    list->HasCustomTextSize = true;
    list->CustomTextSize = 12;
    list->FitBalanceColumn();
    QApplication::processEvents();

    // Repeats the measure from outside: bold text two pixels smaller than CustomTextSize, with 8
    // pixels of the column kept off for margins. At size 12 the figures are measured at 10 pixels,
    // at size 16 at 14.
    const auto showsWhole = [&list](const QString &text) {
        QFont font = list->font();
        font.setPixelSize(list->CustomTextSize - 2);
        font.setBold(true);
        return list->columnWidth(1) - 8 >= QFontMetrics(font).horizontalAdvance(text);
    };
    EXPECT_TRUE(showsWhole(QStringLiteral("$ 1,234,567.89")));

    // Resized without painting in between: only the measuring reads balances.
    balances->balanceReads = 0;
    // Narrower, wider, then narrowest. At 150 a plain 35% share would be about 52 pixels, so the
    // column has to hold on to its measured width instead of following the share.
    for (const int width : {170, 260, 150}) {
        list->setGeometry(0, 0, width, 600);
        EXPECT_TRUE(showsWhole(QStringLiteral("$ 1,234,567.89"))) << width;
    }
    EXPECT_EQ(balances->balanceReads, 0);

    list->SetCell(5, 1, QStringLiteral("$ 98,765,432,100.00"));
    // Each geometry differs from the one before it, since setting an equal one would cause no
    // resize and the column would not be fitted.
    list->setGeometry(0, 0, 160, 600);
    EXPECT_TRUE(showsWhole(QStringLiteral("$ 98,765,432,100.00")));

    // No cell is written here, so the remembered width has to be given up because of the text size
    // alone.
    list->CustomTextSize = 16;
    list->setGeometry(0, 0, 240, 600);
    EXPECT_TRUE(showsWhole(QStringLiteral("$ 98,765,432,100.00")));
}

// A refresh that writes every balance again, most of them as they were,
// draws again only what changed: a figure wider than its share of the width
// has its column set once, to the width it ends at, and an unchanged cell is
// not written.
TEST(ContentsListLook, ARefreshOfUnchangedBalancesMovesNoColumnAndDrawsNoCell)
{
    const QStringList figures{QStringLiteral("$ 1,234,567,890.00"), QStringLiteral("$ 40.00")};
    ContentsList list;
    showBalances(list, {220, 300}, {{QStringLiteral("Checking"), figures[0]}, {QStringLiteral("Cash"), figures[1]}});
    auto refresh = [&] {
        for (int row = 0; row < figures.size(); ++row) {
            list.SetCell(row, 1, figures[row]);
            list.SetCellStyle(row, 1, true, false);
        }
        list.FitBalanceColumn();
    };
    // The first pass and the events after it bring the widths to rest, so that the values recorded
    // next are final ones.
    refresh();
    QApplication::processEvents();
    const int nameWidth = list.columnWidth(0);
    const int figureWidth = list.columnWidth(1);
    // Makes sure the hard case is under test: 35% of 220 is 77 pixels, and the figure needs more.
    // A figure that fitted its share would leave the column still for a trivial reason.
    ASSERT_GT(figureWidth, list.ShareWidth(QStringLiteral("65%,35%"), 1));

    // The spies catch a column set to its share and then back again, which comparing the widths
    // before and after would miss.
    QSignalSpy resized(list.horizontalHeader(), &QHeaderView::sectionResized);
    QSignalSpy written(list.Model(), &QAbstractItemModel::dataChanged);
    refresh();
    EXPECT_EQ(resized.count(), 0);
    EXPECT_EQ(written.count(), 0);
    EXPECT_EQ(list.columnWidth(0), nameWidth);
    EXPECT_EQ(list.columnWidth(1), figureWidth);

    // A changed figure is written, and only its cell.
    list.SetCell(1, 1, QStringLiteral("$ 41.00"));
    ASSERT_EQ(written.count(), 1);
    // The first argument of dataChanged is the top-left index of the change.
    EXPECT_EQ(written.first().at(0).value<QModelIndex>(), list.Model()->index(1, 1));
}
