/*
 * Checks UIHelpers::OpenWindow, which runs a window modally or leaves it open, and the guard that
 * reports an existing setup assistant. The single option goes by exact class, so the small window
 * classes here give the tests windows of the same, a related or an unrelated class. A
 * ScopedScriptedInteraction acts for the user while it lives and records the modal windows and
 * messages, which tells a test whether a window was really run.
 */
#include "support/ScriptedInteraction.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

namespace {

class NotesLikeWindow : public HighContrastFriendlyWindow
{
    Q_OBJECT
public:
    using HighContrastFriendlyWindow::HighContrastFriendlyWindow;
};

class DerivedNotesWindow final : public NotesLikeWindow
{
    Q_OBJECT
public:
    using NotesLikeWindow::NotesLikeWindow;
};

class PickerDialog final : public ButtonResultWindow
{
    Q_OBJECT
public:
    using ButtonResultWindow::ButtonResultWindow;
};

} // namespace

// Named as the set-up assistant is, which the guard finds by its class name.
class WizardWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
public:
    using HighContrastFriendlyWindow::HighContrastFriendlyWindow;
};

TEST(OpenWindow, SingleBringsTheVisibleWindowOfTheSameClassForward)
{
    ScopedScriptedInteraction user;
    PickerDialog open;
    open.show();
    PickerDialog second;
    second.ButtonResult = ButtonResultOk; // would be answered if it were run
    EXPECT_EQ(UIHelpers::OpenWindow(&second, true, true, nullptr), ButtonResultCancel);
    EXPECT_TRUE(user->modalWindows.isEmpty());
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(second.IsOpened());
}

TEST(OpenWindow, HiddenOrRelatedClassesDoNotBlockSingle)
{
    ScopedScriptedInteraction user;
    PickerDialog hidden; // created, never shown
    NotesLikeWindow base;
    base.show();

    PickerDialog picker;
    UIHelpers::OpenWindow(&picker, true, true, nullptr);
    // Made on the heap because a modeless window outlives the call; the guard below turns null if
    // the window is deleted.
    auto *derived = new DerivedNotesWindow;
    QPointer<QWidget> guard(derived);
    UIHelpers::OpenWindow(derived, false, true, nullptr);

    EXPECT_EQ(user->modalWindows, QStringList{QStringLiteral("PickerDialog")});
    ASSERT_TRUE(guard);
    EXPECT_TRUE(derived->isVisible());
    derived->close();
}

TEST(OpenWindow, ModelessSingleThatFindsAWindowDropsTheNewOne)
{
    auto *first = new NotesLikeWindow;
    UIHelpers::OpenWindow(first, false, true, nullptr);
    QPointer<NotesLikeWindow> second(new NotesLikeWindow);
    EXPECT_EQ(UIHelpers::OpenWindow(second, false, true, nullptr), 1);
    // Deferred deletes wait for an event loop, which the test doesn't run here, so they are
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    first->close();
}

TEST(OpenWindow, WindowsWithoutButtonResultAnswerZero)
{
    ScopedScriptedInteraction user;
    NotesLikeWindow window;
    // The script closes the window when it runs modally; with no ButtonResult to read, the answer
    // is 0.
    user->onModal = [](QWidget *w) { w->close(); };
    EXPECT_EQ(UIHelpers::OpenWindow(&window, true, false, nullptr), 0);
}

TEST(SetupAssistantGuard, FindsEvenAHiddenAssistant)
{
    {
        ScopedScriptedInteraction user;
        EXPECT_FALSE(UIHelpers::CheckSetupAssistant());
        EXPECT_TRUE(user->messages.isEmpty());
    }
    ScopedScriptedInteraction user;
    WizardWindow wizard;
    EXPECT_TRUE(UIHelpers::CheckSetupAssistant());
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("You must close the Setup Assistant before continuing."));
    // Nothing in the test shows the wizard, so the guard itself must have brought it up.
    EXPECT_TRUE(wizard.isVisible());
}

#include "OpenWindowTest.moc"
