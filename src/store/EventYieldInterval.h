#pragma once

#include <QtGlobal>

// The least time between two yields of EventYield (50 ms unless set). Tests
// set 0, so that a walk lets timers and other windows in at its first step
// whatever its length, and set the default back after.
namespace EventYieldInterval {

constexpr qint64 kDefaultMs = 50;
void Set(qint64 ms);

} // namespace EventYieldInterval
