#include "ui/toolkit/UIHelpersWindows.h"

#include "core/Interaction.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QApplication>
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
            if (std::strcmp(open->metaObject()->className(), className) != 0)
                continue;
            bringToFront(open);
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

bool CheckSetupAssistant()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *open : windows) {
        // Found by class name: the assistant lives in a library above this one.
        if (!open->inherits("WizardWindow"))
            continue;
        Interaction::current().message(nullptr, QStringLiteral("You must close the Setup Assistant before continuing."));
        bringToFront(open);
        return true;
    }
    return false;
}

} // namespace UIHelpers
