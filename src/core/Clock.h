#pragma once

#include <QDate>
#include <QDateTime>

// The one source of "today" and "now". Tests fix it; the program leaves it live.
namespace Clock {

QDateTime now();
QDate today();
// Fixes the clock at a moment until reset() (tests only).
void setFixed(const QDateTime &moment);
void reset();

} // namespace Clock
