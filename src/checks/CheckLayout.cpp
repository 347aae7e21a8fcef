/*
 * Carries check layouts between named fields, a flat array and the preference variables of each
 * stock, and turns a position into a printer point. Everything hangs on one order of the thirteen
 * values: the names, Values, FromValues, the defaults and both preference tables repeat it, so a
 * change to one needs the same change in the others.
 */
#include "checks/CheckLayout.h"

#include "prefs/Preferences.h"

#include <algorithm>

namespace {

using FieldPointers = std::array<int *, CheckLayout::kFieldCount>;

// The preferences of each stock, in record order.
const FieldPointers &preferenceFields(int checkType)
{
    using namespace Preferences;
    // These are the addresses of the preference variables, not copies, so reading gives the
    // current values and writing changes the preferences themselves.
    static const FieldPointers wallet = {
        &WalletCheckDateLeft,      &WalletCheckDateTop,         &WalletCheckPayeeLeft,       &WalletCheckPayeeTop,
        &WalletCheckAmountLeft,    &WalletCheckAmountTop,       &WalletCheckAmountTextLeft,  &WalletCheckAmountTextTop,
        &WalletCheckMemoLeft,      &WalletCheckMemoTop,         &WalletCheckBottomMargin,    &WalletCheckPayeeAddressLeft,
        &WalletCheckPayeeAddressTop};
    static const FieldPointers standard = {
        &StandardCheckDateLeft,    &StandardCheckDateTop,       &StandardCheckPayeeLeft,     &StandardCheckPayeeTop,
        &StandardCheckAmountLeft,  &StandardCheckAmountTop,     &StandardCheckAmountTextLeft,
        &StandardCheckAmountTextTop, &StandardCheckMemoLeft,    &StandardCheckMemoTop,       &StandardCheckBottomMargin,
        &StandardCheckPayeeAddressLeft, &StandardCheckPayeeAddressTop};
    // Any type but the standard one gets the wallet table, so callers test knownType first.
    return checkType == StandardCheck ? standard : wallet;
}

bool knownType(int checkType)
{
    return checkType == WalletCheck || checkType == StandardCheck;
}

} // namespace

const std::array<const char *, CheckLayout::kFieldCount> &CheckLayout::FieldNames()
{
    static const std::array<const char *, kFieldCount> names = {
        "DateLeft",       "DateTop",       "PayeeLeft", "PayeeTop",     "AmountLeft",       "AmountTop",
        "AmountTextLeft", "AmountTextTop", "MemoLeft",  "MemoTop",      "BottomMargin",     "PayeeAddressLeft",
        "PayeeAddressTop"};
    return names;
}

std::array<int, CheckLayout::kFieldCount> CheckLayout::Values() const
{
    return {DateLeft,     DateTop, PayeeLeft,    PayeeTop,         AmountLeft,     AmountTop, AmountTextLeft,
            AmountTextTop, MemoLeft, MemoTop,    BottomMargin,     PayeeAddressLeft, PayeeAddressTop};
}

CheckLayout CheckLayout::FromValues(const std::array<int, kFieldCount> &v)
{
    // The values fill the members in the order the struct declares them, so reordering the members
    // would silently swap positions.
    return CheckLayout{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]};
}

CheckLayout CheckLayout::Defaults(int checkType)
{
    if (checkType == WalletCheck)
        return CheckLayout{236, 49, 47, 78, 345, 79, 18, 102, 33, 160, 53, 47, 128};
    if (checkType == StandardCheck)
        return CheckLayout{506, 66, 73, 102, 506, 103, 24, 127, 48, 214, 49, 73, 157};
    return CheckLayout{};
}

CheckLayout CheckLayout::FromPreferences(int checkType)
{
    if (!knownType(checkType))
        return CheckLayout{};
    std::array<int, kFieldCount> values{};
    const FieldPointers &fields = preferenceFields(checkType);
    for (int i = 0; i < kFieldCount; ++i)
        values[i] = *fields[i];
    return FromValues(values);
}

void CheckLayout::StoreInPreferences(int checkType) const
{
    if (!knownType(checkType))
        return;
    const std::array<int, kFieldCount> values = Values();
    const FieldPointers &fields = preferenceFields(checkType);
    for (int i = 0; i < kFieldCount; ++i)
        *fields[i] = values[i];
}

QPoint CheckLayout::Place(int left, int top, int position, int factor) const
{
    // The top check has band 0. With the wallet defaults a band is 160 + 53 = 213 points, so at
    // factor 4 the date of the second check goes to (236 * 4, (49 + 213) * 4) = (944, 1048).
    const int band = (position - 1) * BandHeight();
    return QPoint(left * factor, (top + band) * factor);
}

QStringList CheckTypeNames()
{
    return {QStringLiteral("Wallet"), QStringLiteral("Standard")};
}

namespace Checks {

int ResolutionFactor(int horizontalDpi)
{
    // The division drops the remainder: 300 dpi gives 4, so a layout point prints as 4/300 inch, a
    // little less than 1/72.
    return std::max(horizontalDpi, 72) / 72;
}

} // namespace Checks
