#pragma once

#include <QColor>

// Selection colours of lists, taken from the desktop's palette where it gives
// them, with fixed colours for the inactive look. Asked afresh on every call,
// so a change of the desktop's highlight colour shows at the next repaint.
namespace OSTheme {

QColor GetHighlightColor();
QColor GetHighlightTextColor();
QColor GetHighlightInactiveColor();
QColor GetHighlightInactiveTextColor();
// Windows keep their own colours; nothing paints with the theme.
bool UseTheme();
QColor GetWindowBackgroundColor();

} // namespace OSTheme
