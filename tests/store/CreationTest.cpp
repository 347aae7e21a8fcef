/*
 * Checks what a newly made data file holds and how creation behaves when it cannot finish. The
 * fixture tests start from a finished file and read it back through db: its schema, metadata row,
 * seeded currencies and type codes. The CreateNewDatabase tests instead prepare a path that makes
 * the call fail, then compare the errors collected by the scripted interaction with what is left
 * on disk. That interaction has to exist before the call, since it is where the error is looked up
 * afterwards.
 */
#include "StoreFixture.h"

#include "store/DatabaseException.h"
#include "core/MainFileTypes.h"

#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using CreatedFile = NewDataFile;

TEST_F(CreatedFile, HoldsTheThirteenTablesAndOnlyIndexesBesideThem)
{
    // sqlite_master is the schema as SQLite itself keeps it. In a file nobody has altered since,
    // rowid follows the order of creation, so the comparison below covers order as well as names.
    RecordSetPtr rs = db->SqlSelectFailsafe(
        QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY rowid"));
    QStringList tables;
    while (!rs->eof()) {
        const QString type = rs->field(QStringLiteral("type")).stringValue();
        // Indexes pass without being counted. A view or trigger fails here, with its name in the
        // message.
        if (type == QLatin1String("table"))
            tables << rs->field(QStringLiteral("name")).stringValue();
        else
            EXPECT_EQ(type, QStringLiteral("index")) << rs->field(QStringLiteral("name")).stringValue().toStdString();
        rs->moveNext();
    }
    // The whole list is compared, so an extra table fails too, even one SQLite adds by itself,
    // such as sqlite_sequence for an AUTOINCREMENT key.
    EXPECT_EQ(tables, (QStringList{"VantrelCoinquill", "Accounts", "Transactions", "Reminders", "Splits", "Budgets",
                                   "BudgetItems", "Payees", "Currencies", "ImportFilters", "ReportTemplates",
                                   "Investments", "SavedReports"}));

    // Stored statement text is what migration and outside tools compare against.
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'Splits'")).toString(),
              QStringLiteral("CREATE TABLE Splits (ID INTEGER PRIMARY KEY,TransactionID INTEGER,ReminderID INTEGER,"
                             "CategoryID INTEGER,Withdrawal DOUBLE,Deposit DOUBLE,Memo VARCHAR,Rate DOUBLE,"
                             "Status INTEGER)"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'VantrelCoinquill'")).toString(),
              QStringLiteral("CREATE TABLE VantrelCoinquill (ID INTEGER PRIMARY KEY,SchemaVersion INTEGER,"
                             "OriginalFilename VARCHAR,Notes VARCHAR,BudgetId INTEGER,NumberItems VARCHAR)"));
    auto columns = [&](const char *table) {
        QStringList result;
        RecordSetPtr info = db->SqlSelectFailsafe(QStringLiteral("PRAGMA table_info(%1)").arg(QLatin1String(table)));
        for (; !info->eof(); info->moveNext())
            result << info->field(QStringLiteral("name")).stringValue() + QLatin1Char(' ') +
                          info->field(QStringLiteral("type")).stringValue();
        return result;
    };
    EXPECT_EQ(columns("Accounts").size(), 30);
    EXPECT_EQ(columns("Transactions").size(), 20);
    EXPECT_EQ(columns("Reminders").size(), 27);
    EXPECT_TRUE(columns("Investments").contains(QStringLiteral("CurrencyID VARCHAR")));

    // Indexes may run again on every open without complaint.
    db->CreateIndexesFailsafe(true);
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(CreatedFile, HasItsMetadataRowCurrenciesAndPresetsButNoRecords)
{
    RecordSetPtr meta = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM VantrelCoinquill"));
    // Stops the test if there is no row, as the field reads below would mean nothing.
    ASSERT_FALSE(meta->eof());
    EXPECT_EQ(meta->field(QStringLiteral("ID")).integerValue(), 1);
    EXPECT_EQ(meta->field(QStringLiteral("SchemaVersion")).integerValue(), 33);
    // Qt treats a null and an empty QString as equal, so comparing the value cannot tell NULL from
    // empty text. The isNull checks do: this column holds text, while BudgetId and Notes hold
    // NULL.
    EXPECT_FALSE(meta->field(QStringLiteral("OriginalFilename")).isNull());
    EXPECT_EQ(meta->field(QStringLiteral("OriginalFilename")).stringValue(), QString());
    EXPECT_TRUE(meta->field(QStringLiteral("BudgetId")).isNull());
    EXPECT_TRUE(meta->field(QStringLiteral("Notes")).isNull());
    EXPECT_EQ(meta->field(QStringLiteral("NumberItems")).stringValue(),
              QStringLiteral("ATM\nDebit\nDeposit\nTransfer\nEFT\n"));
    // Stepping past the first row must reach the end, so a second metadata row fails.
    meta->moveNext();
    EXPECT_TRUE(meta->eof());

    // Categories are stored in Accounts as well, so a zero there also shows that creation adds
    // none.
    for (const char *table : {"Accounts", "Transactions", "Payees", "Splits", "Reminders", "ReportTemplates"})
        EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table))).toInt(), 0) << table;
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Currencies")).toInt(), 73);
}

TEST_F(CreatedFile, CarriesTheDataFileTypeAndCreatorCodes)
{
    // The codes are optional: a file system without extended attributes keeps none.
    const QString probe = path + QStringLiteral(".probe");
    // The probe lies beside the data file, so the attempt to write codes to it tells whether this
    // file system keeps them.
    QFile file(probe);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    if (!MainFileTypes::VantrelCoinquillBackup()->writeTypeAndCreator(probe))
        GTEST_SKIP() << "no extended attributes here";
    // The test writes no codes to path itself, so these come from creation.
    EXPECT_EQ(FileType::readCreator(path), QStringLiteral("VCQ1"));
    EXPECT_EQ(FileType::readType(path), QStringLiteral("VCQD"));
    // Backups carry their codes under the same attribute names.
    EXPECT_EQ(FileType::readType(probe), QStringLiteral("VCQB"));
}

TEST_F(CreatedFile, InvestmentCurrencyIdReadsBackAsTheSameNumber)
{
    // The column is declared VARCHAR, which gives it text affinity: the bound 15 is stored as '15'
    // and the getter has to turn it back into a number.
    exec(QStringLiteral("INSERT INTO Investments (Name, CurrencyID) VALUES ('Fund', ?)"), {15});
    EXPECT_EQ(db->GetInvestmentCurrencyId(static_cast<int>(db->LastRowId())), 15);
}

TEST(CreateNewDatabase, AFileThatCannotBeMadeIsReportedAndWhatWasThereStays)
{
    ScopedScriptedInteraction user;
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("taken.cqd"));
    // mkpath makes taken.cqd itself a folder with another one inside, so no file can be opened
    // under that name.
    QDir().mkpath(QDir(path).filePath(QStringLiteral("inside")));
    EXPECT_FALSE(AppDatabase::CreateNewDatabase(path));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors.first().location, QStringLiteral("CreateNewDatabase"));
    // Just the start is compared, which leaves the detail after the line break free to vary.
    EXPECT_TRUE(user->errors.first().message.startsWith(QStringLiteral("Error creating database file:\n")));
    EXPECT_TRUE(QFileInfo::exists(QDir(path).filePath(QStringLiteral("inside"))));
}

TEST(CreateNewDatabase, RefusesToCreateOverAnExistingFile)
{
    ScopedScriptedInteraction user;
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("existing.cqd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    // Closing puts the bytes on disk before the call looks at the path. The same QFile is opened
    // again below to read them back.
    file.close();

    EXPECT_FALSE(AppDatabase::CreateNewDatabase(path));
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors.first().location, QStringLiteral("CreateNewDatabase"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("keep me"));
}

TEST(CreateNewDatabase, AFailingStepInsideTheTransactionRemovesTheHalfMadeFile)
{
    ScopedScriptedInteraction user;
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("new.cqd"));
    // The engine makes the file when it opens it, but with its journal name
    // taken by a folder the first write fails inside the transaction.
    const QString journal = path + QStringLiteral("-journal");
    QDir().mkpath(journal);
    EXPECT_FALSE(AppDatabase::CreateNewDatabase(path));
    ASSERT_FALSE(user->errors.isEmpty());
    // The location is the statement helper and not CreateNewDatabase, which shows that opening
    // worked and a later statement failed. The number of errors is left open.
    EXPECT_EQ(user->errors.first().location, QStringLiteral("SqlExecuteFailsafe"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(journal).isDir()); // not ours to remove
}
