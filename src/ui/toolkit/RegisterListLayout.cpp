#include "ui/toolkit/RegisterListLayout.h"

RegisterListLayout RegisterListLayout::FromPreferences()
{
    // The built-in defaults of the register's column order and colours.
    return RegisterListLayout();
}
