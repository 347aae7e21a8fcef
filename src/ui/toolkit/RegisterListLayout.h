#pragma once

#include <QColor>

// Where the register's columns sit among the list's columns (0-based; the
// amount takes two, debits then credits) and how amounts and check numbers
// are coloured. Read on every paint and sort, so a changed setting shows at
// the next redraw.
struct RegisterListLayout
{
    int dateColumn = 0;
    int numberColumn = 1;
    int debitColumn = 3;
    int creditColumn = 4;
    int balanceColumn = 7;
    int clearedColumn = 8;
    int clearedBalanceColumn = 9;

    QColor withdrawalColor{128, 0, 0};
    bool withdrawalBold = false;
    bool withdrawalItalic = false;
    QColor depositColor{0, 128, 128};
    bool depositBold = false;
    bool depositItalic = false;
    QColor checkNumberColor{128, 0, 0};
    bool checkNumberBold = false;
    bool checkNumberItalic = false;

    // The layout the user's preferences give.
    static RegisterListLayout FromPreferences();
};
