#pragma once

#include "checks/CheckLayout.h"

#include <QList>

class QWidget;

namespace Checks {

// Hands out the places of a run's checks: positions 1 to perSheet on each
// sheet from the top, a new sheet whenever the position wraps to 1 (never
// for the first check of the run). A perSheet below 1 counts as 1.
class SheetPlacer final
{
public:
    struct Spot
    {
        int position = 1;
        bool newSheet = false;
    };

    explicit SheetPlacer(int perSheet);
    Spot Next();

private:
    int m_perSheet;
    int m_position = 0;
};

struct PrintRequest
{
    QList<int> ids;          // the checks in print order; not read by a test print
    int firstNumber = 0;     // the number of the first check; not used by a test print
    int checksOnFirstPage = 1; // check positions on every sheet
    bool landscape = false;
    bool test = false;       // a sheet of sample checks that touches no data
    CheckLayout layout;
    bool printAddress = false;
};

struct PrintResult
{
    bool confirmed = false; // false: the print dialog was cancelled and nothing happened
    int checksDrawn = 0;    // real checks drawn, and so numbers given out
};

// The print run: shows the print dialog, draws the checks (or one sheet of
// samples in test mode) at most at 300 dpi in the user's check font size, and
// numbers each real check from firstNumber as it is drawn. Copies chosen in
// the dialog are reprints that the printer makes: numbers are given out once.
// A real run then opens the Verify Checks window on the ids (within window,
// application-modal without one) and returns when it has closed. A database
// error while reading a check has been shown and ends the run with its
// DatabaseException, the checks drawn so far keeping their numbers.
PrintResult Print(const PrintRequest &request, QWidget *window = nullptr);

} // namespace Checks
