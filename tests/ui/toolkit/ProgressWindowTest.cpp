#include "store/EventYield.h"
#include "ui/toolkit/ProgressWindow.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Runs the event loop the way long work does, until the time is up or the
// window was cancelled.
void work(ProgressWindow &progress, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !progress.CancelRequested())
        QTest::qSleep(5);
}

} // namespace

TEST(ProgressWindowTest, OnlyTheProgressWindowAndWindowsOpenedByTheWorkTakeInput)
{
    QLineEdit before;
    before.show();
    int shortcuts = 0;
    QAction binding;
    QObject::connect(&binding, &QAction::triggered, [&] { ++shortcuts; });
    {
        ProgressWindow progress(QStringLiteral("Working..."));
        QTest::keyClicks(&before, QStringLiteral("ab"));
        QTest::mouseClick(&before, Qt::LeftButton);
        QShortcutEvent shortcut(QKeySequence(QStringLiteral("Ctrl+N")), 0);
        QApplication::sendEvent(&binding, &shortcut);
        // A question the work asks meanwhile is answered as usual.
        QLineEdit question;
        question.show();
        QTest::keyClicks(&question, QStringLiteral("yes"));
        EXPECT_EQ(question.text(), QStringLiteral("yes"));

        EXPECT_FALSE(progress.isVisible());
        EXPECT_TRUE(EventYield::Flags() == QEventLoop::AllEvents);
        work(progress, ProgressWindow::kShowDelayMs + 200);
        EXPECT_TRUE(progress.isVisible());
        EXPECT_FALSE(progress.WasCancelled());
        // The close button cancels and the window stays until the work ends.
        progress.close();
        EXPECT_TRUE(progress.WasCancelled());
        EXPECT_TRUE(progress.isVisible());
        EXPECT_FALSE(progress.CancelButton()->isEnabled());
    }
    EXPECT_EQ(before.text(), QString());
    EXPECT_EQ(shortcuts, 0);
    EXPECT_TRUE(EventYield::Flags() == QEventLoop::ExcludeUserInputEvents);
    EXPECT_EQ(ProgressWindow::Current(), nullptr);

    QTest::keyClicks(&before, QStringLiteral("ab"));
    EXPECT_EQ(before.text(), QStringLiteral("ab"));
}

TEST(ProgressWindowTest, TheWindowOfTheWorkGivesTheKeyboardOnToTheProgressWindowWhoseEscapeEndsTheWork)
{
    QLineEdit owner;
    owner.show();
    ProgressWindow progress(QStringLiteral("Working..."), &owner);
    work(progress, ProgressWindow::kShowDelayMs + 200);
    ASSERT_TRUE(progress.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&progress));
    // As when a question of the work closes and hands the keyboard back.
    owner.activateWindow();
    QTest::qWait(100);
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress.isActiveWindow(); }, 1000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(progress.WasCancelled());
    EXPECT_EQ(owner.text(), QString());
}

TEST(ProgressWindowTest, CancelAndEscapeEndTheWorkAndQuickWorkShowsNothing)
{
    for (const bool escape : {false, true}) {
        ProgressWindow progress(QStringLiteral("Working..."));
        bool signalled = false;
        QObject::connect(&progress, &ProgressWindow::Cancelled, [&] { signalled = true; });
        work(progress, 100);
        EXPECT_FALSE(progress.isVisible());
        if (escape)
            QTest::keyClick(progress.CancelButton(), Qt::Key_Escape);
        else
            progress.CancelButton()->click();
        EXPECT_TRUE(signalled);
        EXPECT_TRUE(progress.CancelRequested());
    }
}

TEST(ProgressWindowTest, AWaitingExchangeEndsAtTheCancelAndHearsNothingAfterwards)
{
    // Escape on the shown window while the exchange waits in a loop that
    // holds user input back: the abort comes at once.
    {
        ProgressWindow progress(QStringLiteral("Waiting..."));
        QEventLoop exchange;
        int aborts = 0;
        ProgressWindow::WaitingExchange waiting(progress, [&] {
            ++aborts;
            exchange.quit();
        });
        QElapsedTimer clock;
        clock.start();
        qint64 pressedAt = -1;
        QTimer escape;
        escape.setInterval(10);
        QObject::connect(&escape, &QTimer::timeout, [&] {
            if (pressedAt >= 0 || !progress.isVisible())
                return;
            pressedAt = clock.elapsed();
            QTest::keyClick(progress.focusWidget() ? progress.focusWidget() : &progress, Qt::Key_Escape);
        });
        escape.start();
        QTimer::singleShot(5000, &exchange, &QEventLoop::quit);
        exchange.exec(QEventLoop::ExcludeUserInputEvents);
        ASSERT_GE(pressedAt, 0);
        EXPECT_EQ(aborts, 1);
        EXPECT_LT(clock.elapsed() - pressedAt, 200);
        EXPECT_TRUE(progress.WasCancelled());
    }
    // A window cancelled before the wait ends it as it begins; a Cancel after
    // the wait reaches no abort.
    for (const bool before : {true, false}) {
        ProgressWindow progress(QStringLiteral("Waiting..."));
        int aborts = 0;
        if (before)
            progress.CancelButton()->click();
        {
            ProgressWindow::WaitingExchange waiting(progress, [&] { ++aborts; });
            EXPECT_EQ(aborts, before ? 1 : 0);
        }
        if (!before)
            progress.CancelButton()->click();
        EXPECT_TRUE(progress.WasCancelled());
        EXPECT_EQ(aborts, before ? 1 : 0) << before;
    }
}

// A question the work asks stays in front of the progress window: asked
// before the window shows, the window waits until it has been answered; asked
// while the window is up, the question comes in front and keeps the keyboard
// while the work's yields run on.
TEST(ProgressWindowTest, AQuestionAskedDuringTheWorkStaysInFrontOfTheProgressWindow)
{
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    for (const bool windowUpFirst : {false, true}) {
        ProgressWindow progress(QStringLiteral("Importing..."), &owner);
        if (windowUpFirst) {
            work(progress, ProgressWindow::kShowDelayMs + 200);
            ASSERT_TRUE(progress.isVisible());
        }
        QDialog question(&owner);
        QLineEdit answer(&question);
        QWidget *activeDuring = nullptr;
        bool progressRose = false;
        QTimer::singleShot(0, &question, [&] {
            // The work goes on yielding while the question is open (a
            // question opened from a yield), past the window's show delay.
            static_cast<void>(QTest::qWaitFor([&] { return QApplication::activeWindow() == &question; }, 2000));
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ProgressWindow::kShowDelayMs + 300) {
                progress.CancelRequested();
                QTest::qWait(10);
                if (QApplication::activeWindow() == &progress)
                    progressRose = true;
            }
            activeDuring = QApplication::activeWindow();
            question.accept();
        });
        question.exec();
        EXPECT_EQ(activeDuring, &question) << windowUpFirst;
        EXPECT_FALSE(progressRose) << windowUpFirst;
        // Answered, the work goes on under its progress window.
        work(progress, ProgressWindow::kShowDelayMs + 200);
        EXPECT_TRUE(progress.isVisible()) << windowUpFirst;
    }
}
