/*
 * Lets the user edit a copy of a date range and hands it back only as a whole. The dates given to
 * the constructor wait in the public members until Event_Open puts them in the fields; OK compares
 * the fields' dates and writes them to those members before closing. OpenDateRangeWindow reads
 * them from there after an OK result, so a cancelled dialog changes nothing for its caller.
 */
#include "ui/toolkit/DateRangeWindow.h"

#include "core/Interaction.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QLabel>
#include <QPainter>

DateRangeWindow::DateRangeWindow(const QDate &start, const QDate &end, QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , SelectedStartDate(start)
    , SelectedEndDate(end)
    , m_start(new CustomDateControl(this))
    , m_separator(new QLabel(QStringLiteral("-"), this))
    , m_end(new CustomDateControl(this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    setWindowTitle(QStringLiteral("Select Date Range"));
    setFixedSize(339, 101);
    m_start->setGeometry(20, 14, 140, 23);
    m_separator->setGeometry(167, 16, 8, 20);
    m_separator->setTextInteractionFlags(Qt::NoTextInteraction);
    m_end->setGeometry(179, 14, 140, 23);
    m_buttons->setGeometry(98, 59, 221, 32);
    setTabOrder(m_start, m_end);
    setTabOrder(m_end, m_buttons);

    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

DateRangeWindow::~DateRangeWindow() = default;

void DateRangeWindow::Event_Open()
{
    // A field ignores an invalid date, so a null start or end leaves it showing today, its
    // starting value.
    m_start->SetDateValue(SelectedStartDate);
    m_end->SetDateValue(SelectedEndDate);
}

void DateRangeWindow::OkCancelButtonsContainer1_OkAction()
{
    const QDate end = m_end->DateValue();
    const QDate start = m_start->DateValue();
    // Equal dates pass as a range of one day. A refusal returns before ButtonResult is set, so
    // closing the dialog afterwards still counts as a cancel.
    if (end < start) {
        Interaction::current().message(
            this, QStringLiteral("The end date must be on or after the start date. Please change the end date."));
        m_end->SetDateControlFocus();
        return;
    }
    ButtonResult = ButtonResultOk;
    SelectedStartDate = start;
    SelectedEndDate = end;
    close();
}

void DateRangeWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}

void DateRangeWindow::paintEvent(QPaintEvent *event)
{
    ButtonResultWindow::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

namespace UIHelpers {

bool OpenDateRangeWindow(QDate &start, QDate &end)
{
    DateRangeWindow window(start, end);
    if (OpenWindow(&window, true, false, nullptr) != ButtonResultOk)
        return false;
    start = window.SelectedStartDate;
    end = window.SelectedEndDate;
    return true;
}

} // namespace UIHelpers
