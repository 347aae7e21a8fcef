#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

class QAbstractButton;

// How a dialog was left, as its opener reads it from ButtonResultWindow::ButtonResult.
enum ButtonResultCode : int {
    ButtonResultOk = 0,      // OK, or Record finished its work
    ButtonResultCancel = 1,  // cancelled, closed by its close box, or left for later
    ButtonResultAddMore = 2, // recorded, and the user wants another blank editor
    ButtonResultSkip = 3,    // a reminder's transaction was skipped
};

// Base of every dialog that reports an outcome. ButtonResult starts at
// ButtonResultCancel, so a dialog closed any way other than through a
// successful OK, Record or Add More reports a cancel. Handlers set it just
// before they close the dialog; nothing else in the base touches it.
class ButtonResultWindow : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ButtonResultWindow)

public:
    explicit ButtonResultWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ButtonResultWindow() override;

    int ButtonResult = ButtonResultCancel;

protected:
    // Add More of an editor: presses its Record button, and when that recorded
    // (ButtonResult became OK) reports Add More instead.
    void RecordThenAddMore(QAbstractButton &record);
};
