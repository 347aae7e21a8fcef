/*
 * Drives a HelpButton with mouse events and checks its round hit area, its pressed highlight, its
 * Action signal and the help window it opens. The small helpers send events straight to the
 * widget, so a test decides each position and button state itself, and a press has to come before
 * the drags and the release that belong to it. The last test clicks a button that has a topic and
 * follows it to the viewer or to a recorded error.
 */
#include "ui/toolkit/HelpButton.h"

#include "platform/helpviewer/HelpViewer.h"
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>

namespace {

void send(QWidget &w, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // Qt reports a move with no causing button. The buttons still held go in a separate argument,
    // which for a release no longer includes the left one.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), w.mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

void press(QWidget &w, QPoint at)
{
    send(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
}
void drag(QWidget &w, QPoint at)
{
    send(w, QEvent::MouseMove, at, Qt::LeftButton);
}
void release(QWidget &w, QPoint at)
{
    send(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

} // namespace

TEST(HelpButtonTest, ReactsOnlyWithinTenPixelsOfItsCentre)
{
    // The centre is half the size, here (11, 11), and a point counts when dx squared plus dy
    // squared is at most 100. The corner point (1, 1) gives 100 + 100 and misses, although it lies
    // on the widget.
    HelpButton button;
    ASSERT_EQ(button.size(), QSize(22, 22));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Help"));
    EXPECT_TRUE(button.hitTest({11, 21}));  // 100: on the circle
    EXPECT_TRUE(button.hitTest({11, 11}));
    EXPECT_FALSE(button.hitTest({19, 18})); // 64 + 49
    EXPECT_FALSE(button.hitTest({1, 1}));

    button.resize(40, 30); // centre (20, 15)
    EXPECT_TRUE(button.hitTest({20, 25}));
    EXPECT_TRUE(button.hitTest({14, 7}));   // 36 + 64
    EXPECT_FALSE(button.hitTest({9, 11}));  // 121 + 16
    EXPECT_FALSE(button.hitTest({20, 26}));
}

TEST(HelpButtonTest, ActionOnlyForAPressReleasedInsideTheCircle)
{
    struct Step
    {
        char kind; // p press, d drag, r release
        QPoint at;
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
        int actions;
    };
    const Case cases[] = {
        {"click", {{'p', {11, 11}}, {'r', {11, 11}}}, 1},
        {"drag out and release outside", {{'p', {11, 11}}, {'d', {1, 1}}, {'r', {1, 1}}}, 0},
        {"drag out and back in", {{'p', {11, 11}}, {'d', {1, 1}}, {'d', {12, 12}}, {'r', {12, 12}}}, 1},
        // The last drag decides; the release point is not tested again.
        {"release after drag inside, point outside", {{'p', {11, 11}}, {'r', {1, 1}}}, 1},
        {"press in the corner, drag into the circle", {{'p', {1, 1}}, {'d', {11, 11}}, {'r', {11, 11}}}, 0},
        {"corner click", {{'p', {1, 1}}, {'r', {1, 1}}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new button and spy for each case, so that neither state nor signals carry over.
        HelpButton button;
        QSignalSpy actions(&button, &HelpButton::Action);
        for (const Step &step : c.steps) {
            if (step.kind == 'p')
                press(button, step.at);
            else if (step.kind == 'd')
                drag(button, step.at);
            else
                release(button, step.at);
        }
        EXPECT_EQ(actions.count(), c.actions);
        EXPECT_FALSE(button.isPressed());
    }
}

TEST(HelpButtonTest, HighlightFollowsTheMouseWhileHeld)
{
    HelpButton button;
    press(button, {11, 11});
    EXPECT_TRUE(button.isPressed());
    // (21, 21) gives 100 + 100 and is outside the circle; (11, 14) gives 0 + 9 and is inside
    // again.
    drag(button, {21, 21});
    EXPECT_FALSE(button.isPressed());
    drag(button, {11, 14});
    EXPECT_TRUE(button.isPressed());
    release(button, {11, 14});
    EXPECT_FALSE(button.isPressed());
}

TEST(HelpButtonTest, TopicOpensTheHelpViewerAtItsAnchor)
{
    // Must exist before the click: it collects the error of the second half in user->errors, where
    // the test can read it.
    ScopedScriptedInteraction user;
    HelpButton button;
    button.setHelpTopic(QStringLiteral("Adding%20Transactions.html"));
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(11, 11));

    HelpViewer::HelpViewerWindow *viewer = HelpViewer::openWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->currentSource().fragment(), QStringLiteral("vcqaddingtransactions"));
    EXPECT_TRUE(user->errors.isEmpty());

    button.setHelpTopic(QStringLiteral("No%20Such%20Page.html"));
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(11, 11));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("Unable to locate the help files."));
    EXPECT_EQ(user->errors[0].location, QStringLiteral("HelpError"));
    EXPECT_EQ(user->errors[0].code, 0);
    // The window outlives the click that opened it, so the test deletes it.
    delete viewer;
}
