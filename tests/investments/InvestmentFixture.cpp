/*
 * Opens a new data file for a test, makes it the program's main database under a fixed locale and
 * clock, and undoes that afterwards. The helpers insert rows directly by SQL and return the new
 * row's id, which a test passes on to the next helper or to column() to read back what was stored.
 * SetUp reads the base currency before it adds accounts, because givenAccount falls back on it.
 */
#include "InvestmentFixture.h"

#include "core/App.h"
#include "core/Clock.h"

#include "support/TestFolders.h"

#include <QDir>
#include <QLocale>

void InvestmentTest::SetUp()
{
    App::ResetState();
    // Expected texts such as 5.0000 need this locale's decimal point, whatever the machine is set
    // to.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::setFixed(QDateTime(today(), QTime(9, 30)));
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("data.cqd"));
    db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    App::MainDatabase = db;
    App::BaseDecimalPlaces = 2;
    baseCurrency = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = 1")).toInt();
    exec(QStringLiteral("UPDATE Currencies SET Code = 'USD', Rate = 1.0, Decimals = 2 WHERE ID = ?"), {baseCurrency});
    checking = givenAccount(QStringLiteral("Checking"));
    brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    App::CurrentAccountID = brokerage;
    App::CurrentPage = 4;
}

void InvestmentTest::TearDown()
{
    App::MainDatabase.reset();
    App::ResetState();
    Clock::reset();
}

void InvestmentTest::exec(const QString &sql, const sqldb::Params &values)
{
    db->SqlExecuteFailsafe(sql, values, true);
}

QVariant InvestmentTest::scalar(const QString &sql, const sqldb::Params &values)
{
    // A missing row gives an invalid QVariant, for which isNull() is true and toInt() is 0, so it
    // can pass for an empty column.
    RecordSetPtr rs = db->SqlSelectFailsafe(sql, values);
    return rs->eof() ? QVariant() : rs->fieldAt(0).value();
}

QVariant InvestmentTest::column(const QString &table, const QString &name, int id)
{
    // Placeholders bind values but not identifiers, so the table and column names go in as text
    // and the id alone is bound.
    return scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(name, table), {id});
}

int InvestmentTest::givenCurrency(const QString &code, double rate)
{
    exec(QStringLiteral("INSERT INTO Currencies (Code, Name, Rate, Decimals, BaseCurrency) VALUES (?, ?, ?, 2, 0)"),
         {code, code, rate});
    return static_cast<int>(db->LastRowId());
}

int InvestmentTest::givenAccount(const QString &name, int type, int currencyId)
{
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES (?, ?, 0, ?)"),
         {name, type, currencyId == -1 ? baseCurrency : currencyId});
    return static_cast<int>(db->LastRowId());
}

int InvestmentTest::givenSecurity(const QString &name, const QString &symbol, QVariant price, QVariant priceDate,
                                  QVariant history)
{
    exec(QStringLiteral("INSERT INTO Investments (Name, Symbol, CurrencyID, Price, PriceDate, PriceHistory) "
                        "VALUES (?, ?, ?, ?, ?, ?)"),
         {name, symbol, baseCurrency, price, priceDate, history});
    return static_cast<int>(db->LastRowId());
}

int InvestmentTest::givenInvestmentTransaction(const InvTx &tx)
{
    // Rate is not among these columns; a test that needs one updates the row afterwards.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, InvestmentTransaction, InvestmentID, "
                        "InvestmentAction, InvestmentQuantity, InvestmentPrice, InvestmentFee, InvestmentDividend, "
                        "Withdrawal, Deposit, CategoryID, Status, Status2) VALUES (?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
         {tx.account, tx.date, tx.security, tx.action, tx.quantity, tx.price, tx.fee, tx.dividend, tx.withdrawal,
          tx.deposit, tx.category});
    return static_cast<int>(db->LastRowId());
}
