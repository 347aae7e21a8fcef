#include "online/OnlineProgress.h"

#include "online/OfxRequest.h"

namespace OfxImport {

OnlineRequestProgress::OnlineRequestProgress(const QString &label, QWidget *parent)
    : m_window(label, parent)
{
    AllowOnlineRequests();
    QObject::connect(&m_window, &ProgressWindow::Cancelled, &m_window, [] { AbortOnlineRequest(); });
    m_listen.setInterval(50);
    // CancelRequested lets the pending input through to the window; its Cancel
    // then aborts the request through the signal above.
    QObject::connect(&m_listen, &QTimer::timeout, &m_window, [this] { m_window.CancelRequested(); });
    m_listen.start();
}

OnlineRequestProgress::~OnlineRequestProgress()
{
    m_listen.stop();
    AllowOnlineRequests();
}

} // namespace OfxImport
