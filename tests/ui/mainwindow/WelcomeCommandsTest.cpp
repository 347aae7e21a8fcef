/*
 * Runs the welcome screen's commands against a test host and checks what they leave behind: the
 * open database, the App globals, the sidebar rows, and the addresses or messages given to the
 * user. The host rebuilds a real Sidebar when a command reports a loaded file, so the demo test
 * covers the path from button to filled list. A scripted interaction records errors, messages and
 * opened addresses. App is global, so it is reset around each test, and the clock is fixed because
 * the demo's dates depend on today.
 */
#include "ui/mainwindow/WelcomeCommands.h"

#include "SidebarFixture.h"
#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"

namespace {

// Shows a loaded file as the main window does: the sidebar is rebuilt and
// the overview row selected.
class SidebarWelcomeHost final : public WelcomeHost
{
public:
    SidebarWelcomeHost()
        : sidebar(list, balances, pages)
    {
        // Connected by hand so that a row change in the list reaches the sidebar.
        QObject::connect(&list, &ThemedListBox::Change, &list, [this] { sidebar.ContentsList_Change(); });
        list.resize(320, 900);
        list.show();
    }
    QWidget *Window() override { return nullptr; }
    void InitiateLoadedFile() override
    {
        ++loaded;
        // The rows must be there before row 0 can be selected.
        sidebar.PopulateContentsList();
        list.SetListIndex(0);
    }

    ContentsList list;
    AccountBalanceDict balances;
    RecordingHost pages;
    // Declared after the list, balances and pages it is constructed with, so it is built last and
    // destroyed before them.
    Sidebar sidebar;
    int loaded = 0;
};

class WelcomeCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        // A marker path: opening the demo must not replace the user's last file.
        App::LastFile = QStringLiteral("/somewhere/last.cqd");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::setFixed(QDateTime(QDate(2025, 1, 20), QTime(10, 0)));
    }
    void TearDown() override
    {
        Clock::reset();
        App::ResetState();
    }

    ScopedScriptedInteraction user;
};

} // namespace

TEST_F(WelcomeCommandsTest, DemoButtonShowsTheDemoMovedToThePresent)
{
    SidebarWelcomeHost host;
    WelcomeCommands::DemoButton_Action(host);
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(host.loaded, 1);
    EXPECT_EQ(App::LastFile, QStringLiteral("/somewhere/last.cqd"));
    EXPECT_TRUE(App::RemoteFile.isEmpty());
    EXPECT_TRUE(user->errors.isEmpty());

    // The dates are ISO text, so MIN and MAX on them follow the calendar. With today at 2025-01-20
    // the demo runs from 1 December to the end of January.
    RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
        QStringLiteral("SELECT MIN(TransactionDate) AS first, MAX(TransactionDate) AS last FROM Transactions"));
    EXPECT_EQ(rs->field(QStringLiteral("first")).stringValue(), QStringLiteral("2024-12-01"));
    EXPECT_EQ(rs->field(QStringLiteral("last")).stringValue(), QStringLiteral("2025-01-31"));

    // The sidebar of the demo, on the overview.
    EXPECT_EQ(App::CurrentPage, 1);
    QStringList captions;
    for (int row = 0; row < host.list.RowCount(); ++row) {
        if (host.list.RowIndent(row) == 0)
            captions << host.list.Cell(row, 0);
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Overview"), QStringLiteral("Configuration"),
                                     QStringLiteral("Reports"), QStringLiteral("Bank Accounts"),
                                     QStringLiteral("Credit Cards"), QStringLiteral("Cash Accounts"),
                                     QStringLiteral("Loans"), QStringLiteral("Other Assets"),
                                     QStringLiteral("Other Liabilities"), QStringLiteral("Investments"),
                                     QStringLiteral("Closed")}));
    for (int row = 0; row < host.list.RowCount(); ++row) {
        const QString tag = host.list.RowTag(row).toString();
        // "folder;" is seven characters long, so mid(7) leaves the number. Only folders showing
        // their standard caption are checked for a balance.
        if (tag.startsWith(QStringLiteral("account;")) || (tag.startsWith(QStringLiteral("folder;")) &&
                                                           Sidebar::FolderCaption(tag.mid(7).toInt()) ==
                                                               host.list.Cell(row, 0))) {
            EXPECT_FALSE(host.list.Cell(row, 1).isEmpty()) << host.list.Cell(row, 0).toStdString();
        }
    }
}

TEST_F(WelcomeCommandsTest, TutorialsOpenInTheBrowser)
{
    SidebarWelcomeHost host;
    App::SetWebHost(QStringLiteral("https://help.example.org"));
    WelcomeCommands::UserGuideButton_Action(host);
    ASSERT_EQ(user->openedUrls.size(), 1);
    EXPECT_EQ(user->openedUrls[0].toString(),
              QStringLiteral("https://help.example.org/coinquill-tutorials/getting-started-personal-finances.php?os=mac"));

    // Without a web host no address is opened, so the count stays at 1 and the user gets a
    // message.
    App::SetWebHost(QString());
    WelcomeCommands::UserGuideButton_Action(host);
    EXPECT_EQ(user->openedUrls.size(), 1);
    EXPECT_EQ(user->messages.size(), 1);
}
