/*
 * Checks that inline editors are found, laid out, closed and raised through the window that owns
 * them. An open editor is listed in a register shared by the whole program until it is closed or
 * destroyed, and the UIHelpers functions act on the listed editors whose GetParent() is the window
 * passed in. The tests therefore use two windows, each with a register of its own, and count the
 * calls that reach each fake editor.
 */
#include "ui/toolkit/InlineEditors.h"

#include "ui/toolkit/ButtonResultWindow.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace {

// An inline editor as the transaction forms make it: a child widget over a
// register, belonging to the window that holds the register.
class FakeInlineEditor final : public ButtonResultWindow, public InlineEditorWindow
{
public:
    FakeInlineEditor(Form form, QWidget *owner, QWidget *over)
        : ButtonResultWindow(over)
        , InlineEditorWindow(form)
        , m_owner(owner)
    {
        // Keeps the editor a child inside the register widget instead of a window of its own,
        // whatever flags the base class set.
        setWindowFlags(Qt::Widget);
    }

    QWidget *GetParent() const override { return m_owner; }
    void SizeInlineWindow() override { ++laidOut; }

    int laidOut = 0;
    int closes = 0;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        ++closes;
        ButtonResultWindow::closeEvent(event);
    }

private:
    // The owning window, kept apart from the Qt parent, which is the register widget.
    QWidget *m_owner;
};

class InlineEditorsTest : public ::testing::Test
{
protected:
    // The registers are declared after their windows and so are destroyed first, leaving their
    // parents while those still exist. In the other order a window's destructor would delete a
    // child that is not on the heap.
    QWidget mainWindow;
    QWidget reconcileWindow;
    QWidget mainRegister{&mainWindow};
    QWidget reconcileRegister{&reconcileWindow};
};

} // namespace

TEST_F(InlineEditorsTest, EachWindowReachesOnlyItsOwnEditorsOfEitherForm)
{
    EXPECT_FALSE(UIHelpers::CheckInlineWindows(&mainWindow));
    EXPECT_FALSE(InlineEditorWindow::AnyOpen());

    auto investment = std::make_unique<FakeInlineEditor>(InlineEditorWindow::Form::InvestmentTransaction,
                                                         &mainWindow, &mainRegister);
    auto ordinary = std::make_unique<FakeInlineEditor>(InlineEditorWindow::Form::Transaction, &reconcileWindow,
                                                       &reconcileRegister);
    // With no owner it must match neither window, and asking for a null window must not match it
    // either. It is the one editor left on the list at the end.
    FakeInlineEditor orphan(InlineEditorWindow::Form::Transaction, nullptr, &mainRegister);

    EXPECT_TRUE(UIHelpers::CheckInlineWindows(&mainWindow));
    EXPECT_TRUE(UIHelpers::CheckInlineWindows(&reconcileWindow));
    EXPECT_FALSE(UIHelpers::CheckInlineWindows(nullptr));

    UIHelpers::ResizeInlineWindows(&mainWindow);
    EXPECT_EQ(investment->laidOut, 1);
    EXPECT_EQ(ordinary->laidOut, 0);
    EXPECT_EQ(orphan.laidOut, 0);

    UIHelpers::CloseInlineWindows(&reconcileWindow);
    EXPECT_EQ(ordinary->closes, 1);
    EXPECT_EQ(investment->closes, 0);
    EXPECT_EQ(orphan.closes, 0);
    EXPECT_EQ(ordinary->ButtonResult, ButtonResultCancel);
    EXPECT_FALSE(UIHelpers::CheckInlineWindows(&reconcileWindow));
    EXPECT_TRUE(UIHelpers::CheckInlineWindows(&mainWindow));

    UIHelpers::CloseInlineWindows(&mainWindow);
    EXPECT_EQ(investment->closes, 1);
    // Closed editors are off the list even though the unique_ptrs still hold the objects.
    EXPECT_EQ(InlineEditorWindow::OpenEditors(), QList<InlineEditorWindow *>{&orphan});
}

TEST_F(InlineEditorsTest, AnEditorCountsUntilItIsDestroyed)
{
    {
        FakeInlineEditor editor(InlineEditorWindow::Form::Transaction, &mainWindow, &mainRegister);
        EXPECT_TRUE(InlineEditorWindow::AnyOpen());
    }
    EXPECT_FALSE(InlineEditorWindow::AnyOpen());
    EXPECT_FALSE(UIHelpers::CheckInlineWindows(&mainWindow));
}

TEST_F(InlineEditorsTest, TopmostFloatsTheEditorOverItsRegisterWhileItsWindowIsActive)
{
    FakeInlineEditor editor(InlineEditorWindow::Form::Transaction, &mainWindow, &mainRegister);
    QWidget rows(&mainRegister); // a later sibling would cover the editor
    UIHelpers::MakeTopmostInlineWindows(&reconcileWindow, true);
    EXPECT_FALSE(UIHelpers::IsTopmost(&editor));
    // Raising a child widget moves it to the end of its parent's children, so the last child is
    // the one drawn on top.
    EXPECT_EQ(mainRegister.children().last(), &rows);

    UIHelpers::MakeTopmostInlineWindows(&mainWindow, true);
    EXPECT_TRUE(UIHelpers::IsTopmost(&editor));
    EXPECT_EQ(mainRegister.children().last(), &editor);

    UIHelpers::MakeTopmostInlineWindows(&mainWindow, false);
    EXPECT_FALSE(UIHelpers::IsTopmost(&editor));
}

TEST(TopmostTest, AWindowGoesToTheFloatingLayerAndBack)
{
    QWidget window;
    window.show();
    UIHelpers::Topmost(&window, true);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    UIHelpers::Topmost(&window, false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(UIHelpers::IsTopmost(&window));
}
