/*
 * Takes the time from one process-wide fixed moment while that is valid, otherwise from the system
 * clock.
 */
#include "core/Clock.h"

namespace Clock {
namespace {
QDateTime g_fixed;
}

QDateTime now()
{
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setFixed(const QDateTime &moment)
{
    g_fixed = moment;
}

void reset()
{
    g_fixed = QDateTime();
}

} // namespace Clock
