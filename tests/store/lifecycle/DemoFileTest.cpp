/*
 * Checks how the demo data file is turned into something that looks current: dates from April and
 * May 2012 are moved to the month before today's and to today's month, in a private copy, leaving
 * the delivered file as it was. The date arithmetic is tried first, then the shift on a small
 * hand-filled database, then the whole opening through a loader function, and last the contents of
 * the delivered file itself. Today's date is passed to ShiftDates directly but reaches OpenDemo
 * through Clock, so the opening tests fix the clock before they call it. Messages and errors meant
 * for the user are collected by a scripted interaction and counted.
 */
#include "store/lifecycle/DemoFile.h"

#include "DemoData.h"
#include "core/App.h"
#include "core/Clock.h"
#include "store/AppDatabase.h"
#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives the first column of the first row as text, or a null QVariant when the query finds no row.
// The record set is dereferenced unchecked, so the SQL must be valid.
QVariant scalar(AppDatabase &db, const QString &sql, const sqldb::Params &values = {})
{
    RecordSetPtr rs = db.SqlSelectFailsafe(sql, values);
    return rs->eof() ? QVariant() : QVariant(rs->fieldAt(0).stringValue());
}

// Goes through the text that scalar returns; a query without rows therefore counts as 0.
int count(AppDatabase &db, const QString &sql, const sqldb::Params &values = {})
{
    return scalar(db, sql, values).toInt();
}

// The loader most of the opening tests hand to OpenDemo, also used to open or reread a file
// directly.
std::shared_ptr<AppDatabase> plainLoad(const QString &path)
{
    return AppDatabase::LoadDatabase(path, nullptr, false);
}

// Gives each test a new database in a folder of its own, so the only dated rows ShiftDates can
// meet are those the test inserts.
class DemoDates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = AppDatabase::CreateNewDatabase(QDir(newTestFolder()).filePath(QStringLiteral("dates.cqd")));
        ASSERT_TRUE(db);
    }
    void TearDown() override { Clock::reset(); }

    int transactionOn(const char *date)
    {
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Deposit) "
                                              "VALUES (1, ?, 1.0)"),
                               {QString::fromUtf8(date)}, false);
        // The row ID belongs to the latest insert on this connection, so it has to be read before
        // another row is added.
        return int(db->LastRowId());
    }
    // Without an end date a null QVariant is bound, which stores NULL in EndDate.
    int reminderOn(const char *date, const char *endDate = nullptr)
    {
        db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, EndDate) "
                                              "VALUES ('r', ?, ?)"),
                               {QString::fromUtf8(date), endDate ? QVariant(QString::fromUtf8(endDate)) : QVariant()},
                               false);
        return int(db->LastRowId());
    }
    QString transactionDate(int id)
    {
        return scalar(*db, QStringLiteral("SELECT TransactionDate FROM Transactions WHERE ID = ?"), {id}).toString();
    }
    QString reminderColumn(const char *column, int id)
    {
        // A column name cannot be bound as a parameter, so it is put into the SQL text; pass only
        // literal column names. The ID is still bound.
        return scalar(*db, QStringLiteral("SELECT %1 FROM Reminders WHERE ID = ?").arg(QLatin1String(column)), {id})
            .toString();
    }

    // Declared before db, so it is destroyed after it and is still there while the database goes
    // away.
    ScopedScriptedInteraction user;
    std::shared_ptr<AppDatabase> db;
};

} // namespace

TEST(DemoMoveToMonth, KeepsTheDayOrFallsOnTheLastDay)
{
    struct Case
    {
        QDate date;
        int year, month;
        QDate expected;
    };
    // The 31st becomes 30 April, 29 February in the leap year 2024, and 30 April becomes 28
    // February in 2023. Days that exist in the target month stay as they are.
    const Case cases[] = {
        {{2012, 5, 10}, 2024, 3, {2024, 3, 10}},
        {{2012, 5, 31}, 2024, 4, {2024, 4, 30}},
        {{2012, 5, 31}, 2024, 2, {2024, 2, 29}},
        {{2012, 4, 30}, 2023, 2, {2023, 2, 28}},
        {{2012, 4, 1}, 2025, 12, {2025, 12, 1}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DemoFile::MoveToMonth(c.date, c.year, c.month), c.expected) << c.date.toString(Qt::ISODate).toStdString();
}

TEST_F(DemoDates, AprilAndMayMoveToThePreviousAndCurrentMonth)
{
    const int may10 = transactionOn("2012-05-10");
    const int april20 = transactionOn("2012-04-20");
    const int may31 = transactionOn("2012-05-31");
    // The same months in 2011 and 2013, and the first day after May 2012: the shift must match on
    // year and month together.
    const int others[] = {transactionOn("2011-05-10"), transactionOn("2013-04-20"), transactionOn("2012-06-01")};
    const int reminderMay31 = reminderOn("2012-05-31", "2012-05-31");
    const int reminderApril = reminderOn("2012-04-20");

    // With today at 15 March 2024, May 2012 becomes March 2024 and April 2012 becomes February
    // 2024.
    ASSERT_TRUE(DemoFile::ShiftDates(*db, QDate(2024, 3, 15)));
    EXPECT_EQ(transactionDate(may10), QStringLiteral("2024-03-10"));
    EXPECT_EQ(transactionDate(april20), QStringLiteral("2024-02-20"));
    EXPECT_EQ(transactionDate(may31), QStringLiteral("2024-03-31"));
    EXPECT_EQ(transactionDate(others[0]), QStringLiteral("2011-05-10"));
    EXPECT_EQ(transactionDate(others[1]), QStringLiteral("2013-04-20"));
    EXPECT_EQ(transactionDate(others[2]), QStringLiteral("2012-06-01"));
    EXPECT_EQ(reminderColumn("ReminderDate", reminderMay31), QStringLiteral("2024-03-31"));
    // Only ReminderDate moves. The end date keeps its value even though it lies in May 2012, and
    // an April reminder is not moved at all.
    EXPECT_EQ(reminderColumn("EndDate", reminderMay31), QStringLiteral("2012-05-31"));
    EXPECT_EQ(reminderColumn("ReminderDate", reminderApril), QStringLiteral("2012-04-20"));
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(DemoDates, JanuaryTakesDecemberOfTheYearBefore)
{
    const int may = transactionOn("2012-05-31");
    const int april = transactionOn("2012-04-30");
    ASSERT_TRUE(DemoFile::ShiftDates(*db, QDate(2025, 1, 2)));
    EXPECT_EQ(transactionDate(may), QStringLiteral("2025-01-31"));
    // The previous month crosses the year boundary, to December 2024. 30 April becomes the 30th,
    // not the 31st: the day number is kept, not its place at the end of the month.
    EXPECT_EQ(transactionDate(april), QStringLiteral("2024-12-30"));
}

TEST_F(DemoDates, FailedShiftMovesNothing)
{
    const int may = transactionOn("2012-05-10");
    // The trigger below fires per updated row, so the test needs a reminder that the shift really
    // tries to move; one in May 2012 qualifies.
    reminderOn("2012-05-20");
    // The reminders fail after every transaction has been moved.
    db->SqlExecuteFailsafe(QStringLiteral("CREATE TRIGGER NoMove BEFORE UPDATE ON Reminders "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                           false);
    EXPECT_FALSE(DemoFile::ShiftDates(*db, QDate(2024, 3, 15)));
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(transactionDate(may), QStringLiteral("2012-05-10"));
    // RAISE(ABORT) undoes only the failing statement and leaves a surrounding transaction open.
    // ShiftDates itself has to roll back the transactions it had moved, and must not leave that
    // transaction pending.
    EXPECT_FALSE(db->inTransaction());
}

// Starts and ends with reset program state, and fixes today at 15 March 2024 so that the expected
// dates hold whenever the tests run.
class DemoOpening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        Clock::setFixed(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
    }
    void TearDown() override
    {
        Clock::reset();
        App::ResetState();
    }

    ScopedScriptedInteraction user;
};

TEST_F(DemoOpening, FreshPrivateCopyMovedToThePresent)
{
    // A file of the user's own with the demo's name is left alone.
    const QString own = QDir(App::GetDataFolder()).filePath(DemoFile::FileName());
    {
        // The inner scope closes the file, so its bytes are on disk before anything reads or
        // hashes it.
        QFile file(own);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("my own notes");
    }
    // Taken before the opening and compared afterwards, to show that the delivered file was not
    // written to.
    const QByteArray delivered = fileHash(DemoData::ResourcePath());

    std::shared_ptr<AppDatabase> db = DemoFile::OpenDemo(DemoData::ResourcePath(), plainLoad);
    ASSERT_TRUE(db);
    const QFileInfo copy(db->databaseFile());
    EXPECT_EQ(copy.fileName(), DemoFile::FileName());
    EXPECT_NE(copy.absolutePath(), QFileInfo(own).absolutePath());
    // Neither the group nor other users may read the folder that holds the copy.
    EXPECT_EQ(QFile::permissions(copy.absolutePath()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    // ISO dates sort as text in date order, so MIN and MAX give the real first and last day: 1
    // April 2012 became 1 February 2024, and 31 May became 31 March.
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT MIN(TransactionDate) FROM Transactions")).toString(),
              QStringLiteral("2024-02-01"));
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT MAX(TransactionDate) FROM Transactions")).toString(),
              QStringLiteral("2024-03-31"));
    // Equal counts mean that no reminder was left outside the current month.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM Reminders WHERE ReminderDate LIKE '2024-03-%'")),
              count(*db, QStringLiteral("SELECT COUNT(*) FROM Reminders")));
    // A payee picked in the form brings its usual category along, as in a file kept by hand.
    EXPECT_EQ(count(*db, QStringLiteral("SELECT COUNT(*) FROM Payees p WHERE p.LastCategoryID IS NULL AND EXISTS "
                                        "(SELECT 1 FROM Transactions t WHERE t.PayeeID = p.ID AND t.CategoryID IS NOT NULL)")),
              0);

    EXPECT_EQ(fileHash(DemoData::ResourcePath()), delivered);
    EXPECT_EQ(fileHash(own), QCryptographicHash::hash("my own notes", QCryptographicHash::Sha256));
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(user->messages.isEmpty());

    // A second opening starts again from the delivered file, not from the
    // copy that was already moved (and changed).
    db->SqlExecuteFailsafe(QStringLiteral("DELETE FROM Transactions"), true);
    db->close();
    // From July the earliest date must be 1 June 2024. Had the emptied copy been used again, MIN
    // would have found no date.
    Clock::setFixed(QDateTime(QDate(2024, 7, 1), QTime(9, 0)));
    std::shared_ptr<AppDatabase> again = DemoFile::OpenDemo(DemoData::ResourcePath(), plainLoad);
    ASSERT_TRUE(again);
    EXPECT_EQ(scalar(*again, QStringLiteral("SELECT MIN(TransactionDate) FROM Transactions")).toString(),
              QStringLiteral("2024-06-01"));
}

TEST_F(DemoOpening, MissingDemoIsReportedOnce)
{
    int loads = 0;
    auto load = [&loads](const QString &path) {
        ++loads;
        return plainLoad(path);
    };
    EXPECT_FALSE(DemoFile::OpenDemo(QDir(newTestFolder()).filePath(QStringLiteral("none.cqd")), load));
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text,
              QStringLiteral("Error locating demo database. Please contact us at ") + App::WebHost() +
                  QStringLiteral("/support for assistance."));
    // The missing file has to be noticed before the loader is called.
    EXPECT_EQ(loads, 0);
}

TEST_F(DemoOpening, RefusedLoadOrFailedShiftLeavesNothingOpen)
{
    // When the loader returns null, OpenDemo returns null too and adds no message of its own.
    EXPECT_FALSE(DemoFile::OpenDemo(DemoData::ResourcePath(), [](const QString &) { return nullptr; }));
    EXPECT_TRUE(user->messages.isEmpty());

    // A demo whose reminders cannot be moved.
    const QString broken = QDir(newTestFolder()).filePath(QStringLiteral("broken.cqd"));
    ASSERT_TRUE(QFile::copy(DemoData::ResourcePath(), broken));
    // QFile::copy carries the source's permissions over, and these may be read-only; the trigger
    // can only be added to a writable file.
    QFile::setPermissions(broken, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    {
        std::shared_ptr<AppDatabase> db = plainLoad(broken);
        ASSERT_TRUE(db);
        db->SqlExecuteFailsafe(QStringLiteral("CREATE TRIGGER NoMove BEFORE UPDATE ON Reminders "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"),
                               true);
        db->close();
    }
    // Keeps a second reference to the database. Without it, the object could be gone after the
    // failure, and the test could not tell whether OpenDemo had closed the connection.
    std::shared_ptr<AppDatabase> kept;
    EXPECT_FALSE(DemoFile::OpenDemo(broken, [&kept](const QString &path) {
        kept = plainLoad(path);
        return kept;
    }));
    EXPECT_EQ(user->errors.size(), 1);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->isConnected());
    // Reads the copy afresh from disk, to show that the transactions moved before the reminders
    // failed were rolled back there.
    std::shared_ptr<AppDatabase> reread = plainLoad(kept->databaseFile());
    ASSERT_TRUE(reread);
    EXPECT_EQ(count(*reread, QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE TransactionDate LIKE '2024-%'")), 0);
}

// What the delivered demo holds: a household a new user can explore.
TEST(DemoContent, BelievableHouseholdInAprilAndMay2012)
{
    ScopedScriptedInteraction user;
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("content.cqd"));
    ASSERT_TRUE(QFile::copy(DemoData::ResourcePath(), path));
    // The test opens this writable copy, so the delivered file is not touched.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    std::shared_ptr<AppDatabase> db = plainLoad(path);
    ASSERT_TRUE(db);
    AppDatabase &d = *db;

    EXPECT_EQ(count(d, QStringLiteral("SELECT SchemaVersion FROM VantrelCoinquill WHERE ID = 1")), 33);
    const int transactions = count(d, QStringLiteral("SELECT COUNT(*) FROM Transactions"));
    EXPECT_GE(transactions, 250);
    // Matching the total means no transaction lies outside the two months the shift moves. The
    // comparison is on text, so a time after '2012-05-31' would sort past the limit and fail.
    EXPECT_EQ(count(d, QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE TransactionDate >= '2012-04-01' "
                                      "AND TransactionDate <= '2012-05-31'")),
              transactions);
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE TransactionDate LIKE '2012-04-%'")), 100);
    // Splits, transfers (also as split lines) and a transfer at a rate.
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(DISTINCT TransactionID) FROM Splits WHERE TransactionID IS NOT NULL")), 10);
    // CategoryID refers to a row of Accounts; where that row's Type is not 10, the transaction
    // counts as a transfer.
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM Transactions t JOIN Accounts a ON a.ID = t.CategoryID "
                                      "WHERE a.Type <> 10")),
              10);
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM Splits s JOIN Accounts a ON a.ID = s.CategoryID "
                                      "WHERE a.Type <> 10 AND s.TransactionID IS NOT NULL")),
              5);
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE Rate IS NOT NULL AND Rate <> 1")), 1);
    // Several kinds of account in two currencies, one of them closed.
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(DISTINCT Type) FROM Accounts WHERE Type <> 10")), 5);
    EXPECT_EQ(count(d, QStringLiteral("SELECT COUNT(DISTINCT CurrencyID) FROM Accounts WHERE Type <> 10")), 2);
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Type <> 10 AND Closed = '1'")), 1);
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Type = 10")), 40);
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM Payees")), 20);
    // Reminders, none of which records itself, and a budget the overview shows.
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM Reminders")), 5);
    // Only reminders due by the end of May 2012 are looked at; a later one may have AutoRecord
    // set.
    EXPECT_EQ(count(d, QStringLiteral("SELECT COUNT(*) FROM Reminders WHERE AutoRecord = 1 "
                                      "AND ReminderDate <= '2012-05-31'")),
              0);
    // Counts items of the budget that BudgetId names. If that is NULL the comparison matches
    // nothing and the check fails.
    EXPECT_GE(count(d, QStringLiteral("SELECT COUNT(*) FROM BudgetItems WHERE BudgetID = "
                                      "(SELECT BudgetId FROM VantrelCoinquill WHERE ID = 1)")),
              10);
    // Cash never runs below nothing, and every account is reachable by a balance.
    RecordSetPtr rs = d.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Accounts WHERE Type = 2"));
    for (; !rs->eof(); rs->moveNext())
        EXPECT_GE(d.GetAccountBalance(rs->field(QStringLiteral("ID")).integerValue(), false), Money());
}
