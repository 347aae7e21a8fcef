/*
 * Tests archiving up to a cut-off day: the history is copied to a second data file and, in delete
 * mode, its cleared part is then taken out of the first. givenHistory writes a shared set of
 * accounts, transfers, splits, investments and a reminder; tests run ArchiveAccounts on it and
 * compare balances, row counts or file hashes from before and after. The data file is read through
 * the fixture's db, the archive through archiveScalar. Refused, failed and cancelled runs must
 * leave the data file as it was. The last two tests check the names suggested for archives and
 * backups.
 */
#include "store/lifecycle/Archive.h"

#include "CreatedNames.h"
#include "StoreFixture.h"
#include "support/TestFolders.h"
#include "core/App.h"
#include "core/MainFileTypes.h"
#include "store/lifecycle/Backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The cut-off day itself belongs to the archive, so holdings carried forward are dated one day
// later, 2024-04-01.
const QDate kCutOff(2024, 3, 31);

class ArchiveTest : public NewDataFile
{
protected:
    void SetUp() override
    {
        // The base must run first, as it sets the path from which the archive's folder is taken.
        // Only the name is chosen here; no archive exists yet.
        NewDataFile::SetUp();
        archivePath = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("archive.cqd"));
    }

    // Checking with a transfer to savings, a split purchase and a reminder;
    // an investment account with buys, a sale and a short sale; rows before,
    // on and after the cut-off day, all cleared on every side.
    void givenHistory()
    {
        checking = givenAccount(QStringLiteral("Checking"), 0, 100.0);
        savings = givenAccount(QStringLiteral("Savings"), 1, 50.0);
        broker = givenAccount(QStringLiteral("Broker"), 6, 0.0);
        food = givenCategory(QStringLiteral("Food"));
        givenTransaction(tx(checking, {}, {}, 1000.0, QStringLiteral("2024-01-05")));
        givenTransaction(tx(checking, savings, 200.0, {}, QStringLiteral("2024-02-10"), 1.0));
        // The time of day matters: compared as text, this value sorts after 2024-03-31 and would
        // be missed, so the cut-off has to be compared by day.
        const int splitTx = givenTransaction(tx(checking, {}, 60.0, {}, QStringLiteral("2024-03-31 18:30:00")));
        givenSplit(splitTx, food, 40.0, {}, {}, 1);
        givenSplit(splitTx, savings, 20.0, {}, {}, 1);
        // The first day past the cut-off: this row and its split must stay in the data file and be
        // absent from the archive.
        laterId = givenTransaction(tx(checking, food, 25.0, {}, QStringLiteral("2024-04-01")));
        givenSplit(laterId, food, 25.0, {});
        exec(QStringLiteral("INSERT INTO Reminders (Description, AccountID, Withdrawal) VALUES ('Rent', ?, 500)"),
             {checking});
        // A reminder's split has no TransactionID, so a check for orphaned splits must leave out
        // NULL.
        givenSplit({}, food, 10.0, {}, {}, {}, scalar(QStringLiteral("SELECT MAX(ID) FROM Reminders")));

        exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES ('Acme', 'ACM')"));
        acme = scalar(QStringLiteral("SELECT MAX(ID) FROM Investments")).toInt();
        exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES ('Gone', 'GON')"));
        gone = scalar(QStringLiteral("SELECT MAX(ID) FROM Investments")).toInt();
        exec(QStringLiteral("INSERT INTO Investments (Name, Symbol) VALUES ('Short', 'SHT')"));
        shorted = scalar(QStringLiteral("SELECT MAX(ID) FROM Investments")).toInt();
        // By the holdings the tests expect, actions 0 and 3 add shares, 1 and 4 take them away,
        // and 2 leaves them alone.
        investment(acme, 0, 10.5, QStringLiteral("2024-01-10"));
        investment(acme, 3, 0.25, QStringLiteral("2024-02-10"));
        investment(acme, 1, 4.0, QStringLiteral("2024-03-01"));
        investment(acme, 2, 99.0, QStringLiteral("2024-03-02")); // a dividend moves no shares
        investment(acme, 0, 100.0, QStringLiteral("2024-04-02"));
        investment(gone, 0, 5.0, QStringLiteral("2024-01-10"));
        investment(gone, 1, 5.0, QStringLiteral("2024-02-10"));
        investment(shorted, 4, 3.0, QStringLiteral("2024-02-10"));
    }
    // Marks both sides as cleared, so that the row may leave the data file; tests that need an
    // uncleared one change status or status2 afterwards. Empty arguments are stored as NULL.
    static Tx tx(int account, QVariant category, QVariant withdrawal, QVariant deposit, QVariant date,
                 QVariant rate = {})
    {
        Tx t;
        t.account = account;
        t.category = std::move(category);
        t.withdrawal = std::move(withdrawal);
        t.deposit = std::move(deposit);
        t.date = std::move(date);
        t.rate = std::move(rate);
        t.status = 1;
        t.status2 = 1;
        return t;
    }
    // broker must be set before the call. Status2 stays NULL, which does not hold the row back
    // because without a CategoryID there is no other side to clear. A Withdrawal of 0 keeps cash
    // out of these rows.
    void investment(int id, int action, double quantity, const QString &date)
    {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, InvestmentTransaction, "
                            "InvestmentID, InvestmentAction, InvestmentQuantity, InvestmentPrice, Withdrawal, Status) "
                            "VALUES (?, ?, 1, ?, ?, ?, 10, 0, 1)"),
             {broker, date, id, action, quantity});
    }

    QList<int> accountIds()
    {
        QList<int> ids;
        // IS NOT, unlike <>, also keeps rows whose Type is NULL.
        auto rows = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type IS NOT 10 ORDER BY ID"));
        for (; !rows->eof(); rows->moveNext())
            ids << rows->fieldAt(0).integerValue();
        return ids;
    }
    // A snapshot of the full balance of each listed account, so that one comparison covers them
    // all; passing true instead of false asks for the cleared balance.
    QMap<int, Money> balances()
    {
        QMap<int, Money> result;
        for (int id : accountIds())
            result.insert(id, db->GetAccountBalance(id, false));
        return result;
    }
    static QVariant archiveScalar(const QString &file, const QString &sql, const QByteArray &key = {})
    {
        // A separate connection reads what is really in the file, with the key set before
        // connect(). A file that cannot be opened gives a marker text, so a test can tell a wrong
        // key from an empty result.
        AppDatabase archive;
        archive.setDatabaseFile(file);
        archive.setEncryptionKey(key);
        if (!archive.connect())
            return QStringLiteral("<unreadable>");
        auto rows = archive.select(sql);
        const QVariant value = rows && !rows->eof() ? rows->fieldAt(0).value() : QVariant();
        rows.reset();
        archive.close();
        return value;
    }

    QString archivePath;
    int checking = 0, savings = 0, broker = 0, food = 0, laterId = 0, acme = 0, gone = 0, shorted = 0;
};

TEST_F(ArchiveTest, DeleteModeMovesTheHistoryOutAndKeepsEveryBalance)
{
    givenHistory();
    const QMap<int, Money> before = balances();
    // 10 of the 12 transactions: three in checking, four of Acme, two of Gone and one of Short.
    // They are counted now because the removal takes them out of the data file.
    const int archivedCount =
        scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE DATE(TransactionDate) <= '2024-03-31'")).toInt();

    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, true));
    EXPECT_TRUE(user->errors.isEmpty());

    // The data file: nothing up to the cut-off day, every balance as it was.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE DATE(TransactionDate) <= '2024-03-31'"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE TransactionID IS NOT NULL AND TransactionID "
                                    "NOT IN (SELECT ID FROM Transactions)"))
                  .toInt(),
              0);
    EXPECT_EQ(balances(), before);
    // 1000 in, 200 and 60 out: the opening balance goes from 100 to 840, and with the later 25 the
    // account still stands at 815.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ?"), {checking}).toDouble(),
                     100.0 + 1000.0 - 200.0 - 60.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Reminders")).toInt(), 1);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ID = ?"), {laterId}).toBool());

    // Holdings carried forward: Acme 10.5 + 0.25 - 4, the short sale
    // negative, nothing for the investment sold out.
    const QString carried = QStringLiteral("SELECT InvestmentQuantity FROM Transactions WHERE InvestmentID = ? AND "
                                           "Memo = 'Initial shares (post-archive process)' AND AccountID = ? AND "
                                           "TransactionDate = '2024-04-01' AND InvestmentAction = 0 AND Status = 1 "
                                           "AND InvestmentPrice = 0");
    EXPECT_DOUBLE_EQ(scalar(carried, {acme, broker}).toDouble(), 6.75);
    // A short position is carried as action 0 with a negative quantity, not as another short sale.
    EXPECT_DOUBLE_EQ(scalar(carried, {shorted, broker}).toDouble(), -3.0);
    // An invalid value means no row at all: 5 bought less 5 sold must not leave a carry-forward of
    // 0 shares.
    EXPECT_FALSE(scalar(carried, {gone, broker}).isValid());

    // The archive: exactly the archived rows with their splits, no reminders.
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), archivedCount);
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE "
                                                        "DATE(TransactionDate) > '2024-03-31'"))
                  .toInt(),
              0);
    // The lines of 40 and 20; the split dated after the cut-off and the reminder's split are both
    // gone.
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Splits")).toInt(), 2);
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Reminders")).toInt(), 0);
    // The archive keeps the opening balance of 100, because its own rows still lead from there to
    // the 840 at the cut-off.
    EXPECT_DOUBLE_EQ(archiveScalar(archivePath, QStringLiteral("SELECT InitialBalance FROM Accounts WHERE Name = "
                                                               "'Checking'"))
                         .toDouble(),
                     100.0);
    EXPECT_EQ(FileType::readType(archivePath), MainFileTypes::VantrelCoinquillData()->MacType);
}

TEST_F(ArchiveTest, UnclearedTransactionsStayAndTheClearedBalancesHoldThroughTheFile)
{
    givenHistory();
    // Uncleared on one side or another, all before the cut-off: a cheque not
    // yet cashed, a transfer savings has not seen, a split whose transfer line
    // is uncleared, and a buy of shares not yet on a statement.
    Tx cheque = tx(checking, food, 75.0, {}, QStringLiteral("2024-03-20"));
    // One side at 0 is enough to keep the row, though status2 stays 1.
    cheque.status = 0;
    const int chequeId = givenTransaction(cheque);
    Tx transfer = tx(checking, savings, 30.0, {}, QStringLiteral("2024-03-21"), 1.0);
    // NULL counts as uncleared here, just as 0 does.
    transfer.status2 = QVariant();
    const int transferId = givenTransaction(transfer);
    const int splitId = givenTransaction(tx(checking, {}, 15.0, {}, QStringLiteral("2024-03-22")));
    givenSplit(splitId, food, 5.0, {}, {}, 1);
    // The transaction and its food line are cleared, yet this one transfer line keeps all of them
    // in the data file.
    givenSplit(splitId, savings, 10.0, {}, {}, 0);
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, InvestmentTransaction, InvestmentID, "
                        "InvestmentAction, InvestmentQuantity, InvestmentPrice, Withdrawal, Status) "
                        "VALUES (?, '2024-03-25', 1, ?, 0, 2, 10, 0, 0)"),
         {broker, acme});
    const int buyId = static_cast<int>(db->LastRowId());
    // A category line that is uncleared does not hold a transaction back.
    const int categoryLineId = givenTransaction(tx(checking, {}, 8.0, {}, QStringLiteral("2024-03-23")));
    givenSplit(categoryLineId, food, 8.0, {}, {}, 0);

    QMap<int, Money> cleared;
    for (int id : accountIds())
        cleared.insert(id, db->GetAccountBalance(id, true));
    const QMap<int, Money> before = balances();
    // The 10 rows of the shared history and the 5 added here, 15 in all. Uncleared rows are copied
    // to the archive too, even though they also stay in the data file.
    const int upToCutOff =
        scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE DATE(TransactionDate) <= '2024-03-31'")).toInt();

    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, true));
    EXPECT_TRUE(user->errors.isEmpty());

    // Read back from the file, as the next session would.
    db->close();
    db = AppDatabase::LoadDatabase(path, nullptr, false);
    ASSERT_TRUE(db);
    // Checking stood at 687 before. Now it opens at 832, and the rows still there take off 75, 30,
    // 15 and 25, which is 687 again.
    EXPECT_EQ(balances(), before);
    // The cleared balance could break while the full one holds, for instance if an uncleared
    // amount were moved into the opening balance.
    for (auto it = cleared.cbegin(); it != cleared.cend(); ++it)
        EXPECT_EQ(db->GetAccountBalance(it.key(), true), it.value()) << "account " << it.key();
    // The uncleared ones stay as they were, lines and all; the rest left.
    QList<int> kept;
    auto rows = db->SqlSelectFailsafe(
        QStringLiteral("SELECT ID FROM Transactions WHERE DATE(TransactionDate) <= '2024-03-31' ORDER BY ID"));
    for (; !rows->eof(); rows->moveNext())
        kept << int(rows->fieldAt(0).integerValue());
    rows.reset();
    // Rows come in order of ID, which is the order they were written in; categoryLineId is missing
    // because that transaction was archived.
    EXPECT_EQ(kept, (QList<int>{chequeId, transferId, splitId, buyId}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE TransactionID = ?"), {splitId}).toInt(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status2 IS NULL FROM Transactions WHERE ID = ?"), {transferId}).toInt(), 1);
    // Only the cleared history moved into the opening balance.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ?"), {checking}).toDouble(),
                     100.0 + 1000.0 - 200.0 - 60.0 - 8.0);
    // The shares of the uncleared buy still count through the buy itself.
    const QString carried = QStringLiteral("SELECT InvestmentQuantity FROM Transactions WHERE InvestmentID = ? AND "
                                           "Memo = 'Initial shares (post-archive process)'");
    // 8.75 here would count the 2 uncleared shares twice.
    EXPECT_DOUBLE_EQ(scalar(carried, {acme}).toDouble(), 6.75);

    // The archive holds the whole history up to the cut-off day.
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), upToCutOff);
}

TEST_F(ArchiveTest, CarryForwardsGoInByAccountThenByInvestment)
{
    givenHistory();
    const int second = givenAccount(QStringLiteral("Second broker"), 6, 0.0);
    // Gone is written before Acme, against the order of their IDs, so the expected order cannot
    // come from the order of the source rows.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, InvestmentTransaction, InvestmentID, "
                        "InvestmentAction, InvestmentQuantity, Status) VALUES (?, '2024-01-15', 1, ?, 0, 2, 1), "
                        "(?, '2024-01-15', 1, ?, 0, 1, 1)"),
         {second, gone, second, acme});

    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, true));

    QList<QPair<int, int>> carried;
    auto rows = db->SqlSelectFailsafe(QStringLiteral("SELECT AccountID, InvestmentID FROM Transactions WHERE Memo = "
                                                     "'Initial shares (post-archive process)' ORDER BY ID"));
    for (; !rows->eof(); rows->moveNext())
        carried.append({int(rows->fieldAt(0).integerValue()), int(rows->fieldAt(1).integerValue())});
    // Holdings are worked out for account and investment together: Gone nets to 0 at the first
    // broker and is absent there, yet the second broker still holds 2.
    const QList<QPair<int, int>> expected = {{broker, acme}, {broker, shorted}, {second, acme}, {second, gone}};
    EXPECT_EQ(carried, expected);
}

TEST_F(ArchiveTest, KeepModeLeavesTheDataFileByteIdentical)
{
    givenHistory();
    const QByteArray hash = fileHash(path);
    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, false));
    EXPECT_EQ(fileHash(path), hash);
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Reminders")).toInt(), 0);
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE "
                                                        "DATE(TransactionDate) <= '2024-03-31'"))
                  .toInt(),
              scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE DATE(TransactionDate) <= '2024-03-31'"))
                  .toInt());
    // No temporary file is left beside the archive.
    const QStringList left = QDir(QFileInfo(archivePath).absolutePath())
                                 .entryList({QStringLiteral(".*cqtmp*")}, QDir::Files | QDir::Hidden);
    // The names searched for begin with a dot, so on Unix the list would be empty without
    // QDir::Hidden, whatever was left.
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

// Files put under every name an archive used for a moment, with no record of
// the program's, are not the program's: the next archive to that file leaves
// each of them as it is, and is made all the same.
TEST_F(ArchiveTest, FilesUnderTheNamesAnArchiveUsesAreLeftAloneByTheNextArchive)
{
    givenHistory();
    const QString dir = QFileInfo(archivePath).absolutePath();
    QSet<QString> used;
    {
        // The watch lives only in this block, so it ends before the test puts down files of its
        // own. Keep mode lets the second run start from the same data.
        CreatedNames watch(dir);
        ASSERT_TRUE(watch.isWatching());
        ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, false));
        used = watch.names();
    }
    QStringList before = QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const QStringList left = leaveBehind(dir, used);
    // With no names there would be nothing to put in the way, and the rest would pass without
    // testing anything.
    ASSERT_FALSE(left.isEmpty()) << "the archive used no temporary name";
    before << left;
    before.sort();
    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, false));
    // The archive is already in the list from the first run, so the second must add no name and
    // take none away.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    for (const QString &name : left) {
        QFile file(QDir(dir).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("left by a crash")) << name.toStdString();
    }
}

TEST_F(ArchiveTest, AnEncryptedFileGivesAnArchiveWithTheSameKey)
{
    givenHistory();
    ASSERT_TRUE(db->encrypt(QByteArrayLiteral("s3cret")));
    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, false));
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Reminders"), "s3cret").toInt(), 0);
    // Without the key the file must not open, which shows that the archive is really encrypted and
    // does not merely accept a key.
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Reminders")),
              QVariant(QStringLiteral("<unreadable>")));
}

TEST_F(ArchiveTest, TheEndOfAYearCarriesForwardToTheFirstOfJanuary)
{
    // investment() writes to this member's account, so it must be set here, where givenHistory is
    // not used.
    broker = givenAccount(QStringLiteral("Broker"), 6, 0.0);
    exec(QStringLiteral("INSERT INTO Investments (Name) VALUES ('Acme')"));
    acme = scalar(QStringLiteral("SELECT MAX(ID) FROM Investments")).toInt();
    investment(acme, 0, 2.0, QStringLiteral("2023-12-31"));
    ASSERT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, QDate(2023, 12, 31), true));
    // The one transaction from before is gone, so the only row left is the carry-forward and the
    // query needs no filter.
    EXPECT_EQ(scalar(QStringLiteral("SELECT TransactionDate FROM Transactions")).toString(),
              QStringLiteral("2024-01-01"));
}

TEST_F(ArchiveTest, TheDataFileItselfIsNeverTheArchive)
{
    givenHistory();
    const QByteArray hash = fileHash(path);
    // An archive written over its own source would destroy the history it is meant to keep, so the
    // call must refuse before it writes; the equal hash below shows that it did.
    EXPECT_FALSE(DataHelpers::ArchiveAccounts(*db, path, kCutOff, true));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("ArchiveAccounts"));
    EXPECT_EQ(fileHash(path), hash);
}

TEST_F(ArchiveTest, AFailedCopyKeepsAnEarlierFileAtTheTarget)
{
    givenHistory();
    {
        QFile earlier(archivePath);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier archive");
    }
    const QByteArray earlierHash = fileHash(archivePath);
    // A folder that does not exist: the copy cannot be made beside the target.
    const QString missing = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("missing/a.cqd"));
    const QByteArray hash = fileHash(path);
    EXPECT_FALSE(DataHelpers::ArchiveAccounts(*db, missing, kCutOff, true));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message.section(u'\n', 0, 0), QStringLiteral("Error copying database file"));
    EXPECT_EQ(fileHash(path), hash);
    EXPECT_EQ(fileHash(archivePath), earlierHash);
}

TEST_F(ArchiveTest, AFailureWhileRemovingRollsTheWholeRemovalBack)
{
    givenHistory();
    const QMap<int, Money> before = balances();
    const int count = scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt();
    const QVariant initial = scalar(QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ?"), {checking});
    // The last archived row refuses to go, after the others have gone.
    const int last = scalar(QStringLiteral("SELECT MAX(ID) FROM Transactions WHERE DATE(TransactionDate) <= "
                                           "'2024-03-31'"))
                         .toInt();
    // SQLite takes no bound parameters inside a trigger, so the ID is put into the text. ABORT
    // undoes only the statement that hit it and leaves the transaction open, so the earlier steps
    // have to be rolled back by the archiving code.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Transactions WHEN OLD.ID = %1 "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")
             .arg(last));

    EXPECT_FALSE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, true));
    EXPECT_EQ(user->errors.size(), 1);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_TRUE(user->messages[0].text.contains(QStringLiteral("could not be removed")));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), count);
    EXPECT_EQ(scalar(QStringLiteral("SELECT InitialBalance FROM Accounts WHERE ID = ?"), {checking}), initial);
    EXPECT_EQ(balances(), before);
    // The archive itself was complete before the removal began.
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Reminders")).toInt(), 0);
}

TEST_F(ArchiveTest, ACancelAtAnyStepLeavesBothFilesAsTheyWere)
{
    givenHistory();
    // The checks come after the copy, after the pruned archive, and after
    // each account inside the data file's transaction (three accounts, read
    // before and after the removal): the last one is just before the commit.
    for (const int cancelAt : {1, 2, 3, 8}) {
        SCOPED_TRACE(cancelAt);
        {
            QFile earlier(archivePath);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier archive");
        }
        const QByteArray earlierHash = fileHash(archivePath);
        const QByteArray hash = fileHash(path);
        int asked = 0;
        EXPECT_FALSE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, true, [&] { return ++asked >= cancelAt; }));
        // An equal count proves that the run got as far as this step and stopped there, without
        // asking again.
        EXPECT_EQ(asked, cancelAt);
        // A cancel is the user's own choice, so it gives neither an error nor a message.
        EXPECT_TRUE(user->errors.isEmpty());
        EXPECT_TRUE(user->messages.isEmpty());
        EXPECT_FALSE(db->inTransaction());
        EXPECT_EQ(fileHash(path), hash);
        EXPECT_EQ(fileHash(archivePath), earlierHash);
        const QStringList left = QDir(QFileInfo(archivePath).absolutePath())
                                     .entryList({QStringLiteral(".*cqtmp*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    }
    // Never cancelled, the same run archives.
    EXPECT_TRUE(DataHelpers::ArchiveAccounts(*db, archivePath, kCutOff, true, [] { return false; }));
    EXPECT_EQ(archiveScalar(archivePath, QStringLiteral("SELECT COUNT(*) FROM Reminders")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE DATE(TransactionDate) <= '2024-03-31'"))
                  .toInt(),
              0);
}

// A cancel after its folder was renamed (by the user, in a file manager,
// while the archive ran) still removes the archive's own temporary copy:
// it is removed through the folder the program made it in, not by a path
// that now leads nowhere.
TEST_F(ArchiveTest, ACancelAfterTheFolderWasRenamedLeavesNoCopyInTheRenamedFolder)
{
    givenHistory();
    // A folder of its own inside the data file's folder, so that the rename moves the target but
    // not the open database.
    const QString folder = QDir(QFileInfo(path).absolutePath()).filePath(QStringLiteral("Archives"));
    const QString renamed = folder + QStringLiteral(" (old)");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath(QStringLiteral("archive.cqd"));
    // The first check comes when the copy already exists. The rename happens then, and its true
    // result doubles as the cancel; a failed rename would return false and let the run go on.
    EXPECT_FALSE(DataHelpers::ArchiveAccounts(*db, target, kCutOff, true, [&] {
        return QDir().rename(folder, renamed);
    }));
    ASSERT_TRUE(QFileInfo(renamed).isDir());
    const QStringList left =
        QDir(renamed).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
}

TEST(ArchiveNames, SuggestedNamesAndTheExtension)
{
    // The folder and the extension go, then the word Archive, the ISO date and a new extension are
    // added.
    EXPECT_EQ(DataHelpers::SuggestedArchiveName(QStringLiteral("/d/My Finances.cqd"), QDate(2009, 12, 31)),
              QStringLiteral("My Finances Archive 2009-12-31.cqd"));
    EXPECT_EQ(DataHelpers::SuggestedArchiveName(QStringLiteral("/d/a.cqd.cqd"), QDate(2009, 12, 31)),
              QStringLiteral("a.cqd Archive 2009-12-31.cqd"));
    EXPECT_EQ(DataHelpers::SuggestedArchiveName(QStringLiteral("/d/plain"), QDate(2010, 1, 2)),
              QStringLiteral("plain Archive 2010-01-02.cqd"));
    // Spaces at both ends are trimmed before the extension is added; one that is already there, in
    // small or capital letters, is kept as typed.
    EXPECT_EQ(DataHelpers::WithDataExtension(QStringLiteral(" /d/old ")), QStringLiteral("/d/old.cqd"));
    EXPECT_EQ(DataHelpers::WithDataExtension(QStringLiteral("/d/old.cqd")), QStringLiteral("/d/old.cqd"));
    EXPECT_EQ(DataHelpers::WithDataExtension(QStringLiteral("/d/old.CQD")), QStringLiteral("/d/old.CQD"));
}

TEST(ArchiveNames, ArchiveAndBackupNamesDropTheDataExtensionInAnyLetterCase)
{
    const QDate day(2009, 12, 31);
    struct Case
    {
        const char *file;
        const char *stem;
    };
    const Case cases[] = {
        {"/d/Household.cqd", "Household"}, {"/d/Household.CQD", "Household"}, {"/d/Household.Cqd", "Household"},
        {"/d/a.CQD.cqd", "a.cqd"},         {"/d/plain", "plain"},
    };
    for (const Case &c : cases) {
        const QString file = QString::fromUtf8(c.file);
        const QString stem = QString::fromUtf8(c.stem);
        EXPECT_EQ(DataHelpers::SuggestedArchiveName(file, day), stem + QStringLiteral(" Archive 2009-12-31.cqd"))
            << c.file;
        // A backup name ends in .cqb and has only a space between stem and date; the 1 passed here
        // does not appear in it.
        EXPECT_EQ(DataHelpers::AutomatedBackupName(file, day, 1), stem + QStringLiteral(" 2009-12-31.cqb")) << c.file;
    }
}

} // namespace
