#pragma once

#include <QElapsedTimer>

// Lets the event loop run during a long walk over rows, without user input
// (a click must not start a second change in the middle of this one) and at
// most every 50 ms, so short walks pay nothing for it.
class EventYield final
{
public:
    EventYield();
    void operator()();

private:
    QElapsedTimer m_sinceLast;
};
