/*
 * Exercises sqldb::Database against real files: typed fields, error state, the GROUPSUM aggregate,
 * transactions, edits through a record set, and encryption. Most tests start from a
 * GivenPeopleTable, which creates the file and one table, and then work through the connection it
 * owns. A failing call returns false or a null record set, and its code and message are checked
 * before the next call on that connection, since a later success clears them. The encryption tests
 * open one file through several connections in turn and also look at it from outside, with
 * command-line tools where these are installed.
 */
#include "platform/sql/SqlDatabase.h"

#include "core/Money.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <sqlite3.h>

namespace {

// Tests that open one file several times keep the returned path in a variable instead of calling
// this again, because every call asks newTestFolder() for a folder.
QString givenPath(const QString &name = QStringLiteral("data.cqd"))
{
    return QDir(newTestFolder()).filePath(name);
}

// Setup failures are recorded with EXPECT, as the ASSERT macros return from the function and
// cannot be used in a constructor. A test therefore goes on after a failed setup, and the first
// message printed is the one to read.
struct GivenPeopleTable
{
    explicit GivenPeopleTable(const QString &path)
    {
        db.setDatabaseFile(path);
        EXPECT_TRUE(db.createDatabaseFile()) << db.errorMessage().toStdString();
        EXPECT_TRUE(db.execute(QStringLiteral(
            "CREATE TABLE People (ID INTEGER PRIMARY KEY, Name TEXT, Amount DOUBLE, Born DATE, Active BOOLEAN)")));
    }
    // Record sets are declared after this owner in the tests, so they are destroyed before the
    // connection they read from.
    sqldb::Database db;
};

} // namespace

TEST(SqlDatabase, InsertSelectAndReadEveryKindOfField)
{
    GivenPeopleTable given(givenPath());
    sqldb::DatabaseRecord rec;
    // A single quote would end an SQL text literal and a double quote an identifier, so this name
    // survives only if insertRecord() escapes or binds it.
    rec.setText(QStringLiteral("Name"), QStringLiteral("O'Brien \"Bob\""));
    // The amount goes in as Money and is read back as a floating-point number, hence the
    // comparison with a tolerance further down.
    rec.setColumn(QStringLiteral("Amount"), QVariant::fromValue(Money::fromString(QStringLiteral("12.34"))));
    rec.setDate(QStringLiteral("Born"), QDate(2012, 5, 7));
    rec.setBoolean(QStringLiteral("Active"), true);
    ASSERT_TRUE(given.db.insertRecord(QStringLiteral("People"), rec));
    EXPECT_EQ(given.db.lastRowId(), 1);

    auto rs = given.db.select(QStringLiteral("SELECT * FROM People WHERE Name = ?"),
                              {QStringLiteral("O'Brien \"Bob\"")});
    ASSERT_TRUE(rs);
    ASSERT_FALSE(rs->eof());
    // The column was created as "Name": looking it up as "name" shows that field names match
    // without regard to case.
    EXPECT_EQ(rs->field(QStringLiteral("name")).stringValue(), QStringLiteral("O'Brien \"Bob\""));
    EXPECT_DOUBLE_EQ(rs->field(QStringLiteral("Amount")).doubleValue(), 12.34);
    EXPECT_EQ(rs->field(QStringLiteral("Born")).dateValue(), QDate(2012, 5, 7));
    EXPECT_TRUE(rs->field(QStringLiteral("Active")).booleanValue());
    EXPECT_EQ(rs->field(QStringLiteral("ID")).integerValue(), 1);
    // An unknown column gives a null field, not a failure, so a misspelt name reads just like a
    // NULL.
    EXPECT_TRUE(rs->field(QStringLiteral("NoSuchColumn")).isNull());
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
}

TEST(SqlDatabase, NullsReadAsEmptyValuesOfTheirType)
{
    GivenPeopleTable given(givenPath());
    // Columns left out of the INSERT are NULL too, which covers the number, date and boolean reads
    // below with one row.
    ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO People (Name) VALUES (NULL)")));
    auto rs = given.db.select(QStringLiteral("SELECT * FROM People"));
    ASSERT_TRUE(rs && !rs->eof());
    const auto amount = rs->field(QStringLiteral("Amount"));
    // integerValue() gives 0 for NULL as well as for a stored 0, so isNull() is what tells them
    // apart.
    EXPECT_TRUE(amount.isNull());
    EXPECT_EQ(amount.integerValue(), 0);
    EXPECT_EQ(amount.doubleValue(), 0.0);
    EXPECT_EQ(rs->field(QStringLiteral("Name")).stringValue(), QString());
    EXPECT_FALSE(rs->field(QStringLiteral("Active")).booleanValue());
    EXPECT_FALSE(rs->field(QStringLiteral("Born")).dateValue().isValid());
}

TEST(SqlDatabase, SelectWithNoRowsIsAnEmptyRecordSet)
{
    GivenPeopleTable given(givenPath());
    auto rs = given.db.select(QStringLiteral("SELECT * FROM People WHERE ID = ?"), {42});
    ASSERT_TRUE(rs);
    // No rows is a success: the pointer is set and eof() is true at once. A null pointer means the
    // statement failed, so callers have to tell the two apart.
    EXPECT_TRUE(rs->eof());
    EXPECT_FALSE(given.db.error());
    EXPECT_EQ(rs->recordCount(), 0);
}

TEST(SqlDatabase, FailuresLeaveCodeAndMessage)
{
    GivenPeopleTable given(givenPath());
    EXPECT_FALSE(given.db.execute(QStringLiteral("INSERT INTO Nowhere VALUES (1)")));
    EXPECT_TRUE(given.db.error());
    // SQLITE_ERROR is the engine's general code and does not say what went wrong; the missing
    // table is named only in the message.
    EXPECT_EQ(given.db.errorCode(), SQLITE_ERROR);
    EXPECT_TRUE(given.db.errorMessage().contains(QStringLiteral("Nowhere")));

    // One placeholder and no values: the count is checked, and the query is refused instead of
    // running with the placeholder left NULL.
    EXPECT_EQ(given.db.select(QStringLiteral("SELECT * FROM People WHERE ID = ?"), {}), nullptr);
    EXPECT_EQ(given.db.errorCode(), SQLITE_RANGE);

    // The next call that succeeds clears the error state.
    EXPECT_TRUE(given.db.execute(QStringLiteral("DELETE FROM People")));
    EXPECT_FALSE(given.db.error());
}

// GROUPSUM returns text of the form key:sum, joined by semicolons in ascending key order; a second
// amount adds its sum after a comma. In the third case key 7 gets 10 - 25 + 1 = -14 from Amount
// and 3 + 2 = 5 from Other, its NULL being skipped, which gives 7:-14,5.
TEST(SqlDatabase, GroupSumAddsAmountsByKeyInOnePass)
{
    GivenPeopleTable given(givenPath());
    ASSERT_TRUE(
        given.db.execute(QStringLiteral("CREATE TABLE Moves (Account INTEGER, Amount INTEGER, Other INTEGER)")));
    const struct
    {
        const char *rows; // VALUES of Moves, or empty for none
        // An invalid QVariant stands for a NULL result, expected when no row has both a key and an
        // amount.
        QVariant expected;
        // With two amounts one non-null value is enough for the key to appear, and the other sum
        // reads 0: the row (4, NULL, 6) gives 4:0,6 here but NULL in the form with one amount.
        QVariant expectedOfBoth; // GROUPSUM(Account, Amount, Other)
    } cases[] = {
        {"", QVariant(), QVariant()},
        {"(NULL, 5, 5), (3, NULL, NULL)", QVariant(), QVariant()},
        {"(7, 10, NULL), (-2, 4, 1), (7, -25, 3), (30, 0, 0), (7, 1, 2)", QStringLiteral("-2:4;7:-14;30:0"),
         QStringLiteral("-2:4,1;7:-14,5;30:0,0")},
        {"(4, NULL, 6)", QVariant(), QStringLiteral("4:0,6")},
        {"(1, 9223372036854775807, 0), (2, -9223372036854775807, 0), (1, -1, 0)",
         QStringLiteral("1:9223372036854775806;2:-9223372036854775807"),
         QStringLiteral("1:9223372036854775806,0;2:-9223372036854775807,0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        // Emptied before each case so that sums do not carry over; the last case's rows stay for
        // the overflow check after the loop.
        ASSERT_TRUE(given.db.execute(QStringLiteral("DELETE FROM Moves")));
        // VALUES with nothing after it is a syntax error, so the case without rows skips the
        // INSERT.
        if (*c.rows) {
            ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO Moves VALUES %1").arg(QLatin1String(c.rows))));
        }
        auto rs = given.db.select(
            QStringLiteral("SELECT GROUPSUM(Account, Amount), GROUPSUM(Account, Amount, Other) FROM Moves"));
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->fieldAt(0).value(), c.expected);
        EXPECT_EQ(rs->fieldAt(1).value(), c.expectedOfBoth);
    }

    // A sum beyond 64 bits fails the statement rather than wrapping round.
    ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO Moves VALUES (1, 5, 0)")));
    // Key 1 already totals 9223372036854775806 from the last case, and 5 more passes
    // 9223372036854775807, the largest signed 64-bit value.
    EXPECT_EQ(given.db.select(QStringLiteral("SELECT GROUPSUM(Account, Amount) FROM Moves")), nullptr);
    EXPECT_NE(given.db.errorMessage().indexOf(QStringLiteral("overflow")), -1) << given.db.errorMessage().toStdString();
    EXPECT_EQ(given.db.select(QStringLiteral("SELECT GROUPSUM(Account) FROM Moves")), nullptr);
}

TEST(SqlDatabase, CommitAndRollbackWithoutTransactionAreHarmless)
{
    GivenPeopleTable given(givenPath());
    EXPECT_FALSE(given.db.inTransaction());
    // SQLite itself reports an error for COMMIT or ROLLBACK when no transaction is open; these
    // methods return true instead, so callers need not check first.
    EXPECT_TRUE(given.db.commit());
    EXPECT_TRUE(given.db.rollback());

    ASSERT_TRUE(given.db.execute(QStringLiteral("BEGIN TRANSACTION")));
    ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO People (Name) VALUES (?)"), {QStringLiteral("x")}));
    // The transaction was begun with plain SQL, so inTransaction() has to notice it without a
    // method of its own having started it.
    EXPECT_TRUE(given.db.inTransaction());
    ASSERT_TRUE(given.db.rollback());
    auto rs = given.db.select(QStringLiteral("SELECT count(*) AS n FROM People"));
    EXPECT_EQ(rs->field(QStringLiteral("n")).integerValue(), 0);
}

TEST(SqlDatabase, EditUpdateAndDeleteTheCurrentRow)
{
    GivenPeopleTable given(givenPath());
    for (const char *name : {"Ann", "Ben", "Cy"})
        ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO People (Name) VALUES (?)"),
                                     {QString::fromLatin1(name)}));
    {
        // The record set stands on its first row, Ann, as soon as it is returned, so one
        // moveNext() reaches Ben. ID is selected because edit() needs it to find the row.
        auto rs = given.db.select(QStringLiteral("SELECT ID, Name FROM People ORDER BY ID"));
        ASSERT_TRUE(rs);
        rs->moveNext(); // Ben
        ASSERT_TRUE(rs->edit());
        // The apostrophe checks that update() escapes or binds the new value, as insertRecord()
        // must.
        rs->setField(QStringLiteral("Name"), QStringLiteral("Benjamin's"));
        ASSERT_TRUE(rs->update());
        rs->moveNext(); // Cy
        ASSERT_TRUE(rs->deleteRecord());
    }
    auto rs = given.db.select(QStringLiteral("SELECT Name FROM People ORDER BY ID"));
    QStringList names;
    for (; !rs->eof(); rs->moveNext())
        names << rs->field(QStringLiteral("Name")).stringValue();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("Benjamin's")}));

    // Without the ID column there is nothing to edit by.
    auto noId = given.db.select(QStringLiteral("SELECT Name FROM People"));
    EXPECT_FALSE(noId->edit());
    EXPECT_TRUE(given.db.error());
}

TEST(SqlDatabase, ConnectReportsMissingAndDamagedFiles)
{
    sqldb::Database missing;
    missing.setDatabaseFile(givenPath(QStringLiteral("absent.cqd")));
    EXPECT_FALSE(missing.connect());
    EXPECT_EQ(missing.errorCode(), SQLITE_CANTOPEN);
    // connect() opens existing files only; a mistyped path must not leave a new empty database
    // behind, as createDatabaseFile() would.
    EXPECT_FALSE(QFile::exists(missing.databaseFile()));

    const QString junk = givenPath(QStringLiteral("junk.cqd"));
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Closing writes out the buffered bytes before SQLite opens the file.
    file.close();
    sqldb::Database damaged;
    damaged.setDatabaseFile(junk);
    // Opening a file in SQLite does not yet read it, so bad content shows up here only because
    // connect() also reads from the database.
    EXPECT_FALSE(damaged.connect());
    EXPECT_EQ(damaged.errorCode(), SQLITE_NOTADB);
}

namespace {

// Runs a command-line tool on a file and returns what it printed, or a null
// string when the tool is not installed.
QString runTool(const QString &tool, const QStringList &args, int *exitCode)
{
    const QString program = QStandardPaths::findExecutable(tool);
    // The caller's exit code is left untouched in this case, so it means something only after the
    // returned string was found not to be null.
    if (program.isEmpty())
        return QString();
    QProcess process;
    process.start(program, args);
    // Gives the tool an end of input, so that one waiting for commands ends by itself instead of
    // using up the 30 seconds below.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    *exitCode = process.exitCode();
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

} // namespace

// Each connection lives in its own block, so it is closed before the next one, or a command-line
// tool, opens the same path.
TEST(SqlDatabase, EncryptionCycleOnARealFile)
{
    const QString path = givenPath();
    {
        GivenPeopleTable given(path);
        ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO People (Name) VALUES ('kept')")));
        ASSERT_TRUE(given.db.encrypt("s3cret pass"));
        // encrypt() leaves the connection open and usable, so the caller neither reconnects nor
        // sets the key again.
        EXPECT_TRUE(given.db.isConnected());
        auto rs = given.db.select(QStringLiteral("SELECT Name FROM People"));
        ASSERT_TRUE(rs && !rs->eof());
        EXPECT_EQ(rs->field(QStringLiteral("Name")).stringValue(), QStringLiteral("kept"));
    }
    EXPECT_FALSE(sqldb::hasPlainSqliteHeader(path));
    {
        sqldb::Database noKey;
        noKey.setDatabaseFile(path);
        EXPECT_FALSE(noKey.connect());
        EXPECT_EQ(noKey.errorCode(), SQLITE_NOTADB);
        EXPECT_TRUE(noKey.errorMessage().contains(QStringLiteral("not a database")));

        sqldb::Database wrongKey;
        wrongKey.setDatabaseFile(path);
        wrongKey.setEncryptionKey("wrong");
        EXPECT_FALSE(wrongKey.connect());
        // A wrong key, a missing key and a file of junk all give the same code, so the code alone
        // cannot tell a user which it was.
        EXPECT_EQ(wrongKey.errorCode(), SQLITE_NOTADB);
    }
    int code = -1;
    const QString plainTool = runTool(QStringLiteral("sqlite3"), {path, QStringLiteral(".tables")}, &code);
    if (!plainTool.isNull()) {
        EXPECT_NE(code, 0) << "the plain sqlite3 tool read an encrypted file";
    }
    {
        sqldb::Database withKey;
        withKey.setDatabaseFile(path);
        withKey.setEncryptionKey("s3cret pass");
        ASSERT_TRUE(withKey.connect()) << withKey.errorMessage().toStdString();
        auto rs = withKey.select(QStringLiteral("SELECT Name FROM People"));
        ASSERT_TRUE(rs && !rs->eof());
        EXPECT_EQ(rs->field(QStringLiteral("Name")).stringValue(), QStringLiteral("kept"));
        ASSERT_TRUE(withKey.decrypt()) << withKey.errorMessage().toStdString();
    }
    EXPECT_TRUE(sqldb::hasPlainSqliteHeader(path));
    const QString tables = runTool(QStringLiteral("sqlite3"), {path, QStringLiteral("SELECT Name FROM People;")}, &code);
    if (!tables.isNull()) {
        EXPECT_EQ(code, 0);
        EXPECT_EQ(tables.trimmed(), QStringLiteral("kept"));
    }
    // No working copies are left beside the file.
    EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(SqlDatabase, ChangingTheKeyKeepsTheData)
{
    const QString path = givenPath();
    GivenPeopleTable given(path);
    ASSERT_TRUE(given.db.execute(QStringLiteral("INSERT INTO People (Name) VALUES ('row')")));
    ASSERT_TRUE(given.db.encrypt("first"));
    // Called on a file that is already encrypted, encrypt() replaces the key; the open connection
    // needs no reminder of the first one.
    ASSERT_TRUE(given.db.encrypt("second"));
    given.db.close();

    sqldb::Database old;
    old.setDatabaseFile(path);
    old.setEncryptionKey("first");
    EXPECT_FALSE(old.connect());

    sqldb::Database current;
    current.setDatabaseFile(path);
    current.setEncryptionKey("second");
    ASSERT_TRUE(current.connect());
    auto rs = current.select(QStringLiteral("SELECT count(*) AS n FROM People"));
    EXPECT_EQ(rs->field(QStringLiteral("n")).integerValue(), 1);

    // The sqlcipher tool reads the file with the key.
    int code = -1;
    const QString out = runTool(QStringLiteral("sqlcipher"),
                                {path, QStringLiteral("PRAGMA key = 'second'; SELECT Name FROM People;")}, &code);
    if (!out.isNull()) {
        EXPECT_TRUE(out.contains(QStringLiteral("row"))) << out.toStdString();
    }
}

TEST(SqlDatabase, EncryptRefusedInsideATransaction)
{
    GivenPeopleTable given(givenPath());
    ASSERT_TRUE(given.db.execute(QStringLiteral("BEGIN TRANSACTION")));
    EXPECT_FALSE(given.db.encrypt("key"));
    EXPECT_TRUE(given.db.error());
    // The refusal must leave no encrypted content behind: a plain header, an absent file and an
    // empty one are all accepted.
    EXPECT_TRUE(sqldb::hasPlainSqliteHeader(given.db.databaseFile()) || !QFile::exists(given.db.databaseFile())
                || QFileInfo(given.db.databaseFile()).size() == 0);
}
