/*
 * Checks three pieces of bookkeeping in the store: the status kept for each side of a transfer,
 * the next check number of an account, and the last date and category remembered for accounts and
 * payees. Each test starts from a new data file, writes rows through the fixture's helpers, calls
 * the store, and compares its answers or the stored columns with fixed values.
 */
#include "StoreFixture.h"

using Statuses = NewDataFile;

TEST_F(Statuses, EachSideOfATransferKeepsItsOwnStatus)
{
    EXPECT_EQ(AppDatabase::StatusField(5, 5), QStringLiteral("Status"));
    EXPECT_EQ(AppDatabase::StatusField(5, 6), QStringLiteral("Status2"));

    const int three = givenAccount(QStringLiteral("Three"));
    const int seven = givenAccount(QStringLiteral("Seven"));
    Tx tx;
    tx.account = three;
    tx.category = seven;
    tx.withdrawal = 25.0;
    tx.status = 0;
    tx.status2 = 0;
    const int id = givenTransaction(tx);
    // The split points at the same account as the transfer, so a change that hit the wrong record
    // would show in the third figure of statuses().
    const int split = givenSplit(id, seven, 10.0, {}, {}, 0);
    auto statuses = [&] {
        return QStringLiteral("%1/%2/%3")
            .arg(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {id}).toInt())
            .arg(scalar(QStringLiteral("SELECT Status2 FROM Transactions WHERE ID = ?"), {id}).toInt())
            .arg(scalar(QStringLiteral("SELECT Status FROM Splits WHERE ID = ?"), {split}).toInt());
    };

    db->BeginTransactionFailsafe();
    db->SetTransactionStatus(QString::number(id), three, 1);
    db->CommitTransactionFailsafe();
    EXPECT_EQ(statuses(), QStringLiteral("1/0/0"));

    db->BeginTransactionFailsafe();
    db->SetTransactionStatus(QString::number(id), seven, 2);
    // The "transaction;split" form marks the split line: the third figure goes from 0 to 1.
    db->SetTransactionStatus(QStringLiteral("%1;%2").arg(id).arg(split), three, 1);
    db->CommitTransactionFailsafe();
    EXPECT_EQ(statuses(), QStringLiteral("1/2/1"));

    // Reconciled can go back, and a rolled-back change leaves both columns.
    db->BeginTransactionFailsafe();
    db->SetTransactionStatus(QString::number(id), three, 0);
    db->SetTransactionStatus(QString::number(id), seven, 0);
    db->RollbackTransactionFailsafe();
    EXPECT_EQ(statuses(), QStringLiteral("1/2/1"));

    db->SetTransactionStatus(QStringLiteral("999"), three, 1); // gone: nothing to mark
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(Statuses, NextCheckNumberLooksAtTheTenNewestNumberedRows)
{
    struct Case
    {
        const char *what;
        QStringList numbersNewestFirst;
        int expected;
    };
    const Case cases[] = {
        {"words and blanks skipped", {"1005", "ATM", "1004", "", "1003"}, 1006},
        {"ten newer numbers hide an old high one",
         {"1010", "1009", "1008", "1007", "1006", "1005", "1004", "1003", "1002", "1001", "2500"}, 1011},
        {"nine newer numbers let the old one count",
         {"1009", "1008", "1007", "1006", "1005", "1004", "1003", "1002", "1001", "2500"}, 2501},
        {"zero and negative only", {"0", "-5", "Print Check"}, 1},
        {"no transactions", {}, 1},
        {"blanks and a fraction", {" 204 ", "203.7", "1e9"}, 205},
    };
    for (const Case &c : cases) {
        // A new account for each case keeps the rows of earlier cases out of the answer.
        const int account = givenAccount(QString::fromLatin1(c.what));
        QDate date(2024, 6, 30);
        for (const QString &number : c.numbersNewestFirst) {
            Tx tx;
            tx.account = account;
            tx.number = number;
            tx.date = date.toString(Qt::ISODate);
            givenTransaction(tx);
            // Dates fall while IDs rise, so newest has to mean by date. In the second case 2500 is
            // written last but is the eleventh row by date, and 1010 + 1 gives 1011.
            date = date.addDays(-1);
        }
        EXPECT_EQ(db->GetNextCheckNum(account), c.expected) << c.what;
    }

    // A transfer into the account, owned by another account, plays no part.
    const int other = givenAccount(QStringLiteral("Other"));
    const int target = givenAccount(QStringLiteral("Target"));
    Tx tx;
    tx.account = other;
    tx.category = target;
    tx.number = QStringLiteral("7000");
    givenTransaction(tx);
    // Had the transfer counted, the answer would be 7001; with no numbered row of its own the
    // account starts at 1.
    EXPECT_EQ(db->GetNextCheckNum(target), 1);
}

TEST_F(Statuses, RememberedDatesAndPayeeCategories)
{
    const int account = givenAccount(QStringLiteral("Checking"));
    const int payee = givenPayee(QStringLiteral("Grocer"));
    // -1 stands both for a payee with nothing remembered yet and for the unknown ID 999.
    EXPECT_EQ(db->GetLastPayeeCategoryId(payee), -1);
    EXPECT_EQ(db->GetLastPayeeCategoryId(999), -1);

    db->BeginTransactionFailsafe();
    db->SaveLastPayeeCategoryToDb(payee, 12);
    db->SaveLastAccountTransactionDateToDB(account, QDate(2024, 2, 29));
    db->CommitTransactionFailsafe();
    EXPECT_EQ(db->GetLastPayeeCategoryId(payee), 12);
    // The date is stored as ISO text without a time, and the leap day comes through unchanged.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LastTransactionDate FROM Accounts WHERE ID = ?"), {account}).toString(),
              QStringLiteral("2024-02-29"));
}
