#include "store/AppDatabase.h"

#include "core/App.h"
#include "core/ErrorReport.h"
#include "core/MainFileTypes.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/LargeWriteCache.h"
#include "store/DatabaseException.h"
#include "store/OpeningHooks.h"

#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <thread>

#include <sqlite3.h>

namespace {

// Every statement is written out whole: the stored files and the migration
// compare against exactly this text, and columns are always addressed by name.
const QStringList &createStatements()
{
    static const QStringList statements = {
        QStringLiteral("CREATE TABLE VantrelCoinquill (ID INTEGER PRIMARY KEY,SchemaVersion INTEGER,"
                       "OriginalFilename VARCHAR,Notes VARCHAR,BudgetId INTEGER,NumberItems VARCHAR)"),
        QStringLiteral("CREATE TABLE Accounts (ID INTEGER PRIMARY KEY,Name VARCHAR,Type INTEGER,"
                       "LastFourDigits VARCHAR,InitialBalance DOUBLE,Interest DOUBLE,Notes VARCHAR,"
                       "ParentCategoryID INTEGER,Expense BOOLEAN,LastTransactionDate DATE,CurrencyID INTEGER,"
                       "Closed BOOLEAN,TaxRelated BOOLEAN,RoutingNumber VARCHAR,OfxUser VARCHAR,"
                       "OfxPassword VARCHAR,OfxInstitutionDbId INTEGER,OfxLastDate DATE,OfxAccountNumber VARCHAR,"
                       "OfxRoutingNumber VARCHAR,OfxBankAccountType VARCHAR,OfxAppCode VARCHAR,"
                       "IncludeInCashFlow BOOLEAN,OfxBankUrl VARCHAR,OfxCreditCardUrl VARCHAR,"
                       "OfxInvestmentUrl VARCHAR,OfxBillPayUrl VARCHAR,OfxFiOrg VARCHAR,OfxFiId VARCHAR,"
                       "OfxFiBrokerId VARCHAR)"),
        QStringLiteral("CREATE TABLE Transactions (ID INTEGER PRIMARY KEY,AccountID INTEGER,TransactionDate DATE,"
                       "Number VARCHAR,PayeeID INTEGER,CategoryID INTEGER,Withdrawal DOUBLE,Deposit DOUBLE,"
                       "Memo VARCHAR,Status INTEGER,Status2 INTEGER,Rate DOUBLE,FiTId VARCHAR,"
                       "InvestmentTransaction BOOLEAN,InvestmentID INTEGER,InvestmentAction INTEGER,"
                       "InvestmentQuantity DOUBLE,InvestmentPrice DOUBLE,InvestmentDividend DOUBLE,"
                       "InvestmentFee DOUBLE)"),
        QStringLiteral("CREATE TABLE Reminders (ID INTEGER PRIMARY KEY,Description VARCHAR,ReminderDate DATE,"
                       "TransactionReminder BOOLEAN,AccountID INTEGER,PayeeID INTEGER,CategoryID INTEGER,"
                       "Withdrawal DOUBLE,Deposit DOUBLE,Memo VARCHAR,Repeat VARCHAR,EndDate DATE,"
                       "AutoRecord BOOLEAN,Number VARCHAR,NoRecord BOOLEAN,OfxPayeeName VARCHAR,"
                       "OfxPayeeAddress1 VARCHAR,OfxPayeeAddress2 VARCHAR,OfxPayeeAddress3 VARCHAR,"
                       "OfxPayeeCity VARCHAR,OfxPayeeState VARCHAR,OfxPayeePostalCode VARCHAR,"
                       "OfxPayeeCountry VARCHAR,OfxPayeePhone VARCHAR,OfxPayeeAccountNumber VARCHAR,"
                       "OfxPayeeListId VARCHAR,OfxPaymentMemo VARCHAR)"),
        QStringLiteral("CREATE TABLE Splits (ID INTEGER PRIMARY KEY,TransactionID INTEGER,ReminderID INTEGER,"
                       "CategoryID INTEGER,Withdrawal DOUBLE,Deposit DOUBLE,Memo VARCHAR,Rate DOUBLE,"
                       "Status INTEGER)"),
        QStringLiteral("CREATE TABLE Budgets (ID INTEGER PRIMARY KEY,Name VARCHAR,UnbudgetedExpenses DOUBLE,"
                       "Notes VARCHAR)"),
        QStringLiteral("CREATE TABLE BudgetItems (ID INTEGER PRIMARY KEY,BudgetID INTEGER,CategoryID INTEGER,"
                       "Period VARCHAR,Amount DOUBLE)"),
        QStringLiteral("CREATE TABLE Payees (ID INTEGER PRIMARY KEY,Name VARCHAR,AccountNumber VARCHAR,"
                       "Phone VARCHAR,Website VARCHAR,Notes VARCHAR,LastCategoryID INTEGER,Address VARCHAR,"
                       "Username VARCHAR,Password VARCHAR)"),
        QStringLiteral("CREATE TABLE Currencies (ID INTEGER PRIMARY KEY,Name VARCHAR,Code VARCHAR,Prefix VARCHAR,"
                       "Suffix VARCHAR,Decimals INTEGER,Rate DOUBLE,BaseCurrency BOOLEAN)"),
        QStringLiteral("CREATE TABLE ImportFilters (ID INTEGER PRIMARY KEY,SearchText VARCHAR,CategoryID INTEGER,"
                       "PayeeID INTEGER)"),
        QStringLiteral("CREATE TABLE ReportTemplates (ID INTEGER PRIMARY KEY,Name VARCHAR,StartDate DATE,"
                       "EndDate DATE,CategoryIds VARCHAR,PayeeIds VARCHAR,AccountIds VARCHAR,"
                       "NumberFilter VARCHAR,IncludeTransfers BOOLEAN,IncludeSubcategories BOOLEAN,"
                       "BudgetId INTEGER,ReportTitle VARCHAR)"),
        QStringLiteral("CREATE TABLE Investments (ID INTEGER PRIMARY KEY,Name VARCHAR,Symbol VARCHAR,"
                       "CurrencyID VARCHAR,Notes VARCHAR,Price DOUBLE,PriceDate DATE,PriceHistory VARCHAR)"),
        QStringLiteral("CREATE TABLE SavedReports (ID INTEGER PRIMARY KEY,Name VARCHAR,Type INTEGER,"
                       "Period VARCHAR,CustomDateRange VARCHAR,Subtotal INTEGER,Accounts VARCHAR,"
                       "Categories VARCHAR,Payees VARCHAR)"),
    };
    return statements;
}

// Removes a data file that creation left half-made, with the engine's side files.
void removeHalfMadeFile(const QString &path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

} // namespace

QStringList AppDatabase::TableCreateStatements()
{
    return createStatements();
}

QString AppDatabase::TableCreateStatement(const QString &table)
{
    const QString head = QStringLiteral("CREATE TABLE ") + table + QLatin1Char(' ');
    for (const QString &statement : createStatements()) {
        if (statement.startsWith(head))
            return statement;
    }
    return QString();
}

QStringList AppDatabase::IndexCreateStatements()
{
    // Balances read rows by account and by transfer target, split lines by their
    // transaction and target, and category walks go up by parent.
    static const QStringList statements = {
        QStringLiteral("CREATE INDEX IF NOT EXISTS TransactionsAccountDate ON Transactions (AccountID,TransactionDate)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS TransactionsCategoryDate ON Transactions (CategoryID,TransactionDate)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS TransactionsPayee ON Transactions (PayeeID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS SplitsTransaction ON Splits (TransactionID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS SplitsCategory ON Splits (CategoryID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS SplitsReminder ON Splits (ReminderID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS AccountsParentCategory ON Accounts (ParentCategoryID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS RemindersAccount ON Reminders (AccountID)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS BudgetItemsBudget ON BudgetItems (BudgetID)"),
    };
    return statements;
}

void AppDatabase::CreateIndexesFailsafe(bool commit)
{
    for (const QString &statement : IndexCreateStatements())
        SqlExecuteFailsafe(statement, false);
    if (commit)
        CommitTransactionFailsafe();
}

namespace {

// How often the interface thread looks after the build: whether it has
// ended, whether the user has cancelled.
constexpr int kBuildWatchMs = 20;
constexpr int kStepsBetweenLooks = 1000;

int stopRequested(void *stop)
{
    return static_cast<const std::atomic<bool> *>(stop)->load() ? 1 : 0;
}

} // namespace

bool AppDatabase::CreateMissingIndexes(QWidget *parent)
{
    // Files of older versions and of other programs have none of them, and
    // the register's queries then scan whole tables for every row.
    static const QRegularExpression named(QStringLiteral("IF NOT EXISTS (\\w+) ON"));
    QStringList wanted;
    for (const QString &statement : IndexCreateStatements())
        wanted << named.match(statement).captured(1);
    RecordSetPtr rs = SqlSelectFailsafe(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    for (; !rs->eof(); rs->moveNext())
        wanted.removeAll(rs->fieldAt(0).stringValue());
    rs.reset();
    if (wanted.isEmpty())
        return true;
    // A file the user may only read is left as it is.
    const QFileInfo file(databaseFile());
    if (!file.isWritable() || !QFileInfo(file.absolutePath()).isWritable())
        return true;
    // Keys sorted in runs, so that a Cancel is heard during a sort too; set
    // before the transaction begins, and put back after it has ended.
    const sqldb::IndexSortRuns runs(*this);
    // All or none, and quietly: an index only speeds reading up, and a file
    // that cannot take one (a table missing) is left for the opening to judge.
    if (inTransaction() || !execute(QStringLiteral("BEGIN")))
        return true;
    // A file of a million transactions takes seconds: the user sees why the
    // window is slow to come, and may cancel the opening.
    std::unique_ptr<OpeningHooks::BusyWatch> watch;
    if (const auto &busy = OpeningHooks::busyWindow())
        watch = busy(QStringLiteral("Preparing \u201C%1\u201D for use\u2026").arg(file.fileName()), parent);

    bool built = true;
    std::atomic<bool> stop{false};
    const auto build = [this, &built, &stop] {
        const QStringList statements = IndexCreateStatements();
        for (int step = 0; step < statements.size(); ++step) {
            if (const auto &before = OpeningHooks::busyWorkStep())
                before(step);
            if (stop.load() || !execute(statements.at(step))) {
                built = false;
                break;
            }
        }
    };
    if (!watch) {
        build();
    } else {
        // The engine gives no sign of life while it sorts an index's keys
        // (a second and more on a large table), so it works on a thread of
        // its own: this one keeps the window showing and its Cancel heard.
        // The connection is this opening's alone and nothing else touches it
        // until the build has returned.
        std::atomic<bool> done{false};
        QEventLoop loop;
        QTimer look;
        look.setInterval(kBuildWatchMs);
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            // A Cancel pressed before the end counts, however late it is seen.
            if (!stop.load() && watch->Poll()) {
                stop.store(true);
                // Safe from another thread; a statement about to start
                // sees stop instead.
                sqlite3_interrupt(handle());
            }
            if (done.load())
                loop.quit();
        });
        // The engine looks at the interruption only now and then; it also
        // asks every thousand steps whether to stop.
        sqlite3_progress_handler(handle(), kStepsBetweenLooks, &stopRequested, &stop);
        std::thread worker([&build, &done] {
            build();
            done.store(true);
        });
        look.start();
        loop.exec();
        worker.join();
        look.stop();
        sqlite3_progress_handler(handle(), 0, nullptr, nullptr);
    }
    watch.reset();
    const bool cancelled = stop.load();
    // A cancelled build leaves no trace: its pages go back from the journal.
    if (cancelled || !built || !execute(QStringLiteral("COMMIT")))
        execute(QStringLiteral("ROLLBACK"));
    clearError();
    return !cancelled;
}

std::shared_ptr<AppDatabase> AppDatabase::CreateNewDatabase(const QString &path)
{
    auto db = std::make_shared<AppDatabase>();
    db->setDatabaseFile(path);

    const QString location = QStringLiteral("CreateNewDatabase");
    const QString head = QStringLiteral("Error creating database file:") + ErrorReport::endOfLine();
    // Creating over an existing file would mix the new schema into someone
    // else's data, and the clean-up after a failure would delete it. An empty
    // file that this process holds locked is its own, made for this (a
    // temporary file of the program's, locked from its creation).
    const QFileInfo existing(path);
    if (existing.exists()
        && !(existing.isFile() && existing.size() == 0 && sqldb::holdOf(path) == sqldb::TargetHold::HeldHere)) {
        App::ShowError(head + QStringLiteral("A file already exists at \"%1\".").arg(path), SQLITE_CANTOPEN,
                       location);
        return nullptr;
    }
    if (!db->createDatabaseFile()) {
        App::ShowError(head + db->errorMessage(), db->errorCode(), location);
        removeHalfMadeFile(path);
        return nullptr;
    }
    // Nobody else knows the new file yet; it stays this program's while open.
    db->lockFile();

    try {
        db->BeginTransactionFailsafe();
        for (const QString &statement : createStatements())
            db->SqlExecuteFailsafe(statement, false);
        db->CreateIndexesFailsafe(false);
        db->AddDefaultCurrencies();

        sqldb::DatabaseRecord meta;
        meta.setInteger(QStringLiteral("SchemaVersion"), kSchemaVersion);
        meta.setText(QStringLiteral("OriginalFilename"), QStringLiteral(""));
        db->InsertRecordFailsafe(QStringLiteral("VantrelCoinquill"), meta, false);

        db->AddDefaultNumberItems();
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        // The failing step has shown its error. A failing rollback throws on
        // to the caller; the half-made file goes either way.
        try {
            db->RollbackTransactionFailsafe();
        } catch (const DatabaseException &) {
            db->close();
            removeHalfMadeFile(path);
            throw;
        }
        db->close();
        removeHalfMadeFile(path);
        return nullptr;
    }

    if (const FileType *kind = MainFileTypes::VantrelCoinquillData())
        kind->writeTypeAndCreator(path);
    return db;
}
