/*
 * Spaces out event processing during long loops. Each EventYield times itself, while the interval
 * and the gate count are shared by all of them.
 */
#include "store/EventYield.h"

#include "store/EventYieldInterval.h"

#include <QCoreApplication>

namespace {
qint64 intervalMs = EventYieldInterval::kDefaultMs;
// A count, not a flag, so closing an inner gate leaves an outer one open.
int openGates = 0;
} // namespace

EventYield::EventYield()
{
    m_sinceLast.start();
}

void EventYield::operator()()
{
    if (m_sinceLast.elapsed() < intervalMs)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(Flags());
    // Restarted after the handlers return, so their running time does not use up the next
    // interval.
    m_sinceLast.restart();
}

void EventYieldInterval::Set(qint64 ms)
{
    intervalMs = ms;
}

QEventLoop::ProcessEventsFlags EventYield::Flags()
{
    return openGates > 0 ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
}

EventYield::InputGate::InputGate()
{
    ++openGates;
}

EventYield::InputGate::~InputGate()
{
    --openGates;
}
