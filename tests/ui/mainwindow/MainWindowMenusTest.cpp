// The main window's own menu commands: which it offers on each page, and
// that they act on what the window shows.
#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "app/core/App.h"
#include "app/core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/MainWindowMenus.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RegisterListBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using MainWindowMenus::MenuState;

namespace {

QStringList sorted(QStringList items)
{
    items.sort();
    return items;
}

QStringList words(const char *text)
{
    return sorted(QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

} // namespace

// The rules, command by command, against the page table: what each page
// offers, whatever is built of the commands yet.
TEST(MainWindowMenuRules, EachPageOffersItsCommands)
{
    MainWindow window;
    const QList<MainWindowMenus::Command> commands = MainWindowMenus::Commands(window);
    ASSERT_EQ(commands.size(), 24);

    const char *const registerItems = "FilePrint ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete ToolsReconcile "
                                      "EditSelectAll EditDeselectAll EditMarkCleared EditMarkUncleared "
                                      "EditSetCategory EditSetNumber EditSetPayee EditSetMemo ViewPayeeInfo";
    const char *const investmentItems = "FilePrint ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete EditSelectAll "
                                        "EditDeselectAll EditMarkCleared EditMarkUncleared EditSetMemo";
    struct Case
    {
        const char *name;
        MenuState state;
        QString expected;
    };
    const auto state = [](int page, int report, int account, int type, bool row, bool overviewRow, bool copied) {
        MenuState s;
        s.currentPage = page;
        s.panelPage = page;
        s.reportPanelPage = report;
        s.accountId = account;
        s.accountType = type;
        s.registerRowSelected = row;
        s.overviewRowSelected = overviewRow;
        s.copiedTransactions = copied;
        return s;
    };
    const Case cases[] = {
        {"welcome", state(0, 0, -1, -1, false, false, true), QString()},
        {"overview", state(1, 0, -1, -1, false, false, false), QStringLiteral("FilePrint ToolsCurrencies EditFind")},
        {"overview, budget row", state(1, 0, -1, -1, false, true, false),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditCopytoSpreadsheet")},
        {"reports, none yet", state(2, 0, -1, -1, false, false, false), QStringLiteral("ToolsCurrencies EditFind")},
        {"reports, list", state(2, 1, -1, -1, false, false, false),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditCopytoSpreadsheet")},
        {"reports, chart", state(2, 2, -1, -1, false, false, false), QStringLiteral("FilePrint ToolsCurrencies EditFind")},
        {"reports, details", state(2, 3, -1, -1, false, false, false),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditCopytoSpreadsheet")},
        {"configuration", state(3, 0, -1, -1, false, false, true),
         QStringLiteral("ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete")},
        {"register, no account", state(4, 0, -1, -1, false, false, true),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete EditSelectAll EditDeselectAll")},
        {"register, no account, row", state(4, 0, -1, -1, true, false, false),
         QStringLiteral("FilePrint ToolsCurrencies EditFind EditAddItem EditEditItem EditDelete EditSelectAll EditDeselectAll "
                        "EditCopytoSpreadsheet")},
        {"bank register", state(4, 0, 7, 0, false, false, false), QString::fromLatin1(registerItems)},
        {"bank register, row and copies", state(4, 0, 7, 0, true, false, true),
         QString::fromLatin1(registerItems) + QStringLiteral(" EditPaste EditCopytoSpreadsheet EditCopy2 EditCut")},
        {"investment register", state(4, 0, 8, 6, false, false, false), QString::fromLatin1(investmentItems)},
        {"investment register, row and copies", state(4, 0, 8, 6, true, false, true),
         QString::fromLatin1(investmentItems) + QStringLiteral(" EditPaste EditCopytoSpreadsheet EditCopy2 EditCut")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sorted(MainWindowMenus::ItemsToEnable(commands, c.state, false)),
                  words(c.expected.toLatin1().constData()));
    }
}

namespace {

class MainWindowMenusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        QFile::remove(Preferences::PreferencesFilePath());
        _Startup();
        App::ResetState();
    }
    void TearDown() override
    {
        if (App::MainWindowPointer) {
            QApplication::setActiveWindow(App::MainWindowPointer);
            QTest::keyClick(App::MainWindowPointer, Qt::Key_Q, Qt::ControlModifier);
            EXPECT_TRUE(QTest::qWaitFor([] { return App::MainWindowPointer == nullptr; }));
        }
        MenuBinding::Clear();
        Clock::reset();
        App::ResetState();
    }

    QString givenFile()
    {
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Menus.cqd"));
        auto db = AppDatabase::CreateNewDatabase(path);
        EXPECT_TRUE(db);
        auto exec = [&db](const QString &sql) { db->SqlExecuteFailsafe(sql, {}, true); };
        exec(QStringLiteral("INSERT INTO Accounts (Name, Type, CurrencyID) VALUES ('Checking', 0, 1), "
                            "('Brokerage', 6, 1)"));
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal) VALUES "
                            "(1, '2024-03-01', 10), (1, '2024-03-02', 20), (1, '2024-03-03', 30)"));
        checking = 1;
        brokerage = 2;
        db->close();
        return path;
    }

    // The Edit menu's enabled items, as the user finds them on opening it.
    static QStringList enabledEditItems()
    {
        QMenu *edit = MainMenuBar::Instance()->FindMenu(QStringLiteral("EditMenu"));
        Q_EMIT edit->aboutToShow();
        QStringList items;
        for (QAction *action : edit->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                items << action->objectName();
        }
        return sorted(items);
    }

    ScopedScriptedInteraction user;
    int checking = 0;
    int brokerage = 0;
};

} // namespace

TEST_F(MainWindowMenusTest, TheEditMenuFollowsThePageAndCtrlASelectsEveryRegisterRow)
{
    const QString path = givenFile();
    App::ResetState();
    RunLaunchEvents({path});
    auto *window = qobject_cast<MainWindow *>(App::MainWindowPointer);
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    ASSERT_EQ(MenuBinding::FrontWindow(), window);

    // Find is the application's; the window adds what its page offers.
    EXPECT_EQ(enabledEditItems(), words("EditFind"));
    window->SwitchPage(MainWindow::PageConfiguration, -1);
    EXPECT_EQ(enabledEditItems(), words("EditFind EditAddItem EditEditItem EditDelete"));
    window->SwitchPage(MainWindow::PageRegister, checking);
    ASSERT_EQ(App::CurrentAccountID, checking);
    // The newest row is selected: the row commands join in.
    EXPECT_EQ(enabledEditItems(),
              words("EditFind EditAddItem EditEditItem EditDelete EditSelectAll EditDeselectAll EditCut EditCopy2 "
                    "EditMarkCleared EditMarkUncleared EditSetMemo EditSetCategory EditSetPayee EditSetNumber"));

    RegisterListBox *list = window->RegisterList();
    ASSERT_EQ(list->RowCount(), 3);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 3);
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(list->selectionModel()->selectedRows().isEmpty());

    // Add Item raises the register's Add button.
    QSignalSpy added(window->AddTxBtn(), &PushBevelButton::Action);
    QSignalSpy configurationAdd(window->CfgAddBtn(), &PushBevelButton::Action);
    MenuBinding::UpdateMenus();
    EXPECT_TRUE(MenuBinding::Run(QStringLiteral("EditAddItem")));
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(configurationAdd.count(), 0);

    // An empty investment register: no row to cut or copy, and no category, payee or number to set.
    window->SwitchPage(MainWindow::PageRegister, brokerage);
    EXPECT_EQ(enabledEditItems(), words("EditFind EditAddItem EditEditItem EditDelete EditSelectAll EditDeselectAll "
                                        "EditMarkCleared EditMarkUncleared EditSetMemo"));
    window->SwitchPage(MainWindow::PageOverview, -1);
    EXPECT_EQ(enabledEditItems(), words("EditFind"));
    // Open Remote File is always offered, and answered by the main window.
    MenuBinding::UpdateMenus();
    EXPECT_TRUE(MainMenuBar::Instance()->FindItem(QStringLiteral("FileOpenRemoteFile"))->isEnabled());
}
