// The main window's cache of account balances, brought up to date after other
// windows write.
#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "store/AppDatabase.h"

void MainWindow::StoreAccountBalances(AppDatabase &db, const QList<int> &accountIds)
{
    auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer);
    if (!main || !main->mAccountBalanceDict || accountIds.isEmpty())
        return;
    main->mAccountBalanceDict->insert(db.GetAccountBalances(accountIds));
}
