#pragma once

#include <QString>

// The amount of a check written out in the program's own English words:
// the whole units in words, " and ", the cents as two digits and "/100", as
// in "One Thousand Two Hundred Forty Five and 23/100". The words are read
// from the amount's display text, so words and figure always show the same
// amount; the text is the same under every locale.
namespace Checks {

// decimals as for UIHelpers::FormatAmount: the amount's currency decimals,
// or -1 for the base currency's. Only the first two decimals become cents,
// without rounding; a negative amount is written as its size.
QString GenerateText(double amount, int decimals = -1);
// The words of one to three digits without scale word; empty for 0.
QString GetHundreds(const QString &group);
// The words of two digits whose first is not "0".
QString GetTens(const QString &pair);
// The word of one digit; empty for "0".
QString GetDigit(const QString &digit);

} // namespace Checks
