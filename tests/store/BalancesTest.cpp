#include "StoreFixture.h"

#include <functional>
#include <optional>

namespace {
Money dollars(double value)
{
    return Money::fromDouble(value);
}
} // namespace

class Balances : public NewDataFile
{
protected:
    void SetUp() override
    {
        NewDataFile::SetUp();
        a = givenAccount(QStringLiteral("A"), 0, 1000.0);
        b = givenAccount(QStringLiteral("B"));
        food = givenCategory(QStringLiteral("Food"));
    }
    Tx own(QVariant withdrawal, QVariant deposit, QVariant date = QStringLiteral("2024-03-15"), QVariant status = {})
    {
        Tx tx;
        tx.account = a;
        tx.category = food;
        tx.withdrawal = withdrawal;
        tx.deposit = deposit;
        tx.date = date;
        tx.status = status;
        return tx;
    }
    Money balance(bool cleared = false, QDate asOf = QDate()) { return db->GetAccountBalance(a, cleared, asOf); }
    Money before(QDate date, bool cleared = false) { return db->GetPreviousBalance(a, date, cleared); }

    int a = 0;
    int b = 0;
    int food = 0;
};

TEST_F(Balances, InitialBalanceAloneAndOwnRows)
{
    EXPECT_EQ(balance(), dollars(1000));
    EXPECT_EQ(before(QDate(2030, 1, 1)), Money());

    givenTransaction(own(200.0, {}));
    givenTransaction(own({}, 50.25));
    EXPECT_EQ(balance(), dollars(850.25));
    EXPECT_EQ(before(QDate(2030, 1, 1)), dollars(-149.75));
    EXPECT_EQ(db->GetAccountBalance(999, false), Money()); // no such account
}

TEST_F(Balances, DateBoundsIncludeTheDayOnlyForTheBalance)
{
    givenTransaction(own({}, 10.0, QStringLiteral("2024-03-15 18:30:00")));
    givenTransaction(own({}, 1.0, QStringLiteral("2024-03-16")));
    givenTransaction(own({}, 100.0, {}));                      // no date
    givenTransaction(own({}, 1000.0, QStringLiteral("soon"))); // not a date

    const QDate day(2024, 3, 15);
    EXPECT_EQ(balance(false, day), dollars(1010));
    EXPECT_EQ(before(day), Money());
    EXPECT_EQ(before(day.addDays(1)), dollars(10));
    EXPECT_EQ(balance(), dollars(2111)); // undated rows count only without a bound
    EXPECT_EQ(before(QDate(2099, 1, 1)), dollars(11));
}

TEST_F(Balances, ClearedOnlyCountsClearedAndReconciledItems)
{
    givenTransaction(own({}, 1.0, QStringLiteral("2024-03-15"), 0));
    givenTransaction(own({}, 2.0, QStringLiteral("2024-03-15"), 1));
    givenTransaction(own({}, 4.0, QStringLiteral("2024-03-15"), 2));
    givenTransaction(own({}, 8.0, QStringLiteral("2024-03-15"), {}));
    EXPECT_EQ(balance(true), dollars(1006));
    EXPECT_EQ(before(QDate(2025, 1, 1), true), dollars(6));

    // A transfer from B into A: B cleared its side, A has not.
    Tx transfer;
    transfer.account = b;
    transfer.category = a;
    transfer.withdrawal = 30.0;
    transfer.status = 1;
    transfer.status2 = 0;
    givenTransaction(transfer);
    EXPECT_EQ(balance(false), dollars(1045));
    EXPECT_EQ(balance(true), dollars(1006));
    EXPECT_EQ(db->GetAccountBalance(b, true), dollars(-30));
}

TEST_F(Balances, TransfersInAreConvertedByTheirRate)
{
    struct Case
    {
        QVariant withdrawal;
        QVariant deposit;
        QVariant rate;
        double balanceChange;
        double previousChange;
    };
    const Case cases[] = {
        {100.0, {}, 0.5, 50, 100},
        {100.0, {}, {}, 100, 100},
        {{}, 40.0, {}, -40, -40},
        {{}, 40.0, 2.0, -80, -40},
    };
    for (const Case &c : cases) {
        exec(QStringLiteral("DELETE FROM Transactions"));
        Tx tx;
        tx.account = b;
        tx.category = a;
        tx.withdrawal = c.withdrawal;
        tx.deposit = c.deposit;
        tx.rate = c.rate;
        givenTransaction(tx);
        EXPECT_EQ(balance(), dollars(1000 + c.balanceChange)) << c.rate.toString().toStdString();
        EXPECT_EQ(before(QDate(2030, 1, 1)), dollars(c.previousChange)) << c.rate.toString().toStdString();
    }
}

TEST_F(Balances, SplitLinesIntoTheAccountCountByTheirTransaction)
{
    // B pays 100: 60 to groceries, 40 moved into A at a rate of 1.5.
    Tx tx;
    tx.account = b;
    tx.withdrawal = 100.0;
    tx.date = QStringLiteral("2024-03-15");
    const int parent = givenTransaction(tx);
    givenSplit(parent, food, 60.0, {});
    givenSplit(parent, a, 40.0, {}, 1.5, 1);
    tx.date = QStringLiteral("2024-04-01");
    const int later = givenTransaction(tx);
    givenSplit(later, a, 5.0, {}, {}, 0);
    givenSplit({}, a, 500.0, {}, {}, 1, 1); // a reminder's split line never counts

    EXPECT_EQ(balance(), dollars(1000 + 60 + 5));
    EXPECT_EQ(balance(true), dollars(1060));
    EXPECT_EQ(balance(false, QDate(2024, 3, 31)), dollars(1060));
    EXPECT_EQ(before(QDate(2024, 4, 1)), dollars(40)); // stored amount, no rate
    EXPECT_EQ(before(QDate(2030, 1, 1), true), dollars(40));
    EXPECT_EQ(db->GetAccountBalance(b, false), dollars(-200));
}

TEST_F(Balances, InvestmentAccountsCountOnlyTheirCashMovements)
{
    const int broker = givenAccount(QStringLiteral("Broker"), 6, 0.0);
    struct Row
    {
        QVariant category;
        QVariant action;
        double deposit;
    };
    const Row rows[] = {
        {food, 0, 1.0},   // a buy booked to a category: not cash
        {food, 7, 2.0},   // deposit
        {food, 6, 4.0},   // withdrawal action, still an amount in here
        {{}, 3, 8.0},     // reinvested dividend without a category
        {{}, 2, 16.0},    // dividend without a category
        {{}, {}, 32.0},   // no action reads as a buy without a category
    };
    for (const Row &r : rows) {
        Tx tx;
        tx.account = broker;
        tx.category = r.category;
        tx.action = r.action;
        tx.deposit = r.deposit;
        givenTransaction(tx);
    }
    EXPECT_EQ(db->GetAccountBalance(broker, false), dollars(2 + 4 + 16 + 32));
    EXPECT_EQ(db->GetPreviousBalance(broker, QDate(2030, 1, 1), false), dollars(2 + 4 + 8 + 16 + 32));
}

TEST_F(Balances, AmountsAreRoundedToFourDecimalsEach)
{
    givenTransaction(own({}, 0.00005));
    givenTransaction(own({}, 0.00005));
    givenTransaction(own(0.12344, {}));
    // Each amount rounds half away from zero on its own: 0.0001 + 0.0001 - 0.1234.
    EXPECT_EQ(balance(), Money::fromRaw(1000 * 10000 + 1 + 1 - 1234));

    exec(QStringLiteral("DELETE FROM Transactions"));
    Tx tx;
    tx.account = b;
    tx.category = a;
    tx.withdrawal = 10.0;
    tx.rate = 1.0 / 3.0;
    givenTransaction(tx);
    EXPECT_EQ(balance(), Money::fromRaw(1000 * 10000 + 33333));
}

// A reinvested dividend entered with its dividend keeps as its total the cash
// the dividend leaves over after the shares and the fee (the form's D - Q x P
// - F, in the Withdrawal column); that cash is the account's. Without a
// dividend (as statements import it) no cash moved.
TEST_F(Balances, ReinvestedDividendCountsTheCashItLeavesOver)
{
    const int broker = givenAccount(QStringLiteral("Broker"), 6, 10.0);
    struct Row
    {
        QVariant dividend;
        QVariant withdrawal;
        QVariant category;
        double cash; // what the row adds to the account
    };
    const Row rows[] = {
        {100.0, 3.0, {}, 3},     // 100 - 4 x 24 - 1: three left over
        {50.0, -47.0, {}, -47},  // shares cost more than the dividend: cash pays the rest
        {{}, 97.0, {}, 0},       // imported: the whole dividend bought shares
        {100.0, 3.0, food, 0},   // booked to a category: not cash of this account
    };
    double expected = 10;
    for (const Row &r : rows) {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, "
                            "InvestmentTransaction, InvestmentAction, InvestmentDividend, InvestmentQuantity, "
                            "InvestmentPrice, InvestmentFee) VALUES (?, ?, ?, '2024-03-15', 1, 3, ?, 4, 24, 1)"),
             {broker, r.category, r.withdrawal, r.dividend});
        expected += r.cash;
        EXPECT_EQ(db->GetAccountBalance(broker, false), dollars(expected)) << r.withdrawal.toDouble();
    }
    EXPECT_EQ(db->GetAccountBalance(broker, false, QDate(2024, 3, 14)), dollars(10));
}

// An account whose type was changed from investment keeps its rows' investment
// actions, but counts every row as any other account does: the deposit added,
// the withdrawal subtracted, as its register shows them. Only an investment
// account reads a reinvested dividend's Withdrawal as the cash it left over.
TEST_F(Balances, AnAccountNoLongerOfInvestmentTypeCountsReinvestedDividendsAsItShowsThem)
{
    const int former = givenAccount(QStringLiteral("Former broker"), 6, 10.0);
    const struct
    {
        QVariant dividend;
        double withdrawal;
    } rows[] = {
        {100.0, 3.0}, // entered with its dividend: 3 left over
        {{}, 97.0},   // imported: the whole dividend bought shares
    };
    QList<int> ids;
    for (const auto &r : rows) {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, Withdrawal, TransactionDate, InvestmentTransaction, "
                            "InvestmentAction, InvestmentDividend, InvestmentQuantity, InvestmentPrice, InvestmentFee) "
                            "VALUES (?, ?, '2024-03-15', 1, 3, ?, 4, 24, 1)"),
             {former, r.withdrawal, r.dividend});
        ids << db->SqlSelectFailsafe(QStringLiteral("SELECT MAX(ID) AS ID FROM Transactions"))
                   ->field(QStringLiteral("ID"))
                   .integerValue();
    }
    const struct
    {
        int type;
        double balance;
        double movement; // what the two rows add in every balance that sums rows
    } types[] = {
        {6, 10 + 3, 3},
        {0, 10 - 3 - 97, -3 - 97},
        {2, 10 - 3 - 97, -3 - 97},
    };
    for (const auto &t : types) {
        exec(QStringLiteral("UPDATE Accounts SET Type = ? WHERE ID = ?"), {t.type, former});
        SCOPED_TRACE(t.type);
        EXPECT_EQ(db->GetAccountBalance(former, false), dollars(t.balance));
        EXPECT_EQ(db->GetAccountBalance(former, false, QDate(2024, 3, 15)), dollars(t.balance));
        EXPECT_EQ(db->GetAccountBalances().value(former), dollars(t.balance));
        EXPECT_EQ(db->GetAccountBalances(QList<int>{former}).value(former), dollars(t.balance));
        EXPECT_EQ(db->GetTransactionShares(ids).value(former), dollars(t.movement));
    }
    // The net movement before a date takes every row at its stored amount.
    EXPECT_EQ(db->GetPreviousBalance(former, QDate(2030, 1, 1), false), dollars(-3 - 97));
}

// The sidebar takes every balance from one grouped statement; each figure must
// be the one GetAccountBalance gives that account, over every kind of row.
TEST_F(Balances, AllBalancesAtOnceEqualEachAccountsOwn)
{
    const int euro = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int broker = givenAccount(QStringLiteral("Broker"), 6, 250.0);
    const int card = givenAccount(QStringLiteral("Card"), 1, -20.0, euro);
    const int loan = givenAccount(QStringLiteral("Loan"), 3, -5000.0);
    const int old = givenAccount(QStringLiteral("Old"), 2, 12.5);
    exec(QStringLiteral("UPDATE Accounts SET Closed = '1' WHERE ID = ?"), {old});
    const int unsetStart = givenAccount(QStringLiteral("No start"), 4);
    exec(QStringLiteral("UPDATE Accounts SET InitialBalance = NULL WHERE ID = ?"), {unsetStart});
    const int idle = givenAccount(QStringLiteral("Idle"), 5, 7.0);

    givenTransaction(own(200.0, {}));
    givenTransaction(own({}, 0.00005));
    givenTransaction(own(0.12344, {}, {}, 2));
    givenTransaction(own({}, {}));
    const int accounts[] = {a, b, broker, card, loan, old, unsetStart};
    for (int i = 0; i < 40; ++i) {
        Tx tx;
        tx.account = accounts[i % 7];
        tx.category = i % 3 == 0 ? QVariant(food) : QVariant(accounts[(i * 5 + 1) % 7]);
        (i % 2 ? tx.withdrawal : tx.deposit) = 10.0 + i * i / 7.0;
        tx.rate = i % 4 == 0 ? QVariant(1.0 / 3.0) : QVariant();
        tx.status = i % 3;
        tx.status2 = (i + 1) % 3;
        tx.date = i % 9 == 0 ? QVariant() : QVariant(QStringLiteral("2024-0%1-11").arg(1 + i % 9));
        const int parent = givenTransaction(tx);
        if (i % 5 == 0) {
            givenSplit(parent, food, 3.0, {});
            givenSplit(parent, accounts[(i + 3) % 7], {}, 4.123456, i % 2 ? QVariant(1.25) : QVariant(), 1);
        }
    }
    givenSplit({}, card, 500.0, {}, {}, 1, 1); // a reminder's line
    // The investment account's rows of every action, with and without a
    // category and a dividend.
    for (int action = 0; action <= 7; ++action) {
        for (const QVariant &category : {QVariant(), QVariant(food), QVariant(a)}) {
            exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, Deposit, "
                                "TransactionDate, InvestmentTransaction, InvestmentAction, InvestmentDividend) "
                                "VALUES (?, ?, ?, ?, '2024-03-15', 1, ?, ?)"),
                 {broker, category, action % 2 ? QVariant(3.5 + action) : QVariant(),
                  action % 2 ? QVariant() : QVariant(1.25 * action), action,
                  action == 3 && category.isNull() ? QVariant(100.0) : QVariant()});
        }
    }
    // A category's own rows and rows to an account that does not exist are
    // no account's balance.
    Tx stray;
    stray.account = food;
    stray.category = a;
    stray.deposit = 9.0;
    givenTransaction(stray);
    stray.account = 9999;
    givenTransaction(stray);

    const QHash<int, Money> all = db->GetAccountBalances();
    const QList<int> listed{a, b, broker, card, loan, old, unsetStart, idle};
    EXPECT_EQ(all.size(), listed.size());
    for (int id : listed) {
        ASSERT_TRUE(all.contains(id)) << id;
        EXPECT_EQ(all.value(id), db->GetAccountBalance(id, false)) << id;
    }
    EXPECT_EQ(all.value(idle), dollars(7));
    EXPECT_NE(all.value(broker), dollars(250)); // its rows did count
}

// After an import or a recorded reminder the main window reads the balances of
// the accounts written to in one grouped statement: the same figures as
// GetAccountBalance, for every listed account whatever its type, also past
// the number of ids one statement takes.
TEST_F(Balances, ListedBalancesEqualEachAccountsOwn)
{
    const int broker = givenAccount(QStringLiteral("Broker"), 6, 250.0);
    const int old = givenAccount(QStringLiteral("Old"), 2, 12.5);
    exec(QStringLiteral("UPDATE Accounts SET Closed = '1' WHERE ID = ?"), {old});
    const int odd = givenAccount(QStringLiteral("No type"), 8, 3.0);
    exec(QStringLiteral("UPDATE Accounts SET Type = NULL WHERE ID = ?"), {odd});

    Tx transfer = own(40.0, {});
    transfer.category = broker;
    transfer.rate = 1.0 / 3.0;
    givenTransaction(transfer);
    const int parent = givenTransaction(own(60.0, {}));
    givenSplit(parent, food, 20.0, {});
    givenSplit(parent, old, 40.0, {}, 1.25);
    Tx toOdd = own({}, 7.77777);
    toOdd.account = odd;
    givenTransaction(toOdd);
    for (int action = 0; action <= 7; ++action) {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, Deposit, TransactionDate, "
                            "InvestmentTransaction, InvestmentAction, InvestmentDividend) "
                            "VALUES (?, ?, ?, 5, '2024-03-15', 1, ?, ?)"),
             {broker, action % 2 ? QVariant(food) : QVariant(), 1.5 * action, action,
              action == 3 ? QVariant(100.0) : QVariant()});
    }

    const QList<int> accounts{a, b, broker, old, odd, food};
    QList<int> listed;
    for (int missing = 100000; missing < 100600; ++missing)
        listed << missing; // no such accounts: left out
    listed << accounts << a;
    const QHash<int, Money> balances = db->GetAccountBalances(listed);
    EXPECT_EQ(balances.size(), accounts.size());
    for (int id : accounts) {
        ASSERT_TRUE(balances.contains(id)) << id;
        EXPECT_EQ(balances.value(id), db->GetAccountBalance(id, false)) << id;
    }
    EXPECT_NE(balances.value(broker), dollars(250)); // its rows did count
    EXPECT_TRUE(db->GetAccountBalances(QList<int>{}).isEmpty());
}

// After an edit the main window moves the balances of the accounts touched by
// what the write changed: the balance before plus that change must be the
// balance the file gives after it, for every kind of write.
TEST_F(Balances, ShareChangesMoveBalancesToWhatTheFileGives)
{
    const int broker = givenAccount(QStringLiteral("Broker"), 6, 250.0);
    const int euro = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int card = givenAccount(QStringLiteral("Card"), 1, -20.0, euro);
    const QList<int> accounts{a, b, broker, card};
    auto balances = [&] {
        QHash<int, Money> now;
        for (int id : accounts)
            now.insert(id, db->GetAccountBalance(id, false));
        return now;
    };
    auto transfer = [&](int from, int to, double amount, QVariant rate = {}) {
        Tx tx = own(amount, {});
        tx.account = from;
        tx.category = to;
        tx.rate = rate;
        return givenTransaction(tx);
    };
    struct Case
    {
        const char *name;
        std::function<QList<int>()> before; // the transactions about to change; empty: new ones
        std::function<QList<int>()> write;  // answers the transactions written
    };
    int edited = 0;
    const Case cases[] = {
        {"an amount changed", [&] { return QList<int>{edited = givenTransaction(own(10.0, {}))}; },
         [&] { exec(QStringLiteral("UPDATE Transactions SET Withdrawal = 12.34567 WHERE ID = ?"), {edited}); return QList<int>{edited}; }},
        {"a new transfer at a rate", [] { return QList<int>{}; },
         [&] { return QList<int>{transfer(a, card, 33.33333, 0.8)}; }},
        {"a transfer turned round and moved to another account",
         [&] { return QList<int>{edited = transfer(a, b, 40.0, 1.1)}; },
         [&] {
             exec(QStringLiteral("UPDATE Transactions SET AccountID = ?, CategoryID = ?, Withdrawal = NULL, "
                                 "Deposit = 7.5 WHERE ID = ?"), {card, a, edited});
             return QList<int>{edited};
         }},
        {"split lines to accounts changed and one removed",
         [&] {
             edited = givenTransaction(own(90.0, {}));
             exec(QStringLiteral("UPDATE Transactions SET CategoryID = NULL WHERE ID = ?"), {edited});
             givenSplit(edited, b, 30.0, {}, 1.25, 1);
             givenSplit(edited, card, 60.0, {}, {}, 0);
             return QList<int>{edited};
         },
         [&] {
             exec(QStringLiteral("DELETE FROM Splits WHERE TransactionID = ? AND CategoryID = ?"), {edited, card});
             exec(QStringLiteral("UPDATE Splits SET Withdrawal = 45.5 WHERE TransactionID = ?"), {edited});
             return QList<int>{edited};
         }},
        {"an investment row turned from a category to cash",
         [&] {
             exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, "
                                 "InvestmentTransaction, InvestmentAction) VALUES (?, ?, 12, '2024-03-15', 1, 0)"),
                  {broker, food});
             return QList<int>{edited = int(db->LastRowId())};
         },
         [&] {
             exec(QStringLiteral("UPDATE Transactions SET CategoryID = NULL WHERE ID = ?"), {edited});
             return QList<int>{edited};
         }},
        {"two transactions deleted",
         [&] { return QList<int>{transfer(b, a, 5.0), transfer(card, broker, 6.0, 2.0)}; },
         [&] {
             exec(QStringLiteral("DELETE FROM Splits WHERE TransactionID IN (SELECT ID FROM Transactions "
                                 "WHERE Withdrawal IN (5, 6))"));
             exec(QStringLiteral("DELETE FROM Transactions WHERE Withdrawal IN (5, 6)"));
             return QList<int>{};
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> changing = c.before();
        const QHash<int, Money> was = balances();
        // New transactions are noted once their ids are known.
        if (!changing.isEmpty())
            db->NoteSharesBefore(changing);
        QList<int> written = c.write();
        if (changing.isEmpty())
            db->NoteNewTransactions(written);
        else
            written = changing;
        const std::optional<QHash<int, Money>> changes = db->TakeShareChanges(written);
        ASSERT_TRUE(changes.has_value());
        const QHash<int, Money> now = balances();
        for (int id : accounts)
            EXPECT_EQ(was.value(id) + changes->value(id), now.value(id)) << id;
        EXPECT_FALSE(db->TakeShareChanges(written).has_value()) << "taken once";
    }

    // Without notes for exactly the transactions written, nothing is told.
    const int one = givenTransaction(own(1.0, {}));
    const int two = givenTransaction(own(2.0, {}));
    db->NoteSharesBefore({one});
    EXPECT_FALSE(db->TakeShareChanges({one, two}).has_value());
    db->NoteSharesBefore({one, two});
    EXPECT_FALSE(db->TakeShareChanges({one}).has_value());
    db->NoteSharesBefore({one});
    db->ForgetNotedShares();
    EXPECT_FALSE(db->TakeShareChanges({one}).has_value());
}
