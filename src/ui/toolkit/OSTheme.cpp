/*
 * Answers each colour query from the application palette or a constant and keeps no state.
 */
#include "ui/toolkit/OSTheme.h"

#include <QGuiApplication>
#include <QPalette>

namespace OSTheme {

QColor GetHighlightColor()
{
    // Naming the Active group keeps the colour the same when the window loses focus.
    const QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    // toRgb gives callers RGB even when the palette holds, say, HSV.
    return color.isValid() ? color.toRgb() : QColor(56, 117, 215);
}

QColor GetHighlightTextColor()
{
    const QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
    return color.isValid() ? color.toRgb() : QColor(0, 0, 0);
}

QColor GetHighlightInactiveColor()
{
    return QColor(212, 208, 200);
}

QColor GetHighlightInactiveTextColor()
{
    return QColor(0, 0, 0);
}

bool UseTheme()
{
    return false;
}

QColor GetWindowBackgroundColor()
{
    return QColor(0, 0, 0);
}

} // namespace OSTheme
