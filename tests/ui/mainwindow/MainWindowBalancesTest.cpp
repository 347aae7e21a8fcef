// The main window's cache of account balances after a write elsewhere.
#include "StoreFixture.h"

#include "core/App.h"
#include "ui/mainwindow/MainWindow.h"

#include <QApplication>

namespace {

class MainWindowBalances : public NewDataFile
{
protected:
    void SetUp() override
    {
        NewDataFile::SetUp();
        QApplication::setQuitOnLastWindowClosed(false);
        App::MainDatabase = db;
        window = std::make_unique<MainWindow>();
        window->mAccountBalanceDict = std::make_unique<QHash<int, Money>>();
    }
    void TearDown() override
    {
        App::MainWindowPointer = nullptr;
        window.reset();
        App::MainDatabase.reset();
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace

// An import or a recorded reminder stores the new balances of the accounts it
// wrote to (both sides of a transfer, an investment account's cash), and
// leaves every other account's as it was.
TEST_F(MainWindowBalances, OnlyTheListedAccountsAreReadAnew)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 100.0);
    const int card = givenAccount(QStringLiteral("Card"), 1, -50.0);
    const int broker = givenAccount(QStringLiteral("Broker"), 6, 10.0);
    const Money stale = Money::fromWhole(-1);
    QHash<int, Money> &cache = *window->mAccountBalanceDict;
    for (const int id : {checking, card, broker})
        cache.insert(id, stale);
    Tx payment;
    payment.account = checking;
    payment.category = card;
    payment.withdrawal = 30.0;
    givenTransaction(payment);
    Tx deposit;
    deposit.account = broker;
    deposit.deposit = 5.0;
    deposit.action = 7;
    givenTransaction(deposit);

    // Before the window opens (or in a program without it) nothing is stored.
    MainWindow::StoreAccountBalances(*db, {checking, card, broker});
    EXPECT_EQ(cache.value(checking), stale);

    App::MainWindowPointer = window.get();
    MainWindow::StoreAccountBalances(*db, {checking, card});
    EXPECT_EQ(cache.value(checking), Money::fromWhole(70));
    EXPECT_EQ(cache.value(card), Money::fromWhole(-20));
    EXPECT_EQ(cache.value(broker), stale);
    MainWindow::StoreAccountBalances(*db, {broker});
    EXPECT_EQ(cache.value(broker), Money::fromWhole(15));
    EXPECT_EQ(cache.size(), 3);
}
