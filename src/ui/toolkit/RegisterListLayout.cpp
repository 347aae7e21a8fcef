#include "ui/toolkit/RegisterListLayout.h"

#include "prefs/Preferences.h"
#include "ui/toolkit/ThemedListBox.h"

namespace {
QColor colourOf(int rgb)
{
    return QColor(Preferences::Red(rgb), Preferences::Green(rgb), Preferences::Blue(rgb));
}
} // namespace

RegisterListLayout RegisterListLayout::FromPreferences()
{
    RegisterListLayout layout;
    layout.dateColumn = Preferences::DateColumnIndex() - 1;
    layout.numberColumn = Preferences::NumberColumnIndex() - 1;
    layout.debitColumn = Preferences::AmountColumnIndex() - 1;
    layout.creditColumn = Preferences::AmountColumnIndex();
    layout.balanceColumn = Preferences::BalanceColumnIndex() - 1;
    layout.clearedColumn = Preferences::ClearedColumnIndex() - 1;
    layout.clearedBalanceColumn = Preferences::ClearedBalanceColumnIndex() - 1;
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
    SetDefaultRowHeight(2 * Preferences::GridFontSize);
    applyTextFits();
    viewport()->update();
}
