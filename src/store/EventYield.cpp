#include "store/EventYield.h"

#include <QCoreApplication>

namespace {
constexpr qint64 kIntervalMs = 50;
int openGates = 0;
} // namespace

EventYield::EventYield()
{
    m_sinceLast.start();
}

void EventYield::operator()()
{
    if (m_sinceLast.elapsed() < kIntervalMs)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(Flags());
    m_sinceLast.restart();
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
