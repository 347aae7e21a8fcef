#include "ui/toolkit/ProgressWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

ProgressWindow *current = nullptr;

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    case QEvent::Close:
        // The window manager's close button; the program's own closing stays.
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

ProgressWindow::ProgressWindow(const QString &label, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_label(new QLabel(label, this))
    , m_bar(new QProgressBar(this))
    , m_cancelButton(new QPushButton(QStringLiteral("Cancel"), this))
    , m_outer(current)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(parent && !parent->window()->windowTitle().isEmpty() ? parent->window()->windowTitle()
                                                                       : QApplication::applicationName());
    m_label->setObjectName(QStringLiteral("ProgressLabel"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_bar->setObjectName(QStringLiteral("ProgressBar"));
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
    m_cancelButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);
    setFixedWidth(404);
    m_cancelButton->setFocus();

    connect(m_cancelButton, &QPushButton::clicked, this, &ProgressWindow::reject);

    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != this)
            m_shutOut << window;
    }
    current = this;
    qApp->installEventFilter(this);

    m_showTimer.setSingleShot(true);
    // A coarse timer may fire up to 5% early.
    m_showTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_showTimer, &QTimer::timeout, this, [this] {
        // A question the work asks stays in front: the window waits until it
        // has been answered rather than rise over it.
        if (QuestionOpen()) {
            m_showTimer.start(kQuestionPollMs);
            return;
        }
        show();
        raise();
        activateWindow();
        m_cancelButton->setFocus();
    });
    m_showTimer.start(kShowDelayMs);
}

ProgressWindow::~ProgressWindow()
{
    qApp->removeEventFilter(this);
    if (current == this)
        current = m_outer;
    // The window the work belongs to gets the keyboard back.
    if (isVisible()) {
        hide();
        if (QWidget *owner = parentWidget(); owner && owner->window()->isVisible())
            owner->window()->activateWindow();
    }
}

ProgressWindow *ProgressWindow::Current()
{
    return current;
}

void ProgressWindow::SetLabel(const QString &label)
{
    m_label->setText(label);
}

void ProgressWindow::SetTotal(int total)
{
    m_bar->setRange(0, total > 0 ? total : 0);
}

void ProgressWindow::SetValue(int value)
{
    if (m_bar->maximum() > 0)
        m_bar->setValue(qBound(0, value, m_bar->maximum()));
}

bool ProgressWindow::CancelRequested()
{
    if (!m_cancelled)
        m_yield();
    return m_cancelled;
}

std::function<bool()> ProgressWindow::CancelCheck()
{
    return [window = QPointer<ProgressWindow>(this)] { return window && window->CancelRequested(); };
}

ProgressWindow::WaitingExchange::WaitingExchange(ProgressWindow &window, const std::function<void()> &abort)
{
    if (window.WasCancelled())
        abort();
    m_abort = QObject::connect(&window, &ProgressWindow::Cancelled, &window, abort);
    m_listen.setInterval(50);
    // CancelRequested lets the pending input through to the window; its
    // Cancel then ends the exchange through the connection above.
    QObject::connect(&m_listen, &QTimer::timeout, &window, [&window] { window.CancelRequested(); });
    m_listen.start();
}

ProgressWindow::WaitingExchange::~WaitingExchange()
{
    m_listen.stop();
    QObject::disconnect(m_abort);
}

void ProgressWindow::reject()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_cancelButton->setEnabled(false);
    m_label->setText(QStringLiteral("Cancelling..."));
    Q_EMIT Cancelled();
}

void ProgressWindow::closeEvent(QCloseEvent *event)
{
    // The window goes when the work has stopped, not before.
    event->ignore();
    reject();
}

QWidget *ProgressWindow::QuestionOpen() const
{
    // Questions are modal; a modal window shut out is the one the work runs
    // under, not a question.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || modal == this || !modal->isVisible())
        return nullptr;
    for (const QPointer<QWidget> &shut : m_shutOut) {
        if (shut == modal)
            return nullptr;
    }
    return modal;
}

bool ProgressWindow::TakesInput(QObject *receiver) const
{
    if (current != this)
        return true; // an inner progress window decides
    // The window system's events reach a window's handle before its widgets.
    if (auto *handle = qobject_cast<QWindow *>(receiver)) {
        for (const QPointer<QWidget> &shut : m_shutOut) {
            if (shut && shut->windowHandle() == handle)
                return false;
        }
        return true;
    }
    // A shortcut's receiver (an action, a QShortcut) counts as part of the
    // widget that holds it; one without a widget is the program's: shut out.
    QObject *holder = receiver;
    while (holder && !holder->isWidgetType())
        holder = holder->parent();
    if (!holder)
        return false;
    QWidget *window = static_cast<QWidget *>(holder)->window();
    if (window == this)
        return true;
    for (const QPointer<QWidget> &shut : m_shutOut) {
        if (shut == window)
            return false;
    }
    // A window the work opened itself: a question or an error report.
    return true;
}

bool ProgressWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (isUserInput(event) && !TakesInput(watched))
        return true;
    // A window shut out that becomes active (a question of the work closed
    // and gave the keyboard back to it) hands the keyboard on to this window,
    // whose Escape ends the work.
    if (event->type() == QEvent::WindowActivate && isVisible() && !TakesInput(watched)) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && !isActiveWindow() && !QuestionOpen())
                    activateWindow();
            },
            Qt::QueuedConnection);
    }
    // A question the work asks while the window is up comes in front of it.
    if (event->type() == QEvent::Show && isVisible() && watched != this && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->isWindow() && TakesInput(watched)) {
        const QPointer<QWidget> question = static_cast<QWidget *>(watched);
        QMetaObject::invokeMethod(
            this,
            [question] {
                if (question && question->isVisible() && question == QApplication::activeModalWidget()) {
                    question->raise();
                    if (!question->isActiveWindow())
                        question->activateWindow();
                }
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}
