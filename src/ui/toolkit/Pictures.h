#pragma once

#include <QPixmap>
#include <QString>

// The program's pictures beyond the sidebar's and the date controls': each is
// a PNG among the program's resources, read on first use and kept for the
// run, so every caller shares one picture. A picture that cannot be read comes
// back null, is reported to no one, and is tried again at the next call.
namespace Pictures {

// Any picture of the resources by its file name ("Icon_48.png").
QPixmap Named(const QString &fileName);

// The application icon: About window, password prompt, set-up assistant.
QPixmap Icon_48();
// The set-up assistant's pages.
QPixmap currency_48();
QPixmap Accounts_48();
QPixmap Reminders_48();
QPixmap Budget_48();
QPixmap password_48();
QPixmap check_48();
// Print Checks: the orientation buttons.
QPixmap CheckPortrait_24();
QPixmap CheckLandscape_24();
// The search field, where the program draws it.
QPixmap search_16();
QPixmap cancel_search();

} // namespace Pictures
