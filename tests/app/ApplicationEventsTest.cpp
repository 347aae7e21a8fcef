// Runs under the program's own application class, so it has its own main.
#include "app/Application.h"
#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "core/RuntimeException.h"

#include "support/ScriptedInteraction.h"
#include "support/ActiveWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

class ThrowingWidget final : public QWidget
{
public:
    using QWidget::QWidget;
    int presses = 0;

protected:
    // The count rises before the throw, so the failing press is counted too: after two clicks
    // presses is 2, though only the first one raised an exception.
    void mousePressEvent(QMouseEvent *) override
    {
        if (++presses == 1)
            throw RuntimeException(QStringLiteral("Paint failed"), 3);
    }
};

class ApplicationEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        MenuBinding::Clear();
        _Startup();
    }
    void TearDown() override
    {
        // The shortcut test registers a handler that holds a reference to a local of its body.
        // That local is gone by now, so the handler must not stay registered for a later test.
        MenuBinding::Clear();
        App::ResetState();
    }
};

} // namespace

TEST_F(ApplicationEventsTest, AnExceptionEscapingAnEventHandlerIsShownAndTheProgramGoesOn)
{
    ScopedScriptedInteraction user;
    ThrowingWidget widget;
    widget.resize(100, 100);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    QTest::mouseClick(&widget, Qt::LeftButton);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("Unhandled Exception: RuntimeException - Paint failed"));

    QTest::mouseClick(&widget, Qt::LeftButton);
    EXPECT_EQ(widget.presses, 2);
    EXPECT_EQ(user->errors.size(), 1);

    bool timerRan = false;
    // This exception is no RuntimeException and comes from a timer instead of a mouse press, so
    // the handling must not depend on either. The later timer can only set its flag if the event
    // loop survived.
    QTimer::singleShot(0, &widget, [] { throw std::logic_error("late"); });
    QTimer::singleShot(5, &widget, [&timerRan] { timerRan = true; });
    EXPECT_TRUE(QTest::qWaitFor([&timerRan] { return timerRan; }));
    // One error from the first click plus one from the timer.
    EXPECT_EQ(user->errors.size(), 2);
}

TEST_F(ApplicationEventsTest, AShortcutSeesTheCurrentEnabling)
{
    int saves = 0;
    MenuBinding::AddAppHandler(QStringLiteral("FileSave"), [&saves] { return ++saves > 0; });
    QMainWindow window;
    window.setMenuBar(MainMenuBar::Instance());
    window.show();
    // Shortcuts reach only the active window. Without activation the first check below would pass
    // for the wrong reason, since no key press could trigger Save.
    TestWindows::activate(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // No data file: Save stays unavailable.
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 0);
    // A file is open: Save is available, without any menu having been opened.
    App::CurrentPage = 1;
    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Declared before the application, so the folder is removed only after the application is
    // destroyed. The variables below must be set before the application is constructed, because Qt
    // picks its platform plugin there.
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(root.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
