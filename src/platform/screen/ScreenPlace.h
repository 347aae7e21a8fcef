#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace ScreenPlace {

enum class Fit
{
    // Enough of the window shows on some screen to be taken by its title
    // bar, whose top edge is not above that screen's free area; otherwise
    // it comes back on the main screen, centred, smaller if the screen is.
    Grabbable,
    // The whole frame lies inside the screen's free area: moved in as little
    // as it takes, its top left corner kept inside when it is larger.
    Whole,
    // As Whole, on the screen the window stands on most (the main screen
    // when it stands on none), and first made smaller, never below its
    // minimum, where that screen's free area is smaller than the frame.
    WholeFitted,
};

// Brings a window (placed off every screen by a monitor unplugged since or
// damaged settings, or partly off its screen) back where the user reaches
// it. screen is the one a Whole or WholeFitted fit keeps to: when none, the
// main screen for Whole, the window's own for WholeFitted.
void KeepOnScreen(QWidget *window, Fit fit = Fit::Grabbable, const QScreen *screen = nullptr);

// The inside's place of a window wanted with its frame's corner at corner
// and an inside of the given size, once it wears a frame of these margins:
// the whole frame inside area (a screen's free area), moved in as little as
// it takes and first made smaller where it must, never below minimum.
QRect WholeInside(QPoint corner, QSize inside, QSize minimum, const QMargins &frame, const QRect &area);

} // namespace ScreenPlace
