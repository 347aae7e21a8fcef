#pragma once

class QWidget;

namespace UIHelpers {

// Puts a window on the screen and, for a dialog, answers how it was left.
//
// With single set, a visible window of exactly the same class (by its Q_OBJECT
// class name, so every window class declares Q_OBJECT) is brought to the front
// instead, `window` is never shown, and the answer is 1.
// Modal windows are run through Interaction::current().runModal(window, parent)
// and the call returns once they have closed; the caller keeps ownership.
// Modeless windows are shown and the call returns at once; OpenWindow takes
// ownership of them (deleted when closed, or soon when not shown at all).
// The answer is the window's ButtonResult for a ButtonResultWindow (read after
// a modal run, at once for a modeless one), 0 for any other window.
int OpenWindow(QWidget *window, bool modal, bool single, QWidget *parent = nullptr);

// The application-wide wait cursor: on shows it, off ends it however often it
// was switched on.
void ShowWaitCursor(bool on);

// Shows the wait cursor for as long as it lives, also when an exception ends
// the work early.
class WaitCursor
{
public:
    WaitCursor() { ShowWaitCursor(true); }
    ~WaitCursor() { ShowWaitCursor(false); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// True, after telling the user and bringing it forward, when the set-up
// assistant (a WizardWindow, hidden or not) is open; actions that would close
// the current data file then stop.
bool CheckSetupAssistant();

} // namespace UIHelpers
