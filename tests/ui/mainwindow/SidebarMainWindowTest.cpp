// The sidebar inside the program's main window: a fixture file's folders and
// balances, folders remembered across a quit and a new start, and the
// welcome page's demo button.
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/options/OptionsWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace {

// Runs the real startup and launch path for each test and leaves through the keyboard shortcut, so
// preferences and window state go the way they go in the program. The window is reached through
// App::MainWindowPointer, which start fills and quit waits to see cleared.
class SidebarInMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests close the main window and go on, in one case with a second start, so closing the
        // last window must not end the application.
        QApplication::setQuitOnLastWindowClosed(false);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Pins today to 15 March 2024, so whatever depends on the current date comes out the same
        // on each run.
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        // Must come before the startup: a file left by an earlier test could otherwise decide
        // which folders are open.
        QFile::remove(Preferences::PreferencesFilePath());
        _Startup();
        App::ResetState();
    }
    void TearDown() override
    {
        // The window is still open when a test ends without quitting, also when an ASSERT left the
        // test early.
        if (App::MainWindowPointer)
            quit();
        MenuBinding::Clear();
        Clock::reset();
        App::ResetState();
    }

    // Two currencies, four kinds of account, one of them closed.
    QString givenFixtureFile()
    {
        const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Household.cqd"));
        auto db = AppDatabase::CreateNewDatabase(path);
        // The function returns a value, and the ASSERT macros work only in void functions, hence
        // EXPECT.
        EXPECT_TRUE(db);
        auto exec = [&db](const QString &sql, const sqldb::Params &values = {}) {
            db->SqlExecuteFailsafe(sql, values, true);
        };
        exec(QStringLiteral("UPDATE Currencies SET Rate = 0.8 WHERE Code = 'EUR'"));
        exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID, Closed) VALUES "
                            "('Checking', 0, 1000, 1, 0), "
                            "('Euro Savings', 0, 100, (SELECT ID FROM Currencies WHERE Code = 'EUR'), 0), "
                            "('Visa', 1, -300, 1, 0), ('Wallet', 2, 40, 1, 0), ('Old Card', 1, -20, 1, 1)"));
        // Account 1 is Checking, the first row inserted into the new file. Its balance becomes
        // 1000 - 250.5 = 749.50.
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal) VALUES (1, '2024-03-01', 250.5)"));
        // The program opens the file by its path later, so this connection is closed first.
        db->close();
        return path;
    }

    // Launches the program with the given documents and returns its main window, or null if there
    // is none of that type. An empty list leads to the welcome page.
    MainWindow *start(const QStringList &documents)
    {
        App::ResetState();
        RunLaunchEvents(documents);
        return qobject_cast<MainWindow *>(App::MainWindowPointer);
    }
    void quit()
    {
        TestWindows::activate(App::MainWindowPointer);
        QTest::keyClick(App::MainWindowPointer, Qt::Key_Q, Qt::ControlModifier);
        // The shortcut only sets the closing in motion; events are processed until the pointer is
        // cleared. A test that continues must fetch the window and its list anew from the next
        // start.
        ASSERT_TRUE(QTest::qWaitFor([] { return App::MainWindowPointer == nullptr; }));
    }

    static QStringList rows(const ThemedListBox *list)
    {
        // Each row becomes its indented caption, followed by " | " and the balance if there is
        // one, so a single comparison covers order, nesting and figures.
        QStringList captions;
        for (int row = 0; row < list->RowCount(); ++row) {
            const QString balance = list->Cell(row, 1);
            captions << QString(list->RowIndent(row) * 2, QLatin1Char(' ')) + list->Cell(row, 0) +
                            (balance.isEmpty() ? QString() : QStringLiteral(" | ") + balance);
        }
        return captions;
    }
    static int rowOf(const ThemedListBox *list, const QString &caption)
    {
        for (int row = 0; row < list->RowCount(); ++row) {
            if (list->Cell(row, 0) == caption)
                return row;
        }
        return -1;
    }

    ScopedScriptedInteraction user;
};

} // namespace

TEST_F(SidebarInMainWindow, FixtureFileFoldersBalancesAndRememberedFolders)
{
    const QString path = givenFixtureFile();
    MainWindow *window = start({path});
    ASSERT_NE(window, nullptr);
    ThemedListBox *list = window->ContentsList();
    const QStringList expected = {
        QStringLiteral("Overview"),
        QStringLiteral("Configuration"),
        QStringLiteral("Reports"),
        QStringLiteral("Bank Accounts | $ 874.50"), // 749.50 and 100 euros at 0.8
        QStringLiteral("  Checking | $ 749.50"),
        QStringLiteral("  Euro Savings | \u20AC 100.00"),
        QStringLiteral("Credit Cards | $ -300.00"), // the closed card counts in no total
        QStringLiteral("  Visa | $ -300.00"),
        QStringLiteral("Cash Accounts | $ 40.00"),
        QStringLiteral("  Wallet | $ 40.00"),
        QStringLiteral("Closed"),
    };
    EXPECT_EQ(rows(list), expected);
    // Opening a file leads to the overview, with its row, the first one, selected.
    EXPECT_EQ(App::CurrentPage, MainWindow::PageOverview);
    EXPECT_EQ(list->ListIndex(), 0);

    // Choosing an account shows its register; the folder stays where it is.
    list->SetListIndex(rowOf(list, QStringLiteral("Visa")));
    EXPECT_EQ(App::CurrentPage, MainWindow::PageRegister);

    // One folder is closed and one opened, each against its default, so both directions have to
    // survive the restart.
    list->SetExpanded(rowOf(list, QStringLiteral("Credit Cards")), false);
    list->SetExpanded(rowOf(list, QStringLiteral("Closed")), true);
    quit();

    // The next start reads the folders back from the preferences file.
    Preferences::CreditCardsExpanded = true;
    // Both flags are set to the opposite of what was saved. The process is still the same, so
    // without this the old values in memory could pass for values read from the file.
    Preferences::ClosedExpanded = false;
    window = start({path});
    ASSERT_NE(window, nullptr);
    list = window->ContentsList();
    EXPECT_FALSE(list->Expanded(rowOf(list, QStringLiteral("Credit Cards"))));
    // A collapsed folder has no rows for its accounts, so Visa is not found, while Old Card is
    // listed because Closed is open.
    EXPECT_EQ(rowOf(list, QStringLiteral("Visa")), -1);
    EXPECT_TRUE(list->Expanded(rowOf(list, QStringLiteral("Closed"))));
    EXPECT_GE(rowOf(list, QStringLiteral("Old Card")), 0);
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(SidebarInMainWindow, DemoButtonOpensTheDemoOnTheOverview)
{
    MainWindow *window = start({});
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(App::CurrentPage, MainWindow::PageWelcome);
    QTest::mouseClick(window->DemoButton(), Qt::LeftButton);
    ASSERT_TRUE(App::MainDatabase);
    EXPECT_EQ(QFileInfo(App::MainDatabase->databaseFile()).fileName(), QStringLiteral("Demo Database.cqd"));
    EXPECT_EQ(App::CurrentPage, MainWindow::PageOverview);
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("Demo Database")));
    EXPECT_GE(rowOf(window->ContentsList(), QStringLiteral("Investments")), 0);

    // Measured from the fixed date in March 2024, the demo's transactions run from the first day
    // of the previous month to the last day of the current one.
    RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
        QStringLiteral("SELECT MIN(TransactionDate) AS first, MAX(TransactionDate) AS last FROM Transactions"));
    EXPECT_EQ(rs->field(QStringLiteral("first")).stringValue(), QStringLiteral("2024-02-01"));
    EXPECT_EQ(rs->field(QStringLiteral("last")).stringValue(), QStringLiteral("2024-03-31"));
    EXPECT_TRUE(user->errors.isEmpty());
}

// Tools > Preferences, grid font 12, then 16, then 12 again: the balance
// column widens for the larger figures and gives the names their room back
// at the smaller size, on any page, without the window being resized.
TEST_F(SidebarInMainWindow, TheBalanceColumnFollowsTheGridFontBothWays)
{
    // The figure of 12,345,678.90 is what makes the column width depend on the font size; the
    // 40.00 of Wallet is far too short to set it.
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Wide.cqd"));
    {
        auto db = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID, Closed) "
                                              "VALUES ('Joint', 0, 12345678.9, 1, 0), ('Wallet', 2, 40, 1, 0)"),
                               {}, true);
        db->close();
    }
    MainWindow *window = start({path});
    ASSERT_NE(window, nullptr);
    window->show();
    auto *list = window->ContentsList();
    const auto setGridFont = [this](int size) {
        // The handler has to be in place before the action opens the dialog, since it is what
        // picks the size and presses OK.
        user->onModal = [size](QWidget *w) {
            auto *dialog = qobject_cast<OptionsWindow *>(w);
            ASSERT_NE(dialog, nullptr);
            dialog->controls().GridFontSizeCombo->setCurrentText(QString::number(size));
            dialog->controls().OkCancelButtonsContainer1->OkButton()->click();
        };
        EXPECT_TRUE(App::_ToolsOptions_Action());
        // Lets events still queued by the changed preferences run before widths are measured.
        QApplication::processEvents();
    };
    // A caption has a tool tip only when it is cut off, so the tool tips tell which names lack
    // room.
    const auto namesCut = [list] {
        QStringList cut;
        for (const QString &name : {QStringLiteral("Joint"), QStringLiteral("Wallet")}) {
            if (!list->CellToolTip(rowOf(list, name), 0).isEmpty())
                cut << name;
        }
        return cut;
    };
    const auto balanceShowsWhole = [list] {
        QFont font = list->font();
        // Measures with the font the balances are drawn in, bold and two pixels below the list's
        // text size: a text size of 16 gives 14 pixels.
        font.setPixelSize(list->CustomTextSize - 2);
        font.setBold(true);
        return list->columnWidth(1) >= QFontMetrics(font).horizontalAdvance(list->Cell(rowOf(list, QStringLiteral("Joint")), 1));
    };

    // The register's own refresh draws the sidebar too; the overview's does not.
    for (const int page : {int(MainWindow::PageOverview), int(MainWindow::PageRegister)}) {
        SCOPED_TRACE(page);
        // The register needs an account, here 1, which is Joint as the first one inserted; the
        // overview takes -1 for none.
        window->SwitchPage(page, page == MainWindow::PageRegister ? 1 : -1);
        setGridFont(12);
        const int balanceAt12 = list->columnWidth(1);
        // The starting state must be right before it can serve as the measure: if a name were
        // already cut at 12, the way back would prove nothing.
        ASSERT_TRUE(balanceShowsWhole());
        ASSERT_EQ(namesCut(), QStringList());

        setGridFont(16);
        EXPECT_TRUE(balanceShowsWhole());
        EXPECT_GT(list->columnWidth(1), balanceAt12);

        setGridFont(12);
        // Exactly the old width is expected, not just a smaller one, so a column that only ever
        // grows fails here.
        EXPECT_EQ(list->columnWidth(1), balanceAt12);
        EXPECT_EQ(namesCut(), QStringList());
        EXPECT_TRUE(balanceShowsWhole());
    }
}
