/*
 * Runs the overview page on real Qt widgets and checks what the user would see: label texts and
 * colours, list cells, calendar bars, menus, the chart and the budget bars. The fixture builds the
 * controls, fixes the clock at 15 July 2024 and gives the page a host that records its calls. A
 * test writes rows, refreshes the page or pushes a button, then reads the widgets. App,
 * Preferences, the clock and the page's menu and reminder callbacks are global, so they are set
 * for each test or cleared after it. The later tests play the chart's picture onto a recording
 * device and check how long figures are cut.
 */
#include "ui/mainwindow/OverviewPage.h"

#include "StoreFixture.h"
#include "support/ScopedLocale.h"

#include "core/App.h"
#include "core/Clock.h"
#include "platform/calendarview/CalendarView.h"
#include "prefs/Preferences.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QFrame>
#include <QLabel>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <climits>
#include <memory>

namespace {

// Supplies the balances the page shows and notes what the page asks for. A test fills balances
// before it refreshes the page, because nothing here works them out from the data file.
class RecordingHost final : public OverviewHost
{
public:
    QHash<int, Money> balances;
    int balanceRefreshes = 0;
    QList<int> detailCategories;
    QDate detailStart;
    QDate detailEnd;
    int details = 0;
    QWidget *window = nullptr;

    const QHash<int, Money> &AccountBalances() override { return balances; }
    // The request is counted and nothing else happens, so balances keeps the values the test gave
    // it.
    void RefreshBalances(bool, bool) override { ++balanceRefreshes; }
    void ShowBudgetDetails(const QList<int> &categories, const QDate &start, const QDate &end) override
    {
        // The counter lets a test see that a later action made no further call, which the kept
        // arguments alone could not show.
        ++details;
        detailCategories = categories;
        detailStart = start;
        detailEnd = end;
    }
    QWidget *HostWindow() override { return window; }
};

class OverviewPageTest : public NewDataFile
{
protected:
    void SetUp() override
    {
        // The base class has to run first, as the next line takes the data file it provides.
        NewDataFile::SetUp();
        App::MainDatabase = db;
        // These are globals that the tests change through the menus, so each test starts again
        // from the same values. A budget id of -1 means none is chosen.
        App::CurrentBudgetId = -1;
        App::BaseDecimalPlaces = 2;
        Preferences::BudgetTxRange = 1;
        // Texts such as "Due 1 day" and the months on the chart depend on today, so the clock is
        // fixed before the page is built and used.
        Clock::setFixed(QDateTime(QDate(2024, 7, 15), QTime(9, 30)));
        window = std::make_unique<QWidget>();
        window->resize(1142, 620);
        host.window = window.get();
        // Each label has its place's size, as the main window gives it.
        auto label = [this] {
            // The text "000" lets a test tell a label the page has emptied from one it never
            // touched. The width of 130 matters too, because a figure that does not fit its label
            // is cut.
            auto *made = new QLabel(QStringLiteral("000"), window.get());
            made->resize(130, 20);
            return made;
        };
        OverviewControls &c = controls;
        c.Assets = label();
        c.Debt = label();
        c.NetWorth = label();
        c.NetWorthChart = new Canvas(window.get());
        c.NetWorthChart->setGeometry(0, 0, 440, 180);
        c.RemindersRect = new RectangleControl(window.get());
        c.RemindersRect->setGeometry(600, 0, 462, 615);
        auto *frame = new QFrame(c.RemindersRect);
        // The calendar is drawn inside this frame, so it needs a real size: the reminder test
        // presses and hovers at the positions of its bars.
        frame->setGeometry(1, 77, 461, 339);
        c.ReminderCalendarFrame = frame;
        c.CalLeftBtn = new PushBevelButton(QStringLiteral("<"), frame);
        c.CalRightBtn = new PushBevelButton(QStringLiteral(">"), frame);
        c.PastDue = label();
        c.DueToday = label();
        c.Pending = label();
        c.OverviewReminderList = new ThemedListBox(window.get());
        c.OverviewReminderList->setGeometry(600, 420, 452, 185);
        c.OverviewBudgetList = new ThemedListBox(window.get());
        c.OverviewBudgetList->setGeometry(0, 420, 441, 185);
        c.OverviewBudgetList->SetHasHeading(true);
        // The list holds the addresses of the pointers inside controls, so the loop fills in the
        // fields themselves. A list of the pointers would change only copies.
        for (QLabel **summary : {&c.BudgetedIncome, &c.BudgetedExpenses, &c.ActualIncome, &c.ActualExpenses,
                                 &c.BudgetedDifference, &c.ActualDifference, &c.IncomeDifference,
                                 &c.ExpensesDifference, &c.BudgetedLabel, &c.ActualLabel})
            *summary = label();
        c.BudgetBtn = new PushBevelButton(QStringLiteral("Budget"), window.get());
        c.BudgetPeriodBtn = new PushBevelButton(QStringLiteral("Period"), window.get());
        c.ViewCalendarReminderTimer = new QTimer(window.get());
        c.ViewCalendarReminderTimer->setSingleShot(true);
        // A press or Return opens a reminder when this timer runs out. A short interval keeps the
        // tests quick, but they still have to let the event loop run before they check the result.
        c.ViewCalendarReminderTimer->setInterval(50);
        // The page gets the controls here, so they must be in place by now.
        page = std::make_unique<OverviewPage>(c, host);
        window->show();
    }
    void TearDown() override
    {
        // The page goes before the window, because deleting the window also deletes the child
        // widgets the page works with.
        page.reset();
        window.reset();
        // These callbacks are static and hold lambdas that point to this test or its local
        // variables. Left in place, they would outlive what they point to.
        OverviewPage::SetMenuChooser({});
        OverviewPage::SetReminderOpener({});
        Clock::reset();
        App::MainDatabase.reset();
    }

    int givenReminder(const QString &description, const QString &date, int account = 0, QVariant withdrawal = {})
    {
        // An account other than 0 also makes this a transaction reminder, so the two columns
        // cannot disagree.
        exec(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, AccountID, "
                            "Withdrawal) VALUES (?, ?, ?, ?, ?)"),
             {description, date, account != 0, account, withdrawal});
        return static_cast<int>(db->LastRowId());
    }
    // Picks the menu item of this text; records the items offered.
    void pick(const QString &text)
    {
        // The returned index is -1 when the text is not among the items, and the page takes that
        // as a dismissed menu. The text is copied into the lambda, since the menu opens after this
        // function has returned.
        OverviewPage::SetMenuChooser([this, text](QWidget *, const QStringList &items, int checked) {
            offered = items;
            checkedIndex = checked;
            return static_cast<int>(items.indexOf(text));
        });
    }

    // Members are destroyed in reverse order, so the page goes first, then the window and last the
    // host it calls.
    RecordingHost host;
    OverviewControls controls;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<OverviewPage> page;
    QStringList offered;
    // The start value -2 differs from -1, which the page passes when no item is checked, so a menu
    // that never opened can be told apart.
    int checkedIndex = -2;
};

} // namespace

TEST_F(OverviewPageTest, RemindersCountsListAndCalendar)
{
    const int bank = givenAccount(QStringLiteral("Checking"));
    givenReminder(QStringLiteral("Rent"), QStringLiteral("2024-07-14"), bank, 25.0);
    givenReminder(QStringLiteral("Call mum"), QStringLiteral("2024-07-15"));
    givenReminder(QStringLiteral("Gym"), QStringLiteral("2024-07-16"));
    givenReminder(QStringLiteral("Insurance"), QStringLiteral("2024-07-18"), bank, 10.0);
    page->UpdateOverviewPage();

    EXPECT_EQ(controls.PastDue->text(), QStringLiteral("1 past due"));
    EXPECT_EQ(controls.DueToday->text(), QStringLiteral("1 due today"));
    EXPECT_EQ(controls.Pending->text(), QStringLiteral("2 pending"));
    // In this list column 0 holds the status, 2 the amount, 3 the description and 4 the account.
    ThemedListBox *list = controls.OverviewReminderList;
    ASSERT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("Past due 1 day"));
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral("$ -25.00"));
    EXPECT_EQ(list->Cell(0, 4), QStringLiteral("Checking"));
    EXPECT_EQ(list->Cell(1, 0), QStringLiteral("Due today"));
    // A reminder without an amount leaves its cell empty instead of showing a zero.
    EXPECT_TRUE(list->Cell(1, 2).isEmpty());
    EXPECT_EQ(list->Cell(2, 0), QStringLiteral("Due 1 day"));
    EXPECT_EQ(list->Cell(3, 0), QStringLiteral("Due 3 days"));

    // The calendar shows the earliest reminder's month, one bar per reminder;
    // a press on a bar opens that reminder through the timer.
    CalendarView *calendar = page->Calendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->DisplayDate(), QDate(2024, 7, 14));
    const QList<CalendarEvent> events = calendar->GetEvents();
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[0].Location, QStringLiteral("$ -25.00"));
    EXPECT_TRUE(events[1].Location.isEmpty());
    const CalendarEvent &rent = events[0];
    // A bar has a place only once it has been laid out. If its width were 0, the presses below
    // would have nothing to hit.
    ASSERT_GT(rent.DrawW, 0);
    QList<int> opened;
    OverviewPage::SetReminderOpener([&](int id) {
        opened << id;
        // Returning false tells the page that nothing was recorded. The test further down returns
        // true and expects a refresh of the balances.
        return false;
    });
    page->ReminderCalendar_Pressed(QPoint(static_cast<int>(rent.DrawX), rent.DrawY), Qt::LeftButton);
    // Both buttons count as a press on the bar. No events are handled between the two calls, so
    // the timer cannot have run out after the first.
    page->ReminderCalendar_Pressed(QPoint(static_cast<int>(rent.DrawX) + 1, rent.DrawY + 1), Qt::RightButton);
    // The id is set by the press itself, before the timer opens anything.
    EXPECT_EQ(page->ReminderIdToOpen(), rent.ID.toInt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], rent.ID.toInt());

    // Hovering shows the title and amount once; off the bars it goes.
    page->ReminderCalendar_Hover(QPoint(static_cast<int>(rent.DrawX) + 2, rent.DrawY + 2), QPoint(10, 10));
    EXPECT_EQ(page->CalendarTooltipText(), QStringLiteral("Rent: $ -25.00"));
    page->ReminderCalendar_Hover(QPoint(1, 1), QPoint(1, 1));
    EXPECT_TRUE(page->CalendarTooltipText().isEmpty());
}

// An undated reminder still appears in the list and in the pending count, but it has no day to be
// drawn on. It must not decide the month shown either, which comes from the dated "Gym".
TEST_F(OverviewPageTest, AReminderWithoutADateIsListedLastAndDrawnNowhere)
{
    exec(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate) VALUES ('Someday', NULL)"));
    givenReminder(QStringLiteral("Gym"), QStringLiteral("2024-07-16"));
    page->UpdateOverviewPage();
    ThemedListBox *list = controls.OverviewReminderList;
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Cell(1, 3), QStringLiteral("Someday"));
    EXPECT_EQ(list->Cell(1, 0), QStringLiteral("Pending"));
    EXPECT_EQ(controls.Pending->text(), QStringLiteral("2 pending"));
    const QList<CalendarEvent> events = page->Calendar()->GetEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].Title, QStringLiteral("Gym"));
    EXPECT_EQ(page->Calendar()->DisplayDate(), QDate(2024, 7, 16));
}

TEST_F(OverviewPageTest, RecordingATransactionReminderRefreshesBalancesAndPage)
{
    const int bank = givenAccount(QStringLiteral("Checking"));
    const int id = givenReminder(QStringLiteral("Rent"), QStringLiteral("2024-07-14"), bank, 25.0);
    page->UpdateOverviewPage();
    // The callback acts as the dialog would: it moves the reminder on by a month and returns true
    // to say that a transaction was recorded.
    OverviewPage::SetReminderOpener([this](int reminder) {
        exec(QStringLiteral("UPDATE Reminders SET ReminderDate = '2024-08-14' WHERE ID = ?"), {reminder});
        return true;
    });
    // Return acts on the selected row, so one has to be selected first.
    controls.OverviewReminderList->SetListIndex(0);
    QTest::keyClick(controls.OverviewReminderList, Qt::Key_Return);
    EXPECT_EQ(page->ReminderIdToOpen(), id);
    // Opening goes through the timer, so the test waits for it. By the end of the wait the page
    // itself must be up to date as well, without a call to UpdateOverviewPage from here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.balanceRefreshes == 1; }));
    EXPECT_EQ(controls.PastDue->text(), QStringLiteral("0 past due"));
    // From 15 July there are 16 days to the end of the month and 14 more to 14 August, 30
    // together.
    EXPECT_EQ(controls.OverviewReminderList->Cell(0, 0), QStringLiteral("Due 30 days"));
}

TEST_F(OverviewPageTest, TotalsAndColours)
{
    const int bank = givenAccount(QStringLiteral("Bank"), 0, 1000.0);
    const int card = givenAccount(QStringLiteral("Card"), 1, -250.0);
    // The totals come from the host's balances, so the hash must be filled as well as the
    // accounts.
    host.balances = {{bank, Money::fromDouble(1000)}, {card, Money::fromDouble(-250)}};
    page->UpdateOverviewPage();
    EXPECT_EQ(controls.Assets->text(), QStringLiteral("$ 1,000.00"));
    EXPECT_EQ(controls.Debt->text(), QStringLiteral("$ -250.00"));
    EXPECT_EQ(controls.NetWorth->text(), QStringLiteral("$ 750.00"));
    const QColor deposit(Preferences::Red(Preferences::DepositColor), Preferences::Green(Preferences::DepositColor),
                         Preferences::Blue(Preferences::DepositColor));
    const QColor withdrawal(Preferences::Red(Preferences::WithdrawalColor),
                            Preferences::Green(Preferences::WithdrawalColor),
                            Preferences::Blue(Preferences::WithdrawalColor));
    // The sign of a figure picks its colour: the deposit colour for the positive assets, the
    // withdrawal colour for the negative debt.
    EXPECT_EQ(controls.Assets->palette().color(QPalette::WindowText), deposit);
    EXPECT_EQ(controls.Debt->palette().color(QPalette::WindowText), withdrawal);
    EXPECT_EQ(controls.BudgetedLabel->palette().color(QPalette::WindowText), QColor(179, 179, 179));
    // No budget chosen: the eight summary figures stay empty, no "000".
    for (QLabel *summary : {controls.BudgetedIncome, controls.BudgetedExpenses, controls.ActualIncome,
                            controls.ActualExpenses, controls.IncomeDifference, controls.ExpensesDifference,
                            controls.BudgetedDifference, controls.ActualDifference})
        EXPECT_EQ(summary->text(), QString()) << summary->objectName().toStdString();
    // The chart is drawn once per refresh and resizing draws it again.
    ASSERT_NE(page->ChartPicture(), nullptr);
    EXPECT_EQ(page->ChartLabels().size(), 7);
    EXPECT_EQ(page->ChartLabels().last(), QStringLiteral("Jul"));
    // A resize draws the kept trend again without reading the data file.
    App::MainDatabase.reset();
    // With the data file released, a redraw that tried to read it would have nothing to read from.
    // The new width must show in the picture while the labels stay the same.
    controls.NetWorthChart->resize(600, 200);
    page->RedrawNetWorthChart();
    EXPECT_EQ(page->ChartPicture()->boundingRect().width(), 600);
    EXPECT_EQ(page->ChartLabels().last(), QStringLiteral("Jul"));
}

TEST_F(OverviewPageTest, BudgetMenusListAndDrillDown)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int groceries = givenCategory(QStringLiteral("Groceries"));
    exec(QStringLiteral("INSERT INTO Budgets (Name, UnbudgetedExpenses) VALUES ('groceries plan', 0), "
                        "('Annual', 0), ('base', 0)"));
    // One statement inserts three budgets, so the id is looked up by name instead of being taken
    // from the last row.
    const int annual = scalar(QStringLiteral("SELECT ID FROM Budgets WHERE Name = 'Annual'")).toInt();
    exec(QStringLiteral("INSERT INTO BudgetItems (BudgetID, CategoryID, Amount) VALUES (?, ?, 500)"),
         {annual, groceries});
    for (const double amount : {300.0, 20.0}) {
        Tx tx;
        tx.account = bank;
        tx.category = groceries;
        tx.withdrawal = amount;
        tx.date = QStringLiteral("2024-07-05");
        givenTransaction(tx);
    }

    pick(QStringLiteral("Annual"));
    controls.BudgetBtn->Push();
    // The menu is expected in order of name, although the budgets were inserted in another order.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Annual"), QStringLiteral("base"), QStringLiteral("groceries plan")}));
    EXPECT_EQ(checkedIndex, -1);
    EXPECT_EQ(App::CurrentBudgetId, annual);
    ThemedListBox *list = controls.OverviewBudgetList;
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("Groceries"));
    EXPECT_EQ(list->Cell(0, 1), QStringLiteral("$ -500.00"));
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral("$ -320.00"));
    // The purchases of 300 and 20 make -320, and against a budget of -500 that leaves 180.
    EXPECT_EQ(list->Cell(0, 3), QStringLiteral("$ 180.00"));
    EXPECT_EQ(controls.ActualExpenses->text(), QStringLiteral("$ -320.00"));
    EXPECT_EQ(controls.ExpensesDifference->text(), QStringLiteral("$ 180.00"));
    // This figure is budgeted income plus budgeted expenses, 0 - 500, as the budget has no income
    // line.
    EXPECT_EQ(controls.BudgetedDifference->text(), QStringLiteral("$ -500.00"));

    // Last month holds nothing; the period menu checks the kind in force.
    pick(QStringLiteral("Last Month"));
    controls.BudgetPeriodBtn->Push();
    EXPECT_EQ(offered, OverviewPage::PeriodMenuItems());
    // The checked index is the state before the choice: 0 for the period the fixture set. Only the
    // next opening of the menu shows index 1 for "Last Month".
    EXPECT_EQ(checkedIndex, 0);
    EXPECT_EQ(Preferences::BudgetTxRange, 5);
    // Both purchases are in July, so June has no actual spending, but the budget line itself stays
    // in the list.
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral("$ 0.00"));
    pick(QString()); // dismissed: nothing changes
    controls.BudgetPeriodBtn->Push();
    EXPECT_EQ(checkedIndex, 1);
    EXPECT_EQ(Preferences::BudgetTxRange, 5);
    pick(QStringLiteral("This Month"));
    controls.BudgetPeriodBtn->Push();

    // Return on a row drills down to its categories over this month.
    list->SetListIndex(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(host.details, 1);
    EXPECT_EQ(host.detailCategories, QList<int>{groceries});
    EXPECT_EQ(host.detailStart, QDate(2024, 7, 1));
    EXPECT_EQ(host.detailEnd, QDate(2024, 7, 31));
    list->SetListIndex(-1);
    page->OverviewBudgetList_DoubleClick();
    // With no row selected a double click must do nothing, so the count is still the 1 from the
    // Return key.
    EXPECT_EQ(host.details, 1);
}

TEST_F(OverviewPageTest, BudgetMenuWithoutBudgetsTellsTheUser)
{
    // A chooser is installed although no menu is expected: if the page did open one, offered would
    // no longer be empty.
    pick(QStringLiteral("x"));
    controls.BudgetBtn->Push();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("You have not yet added a budget. To do this, please click on "
                                                     "the 'Configuration' section on the left."));
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(App::CurrentBudgetId, -1);
}

namespace {

// Records the texts a picture draws, each with its place and width on the
// picture, by playing the picture onto a device that keeps them.
class TextRecorder final : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        // The place is in the picture's pixels, after the painter's transform, so it can be
        // compared with the size of the chart.
        QRectF place;
    };
    explicit TextRecorder(QSize size) : m_size(size) {}
    QList<Text> Record(const QPicture &picture)
    {
        // QPicture::play is not a const method, so a copy is played. The engine does not clear its
        // texts, so a second call on the same recorder would return the earlier ones as well.
        QPicture played = picture;
        QPainter painter(this);
        played.play(&painter);
        painter.end();
        return m_engine.texts;
    }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            // QPicture scales its drawing when the device has another resolution than the one it
            // was recorded for. Taking the resolution from a plain QImage gives Qt's default, so
            // the places come out unscaled.
            return QImage(1, 1, QImage::Format_ARGB32).logicalDpiX();
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmWidthMM:
            // The factor 254 / 960 is 25.4 mm per inch over 96 dots per inch. Multiplying first
            // keeps the integer division from giving zero: a width of 440 becomes 116.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            break; // newer Qt asks more (the exact pixel ratio in two halves); 0 leaves it to the ones above
        }
        return 0;
    }

private:
    class Engine final : public QPaintEngine
    {
    public:
        // Claiming all features makes QPainter hand over the transform and the texts as they are,
        // instead of working them out itself and sending simpler shapes.
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &state) override
        {
            // The painter reports only what has changed, so the transform is taken when its flag
            // is set and kept for the texts that follow.
            if (state.state() & DirtyTransform)
                m_transform = state.transform();
        }
        // Only texts are kept.
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawLines(const QLine *, int) override {}
        void drawRects(const QRectF *, int) override {}
        void drawRects(const QRect *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawPoints(const QPointF *, int) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawTextItem(const QPointF &point, const QTextItem &item) override
        {
            const QFontMetricsF metrics(item.font());
            // The point given is the left end of the baseline, not a corner. The box therefore
            // starts one ascent higher and is as wide as the text's advance.
            const QRectF box(point.x(), point.y() - metrics.ascent(), metrics.horizontalAdvance(item.text()),
                             metrics.height());
            texts << Text{item.text(), m_transform.mapRect(box)};
        }
        Type type() const override { return User; }
        QList<Text> texts;

    private:
        QTransform m_transform;
    };
    QSize m_size;
    // paintEngine is const but must return a pointer through which the painter can change the
    // engine, hence mutable.
    mutable Engine m_engine;
};

// A figure is shown whole, or as much as fits ending in "…" with the whole
// figure as the label's tool tip; either way the text fits the label.
void expectWholeOrMarked(const QLabel *label, const QString &whole)
{
    const QString shown = label->text();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width()) << shown.toStdString();
    if (shown == whole) {
        // A tool tip is expected only on a figure that was cut, so one left over from an earlier,
        // longer figure counts as an error.
        EXPECT_TRUE(label->toolTip().isEmpty());
        return;
    }
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    // Without its last character, the mark, the text must be the beginning of the whole figure, so
    // digits are dropped only at the end.
    EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_EQ(label->toolTip(), whole);
}

} // namespace

// A net worth of minus ten million under a German locale: the chart draws
// every text inside its picture, the axis labels whole with their signs.
TEST_F(OverviewPageTest, TheChartDrawsEightDigitNegativeAxisLabelsWhole)
{
    // The locale has to be in place before the refresh, since the page formats its figures and
    // axis labels then.
    const ScopedLocale german(ScopedLocale::German());
    const int bank = givenAccount(QStringLiteral("Bank"), 0, 12345678.90);
    const int card = givenAccount(QStringLiteral("Card"), 1, -22907487.70);
    host.balances = {{bank, Money::fromDouble(12345678.90)}, {card, Money::fromDouble(-22907487.70)}};
    page->UpdateOverviewPage();
    ASSERT_NE(page->ChartPicture(), nullptr);
    const QSize size = controls.NetWorthChart->size();
    const QList<TextRecorder::Text> texts = TextRecorder(size).Record(*page->ChartPicture());
    QStringList drawn;
    for (const TextRecorder::Text &text : texts) {
        drawn << text.text;
        EXPECT_GE(text.place.left(), 0.0) << text.text.toStdString();
        EXPECT_LE(text.place.right(), size.width()) << text.text.toStdString();
    }
    // Steps of ten million from -30 to 20 million take in both the debt of about -22.9 million and
    // the assets of about 12.3 million.
    for (const char *label : {"-30.000.000", "-20.000.000", "-10.000.000", "0", "10.000.000", "20.000.000"})
        EXPECT_TRUE(drawn.contains(QString::fromLatin1(label))) << label << " in " << drawn.join(u'|').toStdString();
    // No text runs into another (the legend over the top axis label).
    for (qsizetype a = 0; a < texts.size(); ++a) {
        // Each pair is compared once. The boxes are made one pixel smaller on each side, so texts
        // that merely touch do not count as running into each other.
        for (qsizetype b = a + 1; b < texts.size(); ++b)
            EXPECT_FALSE(texts[a].place.adjusted(1, 1, -1, -1).intersects(texts[b].place.adjusted(1, 1, -1, -1)))
                << texts[a].text.toStdString() << " and " << texts[b].text.toStdString();
    }
}

// Assets, debt and net worth in the panel's places: the figures take the
// room the panel has, their headings and signs moving along, and where the
// panel is too narrow they are cut with a mark.
TEST_F(OverviewPageTest, TheNetWorthFiguresTakeTheRoomThePanelHasOrAreMarked)
{
    const ScopedLocale german(ScopedLocale::German());
    const int bank = givenAccount(QStringLiteral("Bank"), 0, 12345678.90);
    const int card = givenAccount(QStringLiteral("Card"), 1, -22907487.70);
    host.balances = {{bank, Money::fromDouble(12345678.90)}, {card, Money::fromDouble(-22907487.70)}};
    QWidget panel(window.get());
    panel.setGeometry(0, 0, 462, 100);
    QFont figureFont = panel.font();
    // Sizes in pixels keep the width of the text independent of the screen's resolution, as the
    // labels' places are in pixels too.
    figureFont.setPixelSize(16);
    QFont headingFont = figureFont;
    headingFont.setPixelSize(21);
    const auto label = [&](const QString &text, const QRect &place, const QFont &font) {
        auto *made = new QLabel(text, &panel);
        made->setGeometry(place);
        made->setFont(font);
        return made;
    };
    // The copy shares the remaining controls with the fixture's page and replaces just the labels
    // of this panel.
    OverviewControls c = controls;
    c.AssetsLabel = label(QStringLiteral("Assets"), {12, 37, 65, 27}, headingFont);
    c.PlusLabel = label(QStringLiteral("+"), {87, 41, 12, 20}, headingFont);
    c.DebtLabel = label(QStringLiteral("Debt"), {114, 37, 51, 27}, headingFont);
    c.EqualLabel = label(QStringLiteral("="), {181, 41, 8, 20}, headingFont);
    c.NetWorthLabel = label(QStringLiteral("Net Worth"), {212, 37, 119, 27}, headingFont);
    c.Assets = label(QStringLiteral("000"), {12, 66, 96, 20}, figureFont);
    c.Debt = label(QStringLiteral("000"), {114, 66, 96, 20}, figureFont);
    c.NetWorth = label(QStringLiteral("000"), {212, 66, 130, 20}, figureFont);
    // Qt holds back the resize events of a hidden widget until it is shown. The panel must be
    // visible for the resizes below to reach the page at once.
    panel.show();
    OverviewPage overview(c, host);
    overview.UpdateOverviewPage();

    QList<std::pair<QLabel *, QString>> figures = {{c.Assets, QStringLiteral("$ 12.345.678,90")},
                                                   {c.Debt, QStringLiteral("$ -22.907.487,70")},
                                                   {c.NetWorth, QStringLiteral("$ -10.561.808,80")}};
    const auto expectInOrder = [&] {
        EXPECT_LE(c.Assets->geometry().right(), c.Debt->x()) << "assets over debt";
        EXPECT_LE(c.Debt->geometry().right(), c.NetWorth->x()) << "debt over net worth";
        // The last figure must leave a margin of 12 pixels on the right, the same as the place
        // where the first one starts on the left.
        EXPECT_LE(c.NetWorth->geometry().right(), panel.width() - 12);
        // Each heading keeps its place over its figure.
        EXPECT_EQ(c.AssetsLabel->x(), c.Assets->x());
        EXPECT_EQ(c.DebtLabel->x(), c.Debt->x());
        EXPECT_EQ(c.NetWorthLabel->x(), c.NetWorth->x());
        EXPECT_LT(c.PlusLabel->x(), c.DebtLabel->x());
        EXPECT_LT(c.EqualLabel->x(), c.NetWorthLabel->x());
        for (const auto &[figure, whole] : figures)
            expectWholeOrMarked(figure, whole);
    };
    const auto expectWhole = [&] {
        for (const auto &[figure, whole] : figures)
            EXPECT_EQ(figure->text(), whole);
    };
    {
        SCOPED_TRACE("eight digits, as built");
        expectInOrder();
        expectWhole();
    }
    {
        SCOPED_TRACE("eleven digits, as built");
        host.balances = {{bank, Money::fromDouble(12345678901.23)}, {card, Money::fromDouble(-98765432109.87)}};
        overview.UpdateOverviewPage();
        figures = {{c.Assets, QStringLiteral("$ 12.345.678.901,23")},
                   {c.Debt, QStringLiteral("$ -98.765.432.109,87")},
                   {c.NetWorth, QStringLiteral("$ -86.419.753.208,64")}};
        expectInOrder();
        // At least one of the two long negative figures must be cut. Which one depends on the
        // font, so the test does not fix it.
        EXPECT_TRUE(c.Debt->text().endsWith(QChar(0x2026)) || c.NetWorth->text().endsWith(QChar(0x2026)));
        // A cut figure keeps the colour of its sign.
        EXPECT_EQ(c.NetWorth->palette().color(QPalette::WindowText),
                  QColor(Preferences::Red(Preferences::WithdrawalColor), Preferences::Green(Preferences::WithdrawalColor),
                         Preferences::Blue(Preferences::WithdrawalColor)));
    }
    {
        SCOPED_TRACE("eleven digits, in a wider window");
        // There is no refresh here: the resize alone must bring back the whole figures, so the
        // page has to keep them and cannot rely on the cut text in the labels.
        panel.resize(900, 100);
        expectInOrder();
        expectWhole();
    }
    {
        // Going back to the old width shows that the wide layout does not stick.
        SCOPED_TRACE("eleven digits, narrow again");
        panel.resize(462, 100);
        expectInOrder();
        EXPECT_TRUE(c.Debt->text().endsWith(QChar(0x2026)) || c.NetWorth->text().endsWith(QChar(0x2026)));
    }
}

// Inside its border the picture has 23 columns for the bar. The expected width is 23 times the
// percentage over 100 with the fraction dropped: 50 gives 11 and 64 gives 14. A small positive
// value still gets one pixel, 2 percent being less than half of one, a negative one gets none, and
// anything over 100 stops at 23.
TEST(OverviewProgressBar, BarWidthsAndColours)
{
    const struct
    {
        int percentage;
        bool income;
        int width; // bar pixels in the 25 by 12 picture
    } cases[] = {{0, false, 0}, {-20, false, 0}, {2, false, 1}, {50, false, 11}, {64, false, 14},
                 {100, true, 23}, {150, false, 23}};
    for (const auto &c : cases) {
        const QImage bar = OverviewPage::DrawProgressBar(25, 12, c.percentage, c.income);
        int filled = 0;
        for (int x = 1; x < 24; ++x) {
            // One row near the bottom is enough to measure the bar. Columns it does not reach are
            // transparent, so alpha tells them apart.
            if (bar.pixelColor(x, 10).alpha() > 0)
                ++filled;
        }
        EXPECT_EQ(filled, c.width) << c.percentage;
        EXPECT_EQ(bar.pixelColor(0, 0), QColor(192, 192, 192));
    }
    // Between 51 and 99 percent the bar shades into the notice colour.
    const QImage notice = OverviewPage::DrawProgressBar(25, 12, 64, false);
    // Column 2 lies well within the 14 filled columns, so this reads the colour of the bar and not
    // of the border.
    EXPECT_LT(notice.pixelColor(2, 10).blue(), 60);
    EXPECT_GT(notice.pixelColor(2, 10).red(), 200);
}

// The budget's eight summary figures with eight-digit amounts under a German
// locale: where a label is too narrow the figure is cut with "…" and shown
// whole as its tool tip, and where it fits it is shown whole.
TEST_F(OverviewPageTest, TheBudgetFiguresAreWholeOrMarked)
{
    const ScopedLocale german(ScopedLocale::German());
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int rent = givenCategory(QStringLiteral("Rent"));
    exec(QStringLiteral("INSERT INTO Budgets (Name, UnbudgetedExpenses) VALUES ('Large', 0)"));
    const int budget = scalar(QStringLiteral("SELECT ID FROM Budgets WHERE Name = 'Large'")).toInt();
    exec(QStringLiteral("INSERT INTO BudgetItems (BudgetID, CategoryID, Amount) VALUES (?, ?, 12345678.90)"),
         {budget, rent});
    Tx tx;
    tx.account = bank;
    tx.category = rent;
    tx.withdrawal = 22907487.70;
    tx.date = QStringLiteral("2024-07-05");
    givenTransaction(tx);

    // Six figures get 60 pixels and two get 200, so long and short amounts both meet narrow and
    // wide labels. There is no income, so the two total differences equal the expense figures:
    // -12,345,678.90 budgeted and -22,907,487.70 actual, which are 10,561,808.80 apart.
    const struct
    {
        QLabel *label;
        const char *whole;
        int width;
    } figures[] = {
        {controls.BudgetedExpenses, "$ -12.345.678,90", 60},
        {controls.ActualExpenses, "$ -22.907.487,70", 60},
        {controls.ExpensesDifference, "$ -10.561.808,80", 60},
        {controls.BudgetedDifference, "$ -12.345.678,90", 60},
        {controls.ActualDifference, "$ -22.907.487,70", 200},
        {controls.BudgetedIncome, "$ 0,00", 60},
        {controls.ActualIncome, "$ 0,00", 200},
        {controls.IncomeDifference, "$ 0,00", 60},
    };
    // The widths are set before the budget is chosen, because choosing it fills in the figures and
    // cuts them to the room they have then.
    for (const auto &f : figures)
        f.label->resize(f.width, 20);
    pick(QStringLiteral("Large"));
    controls.BudgetBtn->Push();
    ASSERT_EQ(App::CurrentBudgetId, budget);
    for (const auto &f : figures) {
        const QString whole = QString::fromUtf8(f.whole);
        SCOPED_TRACE(whole.toStdString() + " in " + std::to_string(f.width) + " px");
        expectWholeOrMarked(f.label, whole);
        // The label's own font decides which outcome is expected, so the test holds whatever font
        // is in use. Without this check, cutting a figure that would have fitted would pass
        // unnoticed.
        if (f.label->fontMetrics().horizontalAdvance(whole) > f.width)
            EXPECT_EQ(f.label->toolTip(), whole);
        else
            EXPECT_EQ(f.label->text(), whole);
    }
}
