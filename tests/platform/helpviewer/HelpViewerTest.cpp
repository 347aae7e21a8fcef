/*
 * Exercises the help lookup from a topic name to an anchor, a page and finally a window.
 * LookupAnchor opens or reuses a single window, which openWindow hands back as a pointer shared by
 * the tests. Each test that opens it therefore deletes it at the end, so the next one starts
 * without a window. The modal cases run their steps from a timer inside the dialog's event loop
 * and check the outcome there or after exec returns.
 */
#include "platform/helpviewer/HelpViewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

TEST(HelpViewerTest, TopicsAreFiledUnderTheirAnchors)
{
    // An anchor is "vcq" plus the topic in lower case, with each %20 and one ".html" removed. A
    // topic without the extension is still accepted, so "No%20Extension" gives "vcqnoextension".
    const std::pair<const char *, const char *> cases[] = {
        {"Adding%20Accounts.html", "vcqaddingaccounts"},
        {"Adding%20Investment%20Transactions.html", "vcqaddinginvestmenttransactions"},
        {"Qif%20Export.html", "vcqqifexport"},
        {"Preferences.html", "vcqpreferences"},
        {"No%20Extension", "vcqnoextension"},
        {"Twice.html.html", "vcqtwice.html"}, // only the first ".html" goes
    };
    for (const auto &[topic, anchor] : cases)
        EXPECT_EQ(HelpViewer::AnchorForTopic(QString::fromLatin1(topic)), QString::fromLatin1(anchor)) << topic;
}

TEST(HelpViewerTest, TheBookCarriesAnAnchorForEveryHelpButtonTopic)
{
    const char *topics[] = {
        "Adding%20Accounts.html",       "Adding%20Budgets.html",
        "Adding%20Categories.html",     "Adding%20Investment%20Transactions.html",
        "Adding%20Payees.html",         "Adding%20Reminders.html",
        "Adding%20Transactions.html",   "Balance%20Forecast.html",
        "Bill%20Pay.html",              "Direct%20Connect.html",
        "Getting%20Started.html",       "Import%20Filters.html",
        "Managing%20Investments.html",  "Online%20Banking.html",
        "Preferences.html",             "Printing%20Checks.html",
        "Qif%20Export.html",            "Reconciling%20Accounts.html",
    };
    for (const char *topic : topics) {
        const QString anchor = HelpViewer::AnchorForTopic(QString::fromLatin1(topic));
        EXPECT_FALSE(HelpViewer::PageForAnchor(anchor).isEmpty()) << topic;
    }
}

TEST(HelpViewerTest, OpensOneWindowAtTheAnchorAndRefusesUnknownAnchors)
{
    // This has to come before the first successful lookup: it shows that a refused anchor opens no
    // window, which could not be told once one exists.
    EXPECT_FALSE(HelpViewer::LookupAnchor(QStringLiteral("vcqnosuchtopic")));
    EXPECT_EQ(HelpViewer::openWindow(), nullptr);

    ASSERT_TRUE(HelpViewer::LookupAnchor(QStringLiteral("vcqqifexport")));
    HelpViewer::HelpViewerWindow *window = HelpViewer::openWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->currentSource().fileName(), QStringLiteral("qif-export.html"));
    EXPECT_EQ(window->currentSource().fragment(), QStringLiteral("vcqqifexport"));
    EXPECT_TRUE(window->browser()->toPlainText().contains(QStringLiteral("QIF export")));

    ASSERT_TRUE(HelpViewer::LookupAnchor(QStringLiteral("vcqpreferences")));
    EXPECT_EQ(HelpViewer::openWindow(), window);
    EXPECT_EQ(window->currentSource().fileName(), QStringLiteral("preferences.html"));
    delete window;
}

// Asked for from a modal window, help comes up in front of it, usable, and on
// the screen even when it was last left off it; closing it gives the
// keyboard back to the modal window.
TEST(HelpViewerTest, HelpFromAModalWindowOpensInFrontUsableAndOnTheScreen)
{
    ASSERT_TRUE(HelpViewer::LookupAnchor(QStringLiteral("vcqqifexport")));
    HelpViewer::HelpViewerWindow *help = HelpViewer::openWindow();
    ASSERT_NE(help, nullptr);
    // Hidden at a far-off position, the window has to be brought back onto the screen by the next
    // lookup.
    help->hide();
    help->move(5000, 4000);

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QDialog dialog;
    dialog.resize(300, 200);
    // At 300 by 200 the dialog sticks out about 100 pixels past the right edge and 50 past the
    // bottom, so simply copying its position would leave help little room.
    dialog.move(screen.right() - 200, screen.bottom() - 150);
    bool opened = false;
    bool inFront = false;
    bool onScreen = false;
    bool dialogAgain = false;
    // exec blocks until the dialog closes, so the steps are queued to run inside its event loop.
    // They leave their findings in the locals, which are checked after exec returns.
    QTimer::singleShot(0, &dialog, [&] {
        opened = HelpViewer::LookupAnchor(QStringLiteral("vcqpreferences"));
        QApplication::processEvents();
        inFront = QApplication::activeModalWidget() == help && QTest::qWaitForWindowActive(help);
        onScreen = screen.contains(help->frameGeometry());
        help->hide();
        QApplication::processEvents();
        dialogAgain = QApplication::activeModalWidget() == &dialog;
        dialog.reject();
    });
    dialog.exec();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(inFront);
    EXPECT_TRUE(onScreen) << help->frameGeometry().x() << "," << help->frameGeometry().y() << " " << help->width() << "x" << help->height() << " in " << screen.width() << "x" << screen.height();
    EXPECT_TRUE(dialogAgain);

    // Without a modal window in front it is an ordinary window again.
    ASSERT_TRUE(HelpViewer::LookupAnchor(QStringLiteral("vcqqifexport")));
    EXPECT_EQ(help->windowModality(), Qt::NonModal);
    delete help;
}

// Without a window manager the help window asked for from a modal dialog is
// the only window that takes keys: Escape, Ctrl+W and its Close button each
// close it, and the dialog below gets the keyboard back, so its own Escape
// works again.
TEST(HelpViewerTest, HelpOverAModalDialogClosesFromTheKeyboardAndHandsTheKeyboardBack)
{
    enum class Way { Escape, CloseKeys, CloseButton };
    for (const Way way : {Way::Escape, Way::CloseKeys, Way::CloseButton}) {
        QDialog dialog;
        dialog.resize(300, 200);
        // Declared after the dialog, the field is destroyed first and takes itself out of its
        // parent, so the dialog does not delete it a second time.
        QLineEdit field(&dialog);
        bool helpActive = false;
        bool dialogLeftByEscape = false;
        bool helpClosed = false;
        QWidget *activeAfter = nullptr;
        // A failed ASSERT leaves only this lambda, with the dialog still open; the later timer
        // then rejects it so that exec can return.
        QTimer::singleShot(0, &dialog, [&] {
            ASSERT_TRUE(HelpViewer::LookupAnchor(QStringLiteral("vcqpreferences")));
            HelpViewer::HelpViewerWindow *help = HelpViewer::openWindow();
            ASSERT_NE(help, nullptr);
            helpActive = QTest::qWaitForWindowActive(help);
            QWidget *keys = QApplication::focusWidget();
            ASSERT_NE(keys, nullptr);
            ASSERT_EQ(keys->window(), help);
            switch (way) {
            case Way::Escape:
                QTest::keyClick(keys, Qt::Key_Escape);
                break;
            case Way::CloseKeys:
                QTest::keyClick(keys, Qt::Key_W, Qt::ControlModifier);
                break;
            case Way::CloseButton:
                QTest::mouseClick(help->closeButton(), Qt::LeftButton);
                break;
            }
            // Closing may either destroy the window or just hide it; both count as closed.
            helpClosed = !HelpViewer::openWindow() || !HelpViewer::openWindow()->isVisible();
            // The wait's own result is dropped because activeAfter records whether the dialog
            // became active within two seconds.
            static_cast<void>(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 2000));
            activeAfter = QApplication::activeWindow();
            // The dialog's own keys work again: Escape rejects it.
            if (QWidget *focus = QApplication::focusWidget()) {
                QTest::keyClick(focus, Qt::Key_Escape);
                dialogLeftByEscape = !dialog.isVisible();
            }
        });
        QTimer::singleShot(5000, &dialog, &QDialog::reject); // a locked dialog fails the test, not the suite
        dialog.exec();
        EXPECT_TRUE(helpActive) << int(way);
        EXPECT_TRUE(helpClosed) << int(way);
        EXPECT_EQ(activeAfter, &dialog) << int(way);
        EXPECT_TRUE(dialogLeftByEscape) << int(way);
        // Clears the way for the next round; if openWindow returns null, the delete does nothing.
        delete HelpViewer::openWindow();
    }
}
