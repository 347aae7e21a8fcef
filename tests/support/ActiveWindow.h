#pragma once
// Gives a test's window the keyboard the way the window system does when the
// user clicks it: the window asks for it (QWidget::activateWindow()) and the
// window system's answer arrives through the event loop, so this waits for it.
// A window that is not shown cannot become the active one.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace TestWindows {

inline void activate(QWidget *widget)
{
    QWidget *window = widget->window();
    if (QApplication::activeWindow() == window)
        return;
    window->activateWindow();
    if (!QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000))
        ADD_FAILURE() << "the window " << window->metaObject()->className() << " did not become the active one";
}

// Leaves no window active, as a bare X server does after the active window
// closes: a window of its own takes the keyboard and goes.
inline void deactivateAll()
{
    QWidget passing;
    passing.setWindowFlag(Qt::FramelessWindowHint);
    passing.show();
    activate(&passing);
    passing.hide();
    if (!QTest::qWaitFor([] { return QApplication::activeWindow() == nullptr; }, 2000))
        ADD_FAILURE() << "a window stayed the active one";
}

} // namespace TestWindows
