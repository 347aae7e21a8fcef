#pragma once

#include <QImage>

// The pictures of the date controls, read from the program's resources on
// first use and kept for the run. A picture that cannot be read comes back
// null and is tried again at the next call.
namespace Pictures {

// Face of the date entry field's calendar button.
QImage calendar_10();
// Month calendar arrows: the arrow in the left half, its mask in the right half.
QImage gct_leftarrow();
QImage gct_rightarrow();

} // namespace Pictures
