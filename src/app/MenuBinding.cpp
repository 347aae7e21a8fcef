#include "app/MenuBinding.h"

#include "app/MainMenuBar.h"
#include "core/App.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QWidget>

namespace MenuBinding {

namespace {

struct WindowBindings
{
    QHash<QString, Handler> handlers;
    // Each part of a window (its pages, its register) enables its own items.
    QList<EnableHandler> enable;
};

QHash<QString, Handler> g_appHandlers;
EnableHandler g_appEnable;
QHash<const QWidget *, WindowBindings> g_windows;

WindowBindings &bindingsOf(QWidget *window)
{
    if (!g_windows.contains(window)) {
        QObject::connect(window, &QObject::destroyed, qApp, [window] { g_windows.remove(window); });
    }
    return g_windows[window];
}

// Runs one handler; an escaping exception is reported and counts as handled,
// so no second handler runs for the same command.
bool guarded(const Handler &handler)
{
    try {
        return handler();
    } catch (const std::exception &exception) {
        App::Event_UnhandledException(&exception);
    } catch (...) {
        App::Event_UnhandledException(nullptr);
    }
    return true;
}

void guardedEnable(const EnableHandler &handler)
{
    try {
        handler();
    } catch (const std::exception &exception) {
        App::Event_UnhandledException(&exception);
    } catch (...) {
        App::Event_UnhandledException(nullptr);
    }
}

} // namespace

void AddAppHandler(const QString &itemName, Handler handler)
{
    g_appHandlers.insert(itemName, std::move(handler));
}

void AddWindowHandler(QWidget *window, const QString &itemName, Handler handler)
{
    bindingsOf(window).handlers.insert(itemName, std::move(handler));
}

void SetAppEnableHandler(EnableHandler handler)
{
    g_appEnable = std::move(handler);
}

void SetWindowEnableHandler(QWidget *window, EnableHandler handler)
{
    bindingsOf(window).enable = {std::move(handler)};
}

void AddWindowEnableHandler(QWidget *window, EnableHandler handler)
{
    bindingsOf(window).enable.append(std::move(handler));
}

QWidget *FrontWindow()
{
    return QApplication::activeWindow();
}

bool IsBound(const QString &itemName)
{
    if (g_appHandlers.contains(itemName))
        return true;
    for (const WindowBindings &window : std::as_const(g_windows)) {
        if (window.handlers.contains(itemName))
            return true;
    }
    return false;
}

bool Run(const QString &itemName)
{
    if (QWidget *front = FrontWindow()) {
        const auto window = g_windows.constFind(front);
        if (window != g_windows.constEnd()) {
            const auto handler = window->handlers.constFind(itemName);
            // Copied: the handler may close the window and so drop its bindings.
            if (handler != window->handlers.constEnd() && guarded(Handler(*handler)))
                return true;
        }
    }
    const auto handler = g_appHandlers.constFind(itemName);
    if (handler == g_appHandlers.constEnd())
        return false;
    return guarded(Handler(*handler));
}

void UpdateMenus()
{
    MainMenuBar *bar = MainMenuBar::Instance();
    bar->ResetEnabling();
    // A command that nothing answers yet is not offered, even where the menu
    // bar would always offer it (the quit command is the platform's own).
    for (QAction *menuAction : bar->actions()) {
        if (QMenu *menu = menuAction->menu()) {
            for (QAction *item : menu->actions()) {
                if (item->isEnabled() && !item->isSeparator() && item->menuRole() != QAction::QuitRole
                    && !IsBound(item->objectName()))
                    item->setEnabled(false);
            }
        }
    }
    if (g_appEnable)
        guardedEnable(g_appEnable);
    if (QWidget *front = FrontWindow()) {
        const auto window = g_windows.constFind(front);
        if (window != g_windows.constEnd()) {
            // Copied: an enable handler must not see the list change under it.
            const QList<EnableHandler> handlers = window->enable;
            for (const EnableHandler &handler : handlers)
                guardedEnable(handler);
        }
    }
}

void Clear()
{
    g_appHandlers.clear();
    g_appEnable = nullptr;
    g_windows.clear();
}

} // namespace MenuBinding
