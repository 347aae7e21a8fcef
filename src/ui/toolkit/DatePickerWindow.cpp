/*
 * Runs the choice of one day as a modal dialog placed at the pointer. The calendar's signals keep
 * SelectedDate current while the user clicks about; OK only marks the result and closes, and Pick
 * copies the date out after the dialog has ended. Cancel leaves ButtonResult at its starting
 * value, so the caller's date stays untouched.
 */
#include "ui/toolkit/DatePickerWindow.h"

#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/UIHelpersWindows.h"
#include "ui/toolkit/gtCalendar.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

DatePickerWindow::DatePickerWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_calendar(new gtCalendar(this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    setWindowTitle(QStringLiteral("Select Date"));
    setFixedSize(258, 235);
    m_calendar->setGeometry(8, 9, 240, 180);
    m_buttons->setGeometry(27, 194, 221, 32);
    m_buttons->OkButton()->setFocus();

    connect(m_calendar, &gtCalendar::DateSelected, this,
            [this](const QDate &date) { MonthCalendar_DateSelected(date); });
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

DatePickerWindow::~DatePickerWindow() = default;

void DatePickerWindow::Initialize(const QDate &date)
{
    // The constructor has already connected DateSelected, so the calendar's report of this date is
    // stored and OK without a click can return it.
    m_calendar->SelectDate(date);

    const QPoint pointer = QCursor::pos();
    int left = pointer.x() - width();
    int top = pointer.y();
    // Always against the main screen, wherever the pointer is.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // QRect::bottom() is the last row inside, hence the 1. With 1080 rows available from 0 and
        // the pointer at 1000, 1000 + 235 passes 1080 and top becomes 845.
        const int availableBottom = screen->availableGeometry().bottom() + 1;
        if (top + height() > availableBottom)
            top = availableBottom - height();
    }
    if (left < 0)
        left = 0;
    move(left, top);
}

int DatePickerWindow::Pick(QWidget *parent, const QDate &start, QDate &chosen)
{
    DatePickerWindow picker;
    picker.Initialize(start);
    const int result = UIHelpers::OpenWindow(&picker, true, false, parent);
    if (result == ButtonResultOk && picker.SelectedDate.isValid())
        chosen = picker.SelectedDate;
    return result;
}

void DatePickerWindow::MonthCalendar_DateSelected(const QDate &date)
{
    if (date.isValid())
        SelectedDate = date;
}

void DatePickerWindow::OkCancelButtonsContainer1_OkAction()
{
    ButtonResult = ButtonResultOk;
    close();
}

void DatePickerWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}

void DatePickerWindow::paintEvent(QPaintEvent *event)
{
    ButtonResultWindow::paintEvent(event);
    // Without a title bar the frame would vanish into a window behind it.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    // The outline reaches one pixel past the rectangle's width and height; without the -1 the
    // right and bottom lines would be cut off.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
