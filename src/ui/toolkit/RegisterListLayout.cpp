/*
 * Turns the user's preferences into what the register list is drawn and sorted by: column
 * positions, amount and check number styles, column widths and the list box's look.
 * FromPreferences builds on ColumnsFromPreferences, and the two width conversions share
 * WidthScale. Nothing is cached here, so a layout already handed out keeps its old values until it
 * is built again.
 */
#include "ui/toolkit/RegisterListLayout.h"

#include "prefs/Preferences.h"
#include "ui/toolkit/ThemedListBox.h"

#include <cmath>

namespace {
QColor colourOf(int rgb)
{
    return QColor(Preferences::Red(rgb), Preferences::Green(rgb), Preferences::Blue(rgb));
}
} // namespace

RegisterRowStore::Columns RegisterListLayout::ColumnsFromPreferences()
{
    RegisterRowStore::Columns c;
    // Preference indexes count from 1, the list's columns from 0: index 1 becomes column 0.
    c.date = Preferences::DateColumnIndex() - 1;
    c.number = Preferences::NumberColumnIndex() - 1;
    c.payee = Preferences::PayeeColumnIndex() - 1;
    // The amount takes two columns, debits first.
    c.debit = Preferences::AmountColumnIndex() - 1;
    // No 1 is taken off, which puts credits right after debits: amount index 4 gives debit 3 and
    // credit 4.
    c.credit = Preferences::AmountColumnIndex();
    c.category = Preferences::CategoryColumnIndex() - 1;
    c.memo = Preferences::MemoColumnIndex() - 1;
    c.balance = Preferences::BalanceColumnIndex() - 1;
    c.cleared = Preferences::ClearedColumnIndex() - 1;
    c.clearedBalance = Preferences::ClearedBalanceColumnIndex() - 1;
    return c;
}

double RegisterListLayout::WidthScale()
{
    constexpr int kStoredFontSize = 12;
    // The cast keeps the fraction: size 18 gives 1.5, where whole division would give 1. Size 9
    // gives 0.75, raised to 1.
    return std::max(1.0, double(Preferences::GridFontSize) / kStoredFontSize);
}

int RegisterListLayout::ShownWidth(int storedWidth)
{
    return int(std::lround(storedWidth * WidthScale()));
}

// At font size 13 a stored 100 is shown as 108, and 108 / 1.083 = 99.7 rounds back to 100; cutting
// off the fraction would lose a pixel on each round trip.
int RegisterListLayout::StoredWidth(int shownWidth)
{
    // Rounded, so that a width shown and stored again is the same width.
    return int(std::lround(shownWidth / WidthScale()));
}

// Payee, category and memo positions are not kept; colours and styles come from the member
// initialisers.
RegisterListLayout::RegisterListLayout(const RegisterRowStore::Columns &columns)
    : dateColumn(columns.date)
    , numberColumn(columns.number)
    , debitColumn(columns.debit)
    , creditColumn(columns.credit)
    , balanceColumn(columns.balance)
    , clearedColumn(columns.cleared)
    , clearedBalanceColumn(columns.clearedBalance)
{
}

RegisterListLayout RegisterListLayout::FromPreferences()
{
    RegisterListLayout layout(ColumnsFromPreferences());
    layout.withdrawalColor = colourOf(Preferences::WithdrawalColor);
    layout.withdrawalBold = Preferences::WithdrawalBold;
    layout.withdrawalItalic = Preferences::WithdrawalItalic;
    layout.depositColor = colourOf(Preferences::DepositColor);
    layout.depositBold = Preferences::DepositBold;
    layout.depositItalic = Preferences::DepositItalic;
    layout.checkNumberColor = colourOf(Preferences::CheckNumberColor);
    layout.checkNumberBold = Preferences::CheckNumberBold;
    layout.checkNumberItalic = Preferences::CheckNumberItalic;
    return layout;
}

void ThemedListBox::ApplyPreferenceLook()
{
    CustomBgColor = colourOf(Preferences::BackColor);
    CustomBgColor2 = colourOf(Preferences::BackColor2);
    CustomTextColor = colourOf(Preferences::AppTextColor);
    CustomTextSize = Preferences::GridFontSize;
    HasCustomBgColor = true;
    HasCustomTextColor = true;
    HasCustomTextSize = true;
    CustomGridLineColor = QColor(224, 224, 244);
    // Rows are twice the font size high: size 12 gives 24.
    SetDefaultRowHeight(2 * Preferences::GridFontSize);
    applyTextFits();
    // Only schedules a repaint, which then sees all the values set above.
    viewport()->update();
}
