// The main window's cache of account balances, brought up to date after other
// windows write, and the one refresh of its figures after any edit.
#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "core/RunningFlag.h"
#include "search/FindWindow.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/OverviewPage.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/mainwindow/ReportsPage.h"
#include "ui/toolkit/RegisterListBox.h"

#include <QPointer>

#include <utility>

void MainWindow::StoreAccountBalances(AppDatabase &db, const QList<int> &accountIds)
{
    auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer);
    if (!main || !main->mAccountBalanceDict || accountIds.isEmpty())
        return;
    main->mAccountBalanceDict->insert(db.GetAccountBalances(accountIds));
}

void MainWindow::TransactionsChanged(const QList<int> &transactionIds, const QList<int> &accountIds)
{
    // Asked for while the refresh runs (its reads let timers and other
    // windows in), it is taken up once the running one has ended, never
    // inside it: a report's statements and temporary tables, a register's
    // rows, a find window's list would change under the run that reads them.
    auto merge = [](QList<int> &into, const QList<int> &ids) {
        for (int id : ids) {
            if (!into.contains(id))
                into << id;
        }
    };
    if (mChangedRefresh.running) {
        merge(mChangedRefresh.transactions, transactionIds);
        merge(mChangedRefresh.accounts, accountIds);
        mChangedRefresh.again = true;
        return;
    }
    QList<int> transactions = transactionIds;
    QList<int> accounts = accountIds;
    for (;;) {
        {
            RunningFlag running(mChangedRefresh.running);
            RefreshChangedFigures(transactions, accounts);
        }
        if (!mChangedRefresh.again)
            break;
        transactions = std::exchange(mChangedRefresh.transactions, {});
        accounts = std::exchange(mChangedRefresh.accounts, {});
        mChangedRefresh.again = false;
    }
}

void MainWindow::RefreshChangedFigures(const QList<int> &transactionIds, const QList<int> &accountIds)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || !m_opened)
        return;
    try {
        // Balances move by what the write changed where the transactions'
        // shares were noted before it; others are summed again.
        const std::optional<QHash<int, Money>> changes = db->TakeShareChanges(transactionIds);
        if (mAccountBalanceDict && !accountIds.isEmpty()) {
            QList<int> unknown;
            for (int account : accountIds) {
                const auto cached = mAccountBalanceDict->find(account);
                if (changes && cached != mAccountBalanceDict->end())
                    *cached += changes->value(account);
                else
                    unknown << account;
            }
            if (!unknown.isEmpty())
                mAccountBalanceDict->insert(db->GetAccountBalances(unknown));
        }

        if (App::CurrentPage == PageRegister && App::CurrentAccountID != -1 && !transactionIds.isEmpty()) {
            // The register's own refresh after an edit, which draws the
            // sidebar too and keeps the selection.
            mRegisterPage->RefreshTransactions(transactionIds, true);
        } else {
            PopulateContentsListBalances();
        }

        if (App::CurrentPage == PageOverview)
            Overview().UpdateOverviewPage();
        else if (App::CurrentPage == PageToolsAndReports)
            Reports().RefreshShownReport();
    } catch (const DatabaseException &) {
        // Shown by the wrapper; what was refreshed so far stays, and the
        // find windows below still search again.
    }
    // What the write changed day by day serves this refresh only.
    db->ForgetDayShareChanges();

    // Each search may yield to the event loop: a window closed meanwhile is skipped.
    QList<QPointer<FindWindow>> finds;
    for (FindWindow *find : FindWindow::Windows())
        finds.append(find);
    for (const QPointer<FindWindow> &find : std::as_const(finds)) {
        if (find)
            find->RefreshResults(transactionIds);
    }
}
