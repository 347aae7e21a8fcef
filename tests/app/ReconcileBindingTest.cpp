// Tools > Reconcile and the register's Reconcile button on the program's main
// window: enabled for the register of an account that is not an investment
// account, and the register showing the new marks once the window closes.
#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "app/ReconcileBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "editors/AccountAmountField.h"
#include "prefs/Preferences.h"
#include "reconcile/ReconcileWindow.h"
#include "reconcile/ReconcileWindow2.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"
#include "support/ActiveWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RegisterListBox.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>


// Plays a whole reconciliation through the real windows: it builds a file with three accounts,
// checks where the command is enabled, then lets a script fill in the two reconcile windows and
// looks at the register afterwards.
TEST(ReconcileBinding, ToolsReconcileRunsOnTheRegisterOfAnAccountAndTheRegisterShowsTheMarks)
{
    // Windows open and close during the test; by default Qt would ask the application to quit when
    // the last one closes.
    QApplication::setQuitOnLastWindowClosed(false);
    ScopedScriptedInteraction user;
    _Startup();
    App::ResetState();
    Preferences::TxRange = 0;
    Preferences::HideReconciled = false;
    // The column order must be settled before the position of the cleared column is worked out
    // from the preferences below.
    Preferences::SetDefaultColumnOrder();
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("Reconcile.cqd"));
    std::shared_ptr<AppDatabase> db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES "
                                          "('Visa', 1, 0, 1), ('Brokerage', 6, 0, 1), ('Checking', 0, 0, 1)"),
                           true);
    // The three accounts go in with one statement, so the last row id belongs to Checking and the
    // others count back from it: if Checking is 3, Brokerage is 2 and Visa is 1.
    const int checking = int(db->LastRowId());
    const int brokerage = checking - 1;
    const int visa = checking - 2;
    db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, Status, "
                                          "Status2) VALUES (?, '2024-03-01', 40, 0, 0), (?, '2024-03-02', 15, 0, 0)"),
                           {visa, visa}, true);
    // Identifies the charge of 15, the later of the two rows, which is the one to be marked.
    const int second = int(db->LastRowId());
    App::MainDatabase = db;
    const int cleared = RegisterColumns::FromPreferences().cleared;

    {
        // The inner block destroys the main window before the bindings and the App state are
        // cleared at the end.
        MainWindow window;
        window.SetMenuBar(MainMenuBar::Instance());
        BindMainWindowMenus(&window);
        BindReconcile(window);
        App::MainWindowPointer = &window;
        window.show();
        TestWindows::activate(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.PopulateContentsList();
        QAction *reconcile = MainMenuBar::Instance()->FindItem(QStringLiteral("ToolsReconcile"));
        ASSERT_TRUE(reconcile);

        // The order matters: the last case leaves the Visa register showing, and the
        // reconciliation below starts from there. Brokerage has type 6, an investment account, so
        // it must be refused.
        const struct
        {
            int page;
            int account;
            bool enabled;
        } cases[] = {{MainWindow::PageRegister, checking, true},
                     {MainWindow::PageRegister, brokerage, false},
                     {MainWindow::PageOverview, -1, false},
                     {MainWindow::PageRegister, visa, true}};
        for (const auto &shown : cases) {
            window.SwitchPage(shown.page, shown.account);
            MenuBinding::UpdateMenus();
            EXPECT_EQ(reconcile->isEnabled(), shown.enabled) << shown.account;
        }

        // The card statement owes 15: only the second charge is on it.
        QString target;
        // Called for each modal window in place of a user, and it has to be set before the
        // trigger, which returns only after both windows are done.
        user->onModal = [&](QWidget *w) {
            if (auto *statement = qobject_cast<ReconcileWindow *>(w)) {
                statement->BalanceField->setText(QStringLiteral("15"));
                statement->OkCancelButtonsContainer1->OkButton()->click();
            } else if (auto *recon = qobject_cast<ReconcileWindow2 *>(w)) {
                // Copied out while the window exists, because it is checked after the window has
                // closed.
                target = recon->TargetText->text();
                for (int row = 0; row < recon->RegisterList->RowCount(); ++row) {
                    if (recon->RegisterList->RowTag(row) == QVariant(second)) {
                        recon->RegisterList->SetCellCheck(row, cleared, Qt::Checked);
                        // The cell is checked first and its action handler called next, so the
                        // handler finds the new state.
                        recon->RegisterList_CellAction(row, cleared);
                    }
                }
                recon->FinishNowButton->click();
            }
        };
        reconcile->trigger();
        EXPECT_EQ(user->modalWindows, (QStringList{QStringLiteral("ReconcileWindow"), QStringLiteral("ReconcileWindow2")}));
        // The statement balance was typed as a positive 15, but money owed on a card counts as
        // negative, so the target must carry a minus sign.
        EXPECT_TRUE(target.startsWith(QLatin1Char('-'))) << target.toStdString();
        RegisterListBox &list = *window.RegisterList();
        ASSERT_EQ(list.RowCount(), 2);
        for (int row = 0; row < list.RowCount(); ++row) {
            const bool isSecond = list.RowTag(row) == QVariant(second);
            // Only the ticked charge becomes "R"; the charge of 40 must keep an empty mark.
            EXPECT_EQ(list.Cell(row, cleared), isSecond ? QStringLiteral("R") : QString());
        }

        // Elsewhere the command does nothing.
        user->modalWindows.clear();
        window.SwitchPage(MainWindow::PageOverview, -1);
        // Run bypasses the disabled menu item. The command still counts as handled, hence true,
        // but no window may open.
        EXPECT_TRUE(MenuBinding::Run(QStringLiteral("ToolsReconcile")));
        EXPECT_TRUE(user->modalWindows.isEmpty());
        // The pointer refers to a local window, so it is cleared before that window goes out of
        // scope.
        App::MainWindowPointer = nullptr;
    }
    EXPECT_TRUE(user->errors.isEmpty());
    MenuBinding::Clear();
    App::ResetState();
}
