#pragma once

#include <QElapsedTimer>
#include <QEventLoop>

// Lets the event loop run during a long walk over rows, at most every 50 ms,
// so short walks pay nothing for it. User input is left out (a click must not
// start a second change in the middle of this one), except while a progress
// window watches the work: that window lets input reach itself alone and
// opens the gate, so its Cancel works while the walk runs.
class EventYield final
{
public:
    EventYield();
    void operator()();

    // The flags for processing events now: user input is left out unless an
    // input gate is open.
    static QEventLoop::ProcessEventsFlags Flags();

    // Opened by the progress window for its life: it filters the input itself.
    class InputGate final
    {
    public:
        InputGate();
        ~InputGate();
        InputGate(const InputGate &) = delete;
        InputGate &operator=(const InputGate &) = delete;
    };

private:
    QElapsedTimer m_sinceLast;
};
