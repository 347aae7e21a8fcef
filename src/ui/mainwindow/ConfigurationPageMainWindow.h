#pragma once

#include "ui/mainwindow/ConfigurationPage.h"

class MainWindow;

// The main window's side of the configuration page: its refresh and its window.
class MainWindowConfigurationHost final : public ConfigurationHost
{
public:
    explicit MainWindowConfigurationHost(MainWindow &window);

    void RefreshWindowContents(bool contents, bool page) override;
    QWidget *HostWindow() override;

private:
    MainWindow &m_window;
};
