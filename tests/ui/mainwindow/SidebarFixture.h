/*
 * Provides the base fixture for sidebar tests and a host that writes down what the sidebar asks
 * for instead of doing it. The sidebar works on the list, the balances and the host owned by the
 * fixture, so a test changes the data file, drives the sidebar or the list, and then reads the
 * outcome from those members. Calls are kept as text in one list, which lets a test compare their
 * order as well as their arguments.
 */
#pragma once

#include "store/AppDatabase.h"
#include "ui/mainwindow/ContentsList.h"
#include "ui/mainwindow/Sidebar.h"

#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>

#include <memory>

// Records what the sidebar asks of the main window, in order.
class RecordingHost final : public SidebarHost
{
public:
    // Set to true, it makes the sidebar ignore a changed selection. The query itself is not
    // recorded, so it does not show up among the calls.
    bool noRefreshRight = false;
    QStringList calls;

    bool NoRefreshRight() const override { return noRefreshRight; }
    void CloseInlineWindows() override { calls << QStringLiteral("CloseInlineWindows"); }
    // Flags are written as digits: hiding gives "HideSearchField 1", showing again gives
    // "HideSearchField 0".
    void HideSearchField(bool hide) override { calls << QStringLiteral("HideSearchField %1").arg(hide); }
    void UpdateOverviewPage() override { calls << QStringLiteral("UpdateOverviewPage"); }
    void PopulateReportLists() override { calls << QStringLiteral("PopulateReportLists"); }
    void LoadSavedReport(int id) override { calls << QStringLiteral("LoadSavedReport %1").arg(id); }
    void RefreshPage() override { calls << QStringLiteral("RefreshPage"); }
    void ShowRegisterButtons(bool reconcile, bool portfolio) override
    {
        calls << QStringLiteral("ShowRegisterButtons %1 %2").arg(reconcile).arg(portfolio);
    }
    void PopulateConfigurationLists() override { calls << QStringLiteral("PopulateConfigurationLists"); }
    void UpdateWindowTitle(const QString &section) override { calls << QStringLiteral("UpdateWindowTitle ") + section; }
    void RefreshBalances(bool sidebar, bool registerList) override
    {
        calls << QStringLiteral("RefreshBalances %1 %2").arg(sidebar).arg(registerList);
    }
    void ShowPage(int page) override { calls << QStringLiteral("ShowPage %1").arg(page); }
    void ResetSearchField() override { calls << QStringLiteral("ResetSearchField"); }
    void FocusRegisterList() override { calls << QStringLiteral("FocusRegisterList"); }
};

// An open data file as App::MainDatabase and a sidebar over a shown list.
class SidebarTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    ScopedScriptedInteraction user;
    QLocale previousLocale;
    std::shared_ptr<AppDatabase> db;
    ContentsList list;
    AccountBalanceDict balances;
    RecordingHost host;
    // Declared after the list, balances and host it works on, so it is destroyed before them even
    // if TearDown did not run.
    std::unique_ptr<Sidebar> sidebar;

    void exec(const QString &sql, const sqldb::Params &values = {});
    // Types used by the tests: 0 bank, 1 credit card, 2 cash, 3 loan, 6 investment. Returns the
    // new row's ID, which is also the number in the "account;" row tag.
    int givenAccount(const QString &name, int type, double initialBalance, int currencyId = 1, bool closed = false);
    int givenCurrency(const QString &code, double rate);
    int givenSavedReport(const QString &name);
    void givenTransaction(int account, double withdrawal, double deposit);

    // The captions of all rows, children indented by two blanks per level.
    QStringList rows() const;
    int rowOf(const QString &caption) const;
    QString balanceOf(const QString &caption) const;
};
