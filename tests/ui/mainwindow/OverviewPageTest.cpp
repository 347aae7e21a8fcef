#include "ui/mainwindow/OverviewPage.h"

#include "StoreFixture.h"

#include "core/App.h"
#include "core/Clock.h"
#include "platform/calendarview/CalendarView.h"
#include "prefs/Preferences.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QFrame>
#include <QLabel>
#include <QPicture>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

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
    void RefreshBalances(bool, bool) override { ++balanceRefreshes; }
    void ShowBudgetDetails(const QList<int> &categories, const QDate &start, const QDate &end) override
    {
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
        NewDataFile::SetUp();
        App::MainDatabase = db;
        App::CurrentBudgetId = -1;
        App::BaseDecimalPlaces = 2;
        Preferences::BudgetTxRange = 1;
        Clock::setFixed(QDateTime(QDate(2024, 7, 15), QTime(9, 30)));
        window = std::make_unique<QWidget>();
        window->resize(1142, 620);
        host.window = window.get();
        auto label = [this] { return new QLabel(QStringLiteral("000"), window.get()); };
        OverviewControls &c = controls;
        c.Assets = label();
        c.Debt = label();
        c.NetWorth = label();
        c.NetWorthChart = new Canvas(window.get());
        c.NetWorthChart->setGeometry(0, 0, 440, 180);
        c.RemindersRect = new RectangleControl(window.get());
        c.RemindersRect->setGeometry(600, 0, 462, 615);
        auto *frame = new QFrame(c.RemindersRect);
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
        for (QLabel **summary : {&c.BudgetedIncome, &c.BudgetedExpenses, &c.ActualIncome, &c.ActualExpenses,
                                 &c.BudgetedDifference, &c.ActualDifference, &c.IncomeDifference,
                                 &c.ExpensesDifference, &c.BudgetedLabel, &c.ActualLabel})
            *summary = label();
        c.BudgetBtn = new PushBevelButton(QStringLiteral("Budget"), window.get());
        c.BudgetPeriodBtn = new PushBevelButton(QStringLiteral("Period"), window.get());
        c.ViewCalendarReminderTimer = new QTimer(window.get());
        c.ViewCalendarReminderTimer->setSingleShot(true);
        c.ViewCalendarReminderTimer->setInterval(50);
        page = std::make_unique<OverviewPage>(c, host);
        window->show();
    }
    void TearDown() override
    {
        page.reset();
        window.reset();
        OverviewPage::SetMenuChooser({});
        OverviewPage::SetReminderOpener({});
        Clock::reset();
        App::MainDatabase.reset();
    }

    int givenReminder(const QString &description, const QString &date, int account = 0, QVariant withdrawal = {})
    {
        exec(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, AccountID, "
                            "Withdrawal) VALUES (?, ?, ?, ?, ?)"),
             {description, date, account != 0, account, withdrawal});
        return static_cast<int>(db->LastRowId());
    }
    // Picks the menu item of this text; records the items offered.
    void pick(const QString &text)
    {
        OverviewPage::SetMenuChooser([this, text](QWidget *, const QStringList &items, int checked) {
            offered = items;
            checkedIndex = checked;
            return static_cast<int>(items.indexOf(text));
        });
    }

    RecordingHost host;
    OverviewControls controls;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<OverviewPage> page;
    QStringList offered;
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
    ThemedListBox *list = controls.OverviewReminderList;
    ASSERT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("Past due 1 day"));
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral("$ -25.00"));
    EXPECT_EQ(list->Cell(0, 4), QStringLiteral("Checking"));
    EXPECT_EQ(list->Cell(1, 0), QStringLiteral("Due today"));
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
    ASSERT_GT(rent.DrawW, 0);
    QList<int> opened;
    OverviewPage::SetReminderOpener([&](int id) {
        opened << id;
        return false;
    });
    page->ReminderCalendar_Pressed(QPoint(static_cast<int>(rent.DrawX), rent.DrawY), Qt::LeftButton);
    page->ReminderCalendar_Pressed(QPoint(static_cast<int>(rent.DrawX) + 1, rent.DrawY + 1), Qt::RightButton);
    EXPECT_EQ(page->ReminderIdToOpen(), rent.ID.toInt());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened[0], rent.ID.toInt());

    // Hovering shows the title and amount once; off the bars it goes.
    page->ReminderCalendar_Hover(QPoint(static_cast<int>(rent.DrawX) + 2, rent.DrawY + 2), QPoint(10, 10));
    EXPECT_EQ(page->CalendarTooltipText(), QStringLiteral("Rent: $ -25.00"));
    page->ReminderCalendar_Hover(QPoint(1, 1), QPoint(1, 1));
    EXPECT_TRUE(page->CalendarTooltipText().isEmpty());
}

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
    OverviewPage::SetReminderOpener([this](int reminder) {
        exec(QStringLiteral("UPDATE Reminders SET ReminderDate = '2024-08-14' WHERE ID = ?"), {reminder});
        return true;
    });
    controls.OverviewReminderList->SetListIndex(0);
    QTest::keyClick(controls.OverviewReminderList, Qt::Key_Return);
    EXPECT_EQ(page->ReminderIdToOpen(), id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.balanceRefreshes == 1; }));
    EXPECT_EQ(controls.PastDue->text(), QStringLiteral("0 past due"));
    EXPECT_EQ(controls.OverviewReminderList->Cell(0, 0), QStringLiteral("Due 30 days"));
}

TEST_F(OverviewPageTest, TotalsAndColours)
{
    const int bank = givenAccount(QStringLiteral("Bank"), 0, 1000.0);
    const int card = givenAccount(QStringLiteral("Card"), 1, -250.0);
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
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Annual"), QStringLiteral("base"), QStringLiteral("groceries plan")}));
    EXPECT_EQ(checkedIndex, -1);
    EXPECT_EQ(App::CurrentBudgetId, annual);
    ThemedListBox *list = controls.OverviewBudgetList;
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("Groceries"));
    EXPECT_EQ(list->Cell(0, 1), QStringLiteral("$ -500.00"));
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral("$ -320.00"));
    EXPECT_EQ(list->Cell(0, 3), QStringLiteral("$ 180.00"));
    EXPECT_EQ(controls.ActualExpenses->text(), QStringLiteral("$ -320.00"));
    EXPECT_EQ(controls.ExpensesDifference->text(), QStringLiteral("$ 180.00"));
    EXPECT_EQ(controls.BudgetedDifference->text(), QStringLiteral("$ -500.00"));

    // Last month holds nothing; the period menu checks the kind in force.
    pick(QStringLiteral("Last Month"));
    controls.BudgetPeriodBtn->Push();
    EXPECT_EQ(offered, OverviewPage::PeriodMenuItems());
    EXPECT_EQ(checkedIndex, 0);
    EXPECT_EQ(Preferences::BudgetTxRange, 5);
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
    EXPECT_EQ(host.details, 1);
}

TEST_F(OverviewPageTest, BudgetMenuWithoutBudgetsTellsTheUser)
{
    pick(QStringLiteral("x"));
    controls.BudgetBtn->Push();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("You have not yet added a budget. To do this, please click on "
                                                     "the 'Configuration' section on the left."));
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(App::CurrentBudgetId, -1);
}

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
            if (bar.pixelColor(x, 10).alpha() > 0)
                ++filled;
        }
        EXPECT_EQ(filled, c.width) << c.percentage;
        EXPECT_EQ(bar.pixelColor(0, 0), QColor(192, 192, 192));
    }
    // Between 51 and 99 percent the bar shades into the notice colour.
    const QImage notice = OverviewPage::DrawProgressBar(25, 12, 64, false);
    EXPECT_LT(notice.pixelColor(2, 10).blue(), 60);
    EXPECT_GT(notice.pixelColor(2, 10).red(), 200);
}
