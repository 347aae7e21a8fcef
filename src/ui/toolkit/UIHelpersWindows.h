#pragma once

#include <QtGlobal>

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
// One inside another keeps it until the outermost ends.
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A gesture of the user's on rows (a mark, a bulk change, a paste, a
// deletion): of many rows, it shows the wait cursor at once, before its work
// starts, and for as long as it lives. The work takes no user input
// meanwhile (its yields leave input out), so nothing is typed into a list
// that is half changed; what was typed reaches the list once it is whole.
class BusyGesture
{
public:
    static constexpr qsizetype kManyRows = 2000;
    explicit BusyGesture(qsizetype rows);
    ~BusyGesture();
    BusyGesture(const BusyGesture &) = delete;
    BusyGesture &operator=(const BusyGesture &) = delete;

private:
    bool m_busy = false;
};

// True, after telling the user and bringing it forward, when the set-up
// assistant (a WizardWindow, hidden or not) is open; actions that would close
// the current data file then stop.
bool CheckSetupAssistant();

} // namespace UIHelpers
