/*
 * Draws a month calendar into an off-screen image and turns clicks on it into month changes or a
 * selected date. The first show, paint, click or selection runs Event_Open, which fills the name
 * and day tables, builds the pictures and composes the first month. After that each change sets
 * dDisplayMonth or dSelectedDate and calls Redraw, which composes pCalendar again and schedules a
 * paint that merely copies it. Drawing also refreshes the day labels and month bounds that GetRect
 * reads, so a click is always resolved against the month last drawn.
 */
#include "ui/toolkit/gtCalendar.h"

#include "core/Clock.h"
#include "core/Interaction.h"
#include "ui/toolkit/gtCalendarPictures.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

// Every real-valued position becomes a pixel by dropping its fraction.
int toPixel(double value)
{
    return static_cast<int>(value);
}

const QColor kBackgroundTop(0xE3, 0xE6, 0xEB);
const QColor kBackgroundEnd(0xCC, 0xD0, 0xD6);
const QColor kGridLight(0xE8, 0xE8, 0xE8);
const QColor kGridDark(0xB8, 0xB8, 0xB8);
const QColor kBorderTopRight(0x98, 0x98, 0x98);
const QColor kBorderBottomLeft(0xC8, 0xC8, 0xC8);
const QColor kDayInMonth(0x40, 0x40, 0x40);
const QColor kDayOutsideMonth(0xA0, 0xA0, 0xA0);
const QColor kDayMarked(0xE8, 0xE8, 0xE8);
const QColor kMarkFrame(0x60, 0x60, 0x60);
const QColor kTodayFrom(0xB3, 0xB3, 0xB3);
const QColor kTodayTo(0x80, 0x80, 0x80);
const QColor kSelectedFrom(0x78, 0xB4, 0xEF);
const QColor kSelectedTo(0x00, 0x72, 0xE2);

// Text sizes are pixel sizes: the layout's numbers were made for a surface of
// 72 dots per inch, where a point and a pixel are the same.
QFont surfaceFont(const QFont &base, int size, bool bold)
{
    QFont font(base);
    font.setPixelSize(size);
    font.setBold(bold);
    return font;
}

void drawLine(QPainter &g, const QColor &colour, int x1, int y1, int x2, int y2)
{
    g.setPen(QPen(colour, 1));
    g.drawLine(x1, y1, x2, y2);
}

} // namespace

gtCalendar::gtCalendar(QWidget *parent)
    : QWidget(parent)
{
    // The composed picture is opaque and covers the whole control.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

gtCalendar::~gtCalendar() = default;

QSize gtCalendar::sizeHint() const
{
    return {240, 180};
}

bool gtCalendar::IsLeapYear(int year)
{
    // 2024 and 2000 are leap years, 1900 is not.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

bool gtCalendar::IsLeapYear(const QDate &date)
{
    return IsLeapYear(date.year());
}

int gtCalendar::dayLabel(int cell) const
{
    // Outside the 42 cells the answer is 0, which is no day of a month.
    if (cell < 0 || cell >= static_cast<int>(gaDayLabels.size()))
        return 0;
    return gaDayLabels[static_cast<size_t>(cell)];
}

void gtCalendar::ensureOpened()
{
    if (!m_opened)
        Event_Open();
}

void gtCalendar::Event_Open()
{
    // Set before anything else, so that a slot on Open that calls SelectDate or ShowToday does not
    // start the opening again.
    m_opened = true;
    const QDate today = Clock::today();
    // The displayed month is kept as its first day, which exists in every month; stepping by
    // months or years therefore never has to shorten the day, as a 31st would.
    dDisplayMonth = QDate(today.year(), today.month(), 1);
    // Entry 0 is a filler in these tables, so month numbers 1 to 12 and weekday numbers 1 to 7
    // index them directly.
    gaNumDaysInMonth = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    gaNumDaysInMonthLEAP = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    gaMonthNames = {QString(),
                    QStringLiteral("January"),
                    QStringLiteral("February"),
                    QStringLiteral("March"),
                    QStringLiteral("April"),
                    QStringLiteral("May"),
                    QStringLiteral("June"),
                    QStringLiteral("July"),
                    QStringLiteral("August"),
                    QStringLiteral("September"),
                    QStringLiteral("October"),
                    QStringLiteral("November"),
                    QStringLiteral("December")};
    gaDayNamesAbr = {QString(),
                     QStringLiteral("Sun"),
                     QStringLiteral("Mon"),
                     QStringLiteral("Tue"),
                     QStringLiteral("Wed"),
                     QStringLiteral("Thu"),
                     QStringLiteral("Fri"),
                     QStringLiteral("Sat")};
    // This creates pCalendar, so it has to run before a painter is opened on it.
    InitializePics();
    {
        QPainter g(&pCalendar);
        DrawCalendar(g);
    }
    showPendingMetrics();
    Q_EMIT Open();
}

void gtCalendar::showEvent(QShowEvent *event)
{
    ensureOpened();
    QWidget::showEvent(event);
}

void gtCalendar::paintEvent(QPaintEvent *)
{
    ensureOpened();
    QPainter painter(this);
    // No drawing of the month happens here; a change of state shows only after Redraw has composed
    // it into pCalendar.
    painter.drawImage(QPoint(0, 0), pCalendar);
}

void gtCalendar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Ignoring the event lets Qt offer the press to the parent widget.
        event->ignore();
        return;
    }
    ensureOpened();
    const QPoint at = event->position().toPoint();
    GetRect(at.x(), at.y(), event->modifiers().testFlag(Qt::ShiftModifier));
    // The press is handled in full here; no drag or release follows it.
    event->accept();
}

void gtCalendar::GetRect(int x, int y, bool shift)
{
    // The height is shared out as 7.5 rows: 1.5 for the title and weekday names, then six rows of
    // days. DrawCalendar uses the same r and c, and the two must stay equal or clicks miss the
    // cells drawn.
    const double r = (height() - 1) / 7.5;
    const double c = (width() - 1) / 7.0;

    // With a 240 by 180 control, c is about 34.1 and r about 23.9, so the days start below y 35.8.
    // A click at (100, 100) gives column 2 and row 2, which is cell 16.
    if (y > 1.5 * r) {
        // A click on the last pixel row or column can compute a row or
        // column just past the grid; it belongs to the cell it touches.
        const int column = std::clamp(toPixel(x / c), 0, 6);
        const int row = std::clamp(toPixel((y - 1.5 * r) / r), 0, 5);
        const int cell = row * 7 + column;
        QDate d(dDisplayMonth.year(), dDisplayMonth.month(), 1);
        // Cells before or after the displayed month show days of its neighbours, so the date moves
        // there first; addMonths also carries the year over from January or December.
        if (cell < gMonStartIdx)
            d = d.addMonths(-1);
        else if (cell > gMonStopIdx)
            d = d.addMonths(1);
        // The label was computed from the length of the month d now lies in, so the day exists
        // there.
        d.setDate(d.year(), d.month(), gaDayLabels[static_cast<size_t>(cell)]);
        SelectDate(d);
        return;
    }
    // Only the upper half of the heading reacts, and in it the whole width of the first and last
    // columns, not just the arrow pictures. At 240 by 180 that is y below about 17.9, with x below
    // 34.1 or above 204.9.
    if (y < 1.5 * r / 2) {
        if (x < c)
            dDisplayMonth = shift ? dDisplayMonth.addYears(-1) : dDisplayMonth.addMonths(-1);
        else if (x > (width() - 1) - c)
            dDisplayMonth = shift ? dDisplayMonth.addYears(1) : dDisplayMonth.addMonths(1);
        Redraw();
    }
    // The weekday band answers nothing.
}

void gtCalendar::SelectDate(const QDate &date)
{
    if (!date.isValid())
        return;
    // Opening resets dDisplayMonth to the current month, so it must be over before the new date is
    // stored.
    ensureOpened();
    dSelectedDate = date;
    dDisplayMonth = QDate(date.year(), date.month(), 1);
    // The signal goes out before the redraw, and also when the same date is picked again. A slot
    // that selects another date runs a complete nested selection, and the redraw here then shows
    // that later state.
    Q_EMIT DateSelected(dSelectedDate);
    Redraw();
}

void gtCalendar::SelectToday()
{
    SelectDate(Clock::today());
    // The modifiers are queried from the keyboard because no mouse event is at hand. SelectDate
    // has already drawn, so the measurements are gathered by the next drawing.
    if (QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier))
        fDebug = true;
}

void gtCalendar::ShowToday()
{
    // Unlike SelectToday, this moves only the displayed month; the selection stays and no signal
    // is sent.
    ensureOpened();
    const QDate today = Clock::today();
    dDisplayMonth = QDate(today.year(), today.month(), 1);
    Redraw();
}

void gtCalendar::Redraw()
{
    {
        // The inner block ends this painter before a message can appear, since a repaint during
        // that message reads the same image.
        QPainter g(&pCalendar);
        DrawCalendar(g);
    }
    showPendingMetrics();
    update();
}

void gtCalendar::showPendingMetrics()
{
    if (m_pendingMetrics.isEmpty())
        return;
    // The text is taken out before the message is shown, so another redraw while it is up does not
    // show it a second time.
    const QString text = std::exchange(m_pendingMetrics, QString());
    Interaction::current().message(this, text);
}

void gtCalendar::PopulateDayLabels(const QDate &date)
{
    // For March 2024, which starts on a Friday, the start index is 5 and the stop index 35. Cells
    // 0 to 4 get 25 to 29, cells 5 to 35 get 1 to 31, and cells 36 to 41 get 1 to 6.
    const int month = date.month();
    const int previous = month - 1 < 1 ? 12 : month - 1;
    // The table of the displayed year also serves the previous month: the tables differ only in
    // February, which precedes March of the same year, and December has 31 days in both.
    const auto &table = IsLeapYear(date) ? gaNumDaysInMonthLEAP : gaNumDaysInMonth;
    const int days = table[static_cast<size_t>(month)];
    const int previousDays = table[static_cast<size_t>(previous)];

    // dayOfWeek counts Monday 1 to Sunday 7; the grid starts on Sunday.
    gMonStartIdx = QDate(date.year(), month, 1).dayOfWeek() % 7;
    gMonStopIdx = gMonStartIdx + days - 1;
    int running = 0;
    for (int cell = 0; cell <= 41; ++cell) {
        int label;
        if (cell < gMonStartIdx)
            label = previousDays - gMonStartIdx + 1 + cell;
        else if (cell > gMonStopIdx)
            label = cell - gMonStopIdx;
        else
            label = ++running;
        gaDayLabels[static_cast<size_t>(cell)] = label;
    }
}

void gtCalendar::FillGradientTopToBottom(QPainter &g, const QColor &start, const QColor &end, int x, int y,
                                         int width, int height)
{
    // A width or height of -1 reaches from x or y to the edge of the surface being painted.
    if (width == -1)
        width = g.device()->width() - x;
    if (height == -1)
        height = g.device()->height() - y;
    g.save();
    g.setRenderHint(QPainter::Antialiasing, false);
    for (int i = 0; i < height; ++i) {
        // The end colour is approached but not reached: over 4 lines, a channel going from 0 to
        // 200 takes 0, 50, 100 and 150. A height of 0 skips the loop and with it the division.
        const double a = static_cast<double>(i) / height;
        const double b = static_cast<double>(height - i) / height;
        const QColor line(toPixel(start.red() * b + end.red() * a), toPixel(start.green() * b + end.green() * a),
                          toPixel(start.blue() * b + end.blue() * a));
        g.fillRect(x, y + i, width, 1, line);
    }
    g.restore();
}

void gtCalendar::FillGradientWithHorizontalHorizon(QPainter &g, const QColor &topStart, const QColor &topEnd,
                                                   const QColor &bottomStart, const QColor &bottomEnd, int horizon,
                                                   int x, int y, int width, int height)
{
    if (width == -1)
        width = g.device()->width() - x;
    if (height == -1)
        height = g.device()->height() - y;
    // A horizon of -1 means the middle; with an odd height the lower part gets the extra line, so
    // 25 splits into 12 and 13.
    if (horizon == -1)
        horizon = toPixel(height / 2.0);
    FillGradientTopToBottom(g, topStart, topEnd, x, y, width, horizon);
    FillGradientTopToBottom(g, bottomStart, bottomEnd, x, y + horizon, width, height - horizon);
}

QImage gtCalendar::CombineImage(const QImage &picture)
{
    // The picture holds two images side by side: colours on the left, a mask on the right. Black
    // in the mask gives an opaque pixel, white a transparent one, and greys lie between.
    const int half = toPixel(picture.width() / 2.0);
    const int h = picture.height();
    QImage result(half, h, QImage::Format_ARGB32);
    if (half <= 0 || h <= 0)
        return result;
    const QImage source = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < half; ++x) {
            const QRgb colour = source.pixel(x, y);
            const int alpha = 255 - qGray(source.pixel(half + x, y));
            result.setPixel(x, y, qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
        }
    }
    return result;
}

void gtCalendar::InitializePics()
{
    // The same formula as the tile rectangle in DrawCalendar, so that the frame drawn there fits
    // the picture. A 240 by 180 control gives 35 by 24 pixels.
    const QSize tile(toPixel((width() - 1) / 7.0 + 1.0), toPixel((height() - 1) / 7.5 + 1.0));

    pSelectedDay = QImage(tile, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    pSelectedDay.fill(Qt::white);
    {
        QPainter g(&pSelectedDay);
        // Both lower colours are the same, so the shading fills the upper half and the lower half
        // is plain.
        FillGradientWithHorizontalHorizon(g, kSelectedFrom, kSelectedTo, kSelectedTo, kSelectedTo, -1, 0, 0, -1, -1);
    }
    pToday = QImage(tile, QImage::Format_RGB32);
    pToday.fill(Qt::white);
    {
        QPainter g(&pToday);
        FillGradientWithHorizontalHorizon(g, kTodayFrom, kTodayTo, kTodayTo, kTodayTo, -1, 0, 0, -1, -1);
    }
    pBackground = QImage(size(), QImage::Format_RGB32);
    pBackground.fill(Qt::white);
    {
        QPainter g(&pBackground);
        FillGradientTopToBottom(g, kBackgroundTop, kBackgroundEnd, 0, 0, -1, -1);
    }
    pLeftArrow = CombineImage(Pictures::gct_leftarrow());
    pRightArrow = CombineImage(Pictures::gct_rightarrow());
    pCalendar = QImage(size(), QImage::Format_RGB32);
    pCalendar.fill(Qt::white);
}

int gtCalendar::CalcTextHeight(int size, bool bold) const
{
    QImage scratch(50, 50, QImage::Format_RGB32);
    scratch.fill(Qt::white);
    const QFont font = surfaceFont(this->font(), size, bold);
    {
        QPainter g(&scratch);
        g.setFont(font);
        g.setPen(Qt::black);
        // The y given to drawText is the baseline, so the digits stand on row 44 and the scan
        // below starts one row beneath it.
        g.drawText(0, 44, QStringLiteral("1234567890"));
    }
    int top = 0;
    int bottom = 0;
    bool foundInk = false;
    // Going upwards, the first row with ink is the bottom and the next blank row is the top, so
    // the difference counts the inked rows: ink on rows 35 to 44 gives 44 - 34 = 10.
    for (int y = 45; y >= 0; --y) {
        bool ink = false;
        for (int x = 0; x < 50 && !ink; ++x)
            ink = (scratch.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        if (!foundInk) {
            if (ink) {
                foundInk = true;
                bottom = y;
            }
        } else if (!ink) {
            top = y;
            break;
        }
    }
    const int measured = bottom - top;
    // A result outside half the size to the full size is not believed; for size 13 that leaves 7
    // to 13. Without any ink the measure is 0, and the font's ascent is used instead.
    if (measured > size || measured < size / 2.0)
        return QFontMetrics(font).ascent();
    return measured;
}

void gtCalendar::DrawCalendar(QPainter &g)
{
    const QDate today = Clock::today();
    const int W1 = width() - 1;
    const int H1 = height() - 1;
    const double c = W1 / 7.0;
    const double r = H1 / 7.5;

    g.setRenderHint(QPainter::Antialiasing, false);
    // The background covers the previous month completely, so everything after it is drawn afresh,
    // later parts over earlier ones.
    g.drawImage(QPoint(0, 0), pBackground);

    // Each light line lies one pixel below or right of its dark partner, for an engraved look. The
    // dark lines come second and so stay unbroken where they cross light ones. Vertical lines
    // start under the weekday names.
    for (int i = 1; i <= 6; ++i) {
        const int yl = toPixel(r * 0.5 + i * r + 1.0);
        drawLine(g, kGridLight, 0, yl, W1, yl);
        const int xl = toPixel(i * c + 1.0);
        drawLine(g, kGridLight, xl, toPixel(r * 1.5), xl, H1);
    }
    for (int i = 1; i <= 6; ++i) {
        const int yd = toPixel(r * 0.5 + i * r);
        drawLine(g, kGridDark, 0, yd, W1, yd);
        const int xd = toPixel(i * c);
        drawLine(g, kGridDark, xd, toPixel(r * 1.5), xd, H1);
    }

    drawLine(g, kBorderTopRight, 0, 0, W1, 0);
    drawLine(g, kBorderTopRight, W1, 0, W1, H1);
    drawLine(g, kBorderBottomLeft, W1, H1, 0, H1);
    drawLine(g, kBorderBottomLeft, 0, H1, 0, 0);

    // Title: month name and year.
    g.setFont(surfaceFont(font(), 12, false));
    g.setPen(Qt::black);
    {
        const QFontMetrics fm(g.font());
        const QString title =
            gaMonthNames.value(dDisplayMonth.month()) + QLatin1Char(' ') + QString::number(dDisplayMonth.year());
        g.drawText(toPixel(W1 / 2.0 - fm.horizontalAdvance(title) / 2.0), fm.height(), title);
    }

    // Weekday names.
    g.setFont(surfaceFont(font(), 10, false));
    {
        const QFontMetrics fm(g.font());
        for (int i = 1; i <= 7; ++i) {
            const QString name = gaDayNamesAbr.value(i);
            g.drawText(toPixel((i - 1) * c + c / 2.0 - fm.horizontalAdvance(name) / 2.0),
                       toPixel(r * 1.5 - fm.height() / 3.0), name);
        }
    }

    // Must come before the cell loop, which reads the labels and bounds set here.
    PopulateDayLabels(dDisplayMonth);

    g.setFont(surfaceFont(font(), 13, true));
    const int h = CalcTextHeight(13, true);
    // Distance from the top of a cell to the text baseline, with the digits centred in the row: r
    // of 23.9 and h of 10 give 18.
    const int yOffset = toPixel(h + (r - h) / 2.0 + 1.5);
    const QFontMetrics dayMetrics(g.font());
    const bool todayInMonth = today.year() == dDisplayMonth.year() && today.month() == dDisplayMonth.month();
    const bool selectedInMonth = dSelectedDate.isValid() && dSelectedDate.year() == dDisplayMonth.year()
                                 && dSelectedDate.month() == dDisplayMonth.month();

    for (int i = 0; i <= 41; ++i) {
        const bool inMonth = gMonStartIdx <= i && i <= gMonStopIdx;
        QColor textColour = inMonth ? kDayInMonth : kDayOutsideMonth;
        const int day = gaDayLabels[static_cast<size_t>(i)];
        const QString label = QString::number(day);
        const int column = i % 7;
        const int row = (i - column) / 7;
        // cx is the middle of the cell, cy its top edge.
        const int cx = toPixel(column * c + c * 0.5);
        const int cy = toPixel(row * r + r * 1.5);
        const int half = toPixel(dayMetrics.horizontalAdvance(label) / 2.0);
        const QRect tile(toPixel(cx - c / 2.0 + 1.0), cy + 1, toPixel(c + 1.0), toPixel(r + 1.0));

        const auto mark = [&](const QImage &picture) {
            g.drawImage(tile.topLeft(), picture);
            g.setPen(QPen(kMarkFrame, 1));
            g.setBrush(Qt::NoBrush);
            // A one-pixel outline drawn inside the tile's own rectangle.
            g.drawRect(tile.adjusted(0, 0, -1, -1));
            textColour = kDayMarked;
        };
        // The inMonth test matters because day numbers repeat in the grid: in March 2024 the
        // number 25 stands in cell 0 for February and in cell 29 for March.
        if (inMonth && todayInMonth && day == today.day())
            mark(pToday);
        // Drawn after today's mark, so the selection covers it when both fall on the same day.
        if (inMonth && selectedInMonth && day == dSelectedDate.day())
            mark(pSelectedDay);

        // mark may have changed both the pen and textColour, so the text pen is set only now.
        g.setPen(textColour);
        g.drawText(cx - half, cy + yOffset, label);
    }

    // Each arrow is centred over an outer column, the area in which GetRect accepts its click.
    g.drawImage(QPoint(toPixel(c / 2.0 - pLeftArrow.width() / 2.0), 7), pLeftArrow);
    g.drawImage(QPoint(toPixel(W1 - c / 2.0 - pRightArrow.width() / 2.0), 7), pRightArrow);

    // Runs for one drawing only, as fDebug is cleared again below.
    if (fDebug) {
        g.setFont(surfaceFont(font(), 14, true));
        const QFontMetrics fm(g.font());
        const QStringList lines = {
            QStringLiteral("Textsize=(") + QString::number(14) + QLatin1Char(')'),
            QStringLiteral("Textheight=(") + QString::number(fm.height()) + QLatin1Char(')'),
            QStringLiteral("TextAscent=(") + QString::number(fm.ascent()) + QLatin1Char(')'),
            QStringLiteral("StrHeight=(")
                + QString::number(fm.boundingRect(QRect(0, 0, 999, 10000), Qt::TextWordWrap, QStringLiteral("."))
                                      .height())
                + QLatin1Char(')'),
            QStringLiteral("win height=(") + QString::number(H1) + QLatin1Char(')'),
            QStringLiteral("win width=(") + QString::number(W1) + QLatin1Char(')'),
            QStringLiteral("cell height=(") + QString::number(r) + QLatin1Char(')'),
            QStringLiteral("cell width=(") + QString::number(c) + QLatin1Char(')'),
            QStringLiteral("calc txt Height=(") + QString::number(h) + QLatin1Char(')'),
            QStringLiteral("y offset=(") + QString::number(yOffset) + QLatin1Char(')'),
        };
        fDebug = false;
        // Shown by the caller once this surface is released, before the repaint.
        m_pendingMetrics = lines.join(QLatin1Char('\n'));
    }
}
