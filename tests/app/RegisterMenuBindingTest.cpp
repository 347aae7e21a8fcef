// The register's row commands reached through the menu bar of the program's
// main window: enabled by the page and the clipboard, run by item name.
#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/RegisterListBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTest>

namespace {

QAction *item(const char *name)
{
    return MainMenuBar::Instance()->FindItem(QString::fromLatin1(name));
}

// Gives the first column of the first row, or -1 for an empty result. COUNT(*) can never be -1, so
// a missing row cannot pass for a count.
int scalar(AppDatabase &db, const QString &sql, const sqldb::Params &values = {})
{
    RecordSetPtr rs = db.SqlSelectFailsafe(sql, values);
    return rs->eof() ? -1 : rs->fieldAt(0).integerValue();
}

} // namespace

TEST(RegisterMenuBinding, CopyInOneRegisterPasteInAnotherAndNotAfterTheFileReopens)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // Declared outside the window's block so that it outlives the window and still holds any error
    // reported while the window is destroyed.
    ScopedScriptedInteraction user;
    _Startup();
    App::ResetState();
    Preferences::TxRange = 0;
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Copies.cqd"));
    std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES "
                                          "('Checking', 0, 0, 1), ('Cash', 2, 0, 1)"),
                           true);
    // Both accounts go in with one INSERT, so the last row id is that of Cash and Checking has the
    // one before: with Cash at 8, Checking is 7. Swapping the two rows would swap the accounts.
    const int cash = int(db->LastRowId());
    const int checking = cash - 1;
    // The statuses and the bank's id are all filled in, so the pasted row shows which values
    // travel with a copy and which are dropped.
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, Status, "
                                          "Status2, FiTId) VALUES (?, '2024-03-01', 12.5, 2, 1, 'bank-7')"),
                           {checking}, true);
    App::MainDatabase = db;

    {
        MainWindow window;
        window.SetMenuBar(MainMenuBar::Instance());
        BindMainWindowMenus(&window);
        App::MainWindowPointer = &window;
        window.show();
        TestWindows::activate(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.PopulateContentsList();
        window.SwitchPage(MainWindow::PageRegister, checking);
        window.RegisterList()->SetListIndex(0);

        // Item states are read only after this call, which is why it is repeated after each change
        // of page, clipboard or data file.
        MenuBinding::UpdateMenus();
        EXPECT_TRUE(item("EditCopy2")->isEnabled());
        EXPECT_TRUE(item("EditDelete")->isEnabled());
        EXPECT_FALSE(item("EditPaste")->isEnabled());
        item("EditCopy2")->trigger();

        window.SwitchPage(MainWindow::PageRegister, cash);
        MenuBinding::UpdateMenus();
        ASSERT_TRUE(item("EditPaste")->isEnabled());
        item("EditPaste")->trigger();
        EXPECT_EQ(window.RegisterList()->RowCount(), 1);
        // The copy keeps the statuses it was copied with, but not the bank's id.
        EXPECT_EQ(scalar(*db,
                         QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ? AND Status = 2 AND "
                                        "Status2 = 1 AND FiTId IS NULL"),
                         {cash}),
                  1);
        // Cash starts at 0 and gains a withdrawal of 12.5, so the window's own balance table must
        // read -12.5 without the page being loaded again.
        EXPECT_EQ(window.mAccountBalanceDict->value(cash), Money::fromDouble(-12.5));

        // The same file closed and opened again: the copies belonged to the closed one.
        App::MainDatabase.reset();
        // The local pointer still holds the old object after the global one lets go. The path is
        // the same afterwards, so a matching path alone must not turn Paste back on.
        db->close();
        App::MainDatabase = AppDatabase::LoadDatabase(path, nullptr, false);
        ASSERT_TRUE(App::MainDatabase);
        MenuBinding::UpdateMenus();
        EXPECT_FALSE(item("EditPaste")->isEnabled());

        // Off the register page the row commands stay off.
        window.SwitchPage(MainWindow::PageOverview, -1);
        MenuBinding::UpdateMenus();
        EXPECT_FALSE(item("EditCut")->isEnabled());
        EXPECT_FALSE(item("EditMarkCleared")->isEnabled());
        // The window lives on the stack, so the global pointer is cleared before the block ends
        // and destroys it.
        App::MainWindowPointer = nullptr;
    }
    EXPECT_TRUE(user->errors.isEmpty());
    MenuBinding::Clear();
    App::ResetState();
}
