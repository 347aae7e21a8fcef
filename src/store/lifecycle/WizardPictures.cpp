/*
 * Passes the assistant's picture names unchanged to the toolkit's Pictures lookup.
 */
#include "store/lifecycle/WizardPictures.h"

#include "ui/toolkit/Pictures.h"

QPixmap WizardPicture(const QString &name)
{
    return Pictures::Named(name);
}
