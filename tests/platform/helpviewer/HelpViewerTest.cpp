#include "platform/helpviewer/HelpViewer.h"

#include <gtest/gtest.h>

#include <QTextBrowser>

TEST(HelpViewerTest, TopicsAreFiledUnderTheirAnchors)
{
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
