/*
 * Runs a reconciliation from the register's button and refreshes the main window afterwards, and
 * routes the File Print item to the reconciliation window's own Print button.
 */
#include "app/ReconcileBinding.h"

#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "core/App.h"
#include "reconcile/ReconcileWindow.h"
#include "reconcile/ReconcileWindow2.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"

#include <QPushButton>

void BindReconcile(MainWindow &window)
{
    QObject::connect(window.ReconcileBtn(), &PushBevelButton::Action, &window, [&window] {
        QList<int> others;
        // A false return leaves before the balances and the refresh.
        if (!Reconciliation::Start(App::CurrentAccountID, &others))
            return;
        // Transfers added, changed or deleted there moved other accounts too.
        if (const std::shared_ptr<AppDatabase> db = App::MainDatabase)
            MainWindow::StoreAccountBalances(*db, others);
        window.RefreshWindowContents(false, true);
    });
    // The hook binds each window as it opens, because the window does not exist yet when this
    // function runs.
    Reconciliation::SetWindowOpenedHook([](ReconcileWindow2 *reconcile) {
        MenuBinding::AddWindowHandler(reconcile, QStringLiteral("FilePrint"), [reconcile] {
            reconcile->PrintButton->click();
            return true;
        });
    });
}
