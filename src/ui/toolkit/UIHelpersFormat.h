#pragma once

#include "core/Money.h"

#include <QDate>
#include <QString>

namespace UIHelpers {

// The amount as the user sees it: prefix, a blank, the number, a blank, the
// suffix, with the blanks trimmed where prefix or suffix is empty. The number
// has a leading "-" when negative, the locale's thousands separator unless
// noThousands is set, and exactly `decimals` decimals after the locale's
// decimal point (-1: App::BaseDecimalPlaces; below 0 otherwise: none), rounded
// half away from zero. Reads back as the amount once the separator is removed.
QString FormatAmount(Money amount, bool noThousands, int decimals, const QString &prefix = QString(),
                     const QString &suffix = QString());
// FormatAmount's number alone with the separators given (an empty thousands
// separator groups nothing) and decimals already resolved (0 or more), for
// writers of many amounts that ask the locale once.
QString FormatAmountNumber(Money amount, int decimals, const QString &thousands, const QString &point);

// The date in the user's short date format, always with a four-digit year even
// where that format writes two.
QString SafeShortDate(const QDate &date);
// The date as stored SQL text, "yyyy-MM-dd".
QString SafeSqlDate(const QDate &date);

} // namespace UIHelpers
