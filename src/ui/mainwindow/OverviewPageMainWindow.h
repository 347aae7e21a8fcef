#pragma once

#include "ui/mainwindow/OverviewPage.h"

class MainWindow;

// The main window's side of the overview page: balances, page switch, window.
class MainWindowOverviewHost final : public OverviewHost
{
public:
    explicit MainWindowOverviewHost(MainWindow &window);

    const QHash<int, Money> &AccountBalances() override;
    void RefreshBalances(bool sidebar, bool registerList) override;
    void ShowBudgetDetails(const QList<int> &categories, const QDate &start, const QDate &end) override;
    QWidget *HostWindow() override;

private:
    MainWindow &m_window;
};
