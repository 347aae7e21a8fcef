#pragma once

#include "core/Money.h"

#include <QString>

#include <optional>

// The texts of the Debit and Credit fields and of the split list as amounts,
// apart from the widgets that show them.
namespace EntryAmounts {

// The first position at which text breaks the fields' mask "9999999999.9999"
// (up to ten digits, the locale's decimal separator, up to four digits), or
// -1 when it fits; an empty text fits.
int FirstRefused(const QString &text);

// The field's text as an amount: the locale's decimal separator (or ".")
// marks the decimals. Empty or unreadable text gives 0.
Money ReadAmount(const QString &text);
// An amount of the split editor's list, which carries thousands separators.
Money ReadListAmount(const QString &text);
// A rate as the user typed it; ok is false for text that is no number.
double ReadRate(const QString &text, bool *ok = nullptr);
// A rate that can convert money: text that reads as a number, finite and
// above zero; nothing otherwise.
std::optional<double> ReadUsableRate(const QString &text);
// A rate as plain decimal text with the locale's decimal separator.
QString RateText(double rate);

} // namespace EntryAmounts
