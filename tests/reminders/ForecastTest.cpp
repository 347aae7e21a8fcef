/*
 * Checks the forecast of an account's balance, which lists coming reminder occurrences above the
 * register's transactions, newest first, with a running balance. The tests store an opening
 * balance, transactions and reminders first, then construct the window, which fills its list for
 * the given account and period, and read the cells back. Others cover the request window that
 * chooses account and end date, and printing to a PDF file.
 */
#include "ReminderFixture.h"

#include "reminders/BalanceForecast.h"
#include "ui/mainwindow/UIHelpersRegister.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include "support/TestFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>

namespace {

class Forecast : public ReminderTest
{
protected:
    // Adds a transaction to the checking account. Callers pass an empty QVariant for the side that
    // does not apply, which is stored as NULL.
    void givenTransaction(const QString &date, QVariant withdrawal, QVariant deposit)
    {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, Deposit, TransactionDate, "
                            "Memo, Status, Status2) VALUES (?, ?, ?, ?, ?, '', 0, 0)"),
             {checking, food, withdrawal, deposit, date});
    }
    // Reads a formatted cell back as money. Commas are thousands separators here and would not
    // parse; an empty cell counts as zero, so debit and credit can be added though one of them is
    // blank.
    static Money cellAmount(const RegisterListBox &list, int row, int column)
    {
        QString text = list.Cell(row, column);
        text.remove(QLatin1Char(','));
        return text.isEmpty() ? Money() : Money::fromString(text);
    }
};

TEST_F(Forecast, ProjectedRowsStandAboveTheRegisterWithABalanceThatAddsUp)
{
    // The sums to follow: 1000 - 100 + 50 = 950 after the transactions, then three rents of 300
    // lead to 650, 350 and 50.
    exec(QStringLiteral("UPDATE Accounts SET InitialBalance = 1000 WHERE ID = ?"), {checking});
    givenTransaction(QStringLiteral("2024-04-02"), 100.0, {});
    givenTransaction(QStringLiteral("2024-04-10"), {}, 50.0);
    // Due on the 3rd, before the newest transaction: still above it.
    givenReminder({.date = QDate(2024, 4, 3), .category = rent, .withdrawal = 300.0, .repeat = QStringLiteral("1,2")});

    BalanceForecastWindow2 window(checking, QDate(2024, 4, 1), QDate(2024, 6, 30));
    const RegisterListBox &list = *window.ForecastList;
    const RegisterColumns c = RegisterColumns::FromPreferences();
    // Three occurrences fall in the period, on the 3rd of April, May and June. Together with two
    // transactions they make five rows: 0 to 2 projected, 3 and 4 from the register. Both counts
    // stop the test when wrong, because the rows are read by number below.
    ASSERT_EQ(window.ProjectedRowCount(), 3);
    ASSERT_EQ(list.RowCount(), 5);
    EXPECT_EQ(list.CellTag(0, c.date).toString(), QStringLiteral("2024-06-03"));
    EXPECT_EQ(list.CellTag(2, c.date).toString(), QStringLiteral("2024-04-03"));
    EXPECT_FALSE(list.RowTag(2).isValid()) << "projected rows belong to no transaction";
    EXPECT_TRUE(list.RowTag(3).isValid());
    EXPECT_EQ(cellAmount(list, 3, c.balance), Money::fromWhole(950));
    // Climbs from the oldest projected row to the newest. Debit cells carry their minus sign, so
    // adding both columns gives the change: row 2 is 950 + (-300) = 650.
    for (int row = 2; row >= 0; --row) {
        const Money below = cellAmount(list, row + 1, c.balance);
        const Money amount = cellAmount(list, row, c.debit) + cellAmount(list, row, c.credit);
        EXPECT_EQ(cellAmount(list, row, c.balance), below + amount) << row;
    }
    EXPECT_EQ(cellAmount(list, 0, c.balance), Money::fromWhole(50));
    EXPECT_EQ(list.Cell(0, c.category), QStringLiteral("Rent"));
    EXPECT_TRUE(list.isColumnHidden(c.cleared));
    EXPECT_TRUE(list.isColumnHidden(c.clearedBalance));

    // A later end and Refresh add the occurrences up to it.
    window.EndDate->SetDateValue(QDate(2024, 7, 31));
    // The longer period takes in 3 July, which makes the fourth projected row.
    window.RefreshButton->click();
    EXPECT_EQ(window.ProjectedRowCount(), 4);
}

TEST_F(Forecast, PeriodWithoutRegisterRowsStartsFromTheBalance)
{
    exec(QStringLiteral("UPDATE Accounts SET InitialBalance = 200 WHERE ID = ?"), {checking});
    // No transaction exists to start from, so the single occurrence is taken off the initial
    // balance: 200 - 75 = 125.
    givenReminder({.date = QDate(2024, 4, 20), .category = rent, .withdrawal = 75.0});
    BalanceForecastWindow2 window(checking, QDate(2024, 4, 1), QDate(2024, 4, 30));
    const RegisterColumns c = RegisterColumns::FromPreferences();
    ASSERT_EQ(window.ForecastList->RowCount(), 1);
    EXPECT_EQ(cellAmount(*window.ForecastList, 0, c.balance), Money::fromWhole(125));
}

TEST_F(Forecast, ProjectedRowsWriteAmountsWithTheAccountsDecimals)
{
    // The same 1234.5678 is rounded to the currency's decimals: none gives 1,235 and leaves 8,765
    // of 10,000, three give 1,234.568 and leave 8,765.432.
    const struct
    {
        const char *code;
        int decimals;
        const char *amount;
        const char *balance;
    } cases[] = {{"JPY", 0, "-1,235", "8,765"}, {"KWD", 3, "-1,234.568", "8,765.432"}};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.code);
        const int currency = givenCurrency(QString::fromLatin1(t.code), 1.0);
        // Decimals are set separately, since givenCurrency takes just a code and a rate, and
        // before the window is built, which formats the cells.
        exec(QStringLiteral("UPDATE Currencies SET Decimals = ? WHERE ID = ?"), {t.decimals, currency});
        const int account = givenAccount(QString::fromLatin1(t.code), currency);
        exec(QStringLiteral("UPDATE Accounts SET InitialBalance = 10000 WHERE ID = ?"), {account});
        givenReminder({.date = QDate(2024, 4, 20), .account = account, .category = rent, .withdrawal = 1234.5678});

        BalanceForecastWindow2 window(account, QDate(2024, 4, 1), QDate(2024, 4, 30));
        const RegisterColumns c = RegisterColumns::FromPreferences();
        // The reminder of the first round is still stored during the second, so one row also shows
        // that reminders of other accounts stay out.
        ASSERT_EQ(window.ProjectedRowCount(), 1);
        EXPECT_EQ(window.ForecastList->Cell(0, c.debit), QString::fromLatin1(t.amount));
        EXPECT_EQ(window.ForecastList->Cell(0, c.balance), QString::fromLatin1(t.balance));
    }
}

TEST_F(Forecast, RequestChecksTheDateAndHandsOverTheChoice)
{
    givenAccount(QStringLiteral("Savings"));
    BalanceForecastWindow request;
    request.EnsureOpen();
    // The suggested end is one month after the start date of 1 April that the request hands over
    // below.
    EXPECT_EQ(request.EndDate->DateValue(), QDate(2024, 5, 1));
    EXPECT_EQ(request.AccountPopup->currentText(), QStringLiteral("Checking"));
    // One day before the start: the request shows a message and keeps its result at Cancel, so no
    // forecast would follow.
    request.EndDate->SetDateValue(QDate(2024, 3, 31));
    request.OkCancelButtonsContainer1->OkButton()->click();
    EXPECT_EQ(request.ButtonResult, ButtonResultCancel);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text,
              QStringLiteral("The end date cannot be before the start date. Please change the end date."));
    // An end equal to the start is the earliest one accepted and gives a period of a single day.
    request.EndDate->SetDateValue(QDate(2024, 4, 1));
    request.OkCancelButtonsContainer1->OkButton()->click();
    EXPECT_EQ(request.ButtonResult, ButtonResultOk);
    EXPECT_EQ(request.StartD, QDate(2024, 4, 1));
    EXPECT_EQ(request.EndD, QDate(2024, 4, 1));
    EXPECT_EQ(request.AccountID, checking);
}

TEST_F(Forecast, PrintsTheListToAPdf)
{
    givenReminder({.date = QDate(2024, 4, 20), .category = rent, .withdrawal = 75.0, .memo = QStringLiteral("rent")});
    BalanceForecastWindow2 window(checking, QDate(2024, 4, 1), QDate(2024, 4, 30));
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("forecast.pdf"));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    window.PrintTo(printer);
    // A missing file has size 0, so this fails both when nothing was written and when the file is
    // next to empty.
    EXPECT_GT(QFileInfo(path).size(), 500);
}

// The Print button asks through the print dialog every printing command uses:
// cancelled, nothing is printed; confirmed, the list goes where it was sent.
TEST_F(Forecast, ThePrintButtonAsksThroughThePrintDialog)
{
    BalanceForecastWindow2 window(checking, QDate(2024, 4, 1), QDate(2024, 4, 30));
    const QString path = QDir(newTestFolder()).filePath(QStringLiteral("forecast.pdf"));
    // No file is queued for the dialog yet, which counts as cancelling it.
    window.PrintButton->click();
    EXPECT_EQ(user->printDialogs, 1);
    EXPECT_FALSE(QFileInfo::exists(path));
    // The queued path is the dialog's answer, so it has to be there before the click.
    user->printFiles.enqueue(path);
    window.PrintButton->click();
    EXPECT_EQ(user->printDialogs, 2);
    EXPECT_GT(QFileInfo(path).size(), 500);
}

} // namespace
