/*
 * Shows windows modal or modeless, keeps the application's wait cursor balanced and guards against
 * an open set-up assistant. WaitCursor and BusyGesture share one depth counter, so they may be
 * nested in each other and only the outermost one switches the cursor. ShowWaitCursor bypasses
 * that counter.
 */
#include "ui/toolkit/UIHelpersWindows.h"

#include "core/Interaction.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>

namespace UIHelpers {

namespace {

void bringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

int OpenWindow(QWidget *window, bool modal, bool single, QWidget *parent)
{
    if (single) {
        const char *className = window->metaObject()->className();
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *open : windows) {
            if (open == window || !open->isWindow() || !open->isVisible())
                continue;
            // The names must be equal; a window of a derived class does not count as already open.
            if (std::strcmp(open->metaObject()->className(), className) != 0)
                continue;
            bringToFront(open);
            // A modal window still belongs to the caller, so only a modeless one is disposed of
            // here.
            if (!modal)
                window->deleteLater();
            return ButtonResultCancel;
        }
    }

    if (auto *base = qobject_cast<HighContrastFriendlyWindow *>(window))
        base->EnsureOpen();

    if (modal) {
        Interaction::current().runModal(window, parent);
    } else {
        // setParent with flags replaces the window flags, so Qt::Window is added to keep this a
        // separate window instead of a child drawn inside the parent.
        if (parent && window->parentWidget() != parent)
            window->setParent(parent, window->windowFlags() | Qt::Window);
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        window->show();
    }

    if (auto *dialog = qobject_cast<ButtonResultWindow *>(window))
        return dialog->ButtonResult;
    return 0;
}

void ShowWaitCursor(bool on)
{
    Interaction::current().setWaitCursor(on);
}

namespace {

int &waitCursorDepth()
{
    static int depth = 0;
    return depth;
}

} // namespace

WaitCursor::WaitCursor()
{
    // Only the step from 0 to 1 switches the cursor on; a nested object merely raises the depth to
    // 2, and its end lowers it to 1 without switching off.
    if (waitCursorDepth()++ == 0)
        ShowWaitCursor(true);
}

WaitCursor::~WaitCursor()
{
    if (--waitCursorDepth() == 0)
        ShowWaitCursor(false);
}

BusyGesture::BusyGesture(qsizetype rows)
    : m_busy(rows >= kManyRows)
{
    // Below kManyRows the depth stays untouched, and the destructor tests m_busy first so that it
    // does not lower a count this object never raised.
    if (!m_busy)
        return;
    if (waitCursorDepth()++ == 0)
        ShowWaitCursor(true);
    // The pointer changes on screen now, not once the work is done; input stays queued.
    QCoreApplication::processEvents(EventYield::Flags());
}

BusyGesture::~BusyGesture()
{
    if (m_busy && --waitCursorDepth() == 0)
        ShowWaitCursor(false);
}

bool CheckSetupAssistant()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *open : windows) {
        // Found by class name: the assistant lives in a library above this one.
        if (!open->inherits("WizardWindow"))
            continue;
        // The message comes first, so the assistant is raised after it and ends up in front.
        Interaction::current().message(nullptr, QStringLiteral("You must close the Setup Assistant before continuing."));
        bringToFront(open);
        return true;
    }
    return false;
}

} // namespace UIHelpers
