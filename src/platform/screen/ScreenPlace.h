#pragma once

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
};

// Brings a window (placed off every screen by a monitor unplugged since or
// damaged settings, or partly off its screen) back where the user reaches
// it. screen is the one a Whole fit keeps to: the main screen when none.
void KeepOnScreen(QWidget *window, Fit fit = Fit::Grabbable, const QScreen *screen = nullptr);

} // namespace ScreenPlace
