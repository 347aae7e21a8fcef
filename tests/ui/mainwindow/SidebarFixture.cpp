/*
 * Builds the surroundings a sidebar needs outside the main window: US formats, known folder
 * preferences, a new data file on disk and a shown list. Test data goes in through plain SQL on
 * that file, so nothing appears in the list until a test has the sidebar populate it. The reading
 * helpers then look at the list itself, which means they see only rows that exist at that moment
 * and not the children of a collapsed folder.
 */
#include "SidebarFixture.h"

#include "core/App.h"
#include "prefs/Preferences.h"
#include "support/TestFolders.h"

#include <QDir>

void SidebarTest::SetUp()
{
    previousLocale = QLocale();
    // Amounts are compared as text such as "$ 1,200.00", so the separators must not depend on the
    // machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    App::ResetState();
    // These flags outlive a test, so each one is set here and no earlier test can decide which
    // folders start open.
    for (bool *open : {&Preferences::BankExpanded, &Preferences::CreditCardsExpanded, &Preferences::CashExpanded,
                       &Preferences::LoansExpanded, &Preferences::OtherAssetsExpanded,
                       &Preferences::OtherLiabilitiesExpanded, &Preferences::InvestmentsExpanded,
                       &Preferences::ReportsExpanded})
        *open = true;
    Preferences::ClosedExpanded = false;
    db = AppDatabase::CreateNewDatabase(QDir(newTestFolder()).filePath(QStringLiteral("sidebar.cqd")));
    ASSERT_TRUE(db);
    App::MainDatabase = db;
    list.resize(320, 700);
    list.show();
    sidebar = std::make_unique<Sidebar>(list, balances, host);
    // Stands in for the main window's wiring: a changed selection in the list reaches the sidebar
    // through this connection. The lambda uses the sidebar pointer unchecked, so the selection
    // must not change once TearDown has reset it.
    QObject::connect(&list, &ThemedListBox::Change, &list, [this] { sidebar->ContentsList_Change(); });
}

void SidebarTest::TearDown()
{
    sidebar.reset();
    App::ResetState();
    QLocale::setDefault(previousLocale);
}

void SidebarTest::exec(const QString &sql, const sqldb::Params &values)
{
    db->SqlExecuteFailsafe(sql, values, false);
}

int SidebarTest::givenAccount(const QString &name, int type, double initialBalance, int currencyId, bool closed)
{
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID, Closed) VALUES (?, ?, ?, ?, ?)"),
         {name, type, initialBalance, currencyId, closed});
    return int(db->LastRowId());
}

int SidebarTest::givenCurrency(const QString &code, double rate)
{
    // The currency must already be in the new file: an UPDATE adds no row, and the ID read below
    // would have nothing to come from.
    exec(QStringLiteral("UPDATE Currencies SET Rate = ? WHERE Code = ?"), {rate, code});
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE Code = ?"), {code});
    return rs->field(QStringLiteral("ID")).integerValue();
}

int SidebarTest::givenSavedReport(const QString &name)
{
    exec(QStringLiteral("INSERT INTO SavedReports (Name, Type, Period, Subtotal, Accounts, Categories, Payees) "
                        "VALUES (?, 0, '0', 0, 'all', 'all', 'all')"),
         {name});
    return int(db->LastRowId());
}

void SidebarTest::givenTransaction(int account, double withdrawal, double deposit)
{
    // A zero amount is stored as NULL, so (250.5, 0.0) writes a withdrawal and leaves the deposit
    // empty.
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, Withdrawal, Deposit, Status) "
                        "VALUES (?, '2024-03-15', ?, ?, 0)"),
         {account, withdrawal == 0.0 ? QVariant() : QVariant(withdrawal),
          deposit == 0.0 ? QVariant() : QVariant(deposit)});
}

QStringList SidebarTest::rows() const
{
    QStringList captions;
    for (int row = 0; row < list.RowCount(); ++row)
        captions << QString(list.RowIndent(row) * 2, QLatin1Char(' ')) + list.Cell(row, 0);
    return captions;
}

int SidebarTest::rowOf(const QString &caption) const
{
    for (int row = 0; row < list.RowCount(); ++row) {
        if (list.Cell(row, 0) == caption)
            return row;
    }
    return -1;
}

QString SidebarTest::balanceOf(const QString &caption) const
{
    const int row = rowOf(caption);
    // The marker keeps a missing row apart from a row whose balance is empty.
    return row < 0 ? QStringLiteral("<no row>") : list.Cell(row, 1);
}
