#pragma once

#include "checks/CheckLayout.h"

#include <QString>

class QPagedPaintDevice;
class QPainter;

namespace Checks {

// What one check carries. The check number is not printed: it goes into the
// transaction's Number once the check has been drawn.
struct CheckText
{
    QString payeeName;
    QString dateText;
    QString memo;
    QString payeeAddress; // lines separated by "\n"; empty draws nothing
    double amount = 0.0;
    int decimals = -1;    // the amount's currency decimals; -1 for the base currency's
    int checkNumber = 0;
    int transactionId = -1; // -1 for a sample check, which touches no data
};

// The text of the amount in figures and in words as they appear on a check.
QString AmountFigureText(double amount, int decimals);
QString AmountWordsText(double amount, int decimals);

// Draws one check on the job at its position on the sheet (1 for the top
// check), starting a new sheet first when newSheet is set, with the painter's
// font as the print run set it; factor is the printer's dots per point
// (ResolutionFactor). Every text is placed by its top left corner and runs on
// to the right, never wrapped or cut. A real check then receives its number
// in the open data file, committed at once; a database error there has been
// shown and leaves the transaction as it was, and the run goes on. Returns
// true (false would stop the run).
bool PrintCheck(QPainter &painter, QPagedPaintDevice &surface, bool newSheet, const CheckText &check,
                const CheckLayout &layout, int position, int factor);

} // namespace Checks
