#pragma once

#include "ui/toolkit/RegisterRowStore.h"

#include <QColor>

// Where the register's columns sit among the list's columns (0-based; the
// amount takes two, debits then credits) and how amounts and check numbers
// are coloured. Read on every paint and sort, so a changed setting shows at
// the next redraw.
struct RegisterListLayout
{
    // The columns in their default order, with the default look.
    RegisterListLayout()
        : RegisterListLayout(RegisterRowStore::Columns())
    {
    }
    // The positions of those columns, with the default look.
    explicit RegisterListLayout(const RegisterRowStore::Columns &columns);

    int dateColumn;
    int numberColumn;
    int debitColumn;
    int creditColumn;
    int balanceColumn;
    int clearedColumn;
    int clearedBalanceColumn;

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
    // Where every register column sits by the user's column order: the one
    // reading of it, for this layout and for the register's row store.
    static RegisterRowStore::Columns ColumnsFromPreferences();

    // The stored column widths are those of the default grid font size (12).
    // At a larger grid font the columns grow with it, and take their stored
    // widths again when it goes back; a smaller font keeps them. A width the
    // user drags is stored back at the default size, so the two readings
    // agree at every size.
    static double WidthScale();
    static int ShownWidth(int storedWidth);
    static int StoredWidth(int shownWidth);
};
