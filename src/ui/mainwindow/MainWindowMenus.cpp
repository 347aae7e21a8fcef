/*
 * Ties menu items to the code that runs them and to the rules for enabling them. StateOf() takes a
 * snapshot of the pages, the account and the selections; Commands() lists each item's name with
 * its handler and rule; ItemsToEnable() tries the rules on a snapshot and returns the names that
 * pass. The rules read nothing but the snapshot, while the handlers act on the live window. An
 * item without a rule is never enabled from here, and one without a handler is listed but not run
 * from here.
 */
#include "ui/mainwindow/MainWindowMenus.h"

#include "core/App.h"
#include "currencies/CurrencyWindow.h"
#include "search/FindWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersOpeners.h"

namespace MainWindowMenus {

namespace {

// Matched against the snapshot's account type; setting category, number or payee, reconciling and
// payee info are off for this type.
constexpr int kInvestmentAccount = 6;

bool onListPage(const MenuState &s)
{
    // Looks at the page alone, so adding, editing and deleting are enabled even with no row
    // selected.
    return s.currentPage == MainWindow::PageRegister || s.currentPage == MainWindow::PageConfiguration;
}

bool registerWithAccount(const MenuState &s)
{
    // An account ID of -1 stands for no account, as when the register page shows without one.
    return s.currentPage == MainWindow::PageRegister && s.accountId != -1;
}

bool registerOfNonInvestment(const MenuState &s)
{
    return registerWithAccount(s) && s.accountType != kInvestmentAccount;
}

} // namespace

MenuState StateOf(MainWindow &window)
{
    MenuState s;
    // The page is taken twice, from the application and from the panel itself. Most rules use the
    // first; selecting and deselecting all use the second.
    s.currentPage = App::CurrentPage;
    s.panelPage = window.MainPanel()->Value();
    s.reportPanelPage = window.ReportPanel()->Value();
    s.accountId = App::CurrentAccountID;
    s.accountType = window.CurrentAccountType();
    // A list index of -1 means that no row is selected.
    s.registerRowSelected = window.RegisterList()->ListIndex() != -1;
    const OverviewControls &overview = window.OverviewPageControls();
    s.overviewRowSelected =
        overview.OverviewBudgetList->ListIndex() != -1 || overview.OverviewReminderList->ListIndex() != -1;
    s.copiedTransactions = window.Register()->CanPaste();
    return s;
}

QList<Command> Commands(MainWindow &window)
{
    // The handlers keep this plain pointer, so the returned list must not be used after the window
    // is gone.
    MainWindow *w = &window;
    // One line per command: item, handler, enable rule.
    return {
        {QStringLiteral("EditAddItem"), [w] { return w->_EditAddItem_Action(); }, &onListPage},
        {QStringLiteral("EditCopytoSpreadsheet"),
         [w] {
             // Handlers return a bool, so an action whose result is not passed on is followed by a
             // fixed true.
             w->_EditCopytoSpreadsheet_Action();
             return true;
         },
         [](const MenuState &s) {
             // On the reports page only panels 1 and 3, the two lists, can be copied; 0 is the
             // notice and 2 the chart.
             return (s.currentPage == MainWindow::PageRegister && s.registerRowSelected)
                    || (s.currentPage == MainWindow::PageToolsAndReports && s.reportPanelPage != 0
                        && s.reportPanelPage != 2)
                    || (s.currentPage == MainWindow::PageOverview && s.overviewRowSelected);
         }},
        {QStringLiteral("EditCut"), [w] { return w->Register()->RunCommand(QStringLiteral("EditCut")); }, [](const MenuState &s) { return registerWithAccount(s) && s.registerRowSelected; }},
        {QStringLiteral("EditDelete"), [w] { return w->_EditDelete_Action(); }, &onListPage},
        {QStringLiteral("EditDeselectAll"),
         [w] {
             w->RegisterList()->clearSelection();
             return true;
         },
         [](const MenuState &s) { return s.panelPage == MainWindow::PageRegister; }},
        {QStringLiteral("EditEditItem"), [w] { return w->_EditEditItem_Action(); }, &onListPage},
        {QStringLiteral("EditMarkCleared"), [w] { return w->Register()->RunCommand(QStringLiteral("EditMarkCleared")); }, &registerWithAccount},
        {QStringLiteral("EditMarkUncleared"), [w] { return w->Register()->RunCommand(QStringLiteral("EditMarkUncleared")); }, &registerWithAccount},
        {QStringLiteral("EditPaste"), [w] { return w->Register()->RunCommand(QStringLiteral("EditPaste")); },
         [](const MenuState &s) { return registerWithAccount(s) && s.copiedTransactions; }},
        {QStringLiteral("EditSelectAll"),
         [w] {
             w->RegisterList()->selectAll();
             return true;
         },
         [](const MenuState &s) { return s.panelPage == MainWindow::PageRegister; }},
        {QStringLiteral("EditSetCategory"), [w] { return w->Register()->RunCommand(QStringLiteral("EditSetCategory")); }, &registerOfNonInvestment},
        {QStringLiteral("EditSetMemo"), [w] { return w->Register()->RunCommand(QStringLiteral("EditSetMemo")); }, &registerWithAccount},
        {QStringLiteral("EditSetNumber"), [w] { return w->Register()->RunCommand(QStringLiteral("EditSetNumber")); }, &registerOfNonInvestment},
        {QStringLiteral("EditSetPayee"), [w] { return w->Register()->RunCommand(QStringLiteral("EditSetPayee")); }, &registerOfNonInvestment},
        // Offered nowhere; bound so that no other handler takes it.
        {QStringLiteral("EditViewItem"), [] { return true; }, nullptr},
        // Always enabled by the menu bar; the copy is the main window's.
        {QStringLiteral("FileOpenRemoteFile"),
         [w] {
             UIHelpers::OpenOpenFileWindow(w, true);
             return true;
         },
         nullptr},
        {QStringLiteral("FilePrint"), [w] {
             w->_FilePrint_Action();
             return true;
         },
         [](const MenuState &s) {
             // Unlike copying, printing takes the chart on panel 2 as well, and it needs no
             // selected row.
             return s.currentPage == MainWindow::PageOverview || s.currentPage == MainWindow::PageRegister
                    || (s.currentPage == MainWindow::PageToolsAndReports && s.reportPanelPage != 0);
         }},
        // Enabled by the application's rule.
        {QStringLiteral("FileSaveAs"), nullptr, nullptr},
        {QStringLiteral("EditFind"), [] { FindWindow::OpenFromMenu(); return true; }, [](const MenuState &s) { return s.currentPage != 0; }},
        {QStringLiteral("ToolsCurrencies"),
         [w] {
             // The callback keeps the window's pointer, so the window has to outlive it.
             CurrencyWindow::OpenFromMenu([w] { w->RefreshWindowContents(true, true); });
             return true;
         },
         [](const MenuState &) { return true; }},
        {QStringLiteral("ToolsReconcile"),
         [w] {
             // Checked again at run time, since the rule was tried on an earlier snapshot. Pushing
             // the page's own button keeps menu and button on one path.
             if (App::CurrentPage == MainWindow::PageRegister)
                 w->ReconcileBtn()->Push();
             return true;
         },
         &registerOfNonInvestment},
        {QStringLiteral("ViewPayeeInfo"), [w] { return w->Register()->RunCommand(QStringLiteral("ViewPayeeInfo")); }, &registerOfNonInvestment},
        // An item of the register's contextual menu only.
        {QStringLiteral("CreateReminderFromTransaction"), [w] { return w->Register()->RunCommand(QStringLiteral("CreateReminderFromTransaction")); }, nullptr},
        {QStringLiteral("EditCopy2"), [w] { return w->Register()->RunCommand(QStringLiteral("EditCopy2")); }, [](const MenuState &s) { return registerWithAccount(s) && s.registerRowSelected; }},
    };
}

QStringList ItemsToEnable(const QList<Command> &commands, const MenuState &state, bool boundOnly)
{
    QStringList items;
    // Nothing while the welcome page shows (or no file is open).
    if (state.currentPage == MainWindow::PageWelcome)
        return items;
    for (const Command &command : commands) {
        // A missing rule is tested first, because an empty one cannot be called; FileSaveAs, for
        // example, is passed over here. With boundOnly set, items without a handler are left out
        // even if their rule would pass.
        if (command.enabled && (command.handler || !boundOnly) && command.enabled(state))
            items << command.item;
    }
    return items;
}

} // namespace MainWindowMenus
