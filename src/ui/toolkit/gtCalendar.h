#pragma once

#include <QDate>
#include <QImage>
#include <QStringList>
#include <QWidget>

#include <array>

class QPainter;

// A month calendar: a title band with arrows and the month, a band of weekday
// names and a grid of 6 weeks by 7 days (Sunday first), the neighbouring
// months' days filling the cells around the month on show. A click on a day
// selects it; the arrows step the month (the year with Shift).
//
// The control composes its whole picture off screen whenever its state
// changes, and painting only copies that picture. The pictures are made once,
// for the size the control has when it opens (its first showing or its first
// selection, whichever comes first).
class gtCalendar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(gtCalendar)

public:
    explicit gtCalendar(QWidget *parent = nullptr);
    ~gtCalendar() override;

    // Selects the date, shows its month, raises DateSelected and redraws.
    void SelectDate(const QDate &date);
    // SelectDate with today; with Shift held the next drawing also shows a
    // box of the text metrics it used.
    void SelectToday();
    // Shows the current month; the selection stays and no event is raised.
    void ShowToday();

    // Month names by month number 1-12 and weekday names by weekday 1-7
    // (1 = Sunday); entry 0 is a filler. Fixed English texts; an owner may
    // replace them after the control has opened.
    QStringList gaMonthNames;
    QStringList gaDayNamesAbr;

    // The Gregorian leap-year rule.
    static bool IsLeapYear(int year);
    static bool IsLeapYear(const QDate &date);

    // What the control shows, for its owner and for checks.
    bool isOpened() const { return m_opened; }
    QDate displayMonth() const { return dDisplayMonth; }
    QDate selectedDate() const { return dSelectedDate; }
    int dayLabel(int cell) const;
    int monthStartIndex() const { return gMonStartIdx; }
    int monthStopIndex() const { return gMonStopIdx; }
    // The composed month view, as painting copies it.
    QImage picture() const { return pCalendar; }

    // Opens the control now, if it has not opened yet: fills the name tables,
    // makes the pictures for the current size and draws the current month.
    void ensureOpened();

    // The drawing primitives, public so their exact output can be checked.
    // A width or height of -1 reaches the surface's right or bottom edge; a
    // horizon of -1 splits the height in half.
    static void FillGradientTopToBottom(QPainter &g, const QColor &start, const QColor &end, int x, int y,
                                        int width, int height);
    static void FillGradientWithHorizontalHorizon(QPainter &g, const QColor &topStart, const QColor &topEnd,
                                                  const QColor &bottomStart, const QColor &bottomEnd, int horizon,
                                                  int x, int y, int width, int height);
    // Turns a picture holding an image in its left half and the image's mask
    // (black shows, white hides) in its right half into one masked picture.
    static QImage CombineImage(const QImage &picture);
    // Ink height of the digits at the given pixel size, or the font's ascent
    // when the measure is implausible.
    int CalcTextHeight(int size, bool bold) const;

Q_SIGNALS:
    // Raised once, as the last step of opening, after the first drawing.
    void Open();
    // Raised by every selection (a click on a day, SelectToday, SelectDate).
    void DateSelected(const QDate &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    QSize sizeHint() const override;

private:
    void Event_Open();
    void GetRect(int x, int y, bool shift);
    void PopulateDayLabels(const QDate &date);
    void InitializePics();
    void DrawCalendar(QPainter &g);
    void Redraw();
    void showPendingMetrics();

    std::array<int, 43> gaDayLabels{};
    int gMonStartIdx = 0;
    int gMonStopIdx = 0;
    std::array<int, 13> gaNumDaysInMonth{};
    std::array<int, 13> gaNumDaysInMonthLEAP{};
    QDate dDisplayMonth;
    QDate dSelectedDate;
    bool fDebug = false;
    bool m_opened = false;
    QString m_pendingMetrics;

    QImage pSelectedDay;
    QImage pToday;
    QImage pBackground;
    QImage pLeftArrow;
    QImage pRightArrow;
    QImage pCalendar;
};
