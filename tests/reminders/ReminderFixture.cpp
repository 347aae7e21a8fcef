/*
 * Builds the world each reminder test starts from: a new data file in its own folder, a fixed
 * clock and locale, a base currency, one account and two categories. SetUp() publishes the
 * database both as db and as App::MainDatabase, so the tests and the program's code work on the
 * same connection. The given... helpers insert rows with plain SQL and return their IDs, and
 * scalar(), count() and reminderDate() read the results back.
 */
#include "ReminderFixture.h"

#include "core/App.h"
#include "core/Clock.h"

#include "support/TestFolders.h"

#include <QDir>
#include <QLocale>

void ReminderTest::SetUp()
{
    // Comes first, so that nothing set by an earlier test in the same process is carried over.
    App::ResetState();
    // Amounts are compared as text, such as "1,000.00", so the format must not depend on the
    // machine's own locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::setFixed(QDateTime(today(), QTime(9, 30)));
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("data.cqd"));
    db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    App::MainDatabase = db;
    App::BaseDecimalPlaces = 2;
    baseCurrency = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = 1")).toInt();
    // Fixes the base at a rate of 1, so the rate given to another currency is directly its rate to
    // the dollar.
    exec(QStringLiteral("UPDATE Currencies SET Code = 'USD', Rate = 1.0, Decimals = 2 WHERE ID = ?"), {baseCurrency});
    checking = givenAccount(QStringLiteral("Checking"));
    food = givenCategory(QStringLiteral("Food"));
    rent = givenCategory(QStringLiteral("Rent"));
    App::CurrentAccountID = checking;
}

// Clock and App state are global and would leak into the next test. The fixture's own db pointer
// lives on until the fixture object is destroyed.
void ReminderTest::TearDown()
{
    App::MainDatabase.reset();
    App::ResetState();
    Clock::reset();
}

void ReminderTest::exec(const QString &sql, const sqldb::Params &values)
{
    db->SqlExecuteFailsafe(sql, values, true);
}

// First column of the first row. No row gives an invalid QVariant, which toInt() turns into 0.
QVariant ReminderTest::scalar(const QString &sql, const sqldb::Params &values)
{
    RecordSetPtr rs = db->SqlSelectFailsafe(sql, values);
    return rs->eof() ? QVariant() : rs->fieldAt(0).value();
}

int ReminderTest::count(const QString &sql, const sqldb::Params &values)
{
    return scalar(sql, values).toInt();
}

// Updates the rate when the code is already in the file, so a currency is never listed twice;
// either way the ID of its row is returned.
int ReminderTest::givenCurrency(const QString &code, double rate)
{
    const QVariant existing = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE Code = ?"), {code});
    if (existing.isValid()) {
        exec(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE ID = ?"), {rate, existing});
        return existing.toInt();
    }
    exec(QStringLiteral("INSERT INTO Currencies (Code, Name, Rate, Decimals, BaseCurrency) VALUES (?, ?, ?, 2, 0)"),
         {code, code, rate});
    return static_cast<int>(db->LastRowId());
}

// The ID -1 means the base currency, which is known only at run time.
int ReminderTest::givenAccount(const QString &name, int currencyId)
{
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES (?, 0, 0, ?)"),
         {name, currencyId == -1 ? baseCurrency : currencyId});
    return static_cast<int>(db->LastRowId());
}

// Categories are rows of the Accounts table too, so a reminder's category can equally be an
// account's ID, which makes it a transfer.
int ReminderTest::givenCategory(const QString &name)
{
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, Expense) VALUES (?, 10, 1)"), {name});
    return static_cast<int>(db->LastRowId());
}

int ReminderTest::givenPayee(const QString &name)
{
    exec(QStringLiteral("INSERT INTO Payees (Name) VALUES (?)"), {name});
    return static_cast<int>(db->LastRowId());
}

// Values left empty in the spec are stored as NULL, and account -1 becomes checking. Even a
// general reminder made here therefore has an account.
int ReminderTest::givenReminder(const ReminderSpec &spec)
{
    exec(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, AccountID, PayeeID, "
                        "CategoryID, Withdrawal, Deposit, Memo, Repeat, EndDate, AutoRecord, OfxPayeeListId) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {spec.description, spec.date, spec.transaction ? 1 : 0,
          spec.account == -1 ? QVariant(checking) : QVariant(spec.account), spec.payee, spec.category,
          spec.withdrawal, spec.deposit, spec.memo, spec.repeat, spec.endDate, spec.autoRecord ? 1 : 0,
          spec.ofxPayeeListId});
    return static_cast<int>(db->LastRowId());
}

int ReminderTest::givenReminderSplit(int reminderId, int category, QVariant withdrawal, QVariant deposit,
                                     const QString &memo)
{
    exec(QStringLiteral("INSERT INTO Splits (ReminderID, CategoryID, Withdrawal, Deposit, Memo) VALUES (?, ?, ?, ?, ?)"),
         {reminderId, category, withdrawal, deposit, memo});
    return static_cast<int>(db->LastRowId());
}

// The first ten characters are the ISO date, so a time stored after it does no harm. A deleted
// reminder gives an invalid date.
QDate ReminderTest::reminderDate(int reminderId)
{
    return QDate::fromString(scalar(QStringLiteral("SELECT ReminderDate FROM Reminders WHERE ID = ?"), {reminderId})
                                 .toString()
                                 .left(10),
                             Qt::ISODate);
}

// Updates and deletes are aborted before they touch a row. Inserts still work, so reminders can be
// added afterwards.
void ReminderTest::givenRemindersCannotChange()
{
    exec(QStringLiteral("CREATE TRIGGER NoReminderUpdate BEFORE UPDATE ON Reminders BEGIN "
                        "SELECT RAISE(ABORT, 'disk full'); END"));
    exec(QStringLiteral("CREATE TRIGGER NoReminderDelete BEFORE DELETE ON Reminders BEGIN "
                        "SELECT RAISE(ABORT, 'disk full'); END"));
}
