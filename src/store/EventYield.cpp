#include "store/EventYield.h"

#include <QCoreApplication>

namespace {
constexpr qint64 kIntervalMs = 50;
}

EventYield::EventYield()
{
    m_sinceLast.start();
}

void EventYield::operator()()
{
    if (m_sinceLast.elapsed() < kIntervalMs)
        return;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceLast.restart();
}
