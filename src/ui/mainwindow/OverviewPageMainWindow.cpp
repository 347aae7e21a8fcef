// The main window's side of the overview page: its controls and host.
#include "ui/mainwindow/OverviewPageMainWindow.h"

#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/MainWindowControls.h"
#include "ui/mainwindow/ReportsPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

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
        OverviewControls c;
        c.Assets = m_Assets;
        c.Debt = m_Debt;
        c.NetWorth = m_NetWorth;
        c.NetWorthChart = m_NetWorthChart;
        c.RemindersRect = m_RemindersRect;
        c.ReminderCalendarFrame = m_ReminderCalendar;
        c.CalLeftBtn = m_CalLeftBtn;
        c.CalRightBtn = m_CalRightBtn;
        c.PastDue = m_PastDue;
        c.DueToday = m_DueToday;
        c.Pending = m_Pending;
        c.OverviewReminderList = m_OverviewReminderList;
        c.OverviewBudgetList = m_OverviewBudgetList;
        c.BudgetedIncome = m_BudgetedIncome;
        c.BudgetedExpenses = m_BudgetedExpenses;
        c.ActualIncome = m_ActualIncome;
        c.ActualExpenses = m_ActualExpenses;
        c.BudgetedDifference = m_BudgetedDifference;
        c.ActualDifference = m_ActualDifference;
        c.IncomeDifference = m_IncomeDifference;
        c.ExpensesDifference = m_ExpensesDifference;
        c.BudgetedLabel = m_BudgetedLabel;
        c.ActualLabel = m_ActualLabel;
        c.BudgetBtn = m_BudgetBtn;
        c.BudgetPeriodBtn = m_BudgetPeriodBtn;
        c.ViewCalendarReminderTimer = m_ViewCalendarReminderTimer;
        mOverviewHost = std::make_unique<MainWindowOverviewHost>(*this);
        mOverviewPage = std::make_unique<OverviewPage>(c, *mOverviewHost);
    }
    return *mOverviewPage;
}
