// The main window's side of the overview page: its controls and host.
#include "ui/mainwindow/OverviewPageMainWindow.h"

#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/ReportsPage.h"

// Passes the overview page's requests straight on to the main window, which builds both the host
// and the page on the first call of Overview() and returns that same page afterwards.
MainWindowOverviewHost::MainWindowOverviewHost(MainWindow &window)
    : m_window(window)
{
}

const QHash<int, Money> &MainWindowOverviewHost::AccountBalances()
{
    static const QHash<int, Money> none;
    return m_window.mAccountBalanceDict ? *m_window.mAccountBalanceDict : none;
}

void MainWindowOverviewHost::RefreshBalances(bool sidebar, bool registerList)
{
    m_window.RefreshBalances(sidebar, registerList);
}

void MainWindowOverviewHost::ShowBudgetDetails(const QList<int> &categories, const QDate &start, const QDate &end)
{
    m_window.Reports().ShowBudgetDetails(categories, start, end);
}

QWidget *MainWindowOverviewHost::HostWindow()
{
    return &m_window;
}

OverviewPage &MainWindow::Overview()
{
    if (!mOverviewPage) {
        // Made before the page, which keeps a reference to it and so must not outlive it.
        mOverviewHost = std::make_unique<MainWindowOverviewHost>(*this);
        mOverviewPage = std::make_unique<OverviewPage>(mOverviewControls, *mOverviewHost);
    }
    return *mOverviewPage;
}
