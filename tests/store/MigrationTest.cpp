/*
 * Opens files of older versions through AppDatabase and checks that they are brought to the
 * current schema, or left byte for byte alone when they must not change. MigratedFile runs each of
 * its tests for several starting versions: its SetUp writes the sample ledger at that version and
 * opens it, and the test reads the result back with SQL. The tests on MigrationTest write their
 * own files and cover failure, newer files, opening without upgrade and institution details. App
 * and OpeningHooks hold global state, so it is reset before and after each test. A file's bytes
 * are compared only once no open database object holds it.
 */
#include "MigrationFixtures.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/OpeningHooks.h"

#include "support/ScriptedInteraction.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <QDir>

using namespace MigrationFixtures;

// Readable failure output for lists of column names.
void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << list.join(QStringLiteral(", ")).toStdString();
}

namespace {

// Gives the first field of the first row, or an invalid QVariant when the query fails or finds no
// row. An invalid QVariant also reports isNull, so a test that cares whether a row was found has
// to ask isValid.
QVariant scalar(AppDatabase &db, const QString &sql, const sqldb::Params &values = {})
{
    RecordSetPtr rs = db.select(sql, values);
    if (!rs || rs->eof())
        return QVariant();
    return rs->fieldAt(0).value();
}

// Name and declared type of every column, in the file's order.
QStringList columnsOf(AppDatabase &db, const QString &table)
{
    QStringList columns;
    RecordSetPtr rs = db.select(QStringLiteral("PRAGMA table_info(%1)").arg(table));
    for (; rs && !rs->eof(); rs->moveNext())
        columns << rs->field(QStringLiteral("name")).stringValue() + QLatin1Char(' ')
                + rs->field(QStringLiteral("type")).stringValue();
    return columns;
}

QStringList tablesOf(AppDatabase &db)
{
    QStringList tables;
    // Sorted by name so that the lists of two files can be compared directly, whatever order their
    // tables were created in.
    RecordSetPtr rs = db.select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (; rs && !rs->eof(); rs->moveNext())
        tables << rs->field(QStringLiteral("name")).stringValue();
    return tables;
}

// Gives each test a fresh folder and path, clean global state and a scripted user that collects
// error windows. It writes no file itself.
class MigrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::ResetState();
        OpeningHooks::Reset();
        // The hook keeps a pointer to this test object, so TearDown has to remove it before the
        // object goes away.
        OpeningHooks::SetCurrencyNotice([this](AppDatabase &) { ++noticesShown; });
        path = QDir(newTestFolder()).filePath(QStringLiteral("Old Finances.cqd"));
    }
    void TearDown() override
    {
        OpeningHooks::Reset();
        App::ResetState();
    }

    // Returns null when the file is refused or its migration fails; the reason is then found in
    // user->errors.
    std::shared_ptr<AppDatabase> open(bool noUpgrade = false)
    {
        return AppDatabase::LoadDatabase(path, nullptr, noUpgrade);
    }

    ScopedScriptedInteraction user;
    QString path;
    // Counts calls of the currency notice since SetUp; the tests expect one for a migration from
    // before version 4 and none otherwise.
    int noticesShown = 0;
};

// A sample file already migrated by the time the test body starts. The parameter is the version
// the file had before.
class MigratedFile : public MigrationTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        // Must come first, since it sets the path that the next line writes to.
        MigrationTest::SetUp();
        writeFile(path, GetParam(), sampleLedger(GetParam()));
        db = open();
        // A fatal failure in SetUp keeps the test body from running, so the tests can use db
        // without checking it.
        ASSERT_TRUE(db);
        ASSERT_TRUE(user->errors.isEmpty()) << user->errors.first().message.toStdString();
    }

    QVariant value(const QString &table, const QString &column, int id)
    {
        // Table and column are pasted into the text, the id is bound. The result is invalid when
        // no row has that id.
        return scalar(*db, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(column, table), {id});
    }
    int version() const { return GetParam(); }

    std::shared_ptr<AppDatabase> db;
};

TEST_P(MigratedFile, EndsAtTheCurrentVersionWithTheTablesAndColumnsOfANewFile)
{
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT SchemaVersion FROM VantrelCoinquill WHERE ID = 1")).toInt(), 33);

    const QString newPath = QDir(newTestFolder(QStringLiteral("new"))).filePath(QStringLiteral("New.cqd"));
    // A new file serves as the model, so the test follows the schema the program creates instead
    // of repeating it.
    std::shared_ptr<AppDatabase> fresh = AppDatabase::CreateNewDatabase(newPath);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(tablesOf(*db), tablesOf(*fresh));

    for (const QString &table : tablesOf(*fresh)) {
        QStringList migrated = columnsOf(*db, table);
        QStringList created = columnsOf(*fresh, table);
        if (table == QLatin1String("Transactions")) {
            // Left in place from before statuses existed; nothing reads them.
            for (const char *old : {"Cleared BOOLEAN", "Reconciled BOOLEAN", "Reconciled2 BOOLEAN"})
                EXPECT_TRUE(migrated.removeOne(QString::fromLatin1(old))) << old;
        }
        // Sorted because a migrated file has its added columns at the end, while a new file is
        // free to place them elsewhere. The order is checked separately below.
        migrated.sort();
        created.sort();
        EXPECT_EQ(migrated, created) << table.toStdString();
    }

    // Added columns stand at the end of their tables, in the order they came.
    for (const auto &[table, definitions] : tablesAt(33)) {
        QStringList columns;
        for (const QString &definition : definitions) // "ID INTEGER PRIMARY KEY" is listed as "ID INTEGER"
            columns << definition.section(QLatin1Char(' '), 0, 1);
        EXPECT_EQ(columnsOf(*db, table), columns) << table.toStdString();
    }
    // SavedReports is not in the fixture's list, so the sample files start without it; its order
    // is compared with the new file's instead.
    EXPECT_EQ(columnsOf(*db, QStringLiteral("SavedReports")), columnsOf(*fresh, QStringLiteral("SavedReports")));
}

// Status belongs to the transaction's own account and Status2 to the other side. In the cases 0 is
// uncleared, 1 cleared and 2 reconciled.
TEST_P(MigratedFile, StatusesComeFromTheOldClearedAndReconciledFlags)
{
    struct Case
    {
        int id;
        int status;
        int status2;
    };
    // Reconciliation flags arrived only at version 4: a version-1 transfer was
    // at most cleared.
    const bool knewReconciled = version() >= 4;
    // The reconciled transfer is 2 on both sides even from version 4, which has no Reconciled2
    // yet, so the other side must follow Reconciled. The reconciled expense has no other account:
    // its second status stays at 1, from Cleared alone. From version 1 both end as 1 and 1,
    // because their Reconciled values were never written. Cleared NULL counts as 0.
    const Case cases[] = {
        {ReconciledTransferId, knewReconciled ? 2 : 1, knewReconciled ? 2 : 1},
        {ClearedTransferId, 1, 1},
        {UnclearedId, 0, 0},
        {ZeroAmountsId, 0, 0},
        {ReconciledExpenseId, knewReconciled ? 2 : 1, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(value(QStringLiteral("Transactions"), QStringLiteral("Status"), c.id), QVariant(c.status)) << c.id;
        EXPECT_EQ(value(QStringLiteral("Transactions"), QStringLiteral("Status2"), c.id), QVariant(c.status2)) << c.id;
    }
    // A split line follows its transaction; a reminder's line starts uncleared.
    EXPECT_EQ(value(QStringLiteral("Splits"), QStringLiteral("Status"), 1), QVariant(knewReconciled ? 2 : 1));
    EXPECT_EQ(value(QStringLiteral("Splits"), QStringLiteral("Status"), 2), QVariant(0));
}

TEST_P(MigratedFile, OnlineAccountsGetTheirNumbersTypeAndApplicationCode)
{
    const QString accounts = QStringLiteral("Accounts");
    if (version() >= 13) {
        // A version 13 file has OfxUser but not OfxAccountNumber, so the number must be made from
        // LastFourDigits: "12-34 56" becomes "123456", without dash and space. Later files hold it
        // already and must keep it.
        EXPECT_EQ(value(accounts, QStringLiteral("OfxAccountNumber"), CheckingId), QVariant(QStringLiteral("123456")));
        EXPECT_EQ(value(accounts, QStringLiteral("OfxRoutingNumber"), CheckingId),
                  QVariant(QStringLiteral("021000021")));
        EXPECT_EQ(value(accounts, QStringLiteral("OfxBankAccountType"), CheckingId),
                  QVariant(QStringLiteral("CHECKING")));
        EXPECT_EQ(value(accounts, QStringLiteral("OfxAppCode"), CheckingId), QVariant(QStringLiteral("QWIN;1900")));
        EXPECT_EQ(value(accounts, QStringLiteral("OfxLastDate"), CheckingId),
                  QVariant(QStringLiteral("1990-01-01 00:00:00")));
    }
    // No online user (empty, or none at all before version 13), or a category:
    // left alone.
    for (int id : {int(SavingsId), int(GroceriesId), version() < 13 ? int(CheckingId) : int(SavingsId)}) {
        // From version 13 on the list above names Savings twice, which only repeats the same
        // check. Groceries has an online user in the sample, so it stays empty only if categories
        // are passed over.
        for (const char *column : {"OfxAccountNumber", "OfxRoutingNumber", "OfxBankAccountType", "OfxAppCode"})
            EXPECT_TRUE(value(accounts, QString::fromLatin1(column), id).isNull()) << id << column;
    }
}

// Versions before 25 have no such column, so the step derives it: 1 for bank and cash accounts, 0
// for the credit card and NULL for a category. Files from 25 on already hold these values and must
// keep them.
TEST_P(MigratedFile, CashFlowFlagFollowsTheAccountKind)
{
    const QString accounts = QStringLiteral("Accounts");
    const QString column = QStringLiteral("IncludeInCashFlow");
    EXPECT_EQ(value(accounts, column, CheckingId), QVariant(1));
    EXPECT_EQ(value(accounts, column, SavingsId), QVariant(1));
    EXPECT_EQ(value(accounts, column, CardId), QVariant(0));
    EXPECT_EQ(value(accounts, column, CashId), QVariant(1));
    EXPECT_TRUE(value(accounts, column, GroceriesId).isNull());
}

TEST_P(MigratedFile, ZeroIdsAmountsAndEmptyTextsBecomeNull)
{
    const QString transactions = QStringLiteral("Transactions");
    // Both sides zero: the deposit goes first, so the withdrawal stays 0.
    EXPECT_TRUE(value(transactions, QStringLiteral("Deposit"), ZeroAmountsId).isNull());
    EXPECT_EQ(value(transactions, QStringLiteral("Withdrawal"), ZeroAmountsId).toDouble(), 0.0);
    // Needed beside the line above, because a NULL read as a double gives 0.0 as well.
    EXPECT_FALSE(value(transactions, QStringLiteral("Withdrawal"), ZeroAmountsId).isNull());
    EXPECT_TRUE(value(transactions, QStringLiteral("CategoryID"), ZeroAmountsId).isNull());
    EXPECT_TRUE(value(transactions, QStringLiteral("Rate"), ZeroAmountsId).isNull());
    // Real amounts pass through the clean-up untouched.
    EXPECT_EQ(value(transactions, QStringLiteral("Withdrawal"), ReconciledTransferId), QVariant(100.0));

    EXPECT_TRUE(value(QStringLiteral("Accounts"), QStringLiteral("ParentCategoryID"), GroceriesId).isNull());
    EXPECT_TRUE(value(QStringLiteral("Splits"), QStringLiteral("Rate"), 1).isNull());
    EXPECT_TRUE(value(QStringLiteral("Splits"), QStringLiteral("Deposit"), 2).isNull());
    for (const char *column : {"Deposit", "EndDate", "Repeat", "CategoryID"})
        EXPECT_TRUE(value(QStringLiteral("Reminders"), QString::fromLatin1(column), 1).isNull()) << column;
    EXPECT_EQ(value(QStringLiteral("Reminders"), QStringLiteral("Withdrawal"), 1), QVariant(500.0));
}

TEST_P(MigratedFile, TheFirstBudgetBecomesTheChosenOne)
{
    const QVariant chosen = scalar(*db, QStringLiteral("SELECT BudgetId FROM VantrelCoinquill WHERE ID = 1"));
    // The sample has budgets 5 and 7, with 7 stored first, and the step takes 5. At version 32 the
    // metadata row was written without a BudgetId, and that NULL must not be filled in.
    if (version() < 31)
        EXPECT_EQ(chosen, QVariant(LowestBudgetId));
    else
        EXPECT_TRUE(chosen.isNull()); // a file past that step keeps its own choice
}

TEST_P(MigratedFile, CurrenciesAreListedOnceWithOneBase)
{
    // No row may come back, and scalar turns that into an invalid value. This catches a step that
    // adds a currency the file already lists.
    EXPECT_FALSE(scalar(*db, QStringLiteral("SELECT Code FROM Currencies GROUP BY Code HAVING count(*) > 1")).isValid());
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT count(*) FROM Currencies WHERE BaseCurrency = '1'")).toInt(), 1);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT count(*) FROM Currencies WHERE Code = 'VEB'")).toInt(), 0);
    EXPECT_EQ(scalar(*db, QStringLiteral("SELECT count(*) FROM Currencies WHERE Code = 'VEF'")).toInt(), 1);
    // Version 1 has no currencies and version 4 has the sample's four, where CLP stands with 0
    // decimals and no prefix. Both must end with the fuller list and with CLP at 2 decimals and
    // its prefix, so an existing row is brought up to date and not just skipped.
    if (version() < 5) {
        EXPECT_EQ(scalar(*db, QStringLiteral("SELECT count(*) FROM Currencies WHERE Code = 'SEK'")).toInt(), 1);
        EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Decimals FROM Currencies WHERE Code = 'CLP'")).toInt(), 2);
        EXPECT_EQ(scalar(*db, QStringLiteral("SELECT Prefix FROM Currencies WHERE Code = 'CLP'")).toString(),
                  QStringLiteral("Ch$"));
        EXPECT_EQ(scalar(*db, QStringLiteral("SELECT count(*) FROM Currencies WHERE Code = 'OMR'")).toInt(), 1);
    }
    // Opening the file also sets this global from the base currency, here the dollar with 2
    // decimals.
    EXPECT_EQ(App::BaseDecimalPlaces, 2);
    EXPECT_EQ(noticesShown, version() < 4 ? 1 : 0);
}

TEST_P(MigratedFile, ColumnsAddedWithoutConversionAreNullInOldRows)
{
    if (version() < 8) {
        EXPECT_TRUE(value(QStringLiteral("Accounts"), QStringLiteral("Closed"), CheckingId).isNull());
        EXPECT_TRUE(value(QStringLiteral("Reminders"), QStringLiteral("AutoRecord"), 1).isNull());
        // NumberItems is the exception among these: the step that adds it also fills it.
        EXPECT_FALSE(scalar(*db, QStringLiteral("SELECT NumberItems FROM VantrelCoinquill")).toString().isEmpty());
    }
    // The sample never sets TaxRelated, so this holds for version 32 too, where the column exists
    // before the migration.
    EXPECT_TRUE(value(QStringLiteral("Accounts"), QStringLiteral("TaxRelated"), CheckingId).isNull());
}

// The versions sit at turning points: 1 is the oldest, 4 has currencies and Reconciled, 13 the
// online columns, 25 the cash flow flag and the renamed code, and 32 has only the last step ahead
// of it.
INSTANTIATE_TEST_SUITE_P(FromOlderVersions, MigratedFile, ::testing::Values(1, 4, 13, 25, 32),
                         [](const ::testing::TestParamInfo<int> &info) {
                             // GoogleTest allows only letters, digits and underscores in this
                             // name; it ends the test's full name, as in Version13.
                             return "Version" + std::to_string(info.param);
                         });

TEST_F(MigrationTest, AStepFailingLateLeavesTheFileByteForByteAsItWas)
{
    // A column that the last-but-one step adds exists already: every step up
    // to there has run (the currency notice included) when it fails.
    OpeningHooks::SetCurrencyNotice([this](AppDatabase &db) {
        // The hook also writes to the database halfway through the migration, so the byte
        // comparison below covers its change as well as those of the steps.
        ++noticesShown;
        db.SqlExecuteFailsafe(QStringLiteral("UPDATE Accounts SET CurrencyID = 1"), false);
    });
    // UnbudgetedExpenses normally arrives at version 32. SQLite refuses to add a column twice, so
    // that step fails after all those before it.
    writeFile(path, 1, sampleLedger(1), {QStringLiteral("ALTER TABLE Budgets ADD COLUMN UnbudgetedExpenses DOUBLE")});
    const QByteArray before = fileBytes(path);

    EXPECT_FALSE(open());

    // Proves that the migration got past the currency step and did not fail early, which would
    // make the comparison of bytes say little.
    EXPECT_EQ(noticesShown, 1);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors.first().location, QStringLiteral("SqlExecuteFailsafe"));
    // The window names the table; the failing statement is in the error report.
    EXPECT_TRUE(user->errors.first().message.endsWith(QStringLiteral("\nTable: Budgets")))
        << user->errors.first().message.toStdString();
    EXPECT_TRUE(user->errors.first().report.contains(
        QStringLiteral("ALTER TABLE Budgets ADD COLUMN UnbudgetedExpenses DOUBLE")));
    EXPECT_EQ(fileBytes(path), before);
    // SQLite keeps its rollback journal under this name while a transaction is open; one left
    // behind would mean that it was never ended.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
}

TEST_F(MigrationTest, AFileOfANewerVersionIsRefusedAndLeftAlone)
{
    // Version 34 is one above the supported 33. The file has the newest tables and just the
    // metadata row, so its version number is the only thing to object to.
    writeFile(path, 34, {});
    const QByteArray before = fileBytes(path);

    EXPECT_FALSE(open());

    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors.first().location, QStringLiteral("LoadDB"));
    EXPECT_EQ(user->errors.first().message,
              QStringLiteral("The specified file cannot be opened because its schema version appears to be newer "
                             "than the schema version supported by your copy of Coinquill.\n\n"
                             "File's Version:  34 - Supported Version:  33"));
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(MigrationTest, OpeningWithoutUpgradeKeepsTheOldVersionAndBytes)
{
    // Version 1 has every step ahead of it and 32 only the last, and neither may run.
    for (int version : {1, 32}) {
        writeFile(path, version, sampleLedger(version));
        const QByteArray before = fileBytes(path);
        {
            // The inner block ends the database object before the bytes are read again.
            std::shared_ptr<AppDatabase> db = open(true);
            ASSERT_TRUE(db) << version;
            EXPECT_EQ(scalar(*db, QStringLiteral("SELECT SchemaVersion FROM VantrelCoinquill")).toInt(), version);
        }
        EXPECT_TRUE(user->errors.isEmpty()) << version;
        EXPECT_EQ(fileBytes(path), before) << version;
        // The next round creates its file under the same path and has to find it free.
        QFile::remove(path);
    }
    // Upgrading the version 1 file would have shown the notice once.
    EXPECT_EQ(noticesShown, 0);
}

TEST_F(MigrationTest, ACurrentFileOpensAsItIsWithItsBaseCurrencyDecimals)
{
    {
        std::shared_ptr<AppDatabase> fresh = AppDatabase::CreateNewDatabase(path);
        ASSERT_TRUE(fresh);
        // The comparison gives 1 for JPY and 0 for every other row, so a single statement moves
        // the base currency and leaves exactly one.
        fresh->SqlExecuteFailsafe(QStringLiteral("UPDATE Currencies SET BaseCurrency = (Code = 'JPY')"), true);
        // Makes sure that the new base differs from the dollar's 2 decimals; otherwise the check
        // after reopening could pass without the value being read.
        ASSERT_EQ(scalar(*fresh, QStringLiteral("SELECT Decimals FROM Currencies WHERE Code = 'JPY'")).toInt(), 0);
    }
    const QByteArray before = fileBytes(path);

    std::shared_ptr<AppDatabase> db = open();

    ASSERT_TRUE(db);
    EXPECT_EQ(App::BaseDecimalPlaces, 0);
    EXPECT_EQ(noticesShown, 0);
    EXPECT_TRUE(user->errors.isEmpty());
    // Lets go of the database before the file is compared.
    db.reset();
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(MigrationTest, InstitutionDetailsComeFromTheInstitutionListWhenItIsThere)
{
    // Starts at version 26 because the institution columns arrive at 27. The three added accounts
    // link to entries 42, 43 and 44: an ordinary institution, the test server and one that the
    // list does not have. It removes the file of the first round, since the test runs twice on one
    // path.
    auto givenFileWithLinkedAccounts = [this] {
        QFile::remove(path);
        std::vector<Row> rows = sampleLedger(26);
        rows.push_back({QStringLiteral("Accounts"),
                        {{"ID", 20}, {"Name", "Broker"}, {"Type", 6}, {"OfxUser", "bob"}, {"OfxInstitutionDbId", 42}}});
        rows.push_back({QStringLiteral("Accounts"),
                        {{"ID", 21}, {"Name", "Test bank"}, {"Type", 0}, {"OfxUser", "bob"}, {"OfxInstitutionDbId", 43}}});
        rows.push_back({QStringLiteral("Accounts"),
                        {{"ID", 22}, {"Name", "Gone bank"}, {"Type", 0}, {"OfxUser", "bob"}, {"OfxInstitutionDbId", 44}}});
        writeFile(path, 26, rows);
    };
    auto column = [](AppDatabase &db, const char *name, int id) {
        return scalar(db, QStringLiteral("SELECT %1 FROM Accounts WHERE ID = ?").arg(QString::fromLatin1(name)), {id});
    };

    // Not connected: the walk does nothing and the migration goes on.
    givenFileWithLinkedAccounts();
    {
        std::shared_ptr<AppDatabase> db = open();
        ASSERT_TRUE(db);
        EXPECT_TRUE(column(*db, "OfxBankUrl", 20).isNull());
    }

    givenFileWithLinkedAccounts();
    // The institution list, with the test server's entry, and no row 44.
    const QString fiPath = QDir(newTestFolder(QStringLiteral("fi"))).filePath(QStringLiteral("institutions.dat"));
    auto fi = std::make_shared<sqldb::Database>();
    fi->setDatabaseFile(fiPath);
    ASSERT_TRUE(fi->createDatabaseFile());
    ASSERT_TRUE(fi->execute(QStringLiteral("CREATE TABLE Institutions (name TEXT, fi_org TEXT, fi_id TEXT, "
                                           "fi_broker_id TEXT, fi_url TEXT)")));
    // The rowids are given explicitly because the accounts' OfxInstitutionDbId refers to them.
    ASSERT_TRUE(fi->execute(QStringLiteral("INSERT INTO Institutions (rowid, name, fi_org, fi_id, fi_broker_id, fi_url) "
                                           "VALUES (42, 'Broker', 'BRK', '1234', 'broker.example', "
                                           "'https://ofx.broker.example/ofx'), (43, 'Test', 'TST', '9', '', "
                                           "'https://ofx.testserver.example/bank')")));
    App::OfxFiDb = fi;
    // The first value is a piece of the address that marks an institution as the test server, the
    // second the address to store in its place. Entry 43 contains that piece, entry 42 does not.
    OpeningHooks::SetOfxTestServer({"testserver.example", "https://ofx.testserver.example/test.ofxgp"});
    std::shared_ptr<AppDatabase> db = open();
    ASSERT_TRUE(db);

    // The list has one address per institution, and it goes into all four columns. Account 22
    // keeps NULL because its entry 44 is not found, and that does not stop the migration.
    for (const char *url : {"OfxBankUrl", "OfxCreditCardUrl", "OfxInvestmentUrl", "OfxBillPayUrl"}) {
        EXPECT_EQ(column(*db, url, 20).toString(), QStringLiteral("https://ofx.broker.example/ofx")) << url;
        EXPECT_EQ(column(*db, url, 21).toString(), QStringLiteral("https://ofx.testserver.example/test.ofxgp")) << url;
        EXPECT_TRUE(column(*db, url, 22).isNull()) << url;
    }
    EXPECT_EQ(column(*db, "OfxFiOrg", 20).toString(), QStringLiteral("BRK"));
    EXPECT_EQ(column(*db, "OfxFiId", 20).toString(), QStringLiteral("1234"));
    EXPECT_EQ(column(*db, "OfxFiBrokerId", 20).toString(), QStringLiteral("broker.example"));
}

} // namespace
