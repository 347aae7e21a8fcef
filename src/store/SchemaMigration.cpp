/*
 * Brings a data file of an older schema version up to the current one inside a single transaction.
 * UpdateDatabaseSchema walks the kSteps table from the version after the file's own, hands each
 * step the same Migration, and records the new version number once the steps are done. Steps
 * change tables through execute, add currencies through addCurrencies, and convert stored rows
 * with walk, editRow and editFirstRow. Later steps read columns that earlier ones created, so they
 * only work in ascending order. A DatabaseException from any step ends the loop and rolls the
 * whole migration back.
 */
#include "store/AppDatabase.h"

#include "core/App.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "store/OpeningHooks.h"

#include <functional>
#include <initializer_list>

// Each step turns a file of version N-1 into one of version N. Statements
// are kept exactly as older versions of the program wrote their files, and
// the order of the steps fixes the column order of migrated tables, so a step
// once shipped is never edited: a later change of the schema gets a new step.

namespace {

// These numbers are compared with the Type column of Accounts, so they must match what the files
// already hold. Categories are rows of that same table, which is why several steps filter with
// Type <> 10 to reach the real accounts only.
constexpr int kCategoryType = 10;
constexpr int kBankType = 0;
constexpr int kCashType = 2;

// Keeps the interface alive during long walks without letting the user act
// in the middle of a migration.
void yieldToEventLoop()
{
    // One shared object serves all calls: it is constructed on the first call and keeps its state
    // between rows, steps and later migrations.
    static EventYield yield;
    yield();
}

bool isEmpty(const sqldb::Field &field)
{
    return field.stringValue().isEmpty();
}

// Runs the statements strictly in the order listed, which for ALTER TABLE is also the order in
// which the columns are appended. The text is read as UTF-8.
void execute(AppDatabase &db, std::initializer_list<const char *> statements)
{
    for (const char *statement : statements)
        db.SqlExecuteFailsafe(QString::fromUtf8(statement), false);
}

// What a step works on. Adding a currency is the store's own business, so
// the migration is handed that one operation rather than the whole class.
struct Migration
{
    // A reference, not a copy: every step works on the one store whose transaction
    // UpdateDatabaseSchema has opened.
    AppDatabase &db;
    std::function<void(const QString &code, const QString &name, const QString &prefix, const QString &suffix,
                       int decimals)>
        addCurrency;
};

// The pointers refer to UTF-8 string literals, which outlive the migration; addCurrencies turns
// them into QString. Symbols such as zł or ₦ depend on that decoding.
struct StepCurrency
{
    const char *code;
    const char *name;
    const char *prefix;
    const char *suffix;
    int decimals;
};

// A file that received the full default list when currencies arrived already
// holds these codes; adding them again would list a currency twice.
void addCurrencies(Migration &m, std::initializer_list<StepCurrency> currencies)
{
    AppDatabase &db = m.db;
    for (const StepCurrency &c : currencies) {
        const QString code = QString::fromUtf8(c.code);
        // Only the code decides whether a currency is present. A row that exists keeps its name,
        // symbols and decimals, even where they differ from the values listed in the step.
        RecordSetPtr existing = db.SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE Code = ?"),
                                                     {code});
        const bool present = !existing->eof();
        existing->close();
        if (present)
            continue;
        m.addCurrency(code, QString::fromUtf8(c.name), QString::fromUtf8(c.prefix), QString::fromUtf8(c.suffix),
                      c.decimals);
    }
}

// Edits the first row of a select, when there is one.
template<typename Change>
void editFirstRow(AppDatabase &db, const QString &select, Change change)
{
    // When the select finds nothing, no edit is started and nothing is written, so a step may name
    // a currency that the user's file lacks. Further rows of the select are ignored.
    RecordSetPtr rs = db.SqlSelectFailsafe(select);
    if (!rs->eof()) {
        DataHelpers::EditFailsafe(*rs, db);
        change(*rs);
        DataHelpers::UpdateFailsafe(*rs, db, false);
    }
    rs->close();
}

// Walks the rows of a select; visit changes the row it is given (through
// editRow) or leaves it alone.
template<typename Visit>
void walk(AppDatabase &db, const QString &select, const sqldb::Params &values, Visit visit)
{
    // The record set stays open for the whole walk and visit gets the live cursor, not a copy of
    // the row. A visit must not move or close it, or rows would be skipped or the loop would
    // break.
    RecordSetPtr rs = db.SqlSelectFailsafe(select, values);
    while (!rs->eof()) {
        visit(*rs);
        rs->moveNext();
        yieldToEventLoop();
    }
    rs->close();
}

// Unlike editFirstRow, this passes nothing to change: the callback captures the record set itself
// and sets its fields between the start of the edit and the update. Callers test first whether a
// row needs changing, so skipped rows are never opened for editing.
template<typename Change>
void editRow(AppDatabase &db, sqldb::RecordSet &rs, Change change)
{
    DataHelpers::EditFailsafe(rs, db);
    change();
    DataHelpers::UpdateFailsafe(rs, db, false);
}

void step2(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Splits ADD COLUMN Memo VARCHAR"});
}

void step3(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE VantrelCoinquill ADD COLUMN Notes VARCHAR",
                 "ALTER TABLE Payees ADD COLUMN AccountNumber VARCHAR", "ALTER TABLE Payees ADD COLUMN Phone VARCHAR",
                 "ALTER TABLE Payees ADD COLUMN Website VARCHAR"});
}

// The Currencies table has to exist before the default list is added, and both come before the
// notice, which is optional. TableCreateStatement is given a table name but no version, so a later
// step that adds a column which that statement already lists would fail as a duplicate for files
// passing through here. The same holds for the other tables created this way in steps 5, 19 and
// 33.
void step4(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Transactions ADD COLUMN Rate DOUBLE",
                 "ALTER TABLE Transactions ADD COLUMN Reconciled BOOLEAN",
                 "ALTER TABLE Splits ADD COLUMN Rate DOUBLE", "ALTER TABLE Accounts ADD COLUMN CurrencyID INTEGER"});
    db.SqlExecuteFailsafe(AppDatabase::TableCreateStatement(QStringLiteral("Currencies")), false);
    db.AddDefaultCurrencies();
    // The notice writes inside this transaction; it guards its own writes
    // with a savepoint, so a failed OK there undoes only those.
    if (const auto &notice = OpeningHooks::currencyNotice())
        notice(db);
}

// The two edits at the end apply to rows that are already there, whoever added them; a file
// without CLP or ISK is left alone.
void step5(Migration &m)
{
    AppDatabase &db = m.db;
    db.SqlExecuteFailsafe(AppDatabase::TableCreateStatement(QStringLiteral("ImportFilters")), false);
    addCurrencies(m, {{"SEK", "Swedish Krona", "", "kr", 2}});
    editFirstRow(db, QStringLiteral("SELECT * FROM Currencies WHERE Code = 'CLP'"), [](sqldb::RecordSet &rs) {
        rs.setField(QStringLiteral("Decimals"), 2);
        rs.setField(QStringLiteral("Prefix"), QStringLiteral("Ch$"));
    });
    editFirstRow(db, QStringLiteral("SELECT * FROM Currencies WHERE Code = 'ISK'"),
                 [](sqldb::RecordSet &rs) { rs.setField(QStringLiteral("Decimals"), 2); });
}

void step6(Migration &m)
{
    addCurrencies(m, {{"CHF", "Swiss Franc", "SFr.", "", 2}});
}

void step7(Migration &m)
{
    addCurrencies(m, {{"PEN", "Peruvian Nuevo Sol", "S/.", "", 2}});
}

// The NumberItems column is added before AddDefaultNumberItems is called.
void step8(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Reminders ADD COLUMN AutoRecord BOOLEAN",
                 "ALTER TABLE VantrelCoinquill ADD COLUMN NumberItems VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN Closed BOOLEAN"});
    db.AddDefaultNumberItems();
    addCurrencies(m, {{"PLN", "Polish Złoty", "", "zł", 2}, {"ARS", "Argentine Peso", "", "ARS", 2}});
}

void step9(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Reminders ADD COLUMN Number VARCHAR"});
}

void step10(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Transactions ADD COLUMN FiTId VARCHAR"});
    addCurrencies(m, {{"NGN", "Nigerian Naira", "", "₦", 2},
                       {"COP", "Colombian Peso", "COL$", "", 2},
                       {"GEL", "Georgian Lari", "", "Lari", 2}});
}

void step11(Migration &m)
{
    addCurrencies(m, {{"RUB", "Russian Ruble", "", "р.", 2}, {"AED", "U.A.E. Dirham", "", "DH", 2}});
}

void step12(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Reminders ADD COLUMN NoRecord BOOLEAN"});
}

// Several later steps depend on these columns: steps 14, 15, 21 and 28 use OfxUser to tell online
// accounts from others, step 14 also reads RoutingNumber, step 27 looks institutions up by
// OfxInstitutionDbId, and step 28 sets OfxLastDate.
void step13(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Accounts ADD COLUMN RoutingNumber VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxUser VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxPassword VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxInstitutionDbId INTEGER",
                 "ALTER TABLE Payees ADD COLUMN Address VARCHAR", "ALTER TABLE Payees ADD COLUMN Username VARCHAR",
                 "ALTER TABLE Payees ADD COLUMN Password VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxLastDate DATE",
                 "ALTER TABLE Accounts ADD COLUMN Interest DOUBLE"});
}

// ReportTemplates is spelled out here in its first form, without ReportTitle, because step 16 adds
// that column. Creating it from a newer definition that includes the title would make step 16
// fail.
void step14(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"CREATE TABLE ReportTemplates (ID INTEGER PRIMARY KEY,Name VARCHAR,StartDate DATE,EndDate "
                 "DATE,CategoryIds VARCHAR,PayeeIds VARCHAR,AccountIds VARCHAR,NumberFilter "
                 "VARCHAR,IncludeTransfers BOOLEAN,IncludeSubcategories BOOLEAN,BudgetId INTEGER)",
                 "ALTER TABLE Accounts ADD COLUMN OfxAccountNumber VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxRoutingNumber VARCHAR"});

    // Online accounts are now addressed by their full number; older files
    // kept it, with separators, in the digits shown after the name.
    walk(db, QStringLiteral("SELECT * FROM Accounts WHERE Type <> ?"), {kCategoryType}, [&db](sqldb::RecordSet &rs) {
        // Accounts without an online user keep NULL in both new columns.
        if (isEmpty(rs.field(QStringLiteral("OfxUser"))))
            return;
        // Dashes and spaces are dropped from the number, so "1234-5678 90" is stored as
        // "1234567890"; LastFourDigits itself is not changed. The routing number is copied only
        // when there is one, which leaves the new column NULL otherwise.
        editRow(db, rs, [&rs] {
            QString number = rs.field(QStringLiteral("LastFourDigits")).stringValue();
            number.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
            rs.setField(QStringLiteral("OfxAccountNumber"), number.trimmed());
            const QString routing = rs.field(QStringLiteral("RoutingNumber")).stringValue();
            if (!routing.isEmpty())
                rs.setField(QStringLiteral("OfxRoutingNumber"), routing);
        });
    });

    // The column must exist before the walk below opens its select, because the record set has to
    // contain Reconciled2 for the edit to set it.
    execute(db, {"ALTER TABLE Transactions ADD COLUMN Reconciled2 BOOLEAN"});
    // Reconciliation of a transfer used to count for both of its sides.
    walk(db, QStringLiteral("SELECT * FROM Transactions"), {}, [&db](sqldb::RecordSet &rs) {
        // Only a reconciled transaction whose CategoryID names an account, which makes it a
        // transfer, gets the second flag. All other rows keep NULL there. Step 26 later turns both
        // flags into status numbers.
        if (!rs.field(QStringLiteral("Reconciled")).booleanValue())
            return;
        if (!db.IsAccountId(rs.field(QStringLiteral("CategoryID")).integerValue()))
            return;
        editRow(db, rs, [&rs] { rs.setField(QStringLiteral("Reconciled2"), true); });
    });
}

// Only accounts of type 0 with an online user are marked CHECKING; for every other account the new
// column stays NULL.
void step15(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Accounts ADD COLUMN OfxBankAccountType VARCHAR"});
    walk(db, QStringLiteral("SELECT * FROM Accounts WHERE Type = ?"), {kBankType}, [&db](sqldb::RecordSet &rs) {
        if (isEmpty(rs.field(QStringLiteral("OfxUser"))))
            return;
        editRow(db, rs, [&rs] { rs.setField(QStringLiteral("OfxBankAccountType"), QStringLiteral("CHECKING")); });
    });
}

void step16(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE ReportTemplates ADD COLUMN ReportTitle VARCHAR"});
}

void step17(Migration &m)
{
    addCurrencies(m, {{"VND", "Vietnam Dong", "", "VND", 2}, {"LKR", "Sri Lankan Rupee", "Rs.", "", 2}});
}

void step18(Migration &m)
{
    addCurrencies(m, {{"CZK", "Czech Koruna", "", "Kč", 2},
                       {"PYG", "Paraguayan Guarani", "", "PYG", 2},
                       {"GTQ", "Guatemalan Quetzal", "Q", "", 2}});
}

void step19(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Transactions ADD COLUMN InvestmentTransaction BOOLEAN",
                 "ALTER TABLE Transactions ADD COLUMN InvestmentID INTEGER",
                 "ALTER TABLE Transactions ADD COLUMN InvestmentAction INTEGER",
                 "ALTER TABLE Transactions ADD COLUMN InvestmentQuantity DOUBLE",
                 "ALTER TABLE Transactions ADD COLUMN InvestmentPrice DOUBLE",
                 "ALTER TABLE Transactions ADD COLUMN InvestmentDividend DOUBLE",
                 "ALTER TABLE Transactions ADD COLUMN InvestmentFee DOUBLE"});
    db.SqlExecuteFailsafe(AppDatabase::TableCreateStatement(QStringLiteral("Investments")), false);
    addCurrencies(m, {{"LVL", "Latvian lats", "Ls", "", 2}});
}

// This is the one currency in these steps with three decimals; the others are added with two.
void step20(Migration &m)
{
    addCurrencies(m, {{"BHD", "Bahraini dinar", "BD", "", 3}});
}

// The select names the column to be written as well as the one that is tested, so it can run only
// after the ALTER above it. Accounts without an online user keep NULL.
void step21(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Accounts ADD COLUMN OfxAppCode VARCHAR"});
    walk(db, QStringLiteral("SELECT ID, OfxUser, OfxAppCode FROM Accounts WHERE Type <> ?"), {kCategoryType},
         [&db](sqldb::RecordSet &rs) {
             if (isEmpty(rs.field(QStringLiteral("OfxUser"))))
                 return;
             editRow(db, rs, [&rs] { rs.setField(QStringLiteral("OfxAppCode"), QStringLiteral("QWIN;1900")); });
         });
}

void step22(Migration &m)
{
    addCurrencies(m, {{"BBD", "Barbadian dollar", "Bds$", "", 2}});
}

// Two of these share the prefix "$". That does no harm to the duplicate check, which compares
// codes and not symbols.
void step23(Migration &m)
{
    addCurrencies(m, {{"XOF", "CFA franc (West Africa)", "XOF", "", 2},
                       {"XAF", "CFA franc (Central Africa)", "XAF", "", 2},
                       {"KYD", "Cayman Islands dollar", "$", "", 2},
                       {"SRD", "Surinamese dollar", "$", "", 2},
                       {"ANG", "Netherlands Antillean guilder", "ANG", "", 2},
                       {"AWG", "Aruban florin", "AWG", "", 2}});
}

// The other side of a pair must be non-NULL before a zero is cleared. Deposit 0 with Withdrawal 25
// becomes NULL and 25, and Deposit 40 with Withdrawal 0 becomes 40 and NULL. A zero whose partner
// is already NULL stays, so the row does not lose its only amount.
void step24(Migration &m)
{
    AppDatabase &db = m.db;
    // Zero ids, rates and amounts and empty texts become NULL. The pairs run
    // one after the other: a row with both sides zero keeps its Withdrawal.
    execute(db, {
        "UPDATE Accounts SET ParentCategoryID=NULL WHERE ParentCategoryID IS NOT NULL AND abs(ParentCategoryID)=0",
        "UPDATE Transactions SET Rate=NULL WHERE Rate IS NOT NULL AND abs(Rate)=0",
        "UPDATE Transactions SET Deposit=NULL WHERE Withdrawal IS NOT NULL AND abs(Deposit)=0",
        "UPDATE Transactions SET Withdrawal=NULL WHERE Deposit IS NOT NULL AND abs(Withdrawal)=0",
        "UPDATE Splits SET Rate=NULL WHERE Rate IS NOT NULL AND abs(Rate)=0",
        "UPDATE Splits SET Deposit=NULL WHERE Withdrawal IS NOT NULL AND abs(Deposit)=0",
        "UPDATE Splits SET Withdrawal=NULL WHERE Deposit IS NOT NULL AND abs(Withdrawal)=0",
        "UPDATE Reminders SET Deposit=NULL WHERE Withdrawal IS NOT NULL AND abs(Deposit)=0",
        "UPDATE Reminders SET Withdrawal=NULL WHERE Deposit IS NOT NULL AND abs(Withdrawal)=0",
        "UPDATE Reminders SET EndDate=NULL WHERE EndDate IS NOT NULL AND EndDate=''",
        "UPDATE Reminders SET Repeat=NULL WHERE Repeat IS NOT NULL AND Repeat=''",
        "UPDATE Transactions SET CategoryID=NULL WHERE CategoryID IS NOT NULL AND abs(CategoryID)=0",
        "UPDATE Reminders SET CategoryID=NULL WHERE CategoryID IS NOT NULL AND abs(CategoryID)=0",
        "UPDATE Transactions SET InvestmentID=NULL WHERE InvestmentID IS NOT NULL AND abs(InvestmentID)=0",
    });
}

void step25(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Accounts ADD COLUMN IncludeInCashFlow BOOLEAN"});
    walk(db, QStringLiteral("SELECT ID, Type, IncludeInCashFlow FROM Accounts WHERE Type <> ?"), {kCategoryType},
         [&db](sqldb::RecordSet &rs) {
             // Every real account gets an explicit value, not only the matching ones: types 0 and
             // 2 are stored as true, a type such as 1 as false. The type is read before the edit
             // starts and captured by value.
             const int type = rs.field(QStringLiteral("Type")).integerValue();
             editRow(db, rs, [&rs, type] {
                 rs.setField(QStringLiteral("IncludeInCashFlow"), type == kBankType || type == kCashType);
             });
         });
    addCurrencies(m, {{"KES", "Kenyan shilling", "KSh", "", 2},
                       {"HUF", "Hungarian forint", "Ft", "", 2},
                       {"BDT", "Bangladeshi taka", "৳", "", 2},
                       {"NPR", "Nepalese rupee", "Rs.", "", 2},
                       {"ALL", "Albanian lek", "", "Lekë", 2}});
    // Renaming the code in place keeps the row and its ID, so whatever refers to this currency by
    // ID stays valid. Deleting the row and adding a new one would break such references.
    execute(db, {"UPDATE  Currencies SET Code='VEF' WHERE Code='VEB'"});
}

// Reconciled outranks cleared: 2 when reconciled, whatever the cleared flag says, 1 when only
// cleared, 0 when neither.
int statusOf(bool reconciled, bool cleared)
{
    return reconciled ? 2 : (cleared ? 1 : 0);
}

// The transactions must be converted completely before the splits, because each split copies the
// Status that the first walk has just written. In the opposite order the splits would read a
// column that is still NULL.
void step26(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Transactions ADD COLUMN Status INTEGER",
                 "ALTER TABLE Transactions ADD COLUMN Status2 INTEGER",
                 "ALTER TABLE Splits ADD COLUMN Status INTEGER"});

    // One Cleared flag served both sides of a transfer; reconciliation was
    // already kept per side.
    walk(db, QStringLiteral("SELECT ID, CategoryId, Cleared, Reconciled, Reconciled2, Status, Status2 FROM Transactions"),
         {}, [&db](sqldb::RecordSet &rs) {
             const bool cleared = rs.field(QStringLiteral("Cleared")).booleanValue();
             const bool reconciled = rs.field(QStringLiteral("Reconciled")).booleanValue();
             const bool reconciled2 = rs.field(QStringLiteral("Reconciled2")).booleanValue();
             // Both sides share the cleared flag but not the reconciled one. A transfer with
             // Cleared and Reconciled2 set and Reconciled unset gets Status 1 and Status2 2.
             editRow(db, rs, [&] {
                 rs.setField(QStringLiteral("Status"), statusOf(reconciled, cleared));
                 rs.setField(QStringLiteral("Status2"), statusOf(reconciled2, cleared));
             });
         });

    // A split takes its transaction's status; a reminder's split line has no
    // transaction and starts uncleared.
    walk(db, QStringLiteral("SELECT ID, Status, TransactionId FROM Splits"), {}, [&db](sqldb::RecordSet &rs) {
        // This default remains when the lookup below finds no transaction with the split's
        // TransactionId.
        int status = 0;
        RecordSetPtr owner = db.SqlSelectFailsafe(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"),
                                                  {rs.field(QStringLiteral("TransactionId")).int64Value()});
        if (!owner->eof())
            status = owner->field(QStringLiteral("Status")).integerValue();
        owner->close();
        editRow(db, rs, [&rs, status] { rs.setField(QStringLiteral("Status"), status); });
    });
}

void step27(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Accounts ADD COLUMN OfxBankUrl VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxCreditCardUrl VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxInvestmentUrl VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxBillPayUrl VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxFiOrg VARCHAR", "ALTER TABLE Accounts ADD COLUMN OfxFiId VARCHAR",
                 "ALTER TABLE Accounts ADD COLUMN OfxFiBrokerId VARCHAR"});

    // Without the institution database the columns stay empty; setting up
    // Direct Connect again fills them. An id that names no institution leaves
    // its account alone.
    const std::shared_ptr<sqldb::Database> institutions = App::OfxFiDb;
    // Returning here counts as success: the remaining steps still run and the file ends at the
    // current version, so this copy is not tried again at a later opening. The local shared_ptr
    // keeps the institution database object alive while the walk yields to the event loop.
    if (!institutions || !institutions->isConnected())
        return;
    const OpeningHooks::OfxTestServer &testServer = OpeningHooks::ofxTestServer();
    walk(db, QStringLiteral("SELECT * FROM Accounts WHERE Type <> ? AND OfxInstitutionDbId IS NOT NULL"),
         {kCategoryType}, [&](sqldb::RecordSet &rs) {
             // The institution list is no data file: its own select, no wrapper.
             std::unique_ptr<sqldb::RecordSet> fi =
                 institutions->select(QStringLiteral("SELECT * FROM Institutions WHERE rowid = ?"),
                                      {rs.field(QStringLiteral("OfxInstitutionDbId")).int64Value()});
             if (!fi || fi->eof())
                 return;
             QString url = fi->field(QStringLiteral("fi_url")).stringValue();
             // The test for an empty host is needed because contains() is true for an empty
             // string, which would send every account to the test address. On a match the whole
             // address is replaced, not just its host part.
             if (!testServer.host.isEmpty() && url.contains(testServer.host))
                 url = testServer.testUrl;
             // The institution list has a single address, so all four columns receive the same
             // one. The record set fi must stay open until this edit is done, since the callback
             // still reads the three identifiers from it.
             editRow(db, rs, [&] {
                 for (const char *column : {"OfxBankUrl", "OfxCreditCardUrl", "OfxInvestmentUrl", "OfxBillPayUrl"})
                     rs.setField(QString::fromLatin1(column), url);
                 rs.setField(QStringLiteral("OfxFiOrg"), fi->field(QStringLiteral("fi_org")).stringValue());
                 rs.setField(QStringLiteral("OfxFiId"), fi->field(QStringLiteral("fi_id")).stringValue());
                 rs.setField(QStringLiteral("OfxFiBrokerId"), fi->field(QStringLiteral("fi_broker_id")).stringValue());
             });
             fi->close();
         });
}

// The date is reset for every account with an online user, replacing any date stored before.
// Accounts whose OfxUser is NULL are passed over too, because a comparison with NULL is not true
// in SQL.
void step28(Migration &m)
{
    AppDatabase &db = m.db;
    addCurrencies(m, {{"OMR", "Omani rial", "OMR", "", 2}});
    execute(db, {"UPDATE Accounts SET OfxLastDate='1990-01-01 00:00:00' WHERE OfxUser!=''"});
}

void step29(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Reminders ADD COLUMN OfxPayeeName VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeeAddress1 VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeeAddress2 VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeeAddress3 VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeeCity VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeeState VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeePostalCode VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeeCountry VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeePhone VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPayeeAccountNumber VARCHAR"});
}

void step30(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Reminders ADD COLUMN OfxPayeeListId VARCHAR",
                 "ALTER TABLE Reminders ADD COLUMN OfxPaymentMemo VARCHAR"});
}

void step31(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Accounts ADD COLUMN TaxRelated BOOLEAN",
                 "ALTER TABLE VantrelCoinquill ADD COLUMN BudgetId INTEGER"});
    // Zero is stored when the file has no budgets. If the engine returns the IDs 4 and then 2, the
    // value becomes 4.
    qint64 budgetId = 0;
    {
        // The engine's order, unsorted: the budget an older file showed first.
        RecordSetPtr budgets = db.SqlSelectFailsafe(QStringLiteral("SELECT ID From Budgets"));
        if (!budgets->eof())
            budgetId = budgets->field(QStringLiteral("ID")).int64Value();
        budgets->close();
    }
    // The row with ID 1 is the same one that receives the schema version at the end of the
    // migration. If it is missing, nothing is written here.
    editFirstRow(db, QStringLiteral("SELECT ID, BudgetId FROM VantrelCoinquill WHERE ID = '1'"),
                 [budgetId](sqldb::RecordSet &rs) { rs.setField(QStringLiteral("BudgetId"), budgetId); });
}

void step32(Migration &m)
{
    AppDatabase &db = m.db;
    execute(db, {"ALTER TABLE Budgets ADD COLUMN UnbudgetedExpenses DOUBLE"});
}

void step33(Migration &m)
{
    AppDatabase &db = m.db;
    db.SqlExecuteFailsafe(AppDatabase::TableCreateStatement(QStringLiteral("SavedReports")), false);
}

using Step = void (*)(Migration &);

// Index v holds the step that produces version v; there is none for 0 and 1.
constexpr Step kSteps[] = {
    nullptr, nullptr, step2,  step3,  step4,  step5,  step6,  step7,  step8,  step9,  step10, step11,
    step12,  step13,  step14, step15, step16, step17, step18, step19, step20, step21, step22, step23,
    step24,  step25,  step26, step27, step28, step29, step30, step31, step32, step33,
};
// The table has 34 entries for the versions 0 to 33, so raising kSchemaVersion without adding a
// step stops the build. Only the number of entries is checked, not their order: a new step belongs
// at the end, at the index of its version.
static_assert(std::size(kSteps) == AppDatabase::kSchemaVersion + 1);

} // namespace

// Returns true when the file has reached the current version and false when it was left as it was.
// A failure has to arrive as a DatabaseException to reach the rollback, so a step must not catch
// one and carry on.
bool AppDatabase::UpdateDatabaseSchema(int version)
{
    try {
        Migration migration{*this, [this](const QString &code, const QString &name, const QString &prefix,
                                          const QString &suffix, int decimals) {
                                AddCurrencyToDB(code, name, prefix, suffix, decimals, 1.0, false);
                            }};
        // One transaction spans all steps. If a file of version 12 fails in step 20, the work of
        // steps 13 to 19 is undone as well and the file can be opened for migration again from
        // version 12.
        BeginTransactionFailsafe();
        // A file of version 30 runs steps 31, 32 and 33. The lower bound of 0 keeps a negative
        // version from indexing before the table; the empty entries 0 and 1 are then passed over.
        for (int v = std::max(version + 1, 0); v <= AppDatabase::kSchemaVersion; ++v) {
            if (kSteps[v])
                kSteps[v](migration);
            yieldToEventLoop();
        }
        // The number is written inside the same transaction as the changes, so a file can never
        // carry the new version without the new columns, or the reverse.
        SqlExecuteFailsafe(QStringLiteral("UPDATE VantrelCoinquill SET SchemaVersion = ? WHERE ID = ?"),
                           {AppDatabase::kSchemaVersion, 1}, false);
        CommitTransactionFailsafe();
        return true;
    } catch (const DatabaseException &) {
        // The failing step has shown its error; nothing of the migration stays.
        RollbackTransactionFailsafe();
        return false;
    }
}
