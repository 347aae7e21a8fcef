/*
 * Fills the overview page's ready-made controls: the reminder calendar and list, the budget list
 * with its summary, the net-worth totals and the trend chart. UpdateOverviewPage is the full
 * refresh; it reads the main database through OverviewFigures, turns amounts into text and hands
 * them to OverviewFit, which keeps the whole text with each label. Fitting and colouring read that
 * text back, so they run after the figures are set. List rows find their pictures by row index, so
 * rows and pictures are rebuilt together. A click on a reminder only notes its ID and starts a
 * timer, whose handler opens the reminder and refreshes what may have changed.
 */
#include "ui/mainwindow/OverviewPage.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "platform/calendarview/CalendarView.h"
#include "platform/chartkit/LineChart.h"
#include "platform/sql/SqlBinding.h"
#include "platform/sql/SqlRecordSet.h"
#include "prefs/Preferences.h"
#include "reports/printing/GraphicsUtils.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/DateRanges.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/OverviewFigures.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/DateRangeWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QActionGroup>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPicture>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pixels to the left of a row's picture. It also enters the text's start: 3 + 16 + 5 = 24 beside a
// status picture, 3 + 25 + 10 = 38 beside a progress bar.
constexpr int kPictureGap = 3;
const QColor kGreyCaption(179, 179, 179);
const QColor kFrame(192, 192, 192);

// Holds the one chooser that all pages share, and returns it by reference so that SetMenuChooser
// can replace it. A chooser gets the index of the item to tick (-1 ticks none) and returns the
// picked index, or -1 when the menu was closed without a choice.
OverviewPage::MenuChooser &menuChooser()
{
    static OverviewPage::MenuChooser chooser = [](QWidget *host, const QStringList &items, int checked) {
        QMenu menu(host);
        auto *group = new QActionGroup(&menu);
        QList<QAction *> actions;
        for (int i = 0; i < items.size(); ++i) {
            QAction *action = menu.addAction(items[i]);
            action->setCheckable(true);
            action->setChecked(i == checked);
            group->addAction(action);
            actions << action;
        }
        // Blocks until the menu closes. The actions belong to the menu on the stack, so the choice
        // leaves as an index and not as an action pointer.
        QAction *picked = menu.exec(QCursor::pos());
        return picked ? static_cast<int>(actions.indexOf(picked)) : -1;
    };
    return chooser;
}

// Empty until SetReminderOpener fills it, so it has to be tested before it is called.
OverviewPage::ReminderOpener &reminderOpener()
{
    static OverviewPage::ReminderOpener opener;
    return opener;
}

QColor colourOf(int rgb)
{
    return QColor(Preferences::Red(rgb), Preferences::Green(rgb), Preferences::Blue(rgb));
}

// A text holding "-" anywhere (a negative amount, or a prefix or suffix with
// one) is drawn in the withdrawal colour.
QColor signColour(const QString &text)
{
    // Zero, positive and empty texts take the deposit colour.
    return colourOf(text.contains(QLatin1Char('-')) ? Preferences::WithdrawalColor : Preferences::DepositColor);
}

// Changes only the WindowText role, on a copy of the label's own palette, so its other colours
// stay. Null labels are accepted, which lets ColourLabels pass its controls unchecked.
void setTextColour(QLabel *label, const QColor &colour)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// White along the top edge, blending into the colour towards the bottom.
void fillGradient(QPainter &g, const QRect &rect, const QColor &colour)
{
    // A narrow progress bar can round down to a width of 0, which leaves nothing to fill.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    GraphicsUtils::FillRectGradient(g, rect.x(), rect.y(), rect.width(), rect.height(), colour,
                                    QColor(255, 255, 255));
}

QImage statusPicture(const QColor &colour)
{
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter g(&picture);
    g.setPen(kFrame);
    // With a one-pixel pen the outline covers pixels 0 to 15 each way, the whole edge of the
    // 16-pixel picture. That leaves the 14 by 14 pixels from (1, 1) for the fill.
    g.drawRect(0, 0, 15, 15);
    fillGradient(g, QRect(1, 1, 14, 14), colour);
    return picture;
}

struct BaseFormat
{
    int decimals = 2;
    QString prefix;
    QString suffix;
};

// Reads the base currency's format from its Currencies row. Without such a row the application's
// decimal places stand and prefix and suffix stay empty.
BaseFormat baseFormat(AppDatabase &db)
{
    BaseFormat format;
    format.decimals = App::BaseDecimalPlaces;
    RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Currencies WHERE BaseCurrency = '1'"));
    if (!rs->eof()) {
        format.decimals = rs->field(QStringLiteral("Decimals")).integerValue();
        format.prefix = rs->field(QStringLiteral("Prefix")).stringValue();
        format.suffix = rs->field(QStringLiteral("Suffix")).stringValue();
    }
    return format;
}

// For amounts in the base currency only. Reminder amounts are formatted with the decimals, prefix
// and suffix of their own row instead.
QString amountText(Money amount, const BaseFormat &format)
{
    return UIHelpers::FormatAmount(amount, false, format.decimals, format.prefix, format.suffix);
}

} // namespace

OverviewHost::~OverviewHost() = default;

// Wires the controls and measures their places. The controls must already stand where they were
// built, because the column widths, button tops and note positions read here are the starting
// point of every later fit.
OverviewPage::OverviewPage(const OverviewControls &controls, OverviewHost &host, QObject *parent)
    : QObject(parent)
    , m_controls(controls)
    , m_host(host)
{
    SetUpCalendar();
    SetUpLists();
    if (m_controls.NetWorthChart) {
        // Painting only replays the picture that RedrawNetWorthChart recorded, so a repaint costs
        // no query and no new layout. Until the first drawing the chart stays blank.
        m_controls.NetWorthChart->PaintHandler = [this](QPainter &g) {
            if (m_chartPicture)
                g.drawPicture(0, 0, *m_chartPicture);
        };
    }
    if (m_controls.BudgetBtn)
        connect(m_controls.BudgetBtn, &PushBevelButton::Action, this, &OverviewPage::BudgetBtn_Action);
    if (m_controls.BudgetPeriodBtn)
        connect(m_controls.BudgetPeriodBtn, &PushBevelButton::Action, this, &OverviewPage::BudgetPeriodBtn_Action);
    if (m_controls.ViewCalendarReminderTimer)
        connect(m_controls.ViewCalendarReminderTimer, &QTimer::timeout, this,
                &OverviewPage::ViewCalendarReminderTimer_Action);
    if (m_controls.RemindersRect) {
        connect(m_controls.RemindersRect, &RectangleControl::MouseExit, this, &OverviewPage::HideCalendarTooltip);
    }
    // The plus sign is a mover of the Debt column and the equals sign one of the Net Worth column.
    // When Assets widens, each sign therefore shifts together with the figure it stands before.
    m_netWorthColumns.Take({{{m_controls.AssetsLabel}, {m_controls.Assets}},
                            {{m_controls.PlusLabel, m_controls.DebtLabel}, {m_controls.Debt}},
                            {{m_controls.EqualLabel, m_controls.NetWorthLabel}, {m_controls.NetWorth}}});
    // The panel grows with the window, and the figures take the room it gives.
    if (m_controls.Assets && m_controls.Assets->parentWidget())
        m_controls.Assets->parentWidget()->installEventFilter(this);
    // FitBudgetButtons uses these four controls and the panel without testing them. It relies on
    // the gap measured in this block, which is set only when all of them exist.
    if (m_controls.BudgetBtn && m_controls.BudgetPeriodBtn && m_controls.DifferenceHeading && m_controls.BudgetTitle
        && m_controls.BudgetBtn->parentWidget()) {
        QWidget *panel = m_controls.BudgetBtn->parentWidget();
        m_budgetBtnTop = m_controls.BudgetBtn->y();
        m_periodBtnTop = m_controls.BudgetPeriodBtn->y();
        // The distance from the Budget button's right edge to the panel's: in a panel 400 wide, a
        // button at 300 with a width of 90 gives 10. Later fits keep this distance at any panel
        // width.
        m_budgetBtnsRightGap = panel->width() - (m_controls.BudgetBtn->x() + m_controls.BudgetBtn->width());
        m_actualNoteX = m_controls.ActualLabel ? m_controls.ActualLabel->x() : 0;
        m_budgetedNoteX = m_controls.BudgetedLabel ? m_controls.BudgetedLabel->x() : 0;
        panel->installEventFilter(this);
    }
}

OverviewPage::~OverviewPage() = default;

// Replaces the chooser for all pages at once, since it is shared and not kept per page.
void OverviewPage::SetMenuChooser(MenuChooser chooser)
{
    menuChooser() = std::move(chooser);
}

// The opener gets the reminder's ID. Returning true makes the page refresh afterwards; false
// leaves it as it is.
void OverviewPage::SetReminderOpener(ReminderOpener opener)
{
    reminderOpener() = std::move(opener);
}

// ---- set-up -----------------------------------------------------------------

void OverviewPage::SetUpCalendar()
{
    QWidget *frame = m_controls.ReminderCalendarFrame;
    if (!frame)
        return;
    // The frame is the Qt parent of both the calendar and its layout, and so deletes them.
    m_calendar = new CalendarView(frame);
    m_calendar->setObjectName(QStringLiteral("ReminderCalendarView"));
    auto *layout = new QVBoxLayout(frame);
    // Leaves one pixel of the frame uncovered on each side of the calendar.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_calendar);
    // The month buttons stay above the calendar's title row.
    for (QWidget *button : {static_cast<QWidget *>(m_controls.CalLeftBtn), static_cast<QWidget *>(m_controls.CalRightBtn)}) {
        if (button)
            button->raise();
    }

    m_calendar->SetStyle(0);
    m_calendar->MyStyle.EventTitleBold = true;
    m_calendar->Border = false;
    m_calendar->SetViewType(2);
    m_calendar->DisplayWeeknumber = false;
    // The events mirror reminders in the database, and this page has no handler that would write a
    // dragged or newly drawn event back. Both ways of dragging are therefore switched off.
    m_calendar->DragEvents = false;
    m_calendar->CreateWithDrag = false;
    m_calendar->MyStyle.EventBarHeight = 14;
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    m_calendar->MyColors.Today = white;
    m_calendar->MyColors.WeekdayBackground = white;
    m_calendar->MyColors.WeekendBackground = white;
    m_calendar->MyColors.Title = black;
    m_calendar->MyColors.DayNames = black;
    m_calendar->MyColors.DayNumbers = black;
    m_calendar->MyColors.OtherMonthDayNumbers = black;
    m_calendar->MyStyle.FlatBars = true;

    if (m_controls.CalLeftBtn)
        connect(m_controls.CalLeftBtn, &PushBevelButton::Action, m_calendar, [this] { m_calendar->Scroll(-1, 0); });
    if (m_controls.CalRightBtn)
        connect(m_controls.CalRightBtn, &PushBevelButton::Action, m_calendar, [this] { m_calendar->Scroll(1, 0); });
    connect(m_calendar, &CalendarView::Pressed, this, &OverviewPage::ReminderCalendar_Pressed);
    // The event is looked up by the calendar's own coordinates, but the tool tip is placed on the
    // screen, so the handler gets the point in both forms.
    connect(m_calendar, &CalendarView::Hovered, this,
            [this](const QPoint &point) { ReminderCalendar_Hover(point, m_calendar->mapToGlobal(point)); });
    connect(m_calendar, &CalendarView::Left, this, &OverviewPage::HideCalendarTooltip);
}

// Gives both lists the same row height, text size and key handling, then their own painter and
// double-click. Either list may be missing.
void OverviewPage::SetUpLists()
{
    for (ThemedListBox *list : {m_controls.OverviewReminderList, m_controls.OverviewBudgetList}) {
        if (!list)
            continue;
        list->SetDefaultRowHeight(24);
        list->HasCustomTextSize = true;
        // Pixels: at 12 the dates and amounts of a long locale do not fit
        // the columns of the page's narrowest width.
        list->CustomTextSize = 11;
        list->installEventFilter(this);
    }
    if (ThemedListBox *list = m_controls.OverviewReminderList) {
        list->SetCellTextPaintHandler([this](CellPaint &cell) { return PaintReminderCell(cell); });
        connect(list, &ThemedListBox::DoubleClick, this, &OverviewPage::OverviewReminderList_DoubleClick);
        // Taking the focus clears the other list's selection, so the two lists do not both keep a
        // selected row. The budget list does the same in return.
        connect(list, &ThemedListBox::GotFocus, this, [this] {
            if (m_controls.OverviewBudgetList)
                m_controls.OverviewBudgetList->SetListIndex(-1);
        });
    }
    if (ThemedListBox *list = m_controls.OverviewBudgetList) {
        list->SetCellTextPaintHandler([this](CellPaint &cell) { return PaintBudgetCell(cell); });
        connect(list, &ThemedListBox::DoubleClick, this, &OverviewPage::OverviewBudgetList_DoubleClick);
        connect(list, &ThemedListBox::GotFocus, this, [this] {
            if (m_controls.OverviewReminderList)
                m_controls.OverviewReminderList->SetListIndex(-1);
        });
    }
}

// Resizes are only watched: false lets the panel go on handling the event. The panel already has
// its new size by then, so the fits can read its width.
bool OverviewPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_controls.Assets && watched == m_controls.Assets->parentWidget()) {
        FitNetWorthFigures();
        return false;
    }
    if (event->type() == QEvent::Resize && m_controls.BudgetBtn && watched == m_controls.BudgetBtn->parentWidget()) {
        FitBudgetButtons();
        return false;
    }
    // Return on a row opens it, as a double-click does.
    if (event->type() == QEvent::KeyPress) {
        // Qt::Key_Enter is the key of the numeric keypad. Either key is used up on a list even
        // when no row is selected and the double-click handler does nothing.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_controls.OverviewReminderList) {
                OverviewReminderList_DoubleClick();
                return true;
            }
            if (watched == m_controls.OverviewBudgetList) {
                OverviewBudgetList_DoubleClick();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- the refresh ------------------------------------------------------------

void OverviewPage::UpdateOverviewPage()
{
    // The local shared pointer keeps the database alive to the end of the refresh, even if
    // App::MainDatabase is replaced meanwhile. The other methods that read the database hold it
    // the same way.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    UIHelpers::WaitCursor wait;
    // True moves the calendar to the month of the earliest dated reminder.
    PopulateReminderCalendar(true);
    PopulateReminderList();
    QDate start;
    QDate end;
    UIHelpers::ProcessTxRangeSettings(start, end, Preferences::BudgetTxRange, TxRangeContextBudget);
    PopulateBudgetList(start, end);

    // The balances are the host's cached ones and are not recomputed here. After a change to
    // transactions the host must refresh them first, as ViewCalendarReminderTimer_Action does.
    const OverviewFigures::Totals totals =
        OverviewFigures::ComputeTotals(OverviewFigures::ReadAccountFacts(*db), m_host.AccountBalances());
    const BaseFormat format = baseFormat(*db);
    OverviewFit::ShowFigure(m_controls.Assets, amountText(totals.assets, format));
    OverviewFit::ShowFigure(m_controls.Debt, amountText(totals.debt, format));
    OverviewFit::ShowFigure(m_controls.NetWorth, amountText(totals.netWorth, format));
    // Waits for all three figures, because one column's width decides where the next one stands. A
    // figure that ShowFigure has just cut at the old width is shown again from its whole text.
    FitNetWorthFigures();
    // Must follow both PopulateBudgetList and the totals, as the colours are chosen from the texts
    // these have set.
    ColourLabels();
    DrawNetWorthChart();
    if (m_controls.NetWorthChart)
        m_controls.NetWorthChart->update();
}

// Chooses each colour from the whole figure and not from the label's visible text: where a figure
// is cut with "…", a "-" in its lost part would otherwise be missed.
void OverviewPage::ColourLabels()
{
    for (QLabel *label : {m_controls.Assets, m_controls.Debt, m_controls.NetWorth, m_controls.BudgetedIncome,
                          m_controls.BudgetedExpenses, m_controls.ActualIncome, m_controls.ActualExpenses,
                          m_controls.BudgetedDifference, m_controls.ActualDifference, m_controls.IncomeDifference,
                          m_controls.ExpensesDifference}) {
        if (label)
            setTextColour(label, signColour(OverviewFit::WholeFigure(label)));
    }
    // The three counts have fixed colours, whatever number they show.
    setTextColour(m_controls.PastDue, colourOf(Preferences::WithdrawalColor));
    setTextColour(m_controls.DueToday, colourOf(Preferences::WithdrawalColor));
    setTextColour(m_controls.Pending, colourOf(Preferences::DepositColor));
    setTextColour(m_controls.BudgetedLabel, kGreyCaption);
    setTextColour(m_controls.ActualLabel, kGreyCaption);
}

// Places the Budget and Period buttons and the two notes for the panel's present width. Every
// place is worked out from the measurements taken in the constructor and not from the present
// positions, so repeated resizes do not add up to a drift. A negative gap means nothing was
// measured.
void OverviewPage::FitBudgetButtons()
{
    if (m_budgetBtnsRightGap < 0)
        return;
    PushBevelButton *budget = m_controls.BudgetBtn;
    PushBevelButton *period = m_controls.BudgetPeriodBtn;
    const QWidget *panel = budget->parentWidget();
    constexpr int kGap = 6;
    // The right end of the text itself and not of the label, which may be wider. This holds for
    // text that starts at the label's left edge.
    const auto textRight = [](const QLabel *label) {
        return label->x() + label->fontMetrics().horizontalAdvance(label->text());
    };
    const int right = panel->width() - m_budgetBtnsRightGap;
    // Stacked, both buttons start where the wider one has to start, so their left edges line up.
    const int stackedX = right - std::max(budget->width(), period->width());
    int budgetX = stackedX;
    int periodX = stackedX;
    int periodTop = m_periodBtnTop;
    // Period stands beside the column headings: it must not cover the last.
    const QLabel *heading = m_controls.DifferenceHeading;
    // Tests whether the two overlap in height; edges that merely touch do not count. A button from
    // 30 to 50 does not cover a heading that starts at 50.
    const bool periodCovers = periodTop < heading->y() + heading->height()
                              && periodTop + period->height() > heading->y();
    if (periodCovers && stackedX < textRight(heading) + kGap) {
        // Side by side on the title's line, Period at the right, as long as
        // the title stays whole; otherwise as built, the least bad place.
        const int pairX = right - period->width() - kGap - budget->width();
        if (pairX >= textRight(m_controls.BudgetTitle) + kGap) {
            budgetX = pairX;
            periodX = right - period->width();
            periodTop = m_budgetBtnTop;
        }
    }
    // The panel's edge locks take these places as their own, so the next
    // resize starts from them.
    budget->move(budgetX, m_budgetBtnTop);
    period->move(periodX, periodTop);
    AnchorKeeper::Relock(budget);
    AnchorKeeper::Relock(period);

    // The "-- actual" and "-- budgeted" notes after the differences: as
    // built where they fit, else together as far left as the differences and
    // their heading allow, so that they are not cut at the panel's edge.
    int differencesRight = textRight(heading);
    // Measures the whole figures, so the notes keep clear of their full length even where a label
    // shows one cut.
    for (const QLabel *figure : {m_controls.ActualDifference, m_controls.BudgetedDifference}) {
        if (figure)
            differencesRight = std::max(differencesRight, figure->x() + figure->fontMetrics().horizontalAdvance(
                                                                             OverviewFit::WholeFigure(figure)));
    }
    QLabel *const notes[] = {m_controls.ActualLabel, m_controls.BudgetedLabel};
    const int builtX[] = {m_actualNoteX, m_budgetedNoteX};
    // One note that would pass the right edge is enough to move both, and the wider one sets the
    // place for both.
    int widest = 0;
    bool cut = false;
    for (int i = 0; i < 2; ++i) {
        if (!notes[i])
            continue;
        const int width = notes[i]->fontMetrics().horizontalAdvance(notes[i]->text());
        widest = std::max(widest, width);
        cut = cut || builtX[i] + width > right;
    }
    for (int i = 0; i < 2; ++i) {
        if (!notes[i])
            continue;
        // With right at 390, the widest note 70, a built x of 340 and differences ending at 300,
        // the note would end at 410. It moves to min(340, max(306, 320)) = 320. Differences ending
        // at 330 would give 336 instead: keeping clear of the figures goes before the panel's
        // edge. A note never stands right of its built place.
        const int x = cut ? std::min(builtX[i], std::max(differencesRight + kGap, right - widest)) : builtX[i];
        if (x != notes[i]->x()) {
            notes[i]->move(x, notes[i]->y());
            AnchorKeeper::Relock(notes[i]);
        }
    }
}

void OverviewPage::FitNetWorthFigures()
{
    if (m_netWorthColumns.IsEmpty() || !m_controls.Assets->parentWidget())
        return;
    // The panel keeps the margin at its right that it keeps at its left
    // (the first column never moves).
    const QWidget *panel = m_controls.Assets->parentWidget();
    // In a panel 500 wide with Assets at x 20, the last column may reach 480.
    m_netWorthColumns.Fit(panel->width() - std::max(0, m_controls.Assets->x()));
}

// ---- net worth chart --------------------------------------------------------

void OverviewPage::DrawNetWorthChart()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || !m_controls.NetWorthChart)
        return;
    // Works from the same cached balances as the totals in UpdateOverviewPage, so the chart and
    // the figures above it start from the same numbers.
    const OverviewFigures::NetWorthSeries series =
        OverviewFigures::ComputeNetWorth(*db, Clock::today(), &m_host.AccountBalances());
    auto values = [](const std::array<double, 7> &points) { return QList<double>(points.begin(), points.end()); };
    // Labels and values are kept in members so that RedrawNetWorthChart can draw them again
    // without a query. It takes the series by index: 0 debt, 1 assets, 2 net worth.
    m_chartLabels = series.labels;
    m_chartSeries = {values(series.debt), values(series.assets), values(series.netWorth)};
    RedrawNetWorthChart();
}

// Records the chart for the control's present size and the present colours. It does nothing until
// DrawNetWorthChart has stored the three series.
void OverviewPage::RedrawNetWorthChart()
{
    if (!m_controls.NetWorthChart || m_chartSeries.size() != 3)
        return;
    const int width = m_controls.NetWorthChart->width();
    const int height = m_controls.NetWorthChart->height();
    ChartKit::LineChartSpec spec;
    // The plot area below is derived from this size: in a chart of 400 by 250 it is 325 wide and
    // 173 high, which leaves 60 pixels at the left, 15 at the right, 30 above and 47 below.
    spec.size = QSize(width, height);
    // The legend has a strip of its own above the plot, where no line can
    // run under its names.
    spec.plotArea = QRect(60, 30, width - 75, height - 77);
    spec.legendTopLeft = QPoint(55, 4);
    QFont font(QStringLiteral("Lucida Grande"));
    font.setPointSize(9);
    spec.font = font;
    spec.axisFontSize = 8;
    spec.labels = m_chartLabels;
    spec.xTitle = tr("Net Worth Trend for the Last 6 Months");
    const QColor withdrawal = colourOf(Preferences::WithdrawalColor);
    const QColor deposit = colourOf(Preferences::DepositColor);
    // Debt and Net Worth share the withdrawal colour, so besides name and values only the last
    // flag sets these two lines apart.
    spec.series = {{tr("Debt"), m_chartSeries[0], withdrawal, false},
                   {tr("Assets"), m_chartSeries[1], deposit, false},
                   {tr("Net Worth"), m_chartSeries[2], withdrawal, true}};
    m_chartPicture = ChartKit::RenderLineChart(spec);
    m_controls.NetWorthChart->update();
}

// ---- reminders --------------------------------------------------------------

void OverviewPage::PopulateReminderCalendar(bool moveMonth)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || !m_calendar)
        return;
    // Set again on each fill, so a page left open past midnight takes up the new day at the next
    // refresh.
    m_calendar->Today = Clock::today();
    // Indexes of events do not outlive this call. That is why a click stores the reminder's ID and
    // not the event's index.
    m_calendar->DeleteAllEvents();
    const OverviewFigures::ReminderSummary summary = OverviewFigures::ReadReminders(*db, Clock::today());
    QDate first;
    for (const OverviewFigures::ReminderRow &row : summary.rows) {
        // A reminder without a date has no day to be drawn on.
        if (!row.date.isValid())
            continue;
        // The rows come in the order of their dates, so the first valid one is the earliest.
        if (!first.isValid())
            first = row.date;
        CalendarEvent event;
        event.StartDate = QDateTime(row.date, QTime(0, 0));
        event.EndDate = event.StartDate;
        event.Title = row.description;
        // The event's location carries the amount, which ReminderCalendar_Hover adds to the title.
        // It stays empty for a reminder without a transaction.
        if (row.transaction)
            event.Location = UIHelpers::FormatAmount(row.amount, false, row.decimals, row.prefix, row.suffix);
        event.EventColor = colourOf(row.state == OverviewFigures::ReminderState::Pending ? Preferences::DepositColor
                                                                                         : Preferences::WithdrawalColor);
        // ReminderCalendar_Pressed turns this text back into the number.
        event.ID = QString::number(row.id);
        m_calendar->AddEvent(event);
    }
    if (moveMonth && first.isValid())
        m_calendar->SetDisplayDate(first);
    // The counts are the summary's and not a tally of the events drawn, so leaving out an undated
    // reminder does not change them.
    m_controls.PastDue->setText(QString::number(summary.pastDue) + QStringLiteral(" past due"));
    m_controls.DueToday->setText(QString::number(summary.dueToday) + QStringLiteral(" due today"));
    m_controls.Pending->setText(QString::number(summary.pending) + QStringLiteral(" pending"));
}

// Rebuilds the rows and m_reminderPictures side by side; picture i belongs to row i.
void OverviewPage::PopulateReminderList()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    ThemedListBox *list = m_controls.OverviewReminderList;
    if (!db || !list)
        return;
    // Made anew on each fill, so changed colour preferences show at the next refresh. The rows
    // share these two images, since copies of a QImage share their pixels until one is altered.
    const QImage dueColour = statusPicture(colourOf(Preferences::WithdrawalColor));
    const QImage pendingColour = statusPicture(colourOf(Preferences::DepositColor));
    list->DeleteAllRows();
    m_reminderPictures.clear();
    list->SetColumnCount(5);
    // Pressing a heading sorts nothing here. Rows in another order would show the wrong pictures,
    // which are found by row index alone.
    list->SetHeaderPressedHandler([](int) { return true; });
    const QStringList headings = {tr("Status"), tr("Date"), tr("Amount"), tr("Description"), tr("Account")};
    for (int column = 0; column < headings.size(); ++column)
        list->SetHeading(column, headings[column]);
    list->SetColumnAlignment(1, Qt::AlignRight);
    list->SetColumnAlignment(2, Qt::AlignRight);
    // The four percentages add up to 82, which leaves about 18% for the account column.
    list->SetColumnWidths(QStringLiteral("27%,19%,17%,19%,*"));

    const OverviewFigures::ReminderSummary summary = OverviewFigures::ReadReminders(*db, Clock::today());
    list->BeginUpdate();
    for (const OverviewFigures::ReminderRow &reminder : summary.rows) {
        QStringList cells;
        cells << OverviewFigures::StatusText(reminder.days) << UIHelpers::SafeShortDate(reminder.date)
              << (reminder.transaction ? UIHelpers::FormatAmount(reminder.amount, false, reminder.decimals,
                                                                 reminder.prefix, reminder.suffix)
                                       : QString())
              << reminder.description << (reminder.transaction ? reminder.accountName : QString());
        const int row = list->AddRow(cells);
        // The tag carries the reminder's ID to OverviewReminderList_DoubleClick.
        list->SetRowTag(row, reminder.id);
        m_reminderPictures << (reminder.state == OverviewFigures::ReminderState::Pending ? pendingColour : dueColour);
    }
    list->EndUpdate();
}

// Draws the status picture and sets where the text starts or which colour it has, but draws no
// text itself.
bool OverviewPage::PaintReminderCell(CellPaint &cell)
{
    ThemedListBox *list = m_controls.OverviewReminderList;
    if (cell.column == 0) {
        // A row painted before its picture has been appended simply goes without one.
        if (cell.row >= 0 && cell.row < m_reminderPictures.size()) {
            const QImage &picture = m_reminderPictures[cell.row];
            cell.g->drawImage(kPictureGap, (cell.height - picture.height()) / 2, picture);
            cell.x = kPictureGap + picture.width() + 5;
        }
    } else if (cell.column == 2 && !cell.selected) {
        cell.textColor = signColour(list->Cell(cell.row, 2));
    }
    return false;
}

void OverviewPage::OverviewReminderList_DoubleClick()
{
    ThemedListBox *list = m_controls.OverviewReminderList;
    const int row = list ? list->ListIndex() : -1;
    // A missing list has already made the row -1, so this test stops before the list is used.
    if (row < 0 || !list->RowTag(row).isValid())
        return;
    m_reminderId = list->RowTag(row).toInt();
    if (m_controls.ViewCalendarReminderTimer)
        m_controls.ViewCalendarReminderTimer->start();
}

// The focus goes back to the window for any button and any spot; only a left click on an event
// goes on to open a reminder.
void OverviewPage::ReminderCalendar_Pressed(const QPoint &point, Qt::MouseButton button)
{
    // The calendar keeps no focus: keys go on to the window.
    if (m_controls.RemindersRect)
        m_controls.RemindersRect->window()->setFocus();
    if (button != Qt::LeftButton || !m_calendar)
        return;
    const int index = m_calendar->EventAt(point);
    if (index < 0)
        return;
    m_reminderId = m_calendar->GetEvents()[index].ID.toInt();
    if (m_controls.ViewCalendarReminderTimer)
        m_controls.ViewCalendarReminderTimer->start();
}

// Shows the event under the mouse as "title: amount", or the title alone. A point outside the
// calendar counts as no event.
void OverviewPage::ReminderCalendar_Hover(const QPoint &point, const QPoint &globalPoint)
{
    const int index = m_calendar && m_calendar->rect().contains(point) ? m_calendar->EventAt(point) : -1;
    if (index < 0) {
        HideCalendarTooltip();
        return;
    }
    const CalendarEvent &event = m_calendar->GetEvents()[index];
    QString text = event.Title;
    if (!event.Location.isEmpty())
        text += QStringLiteral(": ") + event.Location;
    // Moving the mouse within one event gives the same text, so the tip stays where it first
    // appeared and is not shown anew at every move.
    if (text == m_lastCalendarTooltipText)
        return;
    m_lastCalendarTooltipText = text;
    // The tip stands 20 pixels below the pointer and lasts 3,600,000 ms, an hour, so in practice
    // it ends when the mouse leaves the event.
    QToolTip::showText(globalPoint + QPoint(0, 20), text.toHtmlEscaped(), m_calendar, QRect(), 3600000);
}

// Tool tips are shared by the whole application, so the tip is hidden only if this page has shown
// one. Clearing the text also lets the same event show its tip again on the next visit.
void OverviewPage::HideCalendarTooltip()
{
    if (m_lastCalendarTooltipText.isEmpty())
        return;
    m_lastCalendarTooltipText.clear();
    QToolTip::hideText();
}

// Opens the reminder noted by the last click or Return, then refreshes. Coming from the timer, it
// runs after the event that started it has been handled.
void OverviewPage::ViewCalendarReminderTimer_Action()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    bool transaction = false;
    {
        // The flag is read before the opener runs, since opening may change or delete the
        // reminder. The inner block releases the record set before that as well.
        RecordSetPtr rs = db->SqlSelectFailsafe(
            QStringLiteral("SELECT TransactionReminder FROM Reminders WHERE ID = ?"), {m_reminderId});
        // Deleted since the page was drawn: the click is ignored.
        if (rs->eof())
            return;
        transaction = rs->field(QStringLiteral("TransactionReminder")).booleanValue();
    }
    if (!reminderOpener() || !reminderOpener()(m_reminderId))
        return;
    if (transaction) {
        // The balances come first, because UpdateOverviewPage takes its totals from the host's
        // cached ones.
        m_host.RefreshBalances(true, false);
        UpdateOverviewPage();
    }
    // False leaves the calendar at the month on display.
    PopulateReminderCalendar(false);
}

// ---- budget -----------------------------------------------------------------

QImage OverviewPage::DrawProgressBar(int width, int height, int percentage, bool income)
{
    // The colours turn round with the kind of line: little income or used-up expenses get the
    // withdrawal colour, full income or little spending the deposit colour. From 51 to 99 both get
    // the notice colour. At 0 or below only the frame is drawn, and from 100 upwards the bar is
    // full.
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter g(&picture);
    g.setPen(kFrame);
    g.drawRect(0, 0, width - 1, height - 1);
    QColor bar;
    int drawn = percentage;
    if (percentage <= 50) {
        bar = colourOf(income ? Preferences::WithdrawalColor : Preferences::DepositColor);
    } else if (percentage <= 99) {
        bar = colourOf(Preferences::NoticeColor);
    } else {
        bar = colourOf(income ? Preferences::DepositColor : Preferences::WithdrawalColor);
        drawn = 100;
    }
    // Raises tiny shares so that they can be seen. In a picture 25 wide, 4% of the 23 inner pixels
    // is 0.92 and would be cut to 0, while 5% is 1.15 and gives one pixel.
    if (drawn >= 1 && drawn <= 4)
        drawn = 5;
    if (drawn > 0) {
        // The two frame pixels are left out and the result is truncated: 75% of 23 is 17.25, so 17
        // pixels.
        const int barWidth = static_cast<int>((width - 2) * static_cast<double>(drawn) / 100.0);
        fillGradient(g, QRect(1, 1, barWidth, height - 2), bar);
    }
    return picture;
}

// Fills the budget list and its summary for the days from startDate to endDate. The rows and
// m_budgetPictures are emptied and filled together, as PaintBudgetCell pairs them by index.
void OverviewPage::PopulateBudgetList(const QDate &startDate, const QDate &endDate)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    ThemedListBox *list = m_controls.OverviewBudgetList;
    if (!db || !list)
        return;
    list->DeleteAllRows();
    m_budgetPictures.clear();
    list->SetColumnCount(4);
    list->SetColumnWidths(QStringLiteral("40%,20%,20%,*"));
    const QStringList headings = {tr("Category"), tr("Budget"), tr("Actual"), tr("Difference")};
    for (int column = 0; column < headings.size(); ++column)
        list->SetHeading(column, headings[column]);
    list->SetHeaderPressedHandler([](int) { return true; });
    for (int column = 1; column <= 3; ++column)
        list->SetColumnAlignment(column, Qt::AlignRight);
    // Without a budget there is nothing to sum up: no figures, rather than
    // placeholders or those of a budget no longer shown.
    const auto clearSummary = [this] {
        // Goes through ShowFigure and not setText, so that the whole text kept with each label is
        // emptied too and WholeFigure cannot bring an old amount back.
        for (QLabel *label : {m_controls.ActualExpenses, m_controls.ActualIncome, m_controls.BudgetedExpenses,
                              m_controls.BudgetedIncome, m_controls.IncomeDifference, m_controls.ExpensesDifference,
                              m_controls.ActualDifference, m_controls.BudgetedDifference})
            OverviewFit::ShowFigure(label, QString());
    };
    if (App::CurrentBudgetId == -1) {
        clearSummary();
        return;
    }

    BaseFormat format;
    format.decimals = App::BaseDecimalPlaces;
    format.prefix = db->GetBaseCurrencyPrefix();
    format.suffix = db->GetBaseCurrencySuffix();
    const OverviewFigures::BudgetStatus status =
        OverviewFigures::ComputeBudgetStatus(*db, App::CurrentBudgetId, startDate, endDate, format.decimals);
    // The ID may name a budget that does not exist; it is then treated like no budget.
    if (!status.hasBudget) {
        clearSummary();
        return;
    }

    list->BeginUpdate();
    for (const OverviewFigures::BudgetLine &line : status.lines) {
        const int row = list->AddRow({line.name, amountText(line.budget, format), amountText(line.actual, format),
                                      amountText(line.difference, format)});
        // The tag holds a list because one line can stand for several categories; the double-click
        // passes them all on.
        QVariantList tag;
        for (const int id : line.categoryIds)
            tag << id;
        list->SetRowTag(row, tag);
        m_budgetPictures << DrawProgressBar(25, 12, line.percentage, line.income);
    }
    list->EndUpdate();

    OverviewFit::ShowFigure(m_controls.ActualExpenses, amountText(status.actualExpenses, format));
    OverviewFit::ShowFigure(m_controls.ActualIncome, amountText(status.actualIncome, format));
    OverviewFit::ShowFigure(m_controls.BudgetedExpenses, amountText(status.budgetedExpenses, format));
    OverviewFit::ShowFigure(m_controls.BudgetedIncome, amountText(status.budgetedIncome, format));
    // Actual minus budgeted. Expenses are negative, so spending 120 against a budget of 100 gives
    // -120 - (-100) = -20, which ColourLabels shows in the withdrawal colour.
    OverviewFit::ShowFigure(m_controls.IncomeDifference, amountText(status.actualIncome - status.budgetedIncome, format));
    OverviewFit::ShowFigure(m_controls.ExpensesDifference,
                            amountText(status.actualExpenses - status.budgetedExpenses, format));
    // A sum, because expenses already carry their minus sign: 3000 and -2500 give 500.
    OverviewFit::ShowFigure(m_controls.ActualDifference, amountText(status.actualIncome + status.actualExpenses, format));
    OverviewFit::ShowFigure(m_controls.BudgetedDifference,
                            amountText(status.budgetedIncome + status.budgetedExpenses, format));
    // The notes stand to the right of the differences, so their place can be worked out only once
    // these texts are set.
    FitBudgetButtons();
}

// Draws the progress bar beside the category name and colours the three amount columns by the sign
// in their shown text. As in the reminder list, selected cells keep their colour.
bool OverviewPage::PaintBudgetCell(CellPaint &cell)
{
    if (cell.column == 0) {
        if (cell.row >= 0 && cell.row < m_budgetPictures.size()) {
            const QImage &picture = m_budgetPictures[cell.row];
            cell.g->drawImage(kPictureGap, (cell.height - picture.height()) / 2, picture);
            cell.x = kPictureGap + picture.width() + 10;
        }
    } else if (!cell.selected) {
        cell.textColor = signColour(m_controls.OverviewBudgetList->Cell(cell.row, cell.column));
    }
    return false;
}

// Item i stands for kind i of PeriodMenuKinds. A new period has to be entered at the same position
// in both lists.
QStringList OverviewPage::PeriodMenuItems()
{
    return {tr("This Month"), tr("Last Month"), tr("Last 6 Months"), tr("This Year"), tr("Custom date range...")};
}

QList<int> OverviewPage::PeriodMenuKinds()
{
    return {TxRangeThisMonth, TxRangeLastMonth, TxRangeLastSixMonths, TxRangeThisYear, TxRangeCustom};
}

// Lets the user choose the budget's period and stores it in the preferences. A stored kind that is
// not in the menu gives an index of -1, so no item is ticked.
void OverviewPage::BudgetPeriodBtn_Action()
{
    const QList<int> kinds = PeriodMenuKinds();
    const int picked = menuChooser()(m_host.HostWindow(), PeriodMenuItems(),
                                     static_cast<int>(kinds.indexOf(Preferences::BudgetTxRange)));
    if (picked < 0 || picked >= kinds.size())
        return;
    if (kinds[picked] == TxRangeCustom) {
        // The window starts from valid dates: one that was never set becomes today.
        if (!Preferences::BudgetTxRangeStartDate.isValid())
            Preferences::BudgetTxRangeStartDate = Clock::today();
        if (!Preferences::BudgetTxRangeEndDate.isValid())
            Preferences::BudgetTxRangeEndDate = Clock::today();
        // The window works on copies. If it is cancelled, the kind of period stays as it was and
        // the chosen dates are not taken over.
        QDate start = Preferences::BudgetTxRangeStartDate;
        QDate end = Preferences::BudgetTxRangeEndDate;
        if (!UIHelpers::OpenDateRangeWindow(start, end))
            return;
        Preferences::BudgetTxRangeStartDate = start;
        Preferences::BudgetTxRangeEndDate = end;
    }
    // Stored only after a custom range has been confirmed; UpdateOverviewPage then works out the
    // new start and end from it.
    Preferences::BudgetTxRange = kinds[picked];
    UpdateOverviewPage();
}

// Offers the budgets by name, in an order that ignores case, and makes the picked one current.
// Names and IDs are filled in step, so the picked index serves for both.
void OverviewPage::BudgetBtn_Action()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    QStringList names;
    QList<int> ids;
    {
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, Name FROM Budgets ORDER BY UPPER(Name)"));
        for (; !rs->eof(); rs->moveNext()) {
            names << rs->field(QStringLiteral("Name")).stringValue();
            ids << rs->field(QStringLiteral("ID")).integerValue();
        }
    }
    if (ids.isEmpty()) {
        Interaction::current().message(
            m_host.HostWindow(),
            tr("You have not yet added a budget. To do this, please click on the 'Configuration' section on the left."));
        return;
    }
    // With no current budget, or one that is no longer in the table, the index is -1 and nothing
    // is ticked.
    const int picked = menuChooser()(m_host.HostWindow(), names, static_cast<int>(ids.indexOf(App::CurrentBudgetId)));
    if (picked < 0 || picked >= ids.size())
        return;
    // PopulateBudgetList reads this ID during the refresh that follows.
    App::CurrentBudgetId = ids[picked];
    UpdateOverviewPage();
}

// ---- drill-down -------------------------------------------------------------

void OverviewPage::OverviewBudgetList_DoubleClick()
{
    ThemedListBox *list = m_controls.OverviewBudgetList;
    const int row = list ? list->ListIndex() : -1;
    // Without a list the row is -1, so the list is not used below. An open database is required
    // before the host is asked for details.
    if (!App::MainDatabase || row < 0)
        return;
    // The period as it is at the moment of the double-click.
    QDate start;
    QDate end;
    UIHelpers::ProcessTxRangeSettings(start, end, Preferences::BudgetTxRange, TxRangeContextBudget);
    // Turns the row's tag back into the category IDs that PopulateBudgetList stored there.
    QList<int> categories;
    for (const QVariant &id : list->RowTag(row).toList())
        categories << id.toInt();
    m_host.ShowBudgetDetails(categories, start, end);
}
