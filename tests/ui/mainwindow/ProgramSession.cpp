/*
 * Brackets a main-window test with program start and quit, so that process-wide state does not
 * carry over into the next test.
 */
#include "ProgramSession.h"

#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWidget>

void givenProgramStarted(const QDateTime &now)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // Clock and preferences are settled before _Startup, so startup itself already sees them.
    Clock::setFixed(now);
    QFile::remove(Preferences::PreferencesFilePath());
    _Startup();
    App::ResetState();
}

void quitProgram()
{
    if (App::MainWindowPointer) {
        TestWindows::activate(App::MainWindowPointer);
        QTest::keyClick(App::MainWindowPointer, Qt::Key_Q, Qt::ControlModifier);
        // Not ASSERT: on a timeout the test fails, but the cleanup below still runs.
        EXPECT_TRUE(QTest::qWaitFor([] { return App::MainWindowPointer == nullptr; }));
    }
    MenuBinding::Clear();
    Clock::reset();
    App::ResetState();
}
