#include "online/billpay/BillPayBusy.h"

#include "online/OnlineProgress.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace BillPayUi {

QProgressBar *NewProgressWheel(QWidget *parent)
{
    auto *wheel = new QProgressBar(parent);
    wheel->setRange(0, 0);
    wheel->setTextVisible(false);
    wheel->resize(16, 16);
    wheel->hide();
    return wheel;
}

BusyGuard::BusyGuard(QWidget *window, QWidget *wheel)
    : m_window(window), m_wheel(wheel)
{
    if (m_wheel)
        m_wheel->show();
    UIHelpers::ShowWaitCursor(true);
    if (m_window)
        m_window->setEnabled(false);
    m_progress = std::make_unique<OfxImport::OnlineRequestProgress>(
        QStringLiteral("Connecting to your financial institution..."), m_window.data());
    // A window of its own: the disabled window it belongs to does not hold it.
    m_progress->Window().setEnabled(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyGuard::~BusyGuard()
{
    // The progress window goes first, so the window below takes input again.
    m_progress.reset();
    if (m_window)
        m_window->setEnabled(true);
    if (m_wheel)
        m_wheel->hide();
    UIHelpers::ShowWaitCursor(false);
}

} // namespace BillPayUi
