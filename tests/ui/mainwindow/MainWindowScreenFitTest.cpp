// The main window's kept place on a real X server, with a window manager
// (which frames the window only once it is on the screen) and without one.
// Run by tests/support/x-server-with-wm.sh (built with CQ_WINDOW_MANAGER) and
// by tests/support/bare-x-server.sh.
#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

class MainWindowScreenFitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef CQ_WINDOW_MANAGER
        withManager = true;
#endif
        const QString reason = qEnvironmentVariable("CQ_NO_WINDOW_MANAGER");
        if (withManager && !reason.isEmpty())
            GTEST_SKIP() << "no window manager: " << reason.toStdString();
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "no X server: the platform is " << QGuiApplication::platformName().toStdString();
        QApplication::setQuitOnLastWindowClosed(false);
        App::ResetState();
        Preferences::SplitterPos = Preferences::NotStored;
        Preferences::Maximized = false;
    }
    void TearDown() override
    {
        delete window;
        App::ResetState();
        Preferences::X = Preferences::Y = Preferences::Width = Preferences::Height = Preferences::NotStored;
    }

    bool withManager = false;
    MainWindow *window = nullptr;
};

// A place kept on a larger screen opens with the whole frame, title bar and
// bottom edge, on this one, and a place that fits is kept as it was.
TEST_F(MainWindowScreenFitTest, TheKeptPlaceOpensWithItsWholeFrameOnTheScreen)
{
    ScopedScriptedInteraction user;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        int x, y, width, height;
        bool kept; // fits with its frame: neither moved nor resized
    } places[] = {
        {0, 0, 1920, 1140, false},                   // kept on a 1920x1200 screen
        {area.x(), area.y(), 1000, area.height(), false}, // its inside the whole height
        {area.right() - 900, area.bottom() - 500, 1000, 600, false}, // over the right and bottom edges
        {area.x() + 40, area.y() + 30, 900, 500, true},
    };
    for (const auto &place : places) {
        SCOPED_TRACE(testing::Message() << place.x << "," << place.y << " " << place.width << "x" << place.height
                                        << " on " << area.width() << "x" << area.height());
        Preferences::X = place.x;
        Preferences::Y = place.y;
        Preferences::Width = place.width;
        Preferences::Height = place.height;
        window = new MainWindow();
        App::MainWindowPointer = window;
        window->show();
        window->InitiateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The window manager frames the window after it is mapped; the frame
        // is known at the first move it reports.
        if (withManager) {
            ASSERT_TRUE(QTest::qWaitFor([this] { return window->frameGeometry().size() != window->size(); }, 5000))
                << "the window manager gave no frame";
        }
        // Fitted again (where it needs to be) once its frame is known.
        static_cast<void>(QTest::qWaitFor([&] { return area.contains(window->frameGeometry()); }, 2000));
        // What the window system says, not what the window asked for.
        QTest::qWait(100);
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width()
                                          << "x" << frame.height();
        if (place.kept) {
            EXPECT_EQ(frame.topLeft(), QPoint(place.x, place.y));
            EXPECT_EQ(window->width(), place.width);
        }
        EXPECT_EQ(window->Content()->width(), window->width());
        EXPECT_LE(window->Content()->mapTo(window, QPoint(0, window->Content()->height())).y(), window->height());
        EXPECT_TRUE(window->close());
        delete window;
        window = nullptr;
    }
}

} // namespace
