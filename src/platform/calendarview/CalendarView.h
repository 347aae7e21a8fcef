#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

// One entry of the calendar, with the rectangle (in the calendar's own
// coordinates) where it was last laid out; a width of 0 means not on show.
struct CalendarEvent
{
    QDateTime StartDate;
    QDateTime EndDate;
    QString Title;
    QString Location;
    QColor EventColor;
    QString ID;
    float DrawX = 0;
    int DrawY = 0;
    int DrawW = 0;
    int DrawH = 0;
};

// A month calendar: a title row with the month, the weekday names, and six
// weeks of day cells, each with coloured bars for its events (as many as fit,
// then a "+n more" line). Events are kept in the order they were added.
class CalendarView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarView)

public:
    explicit CalendarView(QWidget *parent = nullptr);

    // Colours of the month view.
    struct Colors
    {
        QColor Today{255, 255, 255};
        QColor WeekdayBackground{255, 255, 255};
        QColor WeekendBackground{248, 248, 252};
        QColor Title{0, 0, 0};
        QColor DayNames{0, 0, 0};
        QColor DayNumbers{0, 0, 0};
        QColor OtherMonthDayNumbers{160, 160, 160};
        QColor Grid{224, 224, 244};
        QColor TodayMark{0, 96, 192};
    } MyColors;
    struct Style
    {
        bool EventTitleBold = false;
        int EventBarHeight = 14;
        // The darker end of each bar's shade; equal to the start for flat bars.
        bool FlatBars = false;
    } MyStyle;

    // The day drawn as today; the owner sets it from its own clock.
    QDate Today = QDate::currentDate();
    bool Border = true;
    bool DisplayWeeknumber = false;
    bool DragEvents = false;
    bool CreateWithDrag = false;

    // Style 0 is the plain built-in look.
    void SetStyle(int style);
    // Only the month view (2) exists; other values are kept and ignored.
    void SetViewType(int viewType) { m_viewType = viewType; }
    int ViewType() const { return m_viewType; }
    QDate DisplayDate() const { return m_displayDate; }
    void SetDisplayDate(const QDate &date);
    // Moves the shown month by months (days are not used by the month view).
    void Scroll(int months, int days);

    void DeleteAllEvents();
    void AddEvent(const CalendarEvent &event);
    // Every event with the rectangle of its last layout, in the order added.
    const QList<CalendarEvent> &GetEvents();

    // The first event whose rectangle holds the point (edges included); -1 for none.
    int EventAt(const QPointF &point);

    // The height of the title row; the owner places its month buttons there.
    static constexpr int kTitleHeight = 28;

Q_SIGNALS:
    // A press of a mouse button at a point of the calendar.
    void Pressed(const QPoint &point, Qt::MouseButton button);
    void Hovered(const QPoint &point);
    void Left();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // The first day shown (the week start on or before the 1st of the month).
    QDate FirstShownDay() const;
    QRect DayRect(int index) const;
    // Lays the events out in the day cells when anything changed.
    void Layout();

    QList<CalendarEvent> m_events;
    QDate m_displayDate;
    int m_viewType = 2;
    bool m_dirty = true;
    // Events that did not fit, by day cell index.
    QList<int> m_hidden;
};
