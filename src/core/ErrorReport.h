#pragma once

#include <QString>

// The copyable error report and the pieces the error window shows.
namespace ErrorReport {

// The platform's end-of-line sequence used inside messages and reports.
QString endOfLine();

// message, " (", code, ")": the text of the error window.
QString errorText(const QString &message, int code);

// The five-line report: heading, version, OS, error with code, stack.
QString build(const QString &message, int code, const QString &location,
              const QString &version, const QString &osVersion);
// The report with the SQL statement that failed as a last line, "SQL:  …":
// it helps whoever reads the report, and means nothing in the window.
QString buildWithStatement(const QString &message, int code, const QString &location,
                           const QString &version, const QString &osVersion, const QString &statement);
// The table a statement works on (after FROM, INTO, UPDATE or TABLE); empty
// when it names none.
QString tableOfStatement(const QString &statement);

// Whether the online-banking log belongs with an error from this location.
// Only errors raised by the online-banking code qualify: their location names
// the OFX module ("OFX.GetStatement", "Ofx.PayBill", "ReadOfxFile"). A database
// error whose SQL merely names an Ofx column does not.
bool concernsOfx(const QString &location);

// The log text as it may be shown: NUL characters removed, and the values of
// user id, password and similar credential elements masked.
QString sanitizedOfxLog(const QByteArray &logBytes);

} // namespace ErrorReport
