#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QDate>

class gtCalendar;
class OkCancelButtonsContainer;

// "Select Date": a small dialog without title bar holding a month calendar
// and OK/Cancel. The date entry field's calendar button opens it at the
// pointer with the field's date; OK hands back the day last picked.
class DatePickerWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerWindow)

public:
    explicit DatePickerWindow(QWidget *parent = nullptr);
    ~DatePickerWindow() override;

    // Selects the date in the calendar (which reports it back into
    // SelectedDate) and hangs the dialog below and left of the pointer,
    // kept above the bottom of the main screen and right of its left edge.
    void Initialize(const QDate &date);

    // The date the calendar reported last; null until it reports one.
    QDate SelectedDate;

    gtCalendar *MonthCalendar() const { return m_calendar; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }

    // The whole round trip of the date field's calendar button: the picker,
    // initialised with start, run modal within parent. Answers its
    // ButtonResult; on OK the picked date is in chosen.
    static int Pick(QWidget *parent, const QDate &start, QDate &chosen);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void MonthCalendar_DateSelected(const QDate &date);
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

    gtCalendar *m_calendar;
    OkCancelButtonsContainer *m_buttons;
};
