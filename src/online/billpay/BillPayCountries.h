#pragma once

#include <QString>

namespace OfxImport {

// The countries a bill-pay payee may lie in: ISO 3166-1 as it stood when
// Bonaire, Curaçao and Sint Maarten had been added and before South Sudan.
// Row 0 is the United States; the other rows follow in the order of their
// alpha-3 codes. The payee dialog shows the names and sends the codes.
int BillPayCountryCount();
QString BillPayCountryName(int row);
QString BillPayCountryCode(int row);
// The row of a code, compared as written; -1 when the table does not hold it.
int BillPayCountryRowOfCode(const QString &code);

} // namespace OfxImport
