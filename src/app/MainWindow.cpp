/*
 * Places the main window at start from stored preferences and writes its state back on close. The
 * constructor sets a centred default and then lets stored values override it; closeEvent is the
 * counterpart that fills and saves them.
 */
#include "app/MainWindow.h"

#include "app/MainMenuBar.h"
#include "app/core/App.h"
#include "prefs/Preferences.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setMenuBar(MainMenuBar::Instance());
    setWindowTitle(QStringLiteral("Vantrel Coinquill"));
    auto *welcome = new QLabel(QStringLiteral("Welcome to Vantrel Coinquill"), this);
    welcome->setAlignment(Qt::AlignCenter);
    setCentralWidget(welcome);
    resize(1000, 700);
    // On a 1920 by 1040 area at the origin this puts the window at x 460, y 170.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        move(available.x() + (available.width() - width()) / 2, available.y() + (available.height() - height()) / 2);
    }
    if (Preferences::Width != Preferences::NotStored)
        resize(Preferences::Width, height());
    if (Preferences::Height != Preferences::NotStored)
        resize(width(), Preferences::Height);
    if (Preferences::X != Preferences::NotStored)
        move(Preferences::X, y());
    if (Preferences::Y != Preferences::NotStored)
        move(x(), Preferences::Y);
}

void MainWindow::InitiateWindow()
{
    App::CurrentPage = 0;
    if (Preferences::Maximized)
        showMaximized();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The size and place of a maximized or minimized window are not stored, so the last normal
    // ones survive for the next start.
    if (!isMinimized() && !isMaximized()) {
        Preferences::X = geometry().x();
        Preferences::Y = geometry().y();
        Preferences::Width = width();
        Preferences::Height = height();
    }
    Preferences::Maximized = isMaximized();
    Preferences::SaveOptions();
    event->accept();
}
