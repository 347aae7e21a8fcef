#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "prefs/Preferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>

namespace {

// A first start (no place kept) on a screen smaller than the window's own
// size: the window opens whole on it, its menus and sidebar on the screen,
// where centring it would put its left and right edges off the screen.
TEST(MainWindowFirstPlace, AFirstOpeningOnASmallerScreenOpensWholeOnIt)
{
    QApplication::setQuitOnLastWindowClosed(false);
    App::ResetState();
    Preferences::X = Preferences::Y = Preferences::Width = Preferences::Height = Preferences::NotStored;
    Preferences::SplitterPos = Preferences::NotStored;
    Preferences::Maximized = false;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(area.width(), MainWindow::kContentWidth) << "the screen must be smaller than the window";

    auto *window = new MainWindow();
    App::MainWindowPointer = window;
    window->show();
    window->InitiateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QApplication::processEvents();

    EXPECT_TRUE(area.contains(window->frameGeometry()))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_EQ(window->Content()->width(), window->width());
    EXPECT_TRUE(window->close());
    delete window;
    App::ResetState();
}

} // namespace
