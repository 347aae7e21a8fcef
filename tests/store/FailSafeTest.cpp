/*
 * Runs the database wrappers against a file in a new test folder and compares what the user is
 * shown with what the caller catches. The fixture's scripted interaction collects the reported
 * errors, and a failing call must both add one there and throw a DatabaseException. Failures come
 * from bad SQL, a record set without its ID, an unknown column and a nested begin; the remaining
 * fixture tests cover calls that succeed. The last test builds the exception directly from a
 * database on which nothing has failed.
 */
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

class FailSafe : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the Payees
    // table.
    void SetUp() override
    {
        db.setDatabaseFile(QDir(newTestFolder()).filePath(QStringLiteral("data.cqd")));
        ASSERT_TRUE(db.createDatabaseFile());
        db.SqlExecuteFailsafe(QStringLiteral("CREATE TABLE Payees (ID INTEGER PRIMARY KEY, Name TEXT)"), true);
    }

    int payeeCount()
    {
        // An aggregate without GROUP BY yields one row even for an empty table, so the field is
        // read without an eof() check.
        auto rs = db.SqlSelectFailsafe(QStringLiteral("SELECT count(*) AS n FROM Payees"));
        return rs->field(QStringLiteral("n")).integerValue();
    }

    // The engine's own words for the last failure, shown as they come: their
    // wording changes between its releases, so a test only asks that there
    // are some, on one line.
    QString engineWords()
    {
        const QString words = db.errorMessage();
        // EXPECT and not ASSERT: the fatal macros return without a value and do not compile in a
        // function that returns a QString.
        EXPECT_FALSE(words.trimmed().isEmpty());
        EXPECT_FALSE(words.contains(QLatin1Char('\n'))) << words.toStdString();
        return words;
    }

    // Declared before the database, so it is built first and destroyed last: the script is still
    // in place while the database's destructor runs.
    ScopedScriptedInteraction user;
    AppDatabase db;
};

} // namespace

TEST_F(FailSafe, FailingExecuteShowsOneErrorAndThrowsWithTheStatement)
{
    const QString bad = QStringLiteral("UPDATE Nowhere SET Name = ?");
    db.BeginTransactionFailsafe();
    // Left uncommitted on purpose: this row is what the rollback at the end has to undo.
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"), {QStringLiteral("A")}, false);
    try {
        db.SqlExecuteFailsafe(bad, {QStringLiteral("x")}, true);
        FAIL() << "no exception";
    } catch (const DatabaseException &e) {
        ASSERT_EQ(user->errors.size(), 1);
        const auto &shown = user->errors.first();
        // Taken before the rollback and the count, since further statements on the same connection
        // could replace the last error.
        const QString engine = engineWords();
        // The window names the table; only the report holds the statement.
        EXPECT_EQ(shown.message, QStringLiteral("Error executing SQL:\n") + engine + QStringLiteral("\nTable: Nowhere"));
        EXPECT_TRUE(shown.report.endsWith(QStringLiteral("\nSQL:  ") + bad)) << shown.report.toStdString();
        EXPECT_EQ(shown.location, QStringLiteral("SqlExecuteFailsafe"));
        EXPECT_EQ(shown.code, 1);
        // The exception carries the statement that the window leaves out: number, colon, the
        // engine's words, then the SQL on a second line indented by three spaces.
        EXPECT_EQ(e.Message, QStringLiteral("1: ") + engine + QStringLiteral("\n   ") + bad);
        EXPECT_EQ(e.ErrorNumber, 1);
        EXPECT_EQ(e.typeName(), QStringLiteral("DatabaseException"));
    }
    // Nothing was committed: the transaction is still open and rolls back whole.
    EXPECT_TRUE(db.inTransaction());
    db.RollbackTransactionFailsafe();
    // A count of 1 would mean that the failing call, although asked to commit, had committed the
    // earlier insert before it threw.
    EXPECT_EQ(payeeCount(), 0);
}

TEST_F(FailSafe, SingleChangeWithCommitOutsideATransactionIsStored)
{
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"), {QStringLiteral("A")}, true);
    sqldb::DatabaseRecord rec;
    rec.setText(QStringLiteral("Name"), QStringLiteral("B"));
    db.InsertRecordFailsafe(QStringLiteral("Payees"), rec, true);
    // SQLite numbers an INTEGER PRIMARY KEY from 1 in an empty table, so A gets 1 and B gets 2.
    // This also shows that the record insert sets the same last row id as plain SQL.
    EXPECT_EQ(db.LastRowId(), 2);
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(payeeCount(), 2);
}

TEST_F(FailSafe, SelectWithNoRowsShowsNothing)
{
    auto rs = db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Payees WHERE Name = ?"), {QStringLiteral("none")});
    // No match gives a record set already at its end, not a null pointer, so callers test eof().
    // The check is fatal because the next line dereferences it.
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->eof());
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(FailSafe, FailingSelectReportsHeadMessageAndStatement)
{
    const QString bad = QStringLiteral("SELECT Nothing FROM Payees");
    // EXPECT_THROW swallows the exception, so the checks below concern only what the user was
    // shown.
    EXPECT_THROW(db.SqlSelectFailsafe(bad), DatabaseException);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors.first().message,
              QStringLiteral("Error selecting record(s):\n") + engineWords() + QStringLiteral("\nTable: Payees"));
    EXPECT_FALSE(user->errors.first().errorText.contains(bad));
    EXPECT_TRUE(user->errors.first().report.endsWith(QStringLiteral("\nSQL:  ") + bad));
    EXPECT_EQ(user->errors.first().location, QStringLiteral("SqlSelectFailsafe"));
}

TEST_F(FailSafe, TextWithQuotesRoundTripsExactly)
{
    const QStringList names{QStringLiteral("O'Hara's"), QStringLiteral("\"Quoted\" ''twice''"),
                            QStringLiteral("semi; DROP TABLE Payees; --"), QStringLiteral("Zoë & Ålborg")};
    // The helper's result goes in as a bound value and the stored text must equal the original
    // name. A helper that doubled quotes for use inside SQL text would therefore fail here.
    for (const QString &name : names)
        db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"),
                              {DataHelpers::MakeTextDbFriendly(name)}, true);
    for (const QString &name : names) {
        auto rs = db.SqlSelectFailsafe(QStringLiteral("SELECT Name FROM Payees WHERE Name = ?"),
                                       {DataHelpers::MakeTextDbFriendly(name)});
        ASSERT_FALSE(rs->eof()) << name.toStdString();
        EXPECT_EQ(rs->field(QStringLiteral("Name")).stringValue(), name);
    }
    // Four names, four rows: the text holding DROP TABLE was stored as data and no insert was lost
    // or repeated.
    EXPECT_EQ(payeeCount(), names.size());
}

namespace {
struct RecordFailure
{
    const char *name;
    // Gives the three helpers one signature, as EditFailsafe takes no commit flag while the other
    // two do.
    std::function<void(AppDatabase &, sqldb::RecordSet &)> step;
    QString head;
    QString location;
};
} // namespace

TEST_F(FailSafe, FailingRecordStepsReportWithoutStatement)
{
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES ('A')"), true);
    const std::vector<RecordFailure> cases = {
        {"edit", [](AppDatabase &d, sqldb::RecordSet &rs) { DataHelpers::EditFailsafe(rs, d); },
         QStringLiteral("Error editing record:"), QStringLiteral("EditFailsafe")},
        {"update", [](AppDatabase &d, sqldb::RecordSet &rs) { DataHelpers::UpdateFailsafe(rs, d, true); },
         QStringLiteral("Error updating record:"), QStringLiteral("UpdateFailsafe")},
        {"delete", [](AppDatabase &d, sqldb::RecordSet &rs) { DataHelpers::DeleteRecordFailsafe(rs, d, true); },
         QStringLiteral("Error deleting record:"), QStringLiteral("DeleteRecord")},
    };
    for (const auto &c : cases) {
        // The list lasts for the whole test, so without this the second case would find two errors
        // where one is expected.
        user->errors.clear();
        // A record set without its ID column cannot be changed.
        auto rs = db.SqlSelectFailsafe(QStringLiteral("SELECT Name FROM Payees"));
        try {
            c.step(db, *rs);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const DatabaseException &e) {
            // A statement would follow a line break in Message, so a single line shows that none
            // was attached.
            EXPECT_FALSE(e.Message.contains(QLatin1Char('\n'))) << c.name;
            ASSERT_EQ(user->errors.size(), 1) << c.name;
            EXPECT_TRUE(user->errors.first().message.startsWith(c.head + QLatin1Char('\n'))) << c.name;
            EXPECT_EQ(user->errors.first().location, c.location) << c.name;
        }
    }

    // An insert starts from a record and not from a record set, so it does not fit the table of
    // cases above.
    sqldb::DatabaseRecord rec;
    rec.setText(QStringLiteral("NoSuchColumn"), QStringLiteral("x"));
    user->errors.clear();
    try {
        db.InsertRecordFailsafe(QStringLiteral("Payees"), rec, true);
        ADD_FAILURE() << "insert: no exception";
    } catch (const DatabaseException &e) {
        EXPECT_EQ(e.Message, QStringLiteral("1: table Payees has no column named NoSuchColumn"));
        ASSERT_EQ(user->errors.size(), 1);
        EXPECT_EQ(user->errors.first().message,
                  QStringLiteral("Error inserting record:\ntable Payees has no column named NoSuchColumn"));
        EXPECT_EQ(user->errors.first().location, QStringLiteral("InsertRecordFailsafe"));
    }
}

TEST_F(FailSafe, EditAndUpdateThroughTheWrappers)
{
    db.SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Old')"), true);
    // ID is selected although only Name changes: the update needs it to find the row, as the
    // failing cases above show.
    auto rs = db.SqlSelectFailsafe(QStringLiteral("SELECT ID, Name FROM Payees"));
    DataHelpers::EditFailsafe(*rs, db);
    rs->setField(QStringLiteral("Name"), QStringLiteral("New"));
    DataHelpers::UpdateFailsafe(*rs, db, true);
    // Read through a new select, since the edited record set could show the new value without it
    // having been stored.
    auto check = db.SqlSelectFailsafe(QStringLiteral("SELECT Name FROM Payees"));
    EXPECT_EQ(check->field(QStringLiteral("Name")).stringValue(), QStringLiteral("New"));
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(FailSafe, FailingBeginReachesTheCallersRollback)
{
    db.BeginTransactionFailsafe();
    bool rolledBack = false;
    try {
        db.BeginTransactionFailsafe(); // a transaction cannot start inside another
        // Not reached: the begin above throws first, and the handler then rolls back the outer
        // transaction, which is still open.
        db.CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        db.RollbackTransactionFailsafe();
        rolledBack = true;
    }
    EXPECT_TRUE(rolledBack);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors.first().message.startsWith(QStringLiteral("Error beginning transaction:\n")));
    EXPECT_EQ(user->errors.first().location, QStringLiteral("BeginTransactionFailsafe"));
    EXPECT_FALSE(db.inTransaction());
}

TEST(DatabaseExceptionMessage, UnknownErrorWhenTheEngineReportsNone)
{
    sqldb::Database clean;
    const DatabaseException withStatement(clean, QStringLiteral("SELECT 1"));
    // With error number 0 the "0: " prefix is left out as well.
    EXPECT_EQ(withStatement.Message, QStringLiteral("Unknown error\n   SELECT 1"));
    EXPECT_EQ(withStatement.ErrorNumber, 0);
    const DatabaseException bare(clean, QString());
    // Without a statement, the line break and indent go too.
    EXPECT_EQ(bare.Message, QStringLiteral("Unknown error"));
}
