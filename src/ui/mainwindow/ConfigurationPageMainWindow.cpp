// The main window's side of the configuration page: its controls and refresh.
#include "ui/mainwindow/ConfigurationPageMainWindow.h"

#include "ui/mainwindow/MainWindow.h"

MainWindowConfigurationHost::MainWindowConfigurationHost(MainWindow &window)
    : m_window(window)
{
}

void MainWindowConfigurationHost::RefreshWindowContents(bool contents, bool page)
{
    m_window.RefreshWindowContents(contents, page);
}

QWidget *MainWindowConfigurationHost::HostWindow()
{
    return &m_window;
}

ConfigurationPage &MainWindow::ConfigPage()
{
    if (!mConfigurationPage) {
        ConfigurationControls controls;
        controls.AccountList = m_AccountList;
        controls.CategoryList = m_CategoryList;
        controls.ReminderList = m_ReminderList;
        controls.BudgetList = m_BudgetList;
        controls.PayeeList = m_PayeeList;
        controls.NumberItemList = m_NumberItemList;
        controls.ImportFilterList = m_ImportFilterList;
        controls.CfgAddBtn = m_CfgAddBtn;
        controls.CfgEditBtn = m_CfgEditBtn;
        controls.CfgDeleteBtn = m_CfgDeleteBtn;
        controls.TrainButton = m_TrainButton;
        mConfigurationHost = std::make_unique<MainWindowConfigurationHost>(*this);
        mConfigurationPage = std::make_unique<ConfigurationPage>(controls, *mConfigurationHost);
        mConfigurationPage->ApplyListAppearance();
    }
    return *mConfigurationPage;
}
