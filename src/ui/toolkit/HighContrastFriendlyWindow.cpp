#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include "core/App.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QShortcut>
#include <QWindow>

namespace {

constexpr const char *kCloseShortcutName = "cqCloseWindowShortcut";

bool takesKeyboard(const QWidget *window)
{
    return window && window->isVisible() && !(window->windowFlags() & Qt::WindowDoesNotAcceptFocus);
}

// Whether a modal window shuts the window out: it does unless the window is
// the modal one or opened from it.
bool blockedByModal(const QWidget *window)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        if (w == modal)
            return false;
    }
    return true;
}

} // namespace

HighContrastFriendlyWindow::HighContrastFriendlyWindow(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    auto *closeShortcut = new QShortcut(QKeySequence::Close, this);
    closeShortcut->setObjectName(QString::fromLatin1(kCloseShortcutName));
    // A modal window blocks the menu bar's Close Window (Ctrl+W), and a popup
    // or list with the keyboard would take the key as a letter to search for:
    // the window answers the key itself before its controls see it. Only
    // while modal, or the menu bar's item and this would both claim it.
    closeShortcut->setContext(Qt::WindowShortcut);
    closeShortcut->setEnabled(false);
    connect(closeShortcut, &QShortcut::activated, this, [this] {
        if (isWindow())
            CloseFromKeyboard();
    });
}

HighContrastFriendlyWindow::~HighContrastFriendlyWindow() = default;

void HighContrastFriendlyWindow::MakeHighContrastFriendly(QWidget *window)
{
    Q_UNUSED(window)
}

void HighContrastFriendlyWindow::EnsureOpen()
{
    if (m_opened)
        return;
    m_opened = true;
    MakeHighContrastFriendly(this);
    Event_Open();
    Q_EMIT Open();
}

void HighContrastFriendlyWindow::showEvent(QShowEvent *event)
{
    if (isWindow() && !event->spontaneous()) {
        QWidget *active = QApplication::activeWindow();
        m_keyboardBefore = active != this ? active : nullptr;
        // A window manager gives the keyboard to a window that opens; without
        // one only a modal window gets it, and a window opened from the menu
        // (or the first window of a start) would take no key until clicked.
        // Asked now, while the window is not on the screen yet, the request
        // is carried out as it appears, in the order the windows open.
        QWindow *handle = windowHandle();
        if (handle && !testAttribute(Qt::WA_ShowWithoutActivating) && !blockedByModal(this) &&
            !(windowFlags() & Qt::WindowDoesNotAcceptFocus))
            handle->requestActivate();
    }
    if (auto *closeShortcut = findChild<QShortcut *>(QString::fromLatin1(kCloseShortcutName), Qt::FindDirectChildrenOnly))
        closeShortcut->setEnabled(isWindow() && windowModality() != Qt::NonModal);
    EnsureOpen();
    // A window of fixed size has nothing to minimise or maximise: no buttons
    // for it. Here the window exists but is not on the screen yet.
    if (isWindow() && minimumSize() == maximumSize()) {
        const Qt::WindowFlags flags = windowFlags();
        const Qt::WindowFlags fixed = (flags & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowFullscreenButtonHint)) |
                                      Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
        if (fixed != flags) {
            overrideWindowFlags(fixed);
            if (QWindow *handle = windowHandle())
                handle->setFlags(fixed);
        }
    }
    QDialog::showEvent(event);
}

void HighContrastFriendlyWindow::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    if (!isWindow() || event->spontaneous())
        return;
    // Every window that closes hands the keyboard to the window below, as a
    // window manager would: the modal window still open, else the window that
    // had the keyboard before this one opened, else the window it belongs to,
    // else the main window. Once the hiding has gone through, and only when
    // no other window has taken the keyboard meanwhile; the window itself may
    // be gone by then.
    const QPointer<QWidget> self = this;
    const QPointer<QWidget> before = m_keyboardBefore;
    const QPointer<QWidget> owner = parentWidget() ? parentWidget()->window() : nullptr;
    QMetaObject::invokeMethod(
        qApp,
        [self, before, owner] {
            if (self && self->isVisible())
                return;
            QWidget *active = QApplication::activeWindow();
            if (active && active != self && active->isVisible())
                return;
            QWidget *target = QApplication::activeModalWidget();
            QWidget *const candidates[] = {before.data(), owner.data(), App::MainWindowPointer};
            for (QWidget *candidate : candidates) {
                if (target)
                    break;
                if (candidate != self && takesKeyboard(candidate))
                    target = candidate;
            }
            if (takesKeyboard(target) && !target->isActiveWindow())
                target->activateWindow();
        },
        Qt::QueuedConnection);
}

void HighContrastFriendlyWindow::keyPressEvent(QKeyEvent *event)
{
    const bool escape = event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier;
    if (escape || event->matches(QKeySequence::Close)) {
        event->accept();
        // A form laid into another window (an inline editor) is no window of
        // its own: its host decides.
        if (isWindow())
            CloseFromKeyboard();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HighContrastFriendlyWindow::CloseFromKeyboard()
{
    // Without a window manager the keyboard is the only way out of a modal
    // window. A window with a Cancel (or Close) button closes through it, so
    // its own checks run; while that button is disabled (work under way) the
    // window stays. Any other window closes as its close box would close it.
    const auto buttons = findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->window() != this || !button->isVisibleTo(this))
            continue;
        const QString caption = QString(button->text()).remove(QLatin1Char('&'));
        if (caption != QLatin1String("Cancel") && caption != QLatin1String("Close"))
            continue;
        if (button->isEnabled())
            button->click();
        return;
    }
    close();
}
