#pragma once

#include <QDate>

#include <functional>

class QWidget;

namespace UIHelpers {

// Asks the user for a date in the date picker window, opened modal to
// `parent` with `start` selected. Answers the picker's ButtonResult
// (ButtonResultOk with the choice in `chosen`; anything else leaves `chosen`
// alone). Until a picker is installed it answers ButtonResultCancel.
int PickDate(QWidget *parent, const QDate &start, QDate &chosen);

// Installs the picker that PickDate opens; an empty function removes it. The
// date picker window installs itself here at start-up; tests install a stand-in.
using DatePickerOpener = std::function<int(QWidget *parent, const QDate &start, QDate &chosen)>;
void SetDatePickerOpener(DatePickerOpener opener);

} // namespace UIHelpers
