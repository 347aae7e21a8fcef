#pragma once

#include "ui/toolkit/ProgressWindow.h"

#include <QString>
#include <QTimer>

class QWidget;

namespace OfxImport {

// The progress window over online requests: a busy bar with the request's
// text and Cancel, which ends the request under way at once (it then fails as
// canceled, and a request that changes something counts as one whose answer
// was lost). Create it on the stack around the requests. A request's wait
// holds user input back, so the guard lets input through to the window every
// 50 ms while it waits. Between requests ask WasCancelled and send no further
// one once it is true.
class OnlineRequestProgress final
{
public:
    OnlineRequestProgress(const QString &label, QWidget *parent);
    ~OnlineRequestProgress();
    OnlineRequestProgress(const OnlineRequestProgress &) = delete;
    OnlineRequestProgress &operator=(const OnlineRequestProgress &) = delete;

    bool WasCancelled() const { return m_window.WasCancelled(); }
    ProgressWindow &Window() { return m_window; }

private:
    ProgressWindow m_window;
    QTimer m_listen;
};

} // namespace OfxImport
