#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QShortcut>
#include <QWindow>

namespace {

constexpr const char *kCloseShortcutName = "cqCloseWindowShortcut";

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
