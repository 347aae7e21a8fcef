#pragma once

#include "ui/toolkit/ProgressWindow.h"

#include <QString>

class QWidget;

namespace OfxImport {

// The progress window over online requests: a busy bar with the request's
// text and Cancel, which ends the request under way at once (it then fails as
// canceled, and a request that changes something counts as one whose answer
// was lost). Create it on the stack around the requests; their waits run
// under the window. Between requests ask WasCancelled and send no further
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
    ProgressWindow::WaitingExchange m_waiting;
};

} // namespace OfxImport
