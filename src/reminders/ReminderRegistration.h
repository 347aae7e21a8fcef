#pragma once

// What the rest of the program needs of reminders.
namespace Reminders {

// Puts the reminder editor into UIHelpers::OpenItemWindow's dispatch, lets
// the transaction form move a recorded reminder on inside its own database
// transaction, and makes every opened data file catch up its automatic
// reminders. Called once at start-up (and by tests).
void RegisterReminders();

// The catch-up of automatic reminders for the open data file, with the wait
// cursor: every due occurrence recorded (or acknowledged) without a window.
void CatchUpAutomaticReminders();

} // namespace Reminders
