#pragma once

#include <functional>

class QObject;
class QWidget;

namespace EntryFields {

// Calls handler whenever the keyboard focus leaves the widget (for an
// editable combo box: the combo and its line edit) for a widget outside it.
// Opening the combo's own list does not count as leaving.
void OnFocusOut(QWidget *widget, std::function<void()> handler);

// Removes every focus watcher below root, so that a form being destroyed gets
// no more focus handlers called while its controls go.
void DropFocusWatchers(QObject *root);

} // namespace EntryFields
