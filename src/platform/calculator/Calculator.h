#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Stands in for asking the desktop for its calculator application: the
// calculators a Linux desktop commonly installs are looked for by program
// name on the search path, in a fixed order, and the first one found is
// started on its own.
namespace Calculator {

// The program names looked for, in order.
QStringList KnownCalculators();

// The full path of the first calculator found on the search path; empty when
// none is installed.
QString FindCalculator();

// Starts the calculator; false (and nothing shown) when none is found or it
// cannot be started.
bool Launch();

// Replaces how a found program is started (tests); nullptr restores the real
// one. The argument is the program's full path.
void SetStarter(std::function<bool(const QString &)> starter);

} // namespace Calculator
