// The main window's side of the sidebar: the MainWindow operations the frame
// calls, and what the sidebar's page switch asks of the window's pages.
#include "ui/mainwindow/SidebarMainWindow.h"

#include "ui/mainwindow/MainWindow.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "ui/mainwindow/ConfigurationPage.h"
#include "ui/mainwindow/ContentsList.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/OverviewPage.h"
#include "ui/mainwindow/ReportsPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/SearchFieldContainer.h"

#include <QLineEdit>
#include <QPainter>

MainWindowSidebarHost::MainWindowSidebarHost(MainWindow &window)
    : m_window(window)
{
}

bool MainWindowSidebarHost::NoRefreshRight() const
{
    return m_window.mNoRefreshRight;
}

void MainWindowSidebarHost::CloseInlineWindows()
{
    UIHelpers::CloseInlineWindows(&m_window);
}

void MainWindowSidebarHost::HideSearchField(bool hide)
{
    m_window.SearchField()->Hide(hide);
}

void MainWindowSidebarHost::UpdateOverviewPage()
{
    m_window.Overview().UpdateOverviewPage();
}

void MainWindowSidebarHost::PopulateReportLists()
{
    m_window.Reports().PopulateReportLists();
}

void MainWindowSidebarHost::LoadSavedReport(int reportId)
{
    m_window.Reports().LoadSavedReport(reportId);
}
void MainWindowSidebarHost::RefreshPage()
{
    // The sidebar opens the register afresh and clears its search right
    // after: the new build shows every row rather than the old search's.
    m_window.ResetSearchField();
    m_window.RefreshPage();
}

void MainWindowSidebarHost::ShowRegisterButtons(bool reconcile, bool portfolio)
{
    m_window.ReconcileBtn()->setVisible(reconcile);
    m_window.PortfolioBtn()->setVisible(portfolio);
}

void MainWindowSidebarHost::PopulateConfigurationLists()
{
    m_window.ConfigPage().PopulateConfigurationLists();
}

void MainWindowSidebarHost::UpdateWindowTitle(const QString &section)
{
    m_window.UpdateWindowTitle(section);
}

void MainWindowSidebarHost::RefreshBalances(bool sidebar, bool registerList)
{
    m_window.RefreshBalances(sidebar, registerList);
}

void MainWindowSidebarHost::ShowPage(int page)
{
    m_window.ShowPanelPage(page);
}

void MainWindowSidebarHost::ResetSearchField()
{
    m_window.ResetSearchField();
}

void MainWindowSidebarHost::FocusRegisterList()
{
    m_window.RegisterList()->setFocus();
}

QWidget *MainWindowSidebarHost::Window()
{
    return &m_window;
}

void MainWindowSidebarHost::InitiateLoadedFile()
{
    m_window.InitiateLoadedFile();
}

::ContentsList *MainWindow::SidebarList() const
{
    // The layout makes the sidebar a ContentsList; the accessor keeps the
    // list box type that every page's code knows.
    return static_cast<::ContentsList *>(m_ContentsList);
}

Sidebar &MainWindow::SidebarLogic()
{
    if (!mSidebar) {
        if (!mAccountBalanceDict)
            mAccountBalanceDict = std::make_unique<QHash<int, Money>>();
        mSidebarHost = std::make_unique<MainWindowSidebarHost>(*this);
        mSidebar = std::make_unique<Sidebar>(*SidebarList(), *mAccountBalanceDict, *mSidebarHost);
        // The two columns always share the list's width.
        m_ContentsList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    return *mSidebar;
}

void MainWindow::PopulateContentsList()
{
    SidebarLogic().PopulateContentsList();
}

void MainWindow::ContentsList_Change(ThemedListBox *)
{
    SidebarLogic().ContentsList_Change();
}

void MainWindow::RememberContentsListExpanded()
{
    SidebarLogic().RememberContentsListExpanded();
}

void MainWindow::PopulateContentsListBalances()
{
    SidebarLogic().PopulateContentsListBalances();
}

void MainWindow::Canvas1_Paint(QPainter &g)
{
    g.fillRect(QRect(QPoint(0, 0), m_Canvas1->size()), SidebarList()->StripColor());
}

void MainWindow::DemoButton_Action()
{
    SidebarLogic();
    WelcomeCommands::DemoButton_Action(*mSidebarHost);
}

void MainWindow::UserGuideButton_Action()
{
    SidebarLogic();
    WelcomeCommands::UserGuideButton_Action(*mSidebarHost);
}
