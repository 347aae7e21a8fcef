#pragma once

#include "ui/toolkit/ProgressWindow.h"

#include <QElapsedTimer>
#include <QLabel>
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
        m_clock.start();
        m_watcher.setInterval(10);
        QObject::connect(&m_watcher, &QTimer::timeout, [this] {
            ProgressWindow *progress = ProgressWindow::Current();
            if (m_pressed || !progress || !progress->isVisible())
                return;
            m_shownAfter = m_clock.elapsed();
            m_label = progress->Label()->text();
            QWidget *focus = progress->focusWidget() ? progress->focusWidget() : progress;
            QTest::keyClick(focus, Qt::Key_Escape);
            m_pressedAt = m_clock.elapsed();
            m_pressed = true;
        });
        m_watcher.start();
    }

    // Whether a progress window showed and took the Escape.
    bool Pressed() const { return m_pressed; }
    // When the window was seen, in ms from the watcher's start.
    qint64 ShownAfter() const { return m_shownAfter; }
    // The window's text when it showed.
    QString Label() const { return m_label; }
    // How long ago the Escape was pressed, in ms; -1 before it was.
    qint64 SincePressed() const { return m_pressed ? m_clock.elapsed() - m_pressedAt : -1; }

private:
    QTimer m_watcher;
    QElapsedTimer m_clock;
    bool m_pressed = false;
    qint64 m_shownAfter = -1;
    qint64 m_pressedAt = -1;
    QString m_label;
};
