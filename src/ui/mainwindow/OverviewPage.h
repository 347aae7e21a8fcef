#pragma once

#include "core/Money.h"
#include "ui/mainwindow/OverviewFit.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Canvas;
class CalendarView;
class PushBevelButton;
class QLabel;
class QPicture;
class QTimer;
class QWidget;
class RectangleControl;
class ThemedListBox;
struct CellPaint;

// The main window's controls of the overview page. The main window creates
// and lays them out.
struct OverviewControls
{
    QLabel *Assets = nullptr;
    QLabel *Debt = nullptr;
    QLabel *NetWorth = nullptr;
    // The headings and signs over the three figures, which move along when
    // a figure needs more room (none: the figures keep their places).
    QLabel *AssetsLabel = nullptr;
    QLabel *PlusLabel = nullptr;
    QLabel *DebtLabel = nullptr;
    QLabel *EqualLabel = nullptr;
    QLabel *NetWorthLabel = nullptr;
    Canvas *NetWorthChart = nullptr;
    RectangleControl *RemindersRect = nullptr;
    QWidget *ReminderCalendarFrame = nullptr;
    PushBevelButton *CalLeftBtn = nullptr;
    PushBevelButton *CalRightBtn = nullptr;
    QLabel *PastDue = nullptr;
    QLabel *DueToday = nullptr;
    QLabel *Pending = nullptr;
    ThemedListBox *OverviewReminderList = nullptr;
    ThemedListBox *OverviewBudgetList = nullptr;
    QLabel *BudgetedIncome = nullptr;
    QLabel *BudgetedExpenses = nullptr;
    QLabel *ActualIncome = nullptr;
    QLabel *ActualExpenses = nullptr;
    QLabel *BudgetedDifference = nullptr;
    QLabel *ActualDifference = nullptr;
    QLabel *IncomeDifference = nullptr;
    QLabel *ExpensesDifference = nullptr;
    QLabel *BudgetedLabel = nullptr;
    QLabel *ActualLabel = nullptr;
    PushBevelButton *BudgetBtn = nullptr;
    PushBevelButton *BudgetPeriodBtn = nullptr;
    // The budget panel's title and the heading of its last column, which the
    // two buttons beside them must leave whole (none: the buttons stay).
    QLabel *BudgetTitle = nullptr;
    QLabel *DifferenceHeading = nullptr;
    QTimer *ViewCalendarReminderTimer = nullptr;
};

// What the overview needs of the main window besides its controls.
class OverviewHost
{
public:
    virtual ~OverviewHost();
    // Each account's current balance as the sidebar last read it.
    virtual const QHash<int, Money> &AccountBalances() = 0;
    virtual void RefreshBalances(bool sidebar, bool registerList) = 0;
    // The report page's details of these categories over start..end, with
    // its Go Back leading to the overview; switches to that page.
    virtual void ShowBudgetDetails(const QList<int> &categories, const QDate &start, const QDate &end) = 0;
    virtual QWidget *HostWindow() = 0;
};

// The overview page: assets, debt and net worth with their trend, the
// reminders on a month calendar and in a list, and the chosen budget against
// the actual income and expenses of the chosen period. Every refresh
// recomputes everything it shows. Database errors are shown by the fail-safe
// wrappers and passed on as DatabaseException; a refresh cut short keeps what
// it had already set.
class OverviewPage final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverviewPage)

public:
    OverviewPage(const OverviewControls &controls, OverviewHost &host, QObject *parent = nullptr);
    ~OverviewPage() override;

    // The one refresh of the page: reminders, budget, totals, chart.
    void UpdateOverviewPage();
    // moveMonth lets the calendar jump to the earliest reminder's month.
    void PopulateReminderCalendar(bool moveMonth);
    void PopulateReminderList();
    void PopulateBudgetList(const QDate &startDate, const QDate &endDate);
    // Computes the trend and renders it at the canvas's present size; the
    // canvas only copies the picture when it paints.
    void DrawNetWorthChart();
    // Renders the trend last computed at the canvas's present size, without
    // reading the data file (for window resizing).
    void RedrawNetWorthChart();
    // The bar of a budget row: a grey frame, and a bar coloured by how far the
    // actual amount went (expense and income lines read the other way round).
    static QImage DrawProgressBar(int width, int height, int percentage, bool income);

    void BudgetPeriodBtn_Action();
    void BudgetBtn_Action();
    void OverviewBudgetList_DoubleClick();
    void OverviewReminderList_DoubleClick();
    void ViewCalendarReminderTimer_Action();
    // A click or hover at a point of the calendar, in its own coordinates.
    void ReminderCalendar_Pressed(const QPoint &point, Qt::MouseButton button);
    void ReminderCalendar_Hover(const QPoint &point, const QPoint &globalPoint);
    void HideCalendarTooltip();

    CalendarView *Calendar() const { return m_calendar; }
    const QPicture *ChartPicture() const { return m_chartPicture.get(); }
    int ReminderIdToOpen() const { return m_reminderId; }
    QString CalendarTooltipText() const { return m_lastCalendarTooltipText; }
    // The chart's series as last drawn (labels and the three lines).
    QStringList ChartLabels() const { return m_chartLabels; }
    // Debt, assets and net worth, one value per label.
    const QList<QList<double>> &ChartSeries() const { return m_chartSeries; }

    // The period menu's items, in their order, and the kinds they store.
    static QStringList PeriodMenuItems();
    static QList<int> PeriodMenuKinds();

    // How a pop-up menu is shown: the chooser gets the items and the index of
    // the checked one (-1 none) and answers the index picked, -1 when
    // dismissed. The default pops a menu up at the mouse; tests install their own.
    using MenuChooser = std::function<int(QWidget *host, const QStringList &items, int checked)>;
    static void SetMenuChooser(MenuChooser chooser);

    // Opens a reminder shown on the page (true when it was recorded or
    // skipped); UIHelpers::OpenViewReminderWindow unless tests install their own.
    using ReminderOpener = std::function<bool(int reminderId)>;
    static void SetReminderOpener(ReminderOpener opener);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetUpCalendar();
    void SetUpLists();
    bool PaintReminderCell(CellPaint &cell);
    bool PaintBudgetCell(CellPaint &cell);
    void ColourLabels();
    // Shows assets, debt and net worth whole where the panel has room.
    void FitNetWorthFigures();
    // The Budget and Period buttons stacked at the budget panel's right, as
    // built, where that leaves the Difference heading whole; where the panel
    // is too narrow for that, side by side on the title's line. The notes
    // after the differences move left as far as needed to stay whole.
    void FitBudgetButtons();

    OverviewControls m_controls;
    OverviewHost &m_host;
    CalendarView *m_calendar = nullptr;
    OverviewFit::FigureColumns m_netWorthColumns;
    // The buttons' built tops and their gap to the panel's right edge.
    int m_budgetBtnTop = 0;
    int m_periodBtnTop = 0;
    int m_budgetBtnsRightGap = -1;
    // The built places of the notes after the budget's differences.
    int m_actualNoteX = 0;
    int m_budgetedNoteX = 0;
    std::unique_ptr<QPicture> m_chartPicture;
    QStringList m_chartLabels;
    // The trend as last computed: labels, then debt, assets and net worth.
    QList<QList<double>> m_chartSeries;
    int m_reminderId = 0;
    QString m_lastCalendarTooltipText;
    // Pictures drawn at the left of each row, by row.
    QList<QImage> m_reminderPictures;
    QList<QImage> m_budgetPictures;
};
