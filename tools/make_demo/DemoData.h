#pragma once

#include <QString>

namespace DemoData {

// The demo data file as the program carries it: a read-only resource made at
// build time by make_demo. Open only a copy of it.
QString ResourcePath();

} // namespace DemoData
