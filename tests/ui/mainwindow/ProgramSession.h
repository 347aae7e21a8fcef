#pragma once

#include <QDateTime>

// For tests that drive the whole main window: the program started as a user
// starts it, with the clock fixed at `now`, no preferences file and the
// program's state fresh. Closing the last window does not quit.
void givenProgramStarted(const QDateTime &now);

// Quits an open main window as a user does (Ctrl+Q) and waits for it to go,
// then clears what the run left behind: the menu bindings, the fixed clock
// and the program's state.
void quitProgram();
