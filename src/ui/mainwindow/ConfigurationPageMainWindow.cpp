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

// Builds the page on the first call, so mConfigurationControls must be filled by then: the page
// copies the pointers and connects to them at once. The host comes first because the page keeps a
// reference to it.
ConfigurationPage &MainWindow::ConfigPage()
{
    if (!mConfigurationPage) {
        mConfigurationHost = std::make_unique<MainWindowConfigurationHost>(*this);
        mConfigurationPage = std::make_unique<ConfigurationPage>(mConfigurationControls, *mConfigurationHost);
        mConfigurationPage->ApplyListAppearance();
    }
    return *mConfigurationPage;
}
