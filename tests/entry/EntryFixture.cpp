/*
 * Gives the entry tests a new data file, a known currency setup and short ways to store rows, fill
 * in a form and read results back. SetUp builds the state in a fixed order: the application is
 * reset, the database is created and published through App, and the accounts and categories are
 * then inserted through that database. The given helpers return row IDs, which tests pass on as
 * accounts, categories or payees of later rows. Forms made by window() read the same App and
 * Preferences globals, so a test that needs other settings changes them before it opens its
 * window.
 */
#include "EntryFixture.h"

#include "core/App.h"
#include "entry/EntryEditors.h"
#include "entry/TransactionContainer.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include "support/TestFolders.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QDir>
#include <QLocale>
#include <QPushButton>

// A fatal assertion here ends SetUp, and GoogleTest then skips the test body but still runs
// TearDown. The reset comes first so that it cannot undo the App values assigned further down.
void EntryTest::SetUp()
{
    App::ResetState();
    // Amounts in these tests are written with "." and ",".
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("data.cqd"));
    db = AppDatabase::CreateNewDatabase(path);
    ASSERT_TRUE(db);
    App::MainDatabase = db;
    App::BaseDecimalPlaces = 2;
    // Read before the first givenAccount call, which falls back to this ID. Without a base
    // currency row, scalar gives an invalid value and the ID becomes 0.
    baseCurrency = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = 1")).toInt();
    // With the base fixed at USD and rate 1.0, expected rates can be worked out by hand: a
    // currency given 0.8 converts from USD at 0.8 / 1.0.
    exec(QStringLiteral("UPDATE Currencies SET Code = 'USD', Rate = 1.0, Decimals = 2 WHERE ID = ?"), {baseCurrency});
    checking = givenAccount(QStringLiteral("Checking"));
    food = givenCategory(QStringLiteral("Food"));
    rent = givenCategory(QStringLiteral("Rent"));
    // Makes Checking the open register. Tests of a transfer seen from its other side set this to
    // another account before they open the window.
    App::CurrentAccountID = checking;
    Preferences::RememberLastTransactionDate = false;
    Preferences::TransactionForm = false;
    TransactionContainer::SetControlKeyProbe(nullptr);
    TransactionEntry::RegisterEditors();
    ASSERT_TRUE(user->errors.isEmpty());
}

void EntryTest::TearDown()
{
    // Drops the reference held by App; the fixture's db member still holds its own until the
    // fixture object is destroyed.
    App::MainDatabase.reset();
    App::ResetState();
}

void EntryTest::exec(const QString &sql, const sqldb::Params &values)
{
    db->SqlExecuteFailsafe(sql, values, true);
}

// No row gives an invalid QVariant, which toInt() turns into 0 and isNull() reports as null, just
// like a stored NULL. Where the difference matters, check that the row exists first.
QVariant EntryTest::scalar(const QString &sql, const sqldb::Params &values)
{
    RecordSetPtr rs = db->SqlSelectFailsafe(sql, values);
    return rs->eof() ? QVariant() : rs->fieldAt(0).value();
}

// The table name is joined into the statement because a placeholder can stand for a value but not
// for a table.
int EntryTest::count(const QString &table)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

int EntryTest::givenCurrency(const QString &code, double rate, int decimals)
{
    // New files already list many currencies; a lookup by code takes the first.
    const QVariant existing = scalar(QStringLiteral("SELECT ID FROM Currencies WHERE Code = ?"), {code});
    if (existing.isValid()) {
        // Updating the listed row avoids a second row with the same code, which a lookup by code
        // might pass over. Its name and base flag stay as they were.
        exec(QStringLiteral("UPDATE Currencies SET Rate = ?, Decimals = ? WHERE ID = ?"), {rate, decimals, existing});
        return existing.toInt();
    }
    exec(QStringLiteral("INSERT INTO Currencies (Code, Name, Rate, Decimals, BaseCurrency) VALUES (?, ?, ?, ?, 0)"),
         {code, code, rate, decimals});
    return static_cast<int>(db->LastRowId());
}

// A currencyId of -1 means the base currency. The opening balance is 0, and the returned ID is
// also what a transfer stores as its category.
int EntryTest::givenAccount(const QString &name, int currencyId, int type)
{
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) VALUES (?, ?, 0, ?)"),
         {name, type, currencyId == -1 ? baseCurrency : currencyId});
    return static_cast<int>(db->LastRowId());
}

int EntryTest::givenCategory(const QString &name)
{
    // The ID comes from the last inserted row, so nothing else may be inserted between these two
    // lines.
    db->AddCategoryToDB(name, -1, true, false);
    return static_cast<int>(db->LastRowId());
}

int EntryTest::givenPayee(const QString &name, QVariant lastCategory)
{
    const int id = db->AddPayeeToDb(name, true);
    if (lastCategory.isValid())
        exec(QStringLiteral("UPDATE Payees SET LastCategoryID = ? WHERE ID = ?"), {lastCategory, id});
    return id;
}

// An argument left as {} is an invalid QVariant and is stored as NULL, so "no rate" differs from a
// rate of 0. Memo is stored as empty text instead.
int EntryTest::givenTransaction(int account, QVariant category, QVariant withdrawal, QVariant deposit,
                                QVariant payee, QVariant rate, QVariant number, const QString &date)
{
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, Deposit, PayeeID, Rate, "
                        "Number, TransactionDate, Memo, Status, Status2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', 0, 0)"),
         {account, category, withdrawal, deposit, payee, rate, number, date});
    return static_cast<int>(db->LastRowId());
}

int EntryTest::givenSplit(int transactionId, int category, QVariant withdrawal, QVariant deposit, QVariant rate)
{
    exec(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Memo, Rate) "
                        "VALUES (?, ?, ?, ?, '', ?)"),
         {transactionId, category, withdrawal, deposit, rate});
    return static_cast<int>(db->LastRowId());
}

// The list is a child of the returned window, so the pointer put into list is good only as long as
// the caller keeps that window.
std::unique_ptr<QWidget> EntryTest::givenRegisterWindow(const QList<int> &widths, ThemedListBox *&list)
{
    auto registerWindow = std::make_unique<QWidget>();
    registerWindow->resize(1000, 340);
    list = new ThemedListBox(registerWindow.get());
    list->setGeometry(0, 0, 1000, 300);
    list->SetColumnCount(10);
    list->SetHasHeading(true);
    list->SetDefaultRowHeight(20);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Without a minimum of 0, the header would widen narrow columns to the style's smallest size
    // and the requested widths would not hold.
    list->horizontalHeader()->setMinimumSectionSize(0);
    for (int c = 0; c < widths.size(); ++c)
        list->setColumnWidth(c, widths.at(c));
    registerWindow->show();
    // Lets pending show and layout events run, so that positions read by the caller are final.
    QApplication::processEvents();
    return registerWindow;
}

// The constructor takes the reminder before the account, the reverse of this helper. Both are int,
// so a swap would still compile.
std::unique_ptr<TransactionWindow> EntryTest::window(const QString &itemId, int accountId, int reminderId,
                                                     bool cleared, bool hideAddMore)
{
    return std::make_unique<TransactionWindow>(itemId, reminderId, accountId, cleared, nullptr, nullptr, -1, false,
                                               hideAddMore);
}

// Clearing the row first detaches the text from an earlier choice; setEditText alone would leave
// the old row current.
void EntryTest::setPayee(TransactionContainer *form, const QString &text)
{
    form->PayeeCombo()->setCurrentIndex(-1);
    form->PayeeCombo()->setEditText(text);
}

void EntryTest::setCategory(TransactionContainer *form, const QString &text)
{
    form->CategoryCombo()->setCurrentIndex(-1);
    form->CategoryCombo()->setEditText(text);
}

// A failed assertion returns from this helper but not from the calling test, which goes on with
// the category unchanged.
void EntryTest::selectCategoryId(TransactionContainer *form, int id)
{
    const int row = UIHelpers::GetPopupRowFromTag(*form->CategoryCombo(), id);
    ASSERT_GE(row, 0);
    form->CategoryCombo()->setCurrentIndex(row);
}

// Clicks the button as a user would; on a disabled button click() does nothing.
void EntryTest::record(TransactionContainer *form)
{
    form->RecordButtonsContainer1()->RecordButton()->click();
}

std::string EntryTest::messages() const
{
    QStringList texts;
    for (const auto &message : user.ui.messages)
        texts << message.text;
    return texts.join(QStringLiteral(" | ")).toStdString();
}
