/*
 * Paints a month as a grid of six weeks with a bar for each event that fits, and reports mouse
 * activity through signals. Changes to the events, date, style or size only mark the layout as out
 * of date. Layout then computes the bar rectangles and stores them in the events themselves, so
 * painting, EventAt and GetEvents each call it before they use those rectangles.
 */
#include "platform/calendarview/CalendarView.h"

#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kDayNamesHeight = 18;
// Six rows hold every month: one with 31 days that starts in the last column needs 6 + 31 = 37
// cells, more than the 35 of five rows.
constexpr int kWeeks = 6;
constexpr int kDayNumberHeight = 14;
constexpr int kBarGap = 1;

} // namespace

CalendarView::CalendarView(QWidget *parent)
    : QWidget(parent)
    , m_displayDate(QDate::currentDate())
{
    // Without tracking, Qt reports moves only while a button is held, and Hovered would not follow
    // a free pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

// Ignores its argument and restores the default colours and style. The layout has to be redone
// because the bar height is part of the style.
void CalendarView::SetStyle(int)
{
    MyColors = Colors();
    MyStyle = Style();
    m_dirty = true;
    update();
}

// Any day of the wanted month will do, since the grid uses only its month and year. An invalid
// date leaves the view as it is.
void CalendarView::SetDisplayDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_displayDate = date;
    m_dirty = true;
    update();
}

// QDate moves to the last day of a shorter month, so 31 January plus one month is the end of
// February. The second argument has no effect.
void CalendarView::Scroll(int months, int)
{
    SetDisplayDate(m_displayDate.addMonths(months));
}

void CalendarView::DeleteAllEvents()
{
    m_events.clear();
    m_dirty = true;
    update();
}

// Events on the same day are stacked in the order they were added, so the earlier ones get the
// room when a cell is too small.
void CalendarView::AddEvent(const CalendarEvent &event)
{
    m_events << event;
    m_dirty = true;
    update();
}

const QList<CalendarEvent> &CalendarView::GetEvents()
{
    Layout();
    return m_events;
}

// Returns an index into the list that GetEvents returns, or -1. Events with no width have no bar
// on screen and are skipped.
int CalendarView::EventAt(const QPointF &point)
{
    Layout();
    for (int i = 0; i < m_events.size(); ++i) {
        const CalendarEvent &e = m_events[i];
        if (e.DrawW <= 0)
            continue;
        if (e.DrawX <= point.x() && point.x() <= e.DrawX + e.DrawW && e.DrawY <= point.y() &&
            point.y() <= e.DrawY + e.DrawH)
            return i;
    }
    return -1;
}

QDate CalendarView::FirstShownDay() const
{
    const QDate first(m_displayDate.year(), m_displayDate.month(), 1);
    const int weekStart = static_cast<int>(QLocale().firstDayOfWeek());
    // Adding 7 before the remainder keeps the result from 0 to 6. For a first of the month on
    // Wednesday (3) and weeks starting on Sunday (7), it is (3 - 7 + 7) % 7 = 3 days back.
    const int back = (first.dayOfWeek() - weekStart + 7) % 7;
    return first.addDays(-back);
}

QRect CalendarView::DayRect(int index) const
{
    const int top = kTitleHeight + kDayNamesHeight;
    const int column = index % 7;
    const int row = index / 7;
    const int w = width();
    const int h = height() - top;
    // Both edges come from the same formula, so neighbouring cells meet without gaps although
    // their widths can differ by a pixel. At a width of 100, column 0 covers 0 to 14, column 1
    // covers 14 to 28 and column 6 covers 85 to 100.
    const int left = column * w / 7;
    const int right = (column + 1) * w / 7;
    const int y = top + row * h / kWeeks;
    const int bottom = top + (row + 1) * h / kWeeks;
    return QRect(left, y, right - left, bottom - y);
}

// Places each event in the cell of its start day and counts the ones that don't fit. It does
// nothing while the layout is current, so callers can use it freely.
void CalendarView::Layout()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    m_hidden = QList<int>(7 * kWeeks, 0);
    QList<int> used(7 * kWeeks, 0);
    const QDate firstShown = FirstShownDay();
    for (CalendarEvent &e : m_events) {
        // Cleared first, so that an event skipped below keeps a width of 0, the mark for having no
        // bar.
        e.DrawX = 0;
        e.DrawY = 0;
        e.DrawW = 0;
        e.DrawH = 0;
        const qint64 index = firstShown.daysTo(e.StartDate.date());
        if (index < 0 || index >= 7 * kWeeks)
            continue;
        const QRect cell = DayRect(static_cast<int>(index));
        // With a bar height of 12, for example, the third bar of a day starts 14 + 2 * (12 + 1) =
        // 40 pixels below the top of its cell.
        const int barTop = cell.top() + kDayNumberHeight + used[index] * (MyStyle.EventBarHeight + kBarGap);
        if (barTop + MyStyle.EventBarHeight > cell.bottom()) {
            ++m_hidden[index];
            continue;
        }
        e.DrawX = static_cast<float>(cell.left() + 2);
        e.DrawY = barTop;
        e.DrawW = std::max(0, cell.width() - 4);
        e.DrawH = MyStyle.EventBarHeight;
        ++used[index];
    }
}

void CalendarView::resizeEvent(QResizeEvent *event)
{
    m_dirty = true;
    QWidget::resizeEvent(event);
}

// Paints from back to front: cells and day numbers first, then the bars, and the border last so
// that nothing covers it.
void CalendarView::paintEvent(QPaintEvent *)
{
    Layout();
    QPainter g(this);
    const QLocale locale;
    g.fillRect(rect(), MyColors.WeekdayBackground);

    QFont titleFont = font();
    titleFont.setBold(true);
    g.setFont(titleFont);
    g.setPen(MyColors.Title);
    g.drawText(QRect(0, 0, width(), kTitleHeight), Qt::AlignCenter,
               locale.standaloneMonthName(m_displayDate.month()) + QLatin1Char(' ') +
                   QString::number(m_displayDate.year()));

    QFont small = font();
    // The lower limit also serves a font set in pixels, for which pointSizeF returns -1.
    small.setPointSizeF(std::max(7.0, font().pointSizeF() - 2));
    g.setFont(small);
    const QDate firstShown = FirstShownDay();
    for (int column = 0; column < 7; ++column) {
        const QRect cell = DayRect(column);
        g.setPen(MyColors.DayNames);
        g.drawText(QRect(cell.left(), kTitleHeight, cell.width(), kDayNamesHeight), Qt::AlignCenter,
                   locale.dayName(firstShown.addDays(column).dayOfWeek(), QLocale::ShortFormat));
    }

    for (int index = 0; index < 7 * kWeeks; ++index) {
        const QDate day = firstShown.addDays(index);
        const QRect cell = DayRect(index);
        // Qt numbers Saturday 6 and Sunday 7 whatever day the locale's week starts on.
        const bool weekend = day.dayOfWeek() >= 6;
        QColor background = weekend ? MyColors.WeekendBackground : MyColors.WeekdayBackground;
        if (day == Today)
            background = MyColors.Today;
        g.fillRect(cell, background);
        g.setPen(MyColors.Grid);
        // An outline drawn with a one-pixel pen extends a pixel beyond the rectangle's size, so it
        // is reduced to stay inside the cell.
        g.drawRect(cell.adjusted(0, 0, -1, -1));
        const bool inMonth = day.month() == m_displayDate.month() && day.year() == m_displayDate.year();
        g.setPen(inMonth ? MyColors.DayNumbers : MyColors.OtherMonthDayNumbers);
        QFont number = small;
        number.setBold(day == Today);
        g.setFont(number);
        g.drawText(QRect(cell.left() + 3, cell.top() + 1, cell.width() - 6, kDayNumberHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, QString::number(day.day()));
        if (day == Today) {
            g.setPen(MyColors.TodayMark);
            g.drawRect(cell.adjusted(1, 1, -2, -2));
        }
        if (m_hidden.value(index) > 0) {
            g.setFont(small);
            g.setPen(MyColors.OtherMonthDayNumbers);
            // Beside the day number, where no bar is drawn.
            g.drawText(QRect(cell.left() + 3, cell.top() + 1, cell.width() - 6, kDayNumberHeight),
                       Qt::AlignRight | Qt::AlignVCenter, tr("+%1").arg(m_hidden.value(index)));
        }
    }

    QFont barFont = small;
    barFont.setBold(MyStyle.EventTitleBold);
    g.setFont(barFont);
    for (const CalendarEvent &e : std::as_const(m_events)) {
        if (e.DrawW <= 0)
            continue;
        const QRectF bar(e.DrawX, e.DrawY, e.DrawW, e.DrawH);
        if (MyStyle.FlatBars) {
            g.fillRect(bar, e.EventColor);
        } else {
            QLinearGradient shade(bar.topLeft(), bar.bottomLeft());
            shade.setColorAt(0, e.EventColor.lighter(130));
            shade.setColorAt(1, e.EventColor);
            g.fillRect(bar, shade);
        }
        g.setPen(QColor(255, 255, 255));
        // The 5 pixels taken off for shortening the title are the 3 on the left and 2 on the right
        // that the text is inset by.
        g.drawText(bar.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(barFont).elidedText(e.Title, Qt::ElideRight, std::max(0, e.DrawW - 5)));
    }
    if (Border) {
        g.setPen(MyColors.Grid);
        g.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// The position is in the widget's own coordinates, the same ones EventAt compares with, so a
// receiver can pass it straight on.
void CalendarView::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    Q_EMIT Pressed(event->position().toPoint(), event->button());
}

void CalendarView::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    Q_EMIT Hovered(event->position().toPoint());
}

void CalendarView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    Q_EMIT Left();
}
