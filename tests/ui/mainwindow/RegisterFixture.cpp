/*
 * Sets up a register list over a fresh data file, writes rows straight into its tables and reads
 * back what the list shows. The writers only change the database, so a test calls build or refresh
 * afterwards to bring the list up to date. Both go through the same populate call, and the readers
 * then look at the list's current rows.
 */
#include "RegisterFixture.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/UIHelpersFormat.h"

void RegisterFile::SetUp()
{
    NewDataFile::SetUp();
    App::ResetState();
    App::MainDatabase = db;
    Preferences::SetDefaultColumnOrder();
    Preferences::HideReconciled = false;
    // Read after the default order is set, because c keeps the column positions found at this
    // moment.
    c = RegisterColumns::FromPreferences();
    list = std::make_unique<RegisterListBox>();
    list->resize(1000, 400);
}

void RegisterFile::TearDown()
{
    list.reset();
    App::ResetState();
    Preferences::SetDefaultColumnOrder();
}

int RegisterFile::givenEntry(const Entry &e)
{
    // Values bind by position, so their order must match the column list; a QVariant left unset in
    // the Entry is stored as NULL.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, CategoryID, Withdrawal, "
                        "Deposit, Memo, Status, Status2, Rate, Number, InvestmentTransaction, InvestmentID, "
                        "InvestmentAction) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {e.account, e.date, e.payee, e.category, e.withdrawal, e.deposit, e.memo, e.status, e.status2, e.rate,
          e.number, e.investment, e.investmentId, e.action});
    return int(db->LastRowId());
}

int RegisterFile::givenSplitLine(int transactionId, int category, QVariant withdrawal, QVariant deposit, QVariant memo,
                                 QVariant rate, QVariant status)
{
    exec(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal, Deposit, Memo, Rate, Status) "
                        "VALUES (?, ?, ?, ?, ?, ?, ?)"),
         {transactionId, category, withdrawal, deposit, memo, rate, status});
    return int(db->LastRowId());
}

void RegisterFile::build(int account, QDate start, QDate end, bool hideReconciled, bool noSort, bool skipTransfers)
{
    // A whole build names no transaction or row (-1, -1) and is expected to return -1; a mismatch
    // fails the test but does not stop it.
    EXPECT_EQ(UIHelpers::PopulateRegisterList(account, -1, -1, *list, start, end, true, hideReconciled, true, true,
                                              false, skipTransfers, true, noSort),
              -1);
}

int RegisterFile::refresh(int account, int transactionId, int row)
{
    return UIHelpers::PopulateRegisterList(account, transactionId, row, *list, QDate(1800, 1, 1), QDate(3000, 12, 31),
                                           false, false, true, true, false, false, true, false);
}

int RegisterFile::rowOf(const QVariant &tag) const
{
    for (int row = 0; row < list->RowCount(); ++row) {
        // The first match wins when two rows share a tag.
        if (list->RowTag(row) == tag)
            return row;
    }
    return -1;
}

QStringList RegisterFile::column(int column) const
{
    QStringList texts;
    for (int row = 0; row < list->RowCount(); ++row)
        texts << list->Cell(row, column);
    return texts;
}

QString RegisterFile::amount(double value) const
{
    return UIHelpers::FormatAmount(Money::fromDouble(value), false, 2);
}
