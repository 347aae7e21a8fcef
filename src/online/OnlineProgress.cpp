#include "online/OnlineProgress.h"

#include "online/OfxRequest.h"
#include "platform/ofxkit/OfxTransport.h"

namespace OfxImport {

OnlineRequestProgress::OnlineRequestProgress(const QString &label, QWidget *parent)
    : m_window(label, parent)
    , m_waiting(m_window, [] { AbortOnlineRequest(); })
{
    // An earlier operation's Cancel does not hold back this one's requests.
    OfxKit::ClearAbort();
}

OnlineRequestProgress::~OnlineRequestProgress()
{
    OfxKit::ClearAbort();
}

} // namespace OfxImport
