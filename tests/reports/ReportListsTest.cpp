// The summary and details lists and the pie chart over a small data file.
#include "reports/PieChart.h"
#include "reports/ReportLists.h"

#include "StoreFixture.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QLabel>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPainter>
#include <QPicture>

using namespace Reporting;

namespace {

// A device that keeps the texts a picture draws on it where they can be seen:
// inside the device and inside the clip in force when each is drawn.
class SeenTexts : public QPaintDevice
{
public:
    // The engine receives the device's address while the device is still being built, because
    // m_engine is declared before m_size. Its constructor may therefore only store the pointer;
    // the size is first read when a text is drawn.
    SeenTexts(int width, int height) : m_engine(this), m_size(width, height) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    // The texts seen, top to bottom and left to right.
    QString read() const
    {
        // Sorting a copy leaves the engine's drawing order alone. Points are whole pixels and
        // texts share a line only when their y is equal: texts at (50,10), (5,20) and (10,10) are
        // read as (10,10), (50,10), (5,20).
        auto lines = m_engine.seen;
        std::sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
        QStringList texts;
        for (const auto &line : lines)
            texts << line.second;
        return texts.join(QLatin1Char(' '));
    }

protected:
    // Logical and physical resolution are both 96 dpi and the pixel ratio is 1, so one device unit
    // is one pixel and positions can be compared with the width and height directly.
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        // Qt expects this ratio as an integer multiplied by a fixed scale, so handing back the
        // bare scale means a ratio of exactly 1.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 1;
        }
    }

private:
    struct Engine : QPaintEngine
    {
        explicit Engine(SeenTexts *device) : device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        Type type() const override { return User; }
        // Only the parts flagged as dirty are read; the others keep their values from earlier
        // updates. The enabled flag comes before region and path, so a clip set in the same update
        // has the last word on clipOn.
        void updateState(const QPaintEngineState &state) override
        {
            if (state.state() & DirtyTransform)
                transform = state.transform();
            if (state.state() & DirtyClipEnabled)
                clipOn = state.isClipEnabled();
            if (state.state() & DirtyClipRegion) {
                // The clip is mapped to device coordinates with the transform in force now, since
                // that may change before a text is tested against it. NoClip leaves an empty
                // region, which would hide every text if clipOn were not cleared with it.
                clip = state.clipOperation() == Qt::NoClip ? QRegion() : state.transform().map(state.clipRegion());
                clipOn = state.clipOperation() != Qt::NoClip;
            }
            if (state.state() & DirtyClipPath) {
                // A path clip is kept as its bounding rectangle, rounded outward to whole pixels.
                clip = QRegion(state.transform().map(state.clipPath()).boundingRect().toAlignedRect());
                clipOn = state.clipOperation() != Qt::NoClip;
            }
        }
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        // A text is judged by its starting point alone, mapped to device pixels. On a 615 by 439
        // device a start at (614,438) counts and one at (615,438) does not. Without an active clip
        // only the device's edges matter.
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            const QPoint p = transform.map(at).toPoint();
            if (QRect(QPoint(0, 0), device->m_size).contains(p) && (!clipOn || clip.contains(p)))
                seen.append({p, item.text()});
        }
        SeenTexts *device;
        QTransform transform;
        QRegion clip;
        bool clipOn = false;
        // Grows for as long as the engine lives, as begin() does not clear it, so each picture to
        // be read needs a device of its own.
        QList<std::pair<QPoint, QString>> seen;
    };
    // Mutable because paintEngine() is const in Qt's interface yet must return a pointer through
    // which the painter changes the engine.
    mutable Engine m_engine;
    QSize m_size;
};

// Small set of transactions behind the expected figures. February holds fuel of 40, 20 and a split
// line of 20, which makes 80, and food of 30 from the same split; January holds food of 15 and pay
// of 1000.
class ReportLists : public NewDataFile
{
protected:
    void SetUp() override
    {
        NewDataFile::SetUp();
        // With neither prefix nor suffix on the base currency, the expected amounts can be written
        // as plain numbers such as -80.00.
        exec(QStringLiteral("UPDATE Currencies SET Prefix = NULL, Suffix = NULL WHERE BaseCurrency = 1"));
        checking = givenAccount(QStringLiteral("Checking"));
        auto_ = givenCategory(QStringLiteral("AutoX"));
        fuel = givenCategory(QStringLiteral("Fuel"), auto_);
        food = givenCategory(QStringLiteral("FoodX"));
        pay = givenCategory(QStringLiteral("PayX"), -1, false);
        shell = givenPayee(QStringLiteral("Shell"));
        market = givenPayee(QStringLiteral("Market"));
        // The later date goes in first, so a list in date order cannot get that order from the
        // order of insertion.
        add(fuel, 40.0, {}, shell, "2024-02-09");
        add(fuel, 20.0, {}, shell, "2024-02-02");
        add(food, 15.0, {}, market, "2024-01-05");
        add(pay, {}, 1000.0, {}, "2024-01-31");
        // The split transaction has no category of its own; its two lines carry them, and 30 and
        // 20 add up to its 50.
        const int split = add({}, 50.0, {}, market, "2024-02-05");
        givenSplit(split, food, 30.0, {});
        givenSplit(split, fuel, 20.0, {});
    }
    // Books one transaction on the checking account and returns its ID, which givenSplit needs. An
    // empty variant stands for a column without a value, as in the withdrawal of a deposit.
    int add(QVariant category, QVariant w, QVariant d, QVariant payee, const char *date)
    {
        Tx t;
        t.account = checking;
        t.category = category;
        t.withdrawal = w;
        t.deposit = d;
        t.date = QString::fromLatin1(date);
        const int id = givenTransaction(t);
        // The payee is not part of what givenTransaction is handed here, so it is written once the
        // row has an ID.
        exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {payee, id});
        return id;
    }
    QList<int> cats() const { return {0, auto_, fuel, food, pay}; }
    static QStringList row(const ThemedListBox &l, int r)
    {
        QStringList cells;
        for (int c = 0; c < l.ColumnCount(); ++c)
            cells << l.Cell(r, c);
        return cells;
    }

    // Each entry is a first and a last day joined by a colon. Their order is the order of the
    // month columns, so February stands before January.
    const QStringList ranges{QStringLiteral("2024-02-01:2024-02-29"), QStringLiteral("2024-01-01:2024-01-31")};
    int checking = 0, auto_ = 0, fuel = 0, food = 0, pay = 0, shell = 0, market = 0;
    ThemedListBox list;
    QLabel heading;
};

TEST_F(ReportLists, SummaryHasMonthColumnsTagsAndTotals)
{
    CashFlowReport(*db, list, heading, ranges, SubtotalCategory, {0, checking}, {0}, cats(), false);
    ASSERT_EQ(list.ColumnCount(), 3);
    EXPECT_EQ(list.Model()->Heading(0), "Category");
    EXPECT_EQ(list.Model()->Heading(1), "2/2024");
    EXPECT_EQ(list.Model()->Heading(2), "1/2024");
    ASSERT_EQ(list.RowCount(), 3);
    // 40 + 20 from two transactions and 20 from the split line.
    EXPECT_EQ(row(list, 0), (QStringList{"AutoX:Fuel", "-80.00", ""}));
    EXPECT_EQ(row(list, 1), (QStringList{"FoodX", "-30.00", "-15.00"}));
    EXPECT_EQ(row(list, 2), (QStringList{"PayX", "", "1,000.00"}));
    EXPECT_EQ(list.RowTag(0).toString(), QStringLiteral("category:%1").arg(fuel));
    // Expenses are 80 + 30 + 15 = 125, and 1000 - 125 leaves 875.
    EXPECT_EQ(heading.text(), "Income: 1,000.00 | Expenses: -125.00 | Difference: 875.00");

    // Grouped by parent, Fuel's 80 moves up to AutoX, and the tag names the parent's ID instead of
    // the category's.
    CashFlowReport(*db, list, heading, ranges, SubtotalParentCategory, {checking}, {0}, cats(), false);
    EXPECT_EQ(row(list, 0), (QStringList{"AutoX", "-80.00", ""}));
    EXPECT_EQ(list.RowTag(0).toString(), QStringLiteral("parent:%1").arg(auto_));

    // The payee filter keeps Shell's 40 and 20 only; the split's fuel line was bought at Market
    // and drops out, hence 60 and not 80.
    CashFlowReport(*db, list, heading, ranges, SubtotalPayee, {checking}, {shell}, cats(), false);
    EXPECT_EQ(list.Model()->Heading(0), "Payee");
    ASSERT_EQ(list.RowCount(), 1);
    EXPECT_EQ(row(list, 0), (QStringList{"Shell", "-60.00", ""}));
    EXPECT_EQ(list.RowTag(0).toString(), QStringLiteral("payee:%1").arg(shell));
}

TEST_F(ReportLists, DetailsGroupInDateOrderWithSubtotals)
{
    CashFlowDetailReport(*db, list, heading, ranges, SubtotalCategory, {checking}, {0}, {fuel}, {});
    ASSERT_EQ(list.ColumnCount(), 5);
    EXPECT_EQ(list.Model()->Heading(4), "Account");
    ASSERT_EQ(list.RowCount(), 5);
    // Expected order is 2 February (20), 5 February (20), 9 February (40), then the subtotal of 80
    // and an empty row that closes the group.
    EXPECT_EQ(list.Cell(0, 2), "-20.00");
    EXPECT_EQ(list.Cell(0, 3), "Shell");
    EXPECT_EQ(list.Cell(0, 4), "Checking");
    EXPECT_EQ(list.Cell(1, 2), "-20.00"); // the split line, 5 February
    EXPECT_EQ(list.Cell(1, 3), "Market");
    EXPECT_EQ(list.Cell(1, 4), "Checking");
    EXPECT_EQ(list.Cell(2, 2), "-40.00");
    EXPECT_EQ(row(list, 3), (QStringList{"", "", "-80.00", "", ""}));
    // Subtotal rows carry no tag, which is how they are told from rows that stand for a
    // transaction.
    EXPECT_FALSE(list.RowTag(3).isValid());
    EXPECT_EQ(row(list, 4), (QStringList{"", "", "", "", ""}));
    EXPECT_TRUE(list.RowTag(0).isValid());

    CashFlowDetailReport(*db, list, heading, ranges, SubtotalPayee, {checking}, {0}, cats(), {});
    EXPECT_EQ(list.ColumnCount(), 4);
    EXPECT_EQ(list.Model()->Heading(0), "Payee");
    EXPECT_EQ(list.Model()->Heading(3), "Account");
}

TEST_F(ReportLists, DetailsTellOnePayeesRowsInTwoAccountsApart)
{
    const int card = givenAccount(QStringLiteral("Card"), 1);
    Tx t;
    t.account = card;
    t.category = fuel;
    t.withdrawal = 20.0;
    t.date = QStringLiteral("2024-02-01");
    const int onCard = givenTransaction(t);
    exec(QStringLiteral("UPDATE Transactions SET PayeeID = ? WHERE ID = ?"), {shell, onCard});

    CashFlowDetailReport(*db, list, heading, ranges, SubtotalPayee, {checking, card}, {shell}, cats(), {});
    QStringList accounts;
    for (int r = 0; r < list.RowCount(); ++r) {
        // Skips the subtotal and spacer rows, which have no valid tag.
        if (list.RowTag(r).isValid())
            accounts << list.Cell(r, 3);
    }
    // Once sorted, first and last show that both accounts occur, whatever order the report lists
    // them in.
    accounts.sort();
    EXPECT_EQ(accounts.first(), "Card");
    EXPECT_EQ(accounts.last(), "Checking");
}

TEST_F(ReportLists, PieShowsSpendingAndLeavesNetIncomeOut)
{
    // Food's 500 back outweighs its 30 + 15 spent by 455. Less the 80 for fuel, that is the 375
    // expected in the heading, while the pie is left with fuel alone.
    add(food, {}, 500.0, market, "2024-02-20"); // food now has net income
    std::unique_ptr<QPicture> picture;
    ExpensesChart(*db, picture, 615, 439, heading, ranges, SubtotalCategory, {checking}, {0}, cats());
    ASSERT_TRUE(picture);
    EXPECT_EQ(PieChartSectorIds, QList<int>{fuel});
    // The heading carries the engine's expense total with its sign, as the
    // cash-flow summary does: here the refunds outweigh the spending.
    EXPECT_EQ(heading.text(), "Expenses: 375.00");
    ASSERT_EQ(mPieChartPolys.size(), 1);
    // The centre of the pie belongs to the one sector.
    EXPECT_EQ(FindPieChartSector(308, 220), 0);
    EXPECT_EQ(FindPieChartSector(2, 2), -1);

    // Nothing to draw: the picture and heading stay, the ids empty.
    heading.setText(QStringLiteral("before"));
    // No transaction falls in January 2020, so this call finds nothing to draw after one that did.
    ExpensesChart(*db, picture, 615, 439, heading, {QStringLiteral("2020-01-01:2020-01-31")}, 0, {checking}, {0},
                  cats());
    EXPECT_TRUE(PieChartSectorIds.isEmpty());
    EXPECT_EQ(heading.text(), "before");
}

// The names the pie leaves out are read from the note's start, inside the
// picture, however many there are; what finds no room ends in an ellipsis.
TEST_F(ReportLists, ThePiesNoteOfWhatItLeavesOutReadsFromItsStart)
{
    for (const int refunded : {1, 40, 150}) {
        SCOPED_TRACE(refunded);
        QList<int> categories = cats();
        QStringList names;
        for (int i = 0; i < refunded; ++i) {
            // All rounds share one data file, so the round's count is part of the name: "Refunded
            // 40.0" and "Refunded 150.0" stay distinct. The list restarts from cats(), which keeps
            // earlier rounds' categories out of the filter.
            names << QStringLiteral("Refunded %1.%2").arg(refunded).arg(i);
            categories << givenCategory(names.last());
            add(categories.last(), {}, 5.0, market, "2024-02-20");
        }
        std::unique_ptr<QPicture> picture;
        ExpensesChart(*db, picture, 615, 439, heading, ranges, SubtotalCategory, {checking}, {0}, categories);
        ASSERT_TRUE(picture);
        SeenTexts device(615, 439);
        // The temporary painter ends with this statement, so painting is finished before the
        // device is read.
        QPainter(&device).drawPicture(0, 0, *picture);
        const QString seen = device.read();
        const QString note = QStringLiteral("Not shown (no net spending): ") + names.join(QStringLiteral(", "));
        const qsizetype start = seen.indexOf(QStringLiteral("Not shown"));
        ASSERT_GE(start, 0) << seen.toStdString();
        // Everything from the note's start to the last text is compared, so the note has to be the
        // last thing read on the picture.
        const QString shown = seen.mid(start);
        // Either the whole note is there, or the last character is the ellipsis and the rest, with
        // it chopped off, is an exact beginning of the note.
        if (shown != note) {
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(note.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_GT(shown.size(), 200); // more than two lines of it
        }
    }
}

TEST(PieChartMap, ReadsRegionsAndFindsSectors)
{
    // Six areas go in, and one rectangle and three polygons are expected out. FindPieChartSector
    // takes only a point, so it answers from the map parsed before it.
    ParsePieChart(QStringLiteral("<area shape=\"rect\" coords=\"10,10,20,20\" href=\"a?x=3\">\r\n"
                                 "<area shape=\"poly\" coords=\"0,0,100,0,100,100,0,100\" "
                                 "href=\"a?sector=12&label=Food\">\n"
                                 "<area shape=\"poly\" coords=\"0,0,10,10\" href=\"a?sector=5\">\n"
                                 "<area shape=\"circle\" coords=\"1,2,3\" href=\"a?sector=9\">\n"
                                 "<area shape=\"poly\" coords=\"0,0\">\n"
                                 "<area shape=\"poly\" coords=\"200,0,300,0,300,100\" href=\"b?sector=1\">"));
    ASSERT_EQ(mPieChartRects.size(), 1);
    ASSERT_EQ(mPieChartPolys.size(), 3);
    EXPECT_EQ(FindPieChartSector(20, 20), 3);  // edge of the rectangle, before the polygon
    EXPECT_EQ(FindPieChartSector(50, 50), 12);
    // Inside the triangle (200,0), (300,0), (300,100), which at x = 290 reaches from y = 0 down to
    // 90.
    EXPECT_EQ(FindPieChartSector(290, 10), 0); // a link of another form leaves 0
    EXPECT_EQ(FindPieChartSector(500, 500), -1);

    // The layout's own map hits the sector it drew, also through the label box.
    const QList<PieSector> sectors = LayoutPie({30, 10}, {"A: 30", "B: 10"}, 400, 300);
    // Round trip: the layout is written out as a map and parsed again. The sector numbers are
    // positions in the list of values, so B's label box must give 1.
    ParsePieChart(PieChartImageMap(sectors));
    const QPointF inA = sectors[0].shape.boundingRect().center();
    EXPECT_EQ(FindPieChartSector(sectors[1].labelBox.center().x(), sectors[1].labelBox.center().y()), 1);
    // A takes 30 of 40, three quarters of the pie, so the centre of its bounding box lies near the
    // pie's middle. Only a hit is asked for, not a particular sector.
    EXPECT_GE(FindPieChartSector(qRound(inA.x()), qRound(inA.y())), 0);
}

} // namespace
