#pragma once

#include "ui/mainwindow/Sidebar.h"
#include "ui/mainwindow/WelcomeCommands.h"

class MainWindow;

// What the sidebar's page switch and the welcome commands ask of the main
// window. Page preparations that later features bring (the overview, the
// report lists, the configuration lists, the register) are not called yet:
// the page is shown with the contents it has.
class MainWindowSidebarHost final : public SidebarHost, public WelcomeHost
{
public:
    explicit MainWindowSidebarHost(MainWindow &window);

    bool NoRefreshRight() const override;
    void CloseInlineWindows() override;
    void HideSearchField(bool hide) override;
    void UpdateOverviewPage() override;
    void PopulateReportLists() override;
    void LoadSavedReport(int reportId) override;
    void RefreshPage() override;
    void ShowRegisterButtons(bool reconcile, bool portfolio) override;
    void PopulateConfigurationLists() override;
    void UpdateWindowTitle(const QString &section) override;
    void RefreshBalances(bool sidebar, bool registerList) override;
    void ShowPage(int page) override;
    void ResetSearchField() override;
    void FocusRegisterList() override;

    QWidget *Window() override;
    void InitiateLoadedFile() override;

private:
    MainWindow &m_window;
};
