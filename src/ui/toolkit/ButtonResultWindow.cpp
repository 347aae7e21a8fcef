/*
 * Turns a recorded result into Add More: the Record click runs its handlers first, and
 * ButtonResult then tells whether they succeeded.
 */
#include "ui/toolkit/ButtonResultWindow.h"

#include <QAbstractButton>

ButtonResultWindow::ButtonResultWindow(QWidget *parent, Qt::WindowFlags flags)
    : HighContrastFriendlyWindow(parent, flags)
{
}

ButtonResultWindow::~ButtonResultWindow() = default;

void ButtonResultWindow::RecordThenAddMore(QAbstractButton &record)
{
    record.click();
    if (ButtonResult == ButtonResultOk)
        ButtonResult = ButtonResultAddMore;
}
