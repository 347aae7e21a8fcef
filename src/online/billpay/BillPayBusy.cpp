/*
 * Shows that a bill-pay request is running and keeps the window from taking input meanwhile. A
 * BusyGuard sets this state up in its constructor and undoes it in its destructor, so the request
 * has to run within the guard's scope. Independently of that, a status label refits its text
 * whenever the text, its size or its font changes.
 */
#include "online/billpay/BillPayBusy.h"

#include "online/OnlineProgress.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCoreApplication>
#include <QEvent>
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

StatusLabel::StatusLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

void StatusLabel::SetStatus(const QString &text)
{
    m_whole = text;
    fit();
}

void StatusLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    fit();
}

void StatusLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void StatusLabel::fit()
{
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width();
    if (metrics.horizontalAdvance(m_whole) <= room) {
        setText(m_whole);
        setToolTip(QString());
        return;
    }
    // The longest beginning that fits with the mark after it.
    const QString mark(QChar(0x2026));
    qsizetype low = 0, high = m_whole.size();
    while (low < high) {
        // Rounded up, so that each pass narrows the range: with low 4 and high 5 the middle is 5,
        // and either branch ends the search. Rounded down it would be 4, and low = 4 could repeat
        // for ever.
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(m_whole.left(middle) + mark) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    setText(m_whole.left(low).trimmed() + mark);
    setToolTip(m_whole);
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
    // Null when the window was destroyed during the request, as a QPointer clears itself.
    if (m_window)
        m_window->setEnabled(true);
    if (m_wheel)
        m_wheel->hide();
    UIHelpers::ShowWaitCursor(false);
}

} // namespace BillPayUi
