/*
 * Builds data files as they stood at a chosen schema version, and the sample rows that go into
 * them. One table of columns, each with the version that brought it, drives everything: tablesAt
 * filters it into table definitions, and writeFile creates those tables and drops the row values
 * that have no column yet. sampleLedger can therefore describe its rows once with the columns of
 * many versions. It takes the version only to adjust values that a later program would already
 * have stored differently. A test passes the same version to sampleLedger and writeFile, or the
 * values and the columns will not belong together.
 */
#include "MigrationFixtures.h"

#include "platform/sql/SqlDatabase.h"

#include <QFile>

#include <gtest/gtest.h>

namespace MigrationFixtures {

namespace {

// One column of the schema. A new column belongs at the end of its table's block in the list
// below, because the migration tests compare that order with the order in the migrated file.
struct Column
{
    const char *table;
    // Name and declared type, pasted unchanged into CREATE TABLE. The name must come first and be
    // followed by a single space, since nameOf cuts there.
    const char *definition;
    // The first version that has the column, that version included: a column with 8 is missing at
    // 7 and present at 8.
    int since;
};

// Every column the file has held, in the order of appearance per table, with
// the version that brought it. Tables that arrived whole start at that version.
const Column kColumns[] = {
    {"VantrelCoinquill", "ID INTEGER PRIMARY KEY", 1},
    {"VantrelCoinquill", "SchemaVersion INTEGER", 1},
    {"VantrelCoinquill", "OriginalFilename VARCHAR", 1},
    {"VantrelCoinquill", "Notes VARCHAR", 3},
    {"VantrelCoinquill", "NumberItems VARCHAR", 8},
    {"VantrelCoinquill", "BudgetId INTEGER", 31},

    {"Accounts", "ID INTEGER PRIMARY KEY", 1},
    {"Accounts", "Name VARCHAR", 1},
    {"Accounts", "Type INTEGER", 1},
    {"Accounts", "LastFourDigits VARCHAR", 1},
    {"Accounts", "InitialBalance DOUBLE", 1},
    {"Accounts", "Notes VARCHAR", 1},
    {"Accounts", "ParentCategoryID INTEGER", 1},
    {"Accounts", "Expense BOOLEAN", 1},
    {"Accounts", "LastTransactionDate DATE", 1},
    {"Accounts", "CurrencyID INTEGER", 4},
    {"Accounts", "Closed BOOLEAN", 8},
    {"Accounts", "RoutingNumber VARCHAR", 13},
    {"Accounts", "OfxUser VARCHAR", 13},
    {"Accounts", "OfxPassword VARCHAR", 13},
    {"Accounts", "OfxInstitutionDbId INTEGER", 13},
    {"Accounts", "OfxLastDate DATE", 13},
    {"Accounts", "Interest DOUBLE", 13},
    {"Accounts", "OfxAccountNumber VARCHAR", 14},
    {"Accounts", "OfxRoutingNumber VARCHAR", 14},
    {"Accounts", "OfxBankAccountType VARCHAR", 15},
    {"Accounts", "OfxAppCode VARCHAR", 21},
    {"Accounts", "IncludeInCashFlow BOOLEAN", 25},
    {"Accounts", "OfxBankUrl VARCHAR", 27},
    {"Accounts", "OfxCreditCardUrl VARCHAR", 27},
    {"Accounts", "OfxInvestmentUrl VARCHAR", 27},
    {"Accounts", "OfxBillPayUrl VARCHAR", 27},
    {"Accounts", "OfxFiOrg VARCHAR", 27},
    {"Accounts", "OfxFiId VARCHAR", 27},
    {"Accounts", "OfxFiBrokerId VARCHAR", 27},
    {"Accounts", "TaxRelated BOOLEAN", 31},

    {"Transactions", "ID INTEGER PRIMARY KEY", 1},
    {"Transactions", "AccountID INTEGER", 1},
    {"Transactions", "TransactionDate DATE", 1},
    {"Transactions", "Number VARCHAR", 1},
    {"Transactions", "PayeeID INTEGER", 1},
    {"Transactions", "CategoryID INTEGER", 1},
    {"Transactions", "Withdrawal DOUBLE", 1},
    {"Transactions", "Deposit DOUBLE", 1},
    {"Transactions", "Memo VARCHAR", 1},
    {"Transactions", "Cleared BOOLEAN", 1},
    {"Transactions", "Rate DOUBLE", 4},
    {"Transactions", "Reconciled BOOLEAN", 4},
    {"Transactions", "FiTId VARCHAR", 10},
    {"Transactions", "Reconciled2 BOOLEAN", 14},
    {"Transactions", "InvestmentTransaction BOOLEAN", 19},
    {"Transactions", "InvestmentID INTEGER", 19},
    {"Transactions", "InvestmentAction INTEGER", 19},
    {"Transactions", "InvestmentQuantity DOUBLE", 19},
    {"Transactions", "InvestmentPrice DOUBLE", 19},
    {"Transactions", "InvestmentDividend DOUBLE", 19},
    {"Transactions", "InvestmentFee DOUBLE", 19},
    {"Transactions", "Status INTEGER", 26},
    {"Transactions", "Status2 INTEGER", 26},

    {"Reminders", "ID INTEGER PRIMARY KEY", 1},
    {"Reminders", "Description VARCHAR", 1},
    {"Reminders", "ReminderDate DATE", 1},
    {"Reminders", "TransactionReminder BOOLEAN", 1},
    {"Reminders", "AccountID INTEGER", 1},
    {"Reminders", "PayeeID INTEGER", 1},
    {"Reminders", "CategoryID INTEGER", 1},
    {"Reminders", "Withdrawal DOUBLE", 1},
    {"Reminders", "Deposit DOUBLE", 1},
    {"Reminders", "Memo VARCHAR", 1},
    {"Reminders", "Repeat VARCHAR", 1},
    {"Reminders", "EndDate DATE", 1},
    {"Reminders", "AutoRecord BOOLEAN", 8},
    {"Reminders", "Number VARCHAR", 9},
    {"Reminders", "NoRecord BOOLEAN", 12},
    {"Reminders", "OfxPayeeName VARCHAR", 29},
    {"Reminders", "OfxPayeeAddress1 VARCHAR", 29},
    {"Reminders", "OfxPayeeAddress2 VARCHAR", 29},
    {"Reminders", "OfxPayeeAddress3 VARCHAR", 29},
    {"Reminders", "OfxPayeeCity VARCHAR", 29},
    {"Reminders", "OfxPayeeState VARCHAR", 29},
    {"Reminders", "OfxPayeePostalCode VARCHAR", 29},
    {"Reminders", "OfxPayeeCountry VARCHAR", 29},
    {"Reminders", "OfxPayeePhone VARCHAR", 29},
    {"Reminders", "OfxPayeeAccountNumber VARCHAR", 29},
    {"Reminders", "OfxPayeeListId VARCHAR", 30},
    {"Reminders", "OfxPaymentMemo VARCHAR", 30},

    {"Splits", "ID INTEGER PRIMARY KEY", 1},
    {"Splits", "TransactionID INTEGER", 1},
    {"Splits", "ReminderID INTEGER", 1},
    {"Splits", "CategoryID INTEGER", 1},
    {"Splits", "Withdrawal DOUBLE", 1},
    {"Splits", "Deposit DOUBLE", 1},
    {"Splits", "Memo VARCHAR", 2},
    {"Splits", "Rate DOUBLE", 4},
    {"Splits", "Status INTEGER", 26},

    {"Budgets", "ID INTEGER PRIMARY KEY", 1},
    {"Budgets", "Name VARCHAR", 1},
    {"Budgets", "Notes VARCHAR", 1},
    {"Budgets", "UnbudgetedExpenses DOUBLE", 32},

    {"BudgetItems", "ID INTEGER PRIMARY KEY", 1},
    {"BudgetItems", "BudgetID INTEGER", 1},
    {"BudgetItems", "CategoryID INTEGER", 1},
    {"BudgetItems", "Period VARCHAR", 1},
    {"BudgetItems", "Amount DOUBLE", 1},

    {"Payees", "ID INTEGER PRIMARY KEY", 1},
    {"Payees", "Name VARCHAR", 1},
    {"Payees", "Notes VARCHAR", 1},
    {"Payees", "LastCategoryID INTEGER", 1},
    {"Payees", "AccountNumber VARCHAR", 3},
    {"Payees", "Phone VARCHAR", 3},
    {"Payees", "Website VARCHAR", 3},
    {"Payees", "Address VARCHAR", 13},
    {"Payees", "Username VARCHAR", 13},
    {"Payees", "Password VARCHAR", 13},

    {"Currencies", "ID INTEGER PRIMARY KEY", 4},
    {"Currencies", "Name VARCHAR", 4},
    {"Currencies", "Code VARCHAR", 4},
    {"Currencies", "Prefix VARCHAR", 4},
    {"Currencies", "Suffix VARCHAR", 4},
    {"Currencies", "Decimals INTEGER", 4},
    {"Currencies", "Rate DOUBLE", 4},
    {"Currencies", "BaseCurrency BOOLEAN", 4},

    {"ImportFilters", "ID INTEGER PRIMARY KEY", 5},
    {"ImportFilters", "SearchText VARCHAR", 5},
    {"ImportFilters", "CategoryID INTEGER", 5},
    {"ImportFilters", "PayeeID INTEGER", 5},

    {"ReportTemplates", "ID INTEGER PRIMARY KEY", 14},
    {"ReportTemplates", "Name VARCHAR", 14},
    {"ReportTemplates", "StartDate DATE", 14},
    {"ReportTemplates", "EndDate DATE", 14},
    {"ReportTemplates", "CategoryIds VARCHAR", 14},
    {"ReportTemplates", "PayeeIds VARCHAR", 14},
    {"ReportTemplates", "AccountIds VARCHAR", 14},
    {"ReportTemplates", "NumberFilter VARCHAR", 14},
    {"ReportTemplates", "IncludeTransfers BOOLEAN", 14},
    {"ReportTemplates", "IncludeSubcategories BOOLEAN", 14},
    {"ReportTemplates", "BudgetId INTEGER", 14},
    {"ReportTemplates", "ReportTitle VARCHAR", 16},

    {"Investments", "ID INTEGER PRIMARY KEY", 19},
    {"Investments", "Name VARCHAR", 19},
    {"Investments", "Symbol VARCHAR", 19},
    {"Investments", "CurrencyID VARCHAR", 19},
    {"Investments", "Notes VARCHAR", 19},
    {"Investments", "Price DOUBLE", 19},
    {"Investments", "PriceDate DATE", 19},
    {"Investments", "PriceHistory VARCHAR", 19},
};

// Takes the text before the first space, so "ID INTEGER PRIMARY KEY" gives "ID".
QString nameOf(const QString &definition)
{
    return definition.section(QLatin1Char(' '), 0, 0);
}

} // namespace

// Walks the column list once and keeps what had appeared by then. At version 4, for example,
// Accounts ends with CurrencyID (since 4) and lacks Closed (since 8), Currencies is there in full,
// and ImportFilters (since 5) does not show up at all.
std::vector<std::pair<QString, QStringList>> tablesAt(int version)
{
    std::vector<std::pair<QString, QStringList>> tables;
    for (const Column &c : kColumns) {
        if (c.since > version)
            continue;
        const QString table = QString::fromLatin1(c.table);
        // A new entry starts when the table name differs from the last one kept, so all columns of
        // a table must stand together in the list. A table split into two blocks would come out
        // twice, and the second CREATE TABLE would fail.
        if (tables.empty() || tables.back().first != table)
            tables.emplace_back(table, QStringList());
        // Reached only with at least one entry, since the check above adds one when the list is
        // empty.
        tables.back().second << QString::fromLatin1(c.definition);
    }
    return tables;
}

// Creates the tables first, then stores the rows, then runs the extra statements, all in one
// transaction. The ASSERT macros return from this function alone and need it to return void. A
// caller goes on after a failure here unless it checks for one, though the test is already marked
// as failed.
void writeFile(const QString &path, int version, const std::vector<Row> &rows, const QStringList &extraStatements)
{
    sqldb::Database db;
    db.setDatabaseFile(path);
    ASSERT_TRUE(db.createDatabaseFile()) << db.errorMessage().toStdString();
    // One transaction around everything, so a write that stops at a failed ASSERT has committed
    // none of its tables or rows.
    ASSERT_TRUE(db.execute(QStringLiteral("BEGIN")));
    std::vector<std::pair<QString, QStringList>> tables = tablesAt(version);
    for (const auto &[table, definitions] : tables) {
        // SQL cannot bind table names or column definitions as parameters, so they are pasted into
        // the text. They come from the constant list above.
        ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, definitions.join(QLatin1Char(',')))))
            << db.errorMessage().toStdString();
    }
    // Gives the bare column names of a table at this version, or an empty list when the file does
    // not have the table. It refers to the local tables list, so it is valid only inside this
    // function.
    auto columnsOf = [&tables](const QString &table) {
        QStringList names;
        for (const auto &[name, definitions] : tables) {
            if (name == table) {
                for (const QString &d : definitions)
                    names << nameOf(d);
            }
        }
        return names;
    };

    std::vector<Row> all = rows;
    // The metadata row goes in front and through the same filter as the others: NumberItems exists
    // from version 8, so a version 4 file gets the row without it. BudgetId is not given and stays
    // NULL, which the test of the chosen budget relies on for files past version 31.
    all.insert(all.begin(), Row{QStringLiteral("VantrelCoinquill"),
                                {{QStringLiteral("ID"), 1},
                                 {QStringLiteral("SchemaVersion"), version},
                                 {QStringLiteral("OriginalFilename"), QString()},
                                 {QStringLiteral("NumberItems"), QStringLiteral("ATM\nEFT")}}});
    for (const Row &row : all) {
        const QStringList present = columnsOf(row.table);
        // At version 1 this skips the sample's Currencies rows, since that table starts at version
        // 4.
        if (present.isEmpty())
            continue; // the table arrives later
        QStringList names;
        QStringList marks;
        sqldb::Params values;
        for (const auto &[column, value] : row.values) {
            // A value for a column the file does not have yet is dropped without a message, and so
            // is one with a misspelt column name.
            if (!present.contains(column))
                continue;
            // Names, marks and values grow together, so the mark at each position belongs to the
            // column at the same position. At least one column of the row must be present, because
            // SQLite does not accept an empty column list; the ID that the sample rows carry takes
            // care of that.
            names << column;
            marks << QStringLiteral("?");
            values << value;
        }
        ASSERT_TRUE(db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(row.table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                               values))
            << db.errorMessage().toStdString();
    }
    // These run after the rows and before the commit, so they can change both the tables and the
    // data, and their effect is part of the finished file.
    for (const QString &statement : extraStatements)
        ASSERT_TRUE(db.execute(statement)) << db.errorMessage().toStdString();
    ASSERT_TRUE(db.commit());
    // Closed before returning, because the callers go on to read the file's bytes or open it
    // through the program.
    db.close();
}

// Gives the same records for every version, with columns from several versions side by side;
// writeFile leaves out those that are too new. Only values that a migration step rewrites depend
// on the version here.
std::vector<Row> sampleLedger(int version)
{
    using V = QVariant;
    // An invalid QVariant, which stands for NULL in the rows below.
    const V null;
    // Values a later step would have produced stand in the sample already
    // when the file is past that step, as the program then wrote them.
    const bool hasStatus = version >= 26;
    // Accounts and categories share a table, so CategoryID set to SavingsId makes a transaction a
    // transfer, while GroceriesId makes it an ordinary expense. Some values are there to be left
    // alone: the category carries an online user although it is no account, and Savings has an
    // empty one. The budget with the higher id is stored first, so a step that took the first one
    // written would pick the wrong one. Reconciled2 is given for the reconciled transfer but not
    // for the reconciled expense.
    std::vector<Row> rows = {
        {QStringLiteral("Accounts"),
         {{"ID", CheckingId}, {"Name", "Checking"}, {"Type", 0}, {"LastFourDigits", "12-34 56"},
          {"ParentCategoryID", 0}, {"CurrencyID", 1}, {"RoutingNumber", "021000021"}, {"OfxUser", "alice"},
          {"OfxAccountNumber", "123456"}, {"OfxRoutingNumber", "021000021"}, {"OfxBankAccountType", "CHECKING"},
          {"OfxAppCode", "QWIN;1900"}, {"IncludeInCashFlow", 1}, {"OfxLastDate", "1990-01-01 00:00:00"}}},
        {QStringLiteral("Accounts"),
         {{"ID", SavingsId}, {"Name", "Savings"}, {"Type", 0}, {"LastFourDigits", "99-88"}, {"CurrencyID", 1},
          {"RoutingNumber", "021000021"}, {"OfxUser", ""}, {"IncludeInCashFlow", 1}}},
        {QStringLiteral("Accounts"),
         {{"ID", CardId}, {"Name", "Visa"}, {"Type", 1}, {"CurrencyID", 1}, {"IncludeInCashFlow", 0}}},
        {QStringLiteral("Accounts"),
         {{"ID", CashId}, {"Name", "Wallet"}, {"Type", 2}, {"CurrencyID", 1}, {"IncludeInCashFlow", 1}}},
        {QStringLiteral("Accounts"),
         {{"ID", GroceriesId}, {"Name", "Groceries"}, {"Type", 10}, {"ParentCategoryID", 0}, {"Expense", 1},
          {"OfxUser", "not-an-account"}}},

        {QStringLiteral("Transactions"),
         {{"ID", ReconciledTransferId}, {"AccountID", CheckingId}, {"TransactionDate", "2008-01-05"},
          {"CategoryID", SavingsId}, {"Withdrawal", 100.0}, {"Cleared", 1}, {"Reconciled", 1},
          {"Reconciled2", 1}, {"Status", 2}, {"Status2", 2}}},
        {QStringLiteral("Transactions"),
         {{"ID", ClearedTransferId}, {"AccountID", CheckingId}, {"TransactionDate", "2008-01-06"},
          {"CategoryID", SavingsId}, {"Deposit", 20.0}, {"Cleared", 1}, {"Reconciled", 0}, {"Status", 1},
          {"Status2", 1}}},
        {QStringLiteral("Transactions"),
         {{"ID", UnclearedId}, {"AccountID", CardId}, {"TransactionDate", "2008-01-07"}, {"CategoryID", GroceriesId},
          {"Withdrawal", 12.5}, {"Cleared", null}, {"Status", hasStatus ? V(0) : null},
          {"Status2", hasStatus ? V(0) : null}}},
        {QStringLiteral("Transactions"),
         {{"ID", ZeroAmountsId}, {"AccountID", CashId}, {"TransactionDate", "2008-01-08"}, {"CategoryID", 0},
          {"Withdrawal", 0.0}, {"Deposit", 0.0}, {"Rate", 0.0}, {"Status", 0}, {"Status2", 0}}},
        {QStringLiteral("Transactions"),
         {{"ID", ReconciledExpenseId}, {"AccountID", CheckingId}, {"TransactionDate", "2008-01-09"},
          {"CategoryID", GroceriesId}, {"Withdrawal", 30.0}, {"Cleared", 1}, {"Reconciled", 1}, {"Status", 2},
          {"Status2", 1}}},

        {QStringLiteral("Splits"),
         {{"ID", 1}, {"TransactionID", ReconciledTransferId}, {"CategoryID", GroceriesId}, {"Withdrawal", 60.0},
          {"Rate", 0.0}, {"Status", 2}}},
        {QStringLiteral("Splits"),
         {{"ID", 2}, {"ReminderID", 1}, {"CategoryID", GroceriesId}, {"Withdrawal", 5.0}, {"Deposit", 0.0},
          {"Status", 0}}},

        {QStringLiteral("Reminders"),
         {{"ID", 1}, {"Description", "Rent"}, {"ReminderDate", "2008-02-01"}, {"TransactionReminder", 1},
          {"AccountID", CheckingId}, {"CategoryID", 0}, {"Withdrawal", 500.0}, {"Deposit", 0.0}, {"Repeat", ""},
          {"EndDate", ""}}},

        {QStringLiteral("Budgets"), {{"ID", OtherBudgetId}, {"Name", "Household"}}},
        {QStringLiteral("Budgets"), {{"ID", LowestBudgetId}, {"Name", "Lean year"}}},
        {QStringLiteral("Payees"), {{"ID", 1}, {"Name", "Landlord"}, {"LastCategoryID", GroceriesId}}},

        {QStringLiteral("Currencies"),
         {{"ID", 1}, {"Name", "United States Dollar"}, {"Code", "USD"}, {"Prefix", "$"}, {"Decimals", 2},
          {"Rate", 1.0}, {"BaseCurrency", 1}}},
        {QStringLiteral("Currencies"),
         {{"ID", 2}, {"Name", "Chilean Peso"}, {"Code", "CLP"}, {"Decimals", 0}, {"Rate", 1.0},
          {"BaseCurrency", 0}}},
        {QStringLiteral("Currencies"),
         {{"ID", 3}, {"Name", "Venezuelan Bolivar"}, {"Code", "VEB"}, {"Decimals", 2}, {"Rate", 1.0},
          {"BaseCurrency", 0}}},
        {QStringLiteral("Currencies"),
         {{"ID", 4}, {"Name", "Swiss Franc"}, {"Code", "CHF"}, {"Prefix", "SFr."}, {"Decimals", 2}, {"Rate", 1.0},
          {"BaseCurrency", 0}}},
    };
    // Past the clean-up the zero amounts and empty texts are NULL already.
    if (version >= 24) {
        // Changes the rows in place through references. The zero-amounts transaction shows what is
        // touched: CategoryID 0, Rate 0.0 and Deposit 0.0 become NULL, while Withdrawal 0.0 and
        // Status 0 stay.
        for (Row &row : rows) {
            for (auto &[column, value] : row.values) {
                // Only these two columns count, so other zeros such as an account's Type 0 keep
                // their meaning.
                const bool zeroId = (column == QLatin1String("CategoryID") || column == QLatin1String("ParentCategoryID"))
                    && value == V(0);
                // Currencies is left out because a currency's own rate is not an optional value
                // like the rate of a transaction or split line.
                const bool zeroRate = column == QLatin1String("Rate") && row.table != QLatin1String("Currencies")
                    && value == V(0.0);
                // Qt treats an empty and a null QString as equal, so the "" in the sample matches.
                // The empty OfxUser of Savings is not in this list and stays, as the online
                // account test needs it.
                const bool emptyText = (column == QLatin1String("Repeat") || column == QLatin1String("EndDate"))
                    && value == V(QString());
                // Withdrawal is not treated the same way: the migration clears the deposit first
                // and then leaves the withdrawal at 0, and the sample must agree with that.
                const bool zeroDeposit = column == QLatin1String("Deposit") && value == V(0.0);
                if (zeroId || zeroRate || emptyText || zeroDeposit)
                    value = null;
            }
        }
    }
    if (version >= 25) { // the code was renamed then
        for (Row &row : rows) {
            for (auto &[column, value] : row.values) {
                // Without this a file of version 25 or later would still hold VEB, and the
                // currency test, which expects no VEB at any version, would find it.
                if (column == QLatin1String("Code") && value == V(QStringLiteral("VEB")))
                    value = QStringLiteral("VEF");
            }
        }
    }
    return rows;
}

} // namespace MigrationFixtures
