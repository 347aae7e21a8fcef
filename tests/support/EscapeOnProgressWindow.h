#pragma once

#include "ui/toolkit/ProgressWindow.h"

#include <QTest>
#include <QTimer>

// Presses Escape on the progress window of long work once it shows, as the
// user would, while the work runs on under the window's event yield. Start it
// before the command that starts the work.
class EscapeOnProgressWindow final
{
public:
    EscapeOnProgressWindow()
    {
        m_watcher.setInterval(10);
        QObject::connect(&m_watcher, &QTimer::timeout, [this] {
            ProgressWindow *progress = ProgressWindow::Current();
            if (m_pressed || !progress || !progress->isVisible())
                return;
            QWidget *focus = progress->focusWidget() ? progress->focusWidget() : progress;
            QTest::keyClick(focus, Qt::Key_Escape);
            m_pressed = true;
        });
        m_watcher.start();
    }

    // Whether a progress window showed and took the Escape.
    bool Pressed() const { return m_pressed; }

private:
    QTimer m_watcher;
    bool m_pressed = false;
};
