#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QDate>

class CustomDateControl;
class OkCancelButtonsContainer;
class QLabel;

// "Select Date Range": two date fields and OK/Cancel. An end date before the
// start date is refused with a message, and the dialog stays open.
class DateRangeWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DateRangeWindow)

public:
    // Keeps copies of the two dates; the fields show them when the dialog opens.
    DateRangeWindow(const QDate &start, const QDate &end, QWidget *parent = nullptr);
    ~DateRangeWindow() override;

    // The range: the dates given, until an accepted OK stores the fields' dates.
    QDate SelectedStartDate;
    QDate SelectedEndDate;

    CustomDateControl *StartDate() const { return m_start; }
    CustomDateControl *EndDate() const { return m_end; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }

protected:
    void Event_Open() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

    CustomDateControl *m_start;
    QLabel *m_separator;
    CustomDateControl *m_end;
    OkCancelButtonsContainer *m_buttons;
};

namespace UIHelpers {

// Asks for a custom date range starting from start and end. True when the
// user accepted one, which is then in start and end; false when cancelled,
// with both left as they were.
bool OpenDateRangeWindow(QDate &start, QDate &end);

} // namespace UIHelpers
