/*
 * Builds a new data file for each test and gives the tests short ways to write rows and read them
 * back. SetUp must succeed first, since the helpers work through the db it opens. The row writers
 * return the new row's ID, which tests pass on as the account, category or parent of later rows.
 */
#include "StoreFixture.h"

#include "support/TestFolders.h"

#include <QDir>

void NewDataFile::SetUp()
{
    path = QDir(newTestFolder()).filePath(QStringLiteral("data.cqd"));
    db = AppDatabase::CreateNewDatabase(path);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a null db.
    ASSERT_TRUE(db);
    ASSERT_TRUE(user->errors.isEmpty());
}

void NewDataFile::exec(const QString &sql, const sqldb::Params &values)
{
    db->SqlExecuteFailsafe(sql, values, true);
}

QVariant NewDataFile::scalar(const QString &sql, const sqldb::Params &values)
{
    RecordSetPtr rs = db->SqlSelectFailsafe(sql, values);
    // No row gives an invalid QVariant, so a test can ask isValid() whether a row was found.
    return rs->eof() ? QVariant() : rs->fieldAt(0).value();
}

QStringList NewDataFile::indexesOf(const QString &table)
{
    QStringList out;
    // ?1 appears twice but is bound once; a null or empty name turns the filter off and lists
    // every index.
    RecordSetPtr rs = db->SqlSelectFailsafe(
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                       "AND (COALESCE(?1, '') = '' OR tbl_name = ?1) ORDER BY name"),
        {table});
    for (; !rs->eof(); rs->moveNext())
        out << rs->fieldAt(0).stringValue() + u'|' + rs->fieldAt(1).stringValue();
    return out;
}

int NewDataFile::givenAccount(const QString &name, int type, double initialBalance, int currencyId)
{
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES (?, ?, ?, ?)"),
         {name, type, initialBalance, currencyId});
    // The ID is that of the latest insert, so it must be read before another row goes in.
    return static_cast<int>(db->LastRowId());
}

int NewDataFile::givenCategory(const QString &name, int parentId, bool expense)
{
    db->AddCategoryToDB(name, parentId, expense, false);
    return static_cast<int>(db->LastRowId());
}

int NewDataFile::givenPayee(const QString &name)
{
    return db->AddPayeeToDb(name, true);
}

int NewDataFile::givenCurrency(const QString &code, double rate)
{
    exec(QStringLiteral("INSERT INTO Currencies (Code, Name, Rate, BaseCurrency) VALUES (?, ?, ?, 0)"),
         {code, code, rate});
    return static_cast<int>(db->LastRowId());
}

int NewDataFile::givenTransaction(const Tx &tx)
{
    // Members left as empty QVariants are stored as NULL. The values must stay in the order of the
    // column list.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, Deposit, TransactionDate, "
                        "Status, Status2, Rate, Number, InvestmentAction) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {tx.account, tx.category, tx.withdrawal, tx.deposit, tx.date, tx.status, tx.status2, tx.rate, tx.number,
          tx.action});
    return static_cast<int>(db->LastRowId());
}

int NewDataFile::givenSplit(QVariant transactionId, int category, QVariant withdrawal, QVariant deposit,
                            QVariant rate, QVariant status, QVariant reminderId)
{
    exec(QStringLiteral("INSERT INTO Splits (TransactionID, ReminderID, CategoryID, Withdrawal, Deposit, Rate, "
                        "Status) VALUES (?, ?, ?, ?, ?, ?, ?)"),
         {transactionId, reminderId, category, withdrawal, deposit, rate, status});
    return static_cast<int>(db->LastRowId());
}
