/*
 * Checks the sidebar against small data files: which rows and folders it builds, what balances and
 * totals it shows, how it remembers folders and what it asks of its host when a row is chosen. The
 * fixtures build on each other: the base gives an empty file, the next fills it with a household,
 * and the last also populates the list and empties the host's record. Tests that change data or
 * preferences must populate the list again to see the effect, except where opening a folder reads
 * the balances itself.
 */
#include "SidebarFixture.h"

#include "core/App.h"
#include "prefs/Preferences.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QToolTip>

#include <cmath>

namespace {

// A household in two currencies: the euro account counts at 0.8 euro per dollar.
struct Household
{
    int checking = 0, savingsEur = 0, oldSavings = 0, visa = 0, wallet = 0, carLoan = 0, brokerage = 0;
};

} // namespace

// Fills the file with accounts of several types, open and closed. Among them are a type with only
// a closed account, for which no folder may appear, and a bank account in euros, which makes the
// folder total need a conversion.
class SidebarFile : public SidebarTest
{
protected:
    Household h;
    int euro = 0;

    void SetUp() override
    {
        SidebarTest::SetUp();
        euro = givenCurrency(QStringLiteral("EUR"), 0.8);
        h.checking = givenAccount(QStringLiteral("Checking"), 0, 1000.0);
        // Leaves Checking at 1000 - 250.5 = 749.50, the figure the balance tests build on.
        givenTransaction(h.checking, 250.5, 0.0);
        h.savingsEur = givenAccount(QStringLiteral("Euro Savings"), 0, 100.0, euro);
        h.oldSavings = givenAccount(QStringLiteral("Old Savings"), 0, 50.0, 1, true);
        h.visa = givenAccount(QStringLiteral("Visa"), 1, -300.0);
        h.wallet = givenAccount(QStringLiteral("Wallet"), 2, 40.0);
        h.carLoan = givenAccount(QStringLiteral("Car Loan"), 3, -1200.0, 1, true);
        h.brokerage = givenAccount(QStringLiteral("Brokerage"), 6, 5000.0);
        // Stored in this order on purpose of the sorting check: "alpha" must still be listed
        // before "Loans", which neither the order of the IDs nor a comparison that puts capitals
        // first would give.
        givenSavedReport(QStringLiteral("Loans"));
        givenSavedReport(QStringLiteral("alpha"));
    }
};

TEST_F(SidebarTest, FileWithoutAccountsOrReportsHasThreePlainRows)
{
    sidebar->PopulateContentsList();
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Overview"), QStringLiteral("Configuration"), QStringLiteral("Reports")}));
    // The tags of the two pages are their page numbers as integers, while Reports carries a folder
    // tag even when it has no children and is not a folder in the model.
    EXPECT_EQ(list.RowTag(0), QVariant(1));
    EXPECT_EQ(list.RowTag(1), QVariant(3));
    EXPECT_EQ(list.RowTag(2).toString(), QStringLiteral("folder;2"));
    EXPECT_FALSE(list.Model()->Row(2).folder);
    EXPECT_TRUE(balances.empty());
    // Populating selects nothing by itself, so no page switch follows from it.
    EXPECT_EQ(list.ListIndex(), -1);
}

TEST_F(SidebarFile, RowsFoldersAndTagsWithDefaultOpenStates)
{
    sidebar->PopulateContentsList();
    const QStringList expected = {
        QStringLiteral("Overview"),      QStringLiteral("Configuration"), QStringLiteral("Reports"),
        QStringLiteral("  alpha"),       QStringLiteral("  Loans"),       QStringLiteral("Bank Accounts"),
        QStringLiteral("  Checking"),    QStringLiteral("  Euro Savings"), QStringLiteral("Credit Cards"),
        QStringLiteral("  Visa"),        QStringLiteral("Cash Accounts"), QStringLiteral("  Wallet"),
        QStringLiteral("Investments"),   QStringLiteral("  Brokerage"),   QStringLiteral("Closed"),
    };
    EXPECT_EQ(rows(), expected);
    // Loans are all closed: no folder of their own; "Closed" starts collapsed.
    EXPECT_FALSE(list.Expanded(rowOf(QStringLiteral("Closed"))));
    EXPECT_EQ(list.RowTag(rowOf(QStringLiteral("Checking"))).toString(), QStringLiteral("account;%1").arg(h.checking));
    // This is the same tag the Reports row has, because cash accounts are type 2 and reports are
    // page 2. The tag alone cannot tell the two rows apart.
    EXPECT_EQ(list.RowTag(rowOf(QStringLiteral("Cash Accounts"))).toString(), QStringLiteral("folder;2"));
    EXPECT_EQ(list.RowTag(rowOf(QStringLiteral("Closed"))).toString(), QStringLiteral("folder;closed"));
    EXPECT_TRUE(list.RowTag(rowOf(QStringLiteral("alpha"))).toString().startsWith(QStringLiteral("report;")));
    // With no folder for loans, the only row with this caption is the saved report.
    EXPECT_EQ(list.RowPicture(rowOf(QStringLiteral("Loans"))), QStringLiteral("doc_16.png"));
    EXPECT_EQ(list.RowPicture(rowOf(QStringLiteral("Investments"))), QStringLiteral("investment_16.png"));
    // Every account of types 0 to 6 has a balance, closed ones included.
    EXPECT_EQ(balances.size(), 7);
    // Car Loan has no row while Closed is collapsed, yet its balance is known: the balances do not
    // depend on what is open.
    EXPECT_EQ(balances.value(h.carLoan), Money::fromWhole(-1200));
}

// Rows that never show a balance (the pages, the reports folder and the
// saved reports) let their captions take the whole width; account rows keep
// their balance column.
TEST_F(SidebarFile, RowsWithoutABalanceTakeTheWholeWidth)
{
    givenSavedReport(QStringLiteral("Spending by category, this year and last year"));
    Preferences::ReportsExpanded = true;
    sidebar->PopulateContentsList();
    const auto spannedRows = [this] {
        QStringList spanned;
        for (int row = 0; row < list.RowCount(); ++row) {
            if (list.columnSpan(row, 0) > 1)
                spanned << list.Cell(row, 0).trimmed();
        }
        return spanned;
    };
    const QStringList pages{QStringLiteral("Overview"), QStringLiteral("Configuration"), QStringLiteral("Reports")};
    const QStringList reports{QStringLiteral("alpha"), QStringLiteral("Loans"),
                              QStringLiteral("Spending by category, this year and last year")};
    // Closed is not among them, although its balance is empty as well: it keeps both columns like
    // the account folders.
    EXPECT_EQ(spannedRows(), pages + reports);
    const int longest = rowOf(reports.last());
    // A caption across both columns is drawn over their combined width.
    EXPECT_EQ(list.visualRect(list.model()->index(longest, 0)).width(), list.columnWidth(0) + list.columnWidth(1));

    // Folders closing and opening above and below, and a rebuild, leave the
    // spans with their rows.
    const int reportsRow = rowOf(QStringLiteral("Reports"));
    list.SetExpanded(reportsRow, false);
    EXPECT_EQ(spannedRows(), pages);
    list.SetExpanded(rowOf(QStringLiteral("Closed")), true);
    // Closed lies below Reports, so opening it did not move the Reports row and the index is still
    // right.
    list.SetExpanded(reportsRow, true);
    EXPECT_EQ(spannedRows(), pages + reports);
    sidebar->PopulateContentsList();
    EXPECT_EQ(spannedRows(), pages + reports);
}

TEST_F(SidebarFile, BalancesInOwnCurrencyAndTotalsInBaseCurrency)
{
    // Accounts under Closed have rows only while it is open, and without rows their balances could
    // not be looked up.
    Preferences::ClosedExpanded = true;
    sidebar->PopulateContentsList();
    sidebar->PopulateContentsListBalances();
    struct Case
    {
        const char *caption;
        const char *text;
    };
    const Case cases[] = {
        {"Checking", "$ 749.50"},
        {"Euro Savings", "\u20AC 100.00"}, // its own currency, unconverted
        {"Old Savings", "$ 50.00"},        // listed under "Closed"
        {"Visa", "$ -300.00"},
        {"Car Loan", "$ -1,200.00"},
        {"Bank Accounts", "$ 874.50"},     // 749.50 + 100 / 0.8; the closed account counts in no total
        {"Credit Cards", "$ -300.00"},     // liabilities keep their sign
        {"Cash Accounts", "$ 40.00"},
        {"Investments", "$ 5,000.00"},
        {"Overview", ""},
        {"Configuration", ""},
        {"Reports", ""},
        {"Closed", ""},
        {"Loans", ""}, // a saved report named like a folder shows no total
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(balanceOf(QString::fromUtf8(c.caption)), QString::fromUtf8(c.text));
    }
    const int checking = rowOf(QStringLiteral("Checking"));
    EXPECT_TRUE(list.Model()->Cell(checking, 1).bold);
    const int bank = rowOf(QStringLiteral("Bank Accounts"));
    EXPECT_TRUE(list.Model()->Cell(bank, 1).bold);
    // Balances of accounts and folders are both bold; the underline is what sets a total apart.
    EXPECT_TRUE(list.CellUnderlined(bank, 1));
    EXPECT_FALSE(list.CellUnderlined(checking, 1));
}

// At a larger text size the balances show whole in a narrow sidebar: the
// balance column takes the width its widest figure needs, also after the
// list changes size, and the names give way.
TEST_F(SidebarFile, BalancesShowWholeAtALargerTextSize)
{
    givenAccount(QStringLiteral("Inheritance"), 0, 1234567.89);
    list.HasCustomTextSize = true;
    list.CustomTextSize = 14;
    // The list shrinks and then grows past its first width, so a column width kept from the
    // previous round would show up.
    for (const int width : {200, 170, 320}) {
        SCOPED_TRACE(width);
        list.resize(width, 700);
        sidebar->PopulateContentsList();
        sidebar->PopulateContentsListBalances();
        QApplication::processEvents();
        QFont font = list.font();
        font.setPixelSize(14 - 2); // balances are drawn a little smaller than the names
        font.setBold(true);
        const QFontMetrics metrics(font);
        ASSERT_EQ(balanceOf(QStringLiteral("Inheritance")), QStringLiteral("$ 1,234,567.89"));
        // Covers folder totals too. The widest figure is not the account's own: Bank Accounts
        // comes to 1,234,567.89 + 874.50 = 1,235,442.39.
        for (int row = 0; row < list.RowCount(); ++row) {
            const QString text = list.Cell(row, 1);
            EXPECT_GE(list.columnWidth(1) - 4, metrics.horizontalAdvance(text)) << text.toStdString();
        }
        // The balance column has to take its room from the names instead of pushing the columns
        // beyond the visible width.
        EXPECT_LE(list.columnWidth(0) + list.columnWidth(1), list.viewport()->width());
    }
}

// A name too long for the sidebar ends in "…" and shows whole as its tool
// tip when the pointer rests on it; a name that fits has none. A figure that
// cannot fit a very narrow sidebar, the underlined folder total too, is
// marked and shown whole the same way.
TEST_F(SidebarFile, CutNamesAndBalancesShowWholeAsTheirToolTips)
{
    const QString name = QStringLiteral("Joint Checking at the Riverside Credit Union");
    givenAccount(name, 0, 143.3);
    list.resize(215, 700);
    list.show();
    sidebar->PopulateContentsList();
    sidebar->PopulateContentsListBalances();
    QApplication::processEvents();
    const int row = rowOf(name);
    ASSERT_GE(row, 0);
    EXPECT_EQ(list.CellToolTip(row, 0), name);
    EXPECT_EQ(list.CellToolTip(rowOf(QStringLiteral("Checking")), 0), QString());
    EXPECT_EQ(list.CellToolTip(row, 1), QString()); // the balance column fits its figures

    const QPoint onName = list.visualRect(list.Model()->index(row, 0)).center();
    // The event is sent directly, so the test need not wait for a resting pointer. It needs the
    // position both within the viewport and on the screen.
    QHelpEvent help(QEvent::ToolTip, onName, list.viewport()->mapToGlobal(onName));
    QApplication::sendEvent(list.viewport(), &help);
    ASSERT_TRUE(QToolTip::isVisible());
    EXPECT_TRUE(QToolTip::text().contains(name)) << QToolTip::text().toStdString();
    // The tool tip is shared by the whole application and would otherwise stay up for what
    // follows.
    QToolTip::hideText();

    // At a width of 90 neither this figure nor the folder total that includes it can fit, so both
    // must be offered as tool tips.
    givenAccount(QStringLiteral("Inheritance"), 0, 98765432100.0);
    list.resize(90, 700);
    sidebar->PopulateContentsList();
    sidebar->PopulateContentsListBalances();
    QApplication::processEvents();
    for (const QString &caption : {QStringLiteral("Inheritance"), QStringLiteral("Bank Accounts")}) {
        SCOPED_TRACE(caption.toStdString());
        const int at = rowOf(caption);
        EXPECT_EQ(list.CellUnderlined(at, 1), caption == QStringLiteral("Bank Accounts"));
        EXPECT_EQ(list.CellToolTip(at, 1), list.Cell(at, 1));
    }
}

TEST_F(SidebarFile, CollapsedFolderShowsOnlyItsTotalUntilOpened)
{
    Preferences::BankExpanded = false;
    sidebar->PopulateContentsList();
    sidebar->PopulateContentsListBalances();
    EXPECT_EQ(rowOf(QStringLiteral("Checking")), -1);
    // The total is worked out from the accounts even though none of them has a row.
    EXPECT_EQ(balanceOf(QStringLiteral("Bank Accounts")), QStringLiteral("$ 874.50"));

    // Opening the folder reads its accounts' balances afresh.
    givenTransaction(h.checking, 0.0, 10.0);
    // The deposit was written without telling the sidebar, so the 10.00 can only appear if opening
    // the folder reads the file again: 749.50 becomes 759.50 and 874.50 becomes 884.50.
    list.SetExpanded(rowOf(QStringLiteral("Bank Accounts")), true);
    EXPECT_EQ(balanceOf(QStringLiteral("Checking")), QStringLiteral("$ 759.50"));
    EXPECT_EQ(balanceOf(QStringLiteral("Bank Accounts")), QStringLiteral("$ 884.50"));
}

TEST_F(SidebarTest, EqualNamesAreOrderedByTheIdAsText)
{
    exec(QStringLiteral("INSERT INTO Accounts (ID, Name, Type, Closed) VALUES (9, 'Same', 0, 0), (10, 'Same', 0, 0)"));
    sidebar->PopulateContentsList();
    const int first = rowOf(QStringLiteral("Same"));
    // Compared as text, "10" comes before "9" because its first character is smaller; compared as
    // numbers the order would be reversed.
    EXPECT_EQ(list.RowTag(first).toString(), QStringLiteral("account;10"));
    EXPECT_EQ(list.RowTag(first + 1).toString(), QStringLiteral("account;9"));
}

TEST_F(SidebarTest, CurrencyWithoutRateKeepsTheTotalFinite)
{
    // Totals divide by the rate, and a rate of 0 would make the result infinite. Such an amount is
    // added unconverted instead: 500 + 20 = 520.
    const int yen = givenCurrency(QStringLiteral("JPY"), 0.0);
    givenAccount(QStringLiteral("Yen"), 0, 500.0, yen);
    givenAccount(QStringLiteral("Dollars"), 0, 20.0);
    sidebar->PopulateContentsList();
    EXPECT_EQ(balanceOf(QStringLiteral("Yen")), QStringLiteral("\u00A5 500"));
    EXPECT_EQ(balanceOf(QStringLiteral("Bank Accounts")), QStringLiteral("$ 520.00"));
}

TEST_F(SidebarFile, CollapsedFolderStaysCollapsedAcrossQuitAndStart)
{
    sidebar->PopulateContentsList();
    list.SetExpanded(rowOf(QStringLiteral("Credit Cards")), false);
    list.SetExpanded(rowOf(QStringLiteral("Closed")), true);

    // Quit: remember and write the preferences file.
    sidebar->RememberContentsListExpanded();
    Preferences::SaveOptions();

    // Start: defaults, then the file.
    Preferences::CreditCardsExpanded = true;
    Preferences::ClosedExpanded = false;
    Preferences::LoadOptions();
    sidebar->PopulateContentsList();
    EXPECT_FALSE(list.Expanded(rowOf(QStringLiteral("Credit Cards"))));
    EXPECT_EQ(rowOf(QStringLiteral("Visa")), -1);
    EXPECT_TRUE(list.Expanded(rowOf(QStringLiteral("Closed"))));
    EXPECT_TRUE(list.Expanded(rowOf(QStringLiteral("Bank Accounts"))));
}

TEST_F(SidebarTest, PlainReportsRowIsRememberedAsClosed)
{
    sidebar->PopulateContentsList();
    sidebar->RememberContentsListExpanded();
    // The fixture had set this to true. A Reports row without children counts as not expanded, so
    // remembering it turns the flag off.
    EXPECT_FALSE(Preferences::ReportsExpanded);

    givenSavedReport(QStringLiteral("Monthly"));
    sidebar->PopulateContentsList();
    // The first saved report therefore arrives in a collapsed folder and has no row yet.
    EXPECT_FALSE(list.Expanded(2));
    EXPECT_EQ(rowOf(QStringLiteral("Monthly")), -1);
}

TEST_F(SidebarTest, NothingIsRememberedOrExpandedWithoutAFile)
{
    givenAccount(QStringLiteral("Checking"), 0, 0.0);
    Preferences::BankExpanded = false;
    sidebar->PopulateContentsList();
    // Only the global pointer is cleared; the fixture's db still holds the file. The sidebar goes
    // by the global one and must treat the file as gone.
    App::MainDatabase.reset();
    list.SetExpanded(rowOf(QStringLiteral("Bank Accounts")), true);
    EXPECT_EQ(rowOf(QStringLiteral("Checking")), -1);
    sidebar->RememberContentsListExpanded();
    // The flag keeps its old value although the user has just asked for the folder to open.
    EXPECT_FALSE(Preferences::BankExpanded);
}

// ---- Selection and page switch ----

class SidebarSelection : public SidebarFile
{
protected:
    void SetUp() override
    {
        SidebarFile::SetUp();
        sidebar->PopulateContentsList();
        host.calls.clear();
    }
    // Clears the record first, so it holds the calls of this selection alone. The new list index
    // triggers the list's change signal, which runs the sidebar's handler before this returns. A
    // caption without a row clears the selection.
    void select(const QString &caption)
    {
        host.calls.clear();
        list.SetListIndex(rowOf(caption));
    }
};

TEST_F(SidebarSelection, AccountRowShowsItsRegister)
{
    select(QStringLiteral("Checking"));
    EXPECT_EQ(App::CurrentPage, 4);
    EXPECT_EQ(App::CurrentAccountID, h.checking);
    // The order matters: the search field is hidden while the page is prepared and comes back only
    // after ShowPage, and the focus moves last, once the register is there to take it.
    const QStringList expected = {
        QStringLiteral("CloseInlineWindows"), QStringLiteral("HideSearchField 1"), QStringLiteral("RefreshPage"),
        QStringLiteral("ShowRegisterButtons 1 0"), QStringLiteral("UpdateWindowTitle Checking"),
        QStringLiteral("RefreshBalances 1 0"), QStringLiteral("ShowPage 4"), QStringLiteral("HideSearchField 0"),
        QStringLiteral("ResetSearchField"), QStringLiteral("FocusRegisterList"),
    };
    EXPECT_EQ(host.calls, expected);

    select(QStringLiteral("Brokerage"));
    // An investment account swaps the two flags: no reconcile button, but the portfolio one.
    EXPECT_TRUE(host.calls.contains(QStringLiteral("ShowRegisterButtons 0 1")));
}

TEST_F(SidebarSelection, PageRowsReportsAndFolders)
{
    struct Case
    {
        const char *row;
        int page;
        int account;
        const char *preparation;
    };
    // Each case starts from the page the one before it left, so the order of the table matters.
    // Bank Accounts stays on 3 because Configuration was chosen before it, and Closed stays on 2
    // after Reports. Cash Accounts comes first, on page 4, to show that its tag "folder;2" is not
    // taken for the reports page.
    App::CurrentPage = 4;
    App::CurrentAccountID = h.checking;
    const Case cases[] = {
        // An account folder prepares the page shown once more, "Cash Accounts" included.
        {"Cash Accounts", 4, h.checking, "RefreshPage"},
        {"Overview", 1, -1, "UpdateOverviewPage"},
        {"Configuration", 3, -1, "PopulateConfigurationLists"},
        {"Bank Accounts", 3, -1, "PopulateConfigurationLists"},
        {"Reports", 2, -1, "PopulateReportLists"},
        {"Closed", 2, -1, "PopulateReportLists"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        select(QString::fromUtf8(c.row));
        EXPECT_EQ(App::CurrentPage, c.page);
        EXPECT_EQ(App::CurrentAccountID, c.account);
        EXPECT_TRUE(host.calls.contains(QString::fromUtf8(c.preparation)));
        EXPECT_TRUE(host.calls.contains(QStringLiteral("UpdateWindowTitle ") + QString::fromUtf8(c.row)));
        // The register ends with the focus. For the other pages ShowPage is the last call, and the
        // search field stays hidden.
        EXPECT_EQ(host.calls.last(), c.page == 4 ? QStringLiteral("FocusRegisterList")
                                                 : QStringLiteral("ShowPage %1").arg(c.page));
        EXPECT_FALSE(host.calls.contains(QStringLiteral("HideSearchField 0")) && c.page != 4);
    }
}

TEST_F(SidebarSelection, SavedReportRowLoadsTheReport)
{
    const int row = rowOf(QStringLiteral("Loans"));
    // The prefix "report;" is 7 characters long, so the number starts at position 7.
    const int id = ContentsListRowTag::NumberAfter(list.RowTag(row).toString(), 7);
    select(QStringLiteral("Loans"));
    EXPECT_EQ(App::CurrentPage, 2);
    const int lists = int(host.calls.indexOf(QStringLiteral("PopulateReportLists")));
    EXPECT_GE(lists, 0);
    // The report is loaded directly after the lists are filled, not before.
    EXPECT_EQ(host.calls.indexOf(QStringLiteral("LoadSavedReport %1").arg(id)), lists + 1);
}

TEST_F(SidebarSelection, OverviewTakesTheStoredBudgetOnce)
{
    struct Case
    {
        QVariant stored;
        int expected;
    };
    // NULL, zero and negative values all mean no budget and give -1. The 5 stands last because the
    // check after the loop starts from it.
    const Case cases[] = {{QVariant(), -1}, {0, -1}, {-3, -1}, {5, 5}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        exec(QStringLiteral("UPDATE VantrelCoinquill SET BudgetId = ? WHERE ID = 1"), {c.stored});
        // The stored budget is read only while none is chosen, so each round has to begin at -1.
        App::CurrentBudgetId = -1;
        // Moves the selection away first, so that choosing Overview is a change in each round.
        select(QStringLiteral("Configuration"));
        select(QStringLiteral("Overview"));
        EXPECT_EQ(App::CurrentBudgetId, c.expected);
    }
    // A chosen budget stays: the stored one is not read again.
    exec(QStringLiteral("UPDATE VantrelCoinquill SET BudgetId = 7 WHERE ID = 1"));
    select(QStringLiteral("Configuration"));
    select(QStringLiteral("Overview"));
    EXPECT_EQ(App::CurrentBudgetId, 5);
}

TEST_F(SidebarSelection, NothingHappensWhileSuppressedOrWithoutSelection)
{
    App::CurrentPage = 1;
    host.noRefreshRight = true;
    // The row is selected in the list, but the handler gives up before it touches the page or
    // calls the host.
    select(QStringLiteral("Checking"));
    EXPECT_EQ(App::CurrentPage, 1);
    EXPECT_TRUE(host.calls.isEmpty());

    host.noRefreshRight = false;
    select(QStringLiteral("Visa"));
    host.calls.clear();
    // An index of -1 clears the selection, which leaves the register page as it was.
    list.SetListIndex(-1);
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_EQ(App::CurrentPage, 4);
}

TEST_F(SidebarSelection, DatabaseErrorStopsBeforeTheSwitch)
{
    App::CurrentPage = 1;
    // Choosing Overview reads the stored budget from this table, so the handler fails midway,
    // before it sets the title and shows the page.
    exec(QStringLiteral("DROP TABLE VantrelCoinquill"));
    EXPECT_THROW(select(QStringLiteral("Overview")), std::exception);
    // The error is reported to the user once and still reaches the caller as an exception.
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_FALSE(host.calls.contains(QStringLiteral("ShowPage 1")));
    EXPECT_FALSE(host.calls.contains(QStringLiteral("UpdateWindowTitle Overview")));
}

TEST_F(SidebarTest, DatabaseErrorKeepsTheRowsAddedSoFar)
{
    // The accounts are read only after the first three rows are in place, so those rows stay when
    // the query fails.
    exec(QStringLiteral("DROP TABLE Accounts"));
    EXPECT_THROW(sidebar->PopulateContentsList(), std::exception);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("Overview"), QStringLiteral("Configuration"), QStringLiteral("Reports")}));
}
