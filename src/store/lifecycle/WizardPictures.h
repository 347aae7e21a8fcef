#pragma once

#include <QPixmap>
#include <QString>

// The 48 x 48 pictures of the set-up assistant by their file names
// ("Icon_48.png", "currency_48.png", "Accounts_48.png", "Reminders_48.png",
// "Budget_48.png", "password_48.png", "check_48.png"), read from the program's
// resources once and kept for the run; an unknown name gives a null picture.
QPixmap WizardPicture(const QString &name);
