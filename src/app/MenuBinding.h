#pragma once

#include <QString>

#include <functional>

class QWidget;

// Binds menu items to their handlers by item name, on the application and on
// single windows. When an item is chosen, the front window's handler of that
// name runs first; the application's runs when the window has none or its
// handler answers false. Before a menu shows or a shortcut is matched, every
// item returns to its auto-enable state and then the application's and the
// front window's enable handlers enable further items.
//
// An exception that escapes a handler goes to App::Event_UnhandledException,
// so the program keeps running.
namespace MenuBinding {

using Handler = std::function<bool()>;
using EnableHandler = std::function<void()>;

void AddAppHandler(const QString &itemName, Handler handler);
// Window bindings end when the window is destroyed.
void AddWindowHandler(QWidget *window, const QString &itemName, Handler handler);
void SetAppEnableHandler(EnableHandler handler);
void SetWindowEnableHandler(QWidget *window, EnableHandler handler);
// Adds to the window's enable handlers; each runs after the application's.
void AddWindowEnableHandler(QWidget *window, EnableHandler handler);

// The window whose handlers take precedence: the active top-level window.
QWidget *FrontWindow();

// Whether the application or any window binds a handler to the item name.
bool IsBound(const QString &itemName);

// Runs the handler bound to the item name; true when one handled it.
bool Run(const QString &itemName);
// Brings every item's enabled state up to date.
void UpdateMenus();

// Drops every binding (tests).
void Clear();

} // namespace MenuBinding
