#pragma once

#include <QPoint>
#include <QStringList>

#include <array>

// The check stocks, by the value of the CheckType preference; the value is
// also the row of the stock in the check type menus.
enum CheckType : int {
    WalletCheck = 0,
    StandardCheck = 1,
};

// Where the six texts of a check land, in points (1/72 inch) before the
// printer's resolution factor. Left values count from the left edge of the
// page's drawing area, Top values from the top of the check's band; the
// checks of a sheet follow one another in bands of MemoTop + BottomMargin.
// Nothing is range-checked: any value is stored and drawn as it is.
struct CheckLayout
{
    int DateLeft = 0;
    int DateTop = 0;
    int PayeeLeft = 0;
    int PayeeTop = 0;
    int AmountLeft = 0;
    int AmountTop = 0;
    int AmountTextLeft = 0;
    int AmountTextTop = 0;
    int MemoLeft = 0;
    int MemoTop = 0;
    int BottomMargin = 0;
    int PayeeAddressLeft = 0;
    int PayeeAddressTop = 0;

    static constexpr int kFieldCount = 13;
    // The field names in record order, as the preference keys end.
    static const std::array<const char *, kFieldCount> &FieldNames();

    // The thirteen values in record order, and back.
    std::array<int, kFieldCount> Values() const;
    static CheckLayout FromValues(const std::array<int, kFieldCount> &values);

    // The built-in layout of a stock; all zeros for an unknown type.
    static CheckLayout Defaults(int checkType);
    // The layout of a stock as the preferences hold it now; all zeros for an
    // unknown type.
    static CheckLayout FromPreferences(int checkType);
    // Makes this the stock's layout in the preferences (not yet the file); an
    // unknown type changes nothing.
    void StoreInPreferences(int checkType) const;

    int BandHeight() const { return MemoTop + BottomMargin; }
    // The device point of a text placed at (left, top) on the check at
    // position (1 for the top check of a sheet), with the resolution factor.
    QPoint Place(int left, int top, int position, int factor) const;

    bool operator==(const CheckLayout &) const = default;
};

// The names of the check stocks, in CheckType order.
QStringList CheckTypeNames();

namespace Checks {

// Printer dots per layout point: the whole part of the horizontal resolution
// divided by 72, used for both axes. A printer that reports less than 72 dpi
// counts as 72, so its checks are not all drawn at the origin in size 0.
int ResolutionFactor(int horizontalDpi);

} // namespace Checks
