/*
 * Sends date requests to one replaceable function shared process-wide, or to the real window while
 * that is empty.
 */
#include "ui/toolkit/UIHelpersDatePicker.h"

#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/DatePickerWindow.h"

namespace UIHelpers {

namespace {
DatePickerOpener &opener()
{
    // Constructed on first call, so even static initialisers elsewhere can install one.
    static DatePickerOpener installed;
    return installed;
}
} // namespace

int PickDate(QWidget *parent, const QDate &start, QDate &chosen)
{
    if (!opener())
        return DatePickerWindow::Pick(parent, start, chosen);
    return opener()(parent, start, chosen);
}

void SetDatePickerOpener(DatePickerOpener opener_)
{
    opener() = std::move(opener_);
}

} // namespace UIHelpers
