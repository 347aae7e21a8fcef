#include "ui/toolkit/ButtonResultWindow.h"

ButtonResultWindow::ButtonResultWindow(QWidget *parent, Qt::WindowFlags flags)
    : HighContrastFriendlyWindow(parent, flags)
{
}

ButtonResultWindow::~ButtonResultWindow() = default;
