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
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ThemedListBox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QTest>

namespace {

class SidebarInMainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 30)));
        QFile::remove(Preferences::PreferencesFilePath());
        _Startup();
        App::ResetState();
    }
    void TearDown() override
    {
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
        EXPECT_TRUE(db);
        auto exec = [&db](const QString &sql, const sqldb::Params &values = {}) {
            db->SqlExecuteFailsafe(sql, values, true);
        };
        exec(QStringLiteral("UPDATE Currencies SET Rate = 0.8 WHERE Code = 'EUR'"));
        exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID, Closed) VALUES "
                            "('Checking', 0, 1000, 1, 0), "
                            "('Euro Savings', 0, 100, (SELECT ID FROM Currencies WHERE Code = 'EUR'), 0), "
                            "('Visa', 1, -300, 1, 0), ('Wallet', 2, 40, 1, 0), ('Old Card', 1, -20, 1, 1)"));
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal) VALUES (1, '2024-03-01', 250.5)"));
        db->close();
        return path;
    }

    MainWindow *start(const QStringList &documents)
    {
        App::ResetState();
        RunLaunchEvents(documents);
        return qobject_cast<MainWindow *>(App::MainWindowPointer);
    }
    void quit()
    {
        QApplication::setActiveWindow(App::MainWindowPointer);
        QTest::keyClick(App::MainWindowPointer, Qt::Key_Q, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([] { return App::MainWindowPointer == nullptr; }));
    }

    static QStringList rows(const ThemedListBox *list)
    {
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
    EXPECT_EQ(App::CurrentPage, MainWindow::PageOverview);
    EXPECT_EQ(list->ListIndex(), 0);

    // Choosing an account shows its register; the folder stays where it is.
    list->SetListIndex(rowOf(list, QStringLiteral("Visa")));
    EXPECT_EQ(App::CurrentPage, MainWindow::PageRegister);

    list->SetExpanded(rowOf(list, QStringLiteral("Credit Cards")), false);
    list->SetExpanded(rowOf(list, QStringLiteral("Closed")), true);
    quit();

    // The next start reads the folders back from the preferences file.
    Preferences::CreditCardsExpanded = true;
    Preferences::ClosedExpanded = false;
    window = start({path});
    ASSERT_NE(window, nullptr);
    list = window->ContentsList();
    EXPECT_FALSE(list->Expanded(rowOf(list, QStringLiteral("Credit Cards"))));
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

    RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
        QStringLiteral("SELECT MIN(TransactionDate) AS first, MAX(TransactionDate) AS last FROM Transactions"));
    EXPECT_EQ(rs->field(QStringLiteral("first")).stringValue(), QStringLiteral("2024-02-01"));
    EXPECT_EQ(rs->field(QStringLiteral("last")).stringValue(), QStringLiteral("2024-03-31"));
    EXPECT_TRUE(user->errors.isEmpty());
}
