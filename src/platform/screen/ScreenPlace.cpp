/*
 * Moves and, where the fit asks for it, shrinks windows so that they stay within reach on the
 * connected screens. KeepOnScreen picks the screen and passes the window to the helpers, while
 * WholeInside does the same arithmetic on plain rectangles and touches no window.
 */
#include "platform/screen/ScreenPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ScreenPlace {

namespace {

void keepWhole(QWidget *window, const QScreen *screen)
{
    const QRect area = screen->availableGeometry();
    // The frame around it, as far as it is known yet.
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    QRect frame(window->pos(), window->size() + frameExtra);
    // Right and bottom come before left and top so that the top left corner wins for an oversized
    // frame: 2000 wide on an area from 0 to 1919, it first lands at -80 and then moves to 0.
    frame.moveRight(std::min(frame.right(), area.right()));
    frame.moveBottom(std::min(frame.bottom(), area.bottom()));
    frame.moveLeft(std::max(frame.left(), area.left()));
    frame.moveTop(std::max(frame.top(), area.top()));
    window->move(frame.topLeft());
}

// On equal overlap the screen listed first wins. The result is null when there is no screen at
// all, which the caller checks.
const QScreen *screenStoodOnMost(const QWidget *window)
{
    const QRect place(window->pos(), window->frameGeometry().size());
    const QScreen *best = nullptr;
    qint64 bestArea = 0;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect seen = place.intersected(screen->availableGeometry());
        const qint64 area = seen.isEmpty() ? 0 : qint64(seen.width()) * seen.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best ? best : QGuiApplication::primaryScreen();
}

void fitInto(QWidget *window, const QScreen *screen)
{
    const QSize frameExtra = window->frameGeometry().size() - window->size();
    const QSize room = screen->availableGeometry().size() - frameExtra;
    // The minimum is applied last, so it wins over the room available.
    const QSize fitted = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (fitted != window->size())
        window->resize(fitted);
}

void keepGrabbable(QWidget *window)
{
    // The frame's place: pos() is the frame's corner, size() the inside's.
    const QRect place(window->pos(), window->size());
    // One screen must show a piece of at least 64 by 32 by itself; pieces on several screens are
    // not added up.
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        const QRect seen = place.intersected(area);
        if (seen.width() >= 64 && seen.height() >= 32 && place.top() >= area.top())
            return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    window->resize(std::min(window->width(), available.width()), std::min(window->height(), available.height()));
    window->move(available.x() + std::max(0, (available.width() - window->width()) / 2),
                 available.y() + std::max(0, (available.height() - window->height()) / 2));
}

} // namespace

void KeepOnScreen(QWidget *window, Fit fit, const QScreen *screen)
{
    if (!window)
        return;
    if (fit == Fit::Grabbable) {
        keepGrabbable(window);
        return;
    }
    if (!screen)
        screen = fit == Fit::WholeFitted ? screenStoodOnMost(window) : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Resizing comes first because keepWhole places the window by its current size.
    if (fit == Fit::WholeFitted)
        fitInto(window, screen);
    keepWhole(window, screen);
}

// Returns the inside without its frame: 1200x900 with a 30 pixel title bar on a 1000x800 area at
// the origin gives 1000x770 at (0, 30), if the minimum allows.
QRect WholeInside(QPoint corner, QSize inside, QSize minimum, const QMargins &frame, const QRect &area)
{
    const QSize fitted = inside.boundedTo(area.size().shrunkBy(frame)).expandedTo(minimum);
    QRect placed(corner, fitted.grownBy(frame));
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    return placed.marginsRemoved(frame);
}

} // namespace ScreenPlace
