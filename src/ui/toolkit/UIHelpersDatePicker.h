#pragma once

#include <QDate>

#include <functional>

class QWidget;

namespace UIHelpers {

// Asks the user for a date in the date picker window, opened modal to
// `parent` with `start` selected. Answers the picker's ButtonResult
// (ButtonResultOk with the choice in `chosen`; anything else leaves `chosen`
// alone). Unless another picker is installed, it is the "Select Date" window.
int PickDate(QWidget *parent, const QDate &start, QDate &chosen);

// Installs the picker that PickDate opens instead of the "Select Date" window
// (tests install a stand-in); an empty function puts the window back.
using DatePickerOpener = std::function<int(QWidget *parent, const QDate &start, QDate &chosen)>;
void SetDatePickerOpener(DatePickerOpener opener);

} // namespace UIHelpers
