// The preferences dialog: loading the stored values, the swatches, folders,
// column order and cash-flow controls, and what OK and Cancel store.
#include "../../editors/EditorFixture.h"

#include "core/Clock.h"
#include "prefs/Preferences.h"
#include "reconcile/ReconcileWindow2.h"
#include "support/TestFolders.h"
#include "ui/mainwindow/DateRanges.h"
#include "ui/options/ColourSwatch.h"
#include "ui/options/OptionsSettings.h"
#include "ui/options/OptionsWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/DateRangeWindow.h"
#include "ui/toolkit/RegisterListBox.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

// Adds a fixed date, default preferences and an owned dialog to the editor fixture. A test first
// sets the preferences and accounts it needs and then calls open(), because the dialog takes its
// values when it opens. The window pointer is null until then, so c() and the press helpers must
// not be used earlier.
class OptionsDialog : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        Clock::setFixed(QDateTime(QDate(2024, 5, 8), QTime(10, 0)));
        Preferences::AssignDefaults(1400, 900);
        // Set after AssignDefaults so that these known paths are the ones in force when a test
        // opens the dialog.
        Preferences::DataFolderPath = QDir::homePath();
        Preferences::BackupFolderPath = QDir::home().filePath(QStringLiteral("Backups"));
    }
    void TearDown() override
    {
        // The dialog is destroyed while the preferences, the clock and the base fixture's database
        // are still in place.
        window.reset();
        Preferences::AssignDefaults(1400, 900);
        Clock::reset();
        EditorTest::TearDown();
    }

    // A second call in the same test builds a new dialog from the current preferences and destroys
    // the old one, so control pointers taken earlier must not be used afterwards. Tests that need
    // a visible window call show() themselves.
    OptionsWindow &open()
    {
        window = std::make_unique<OptionsWindow>();
        window->EnsureOpen();
        return *window;
    }
    const OptionsWindow::Controls &c() const { return window->controls(); }
    void pressOk() { c().OkCancelButtonsContainer1->OkButton()->click(); }
    void pressCancel() { c().OkCancelButtonsContainer1->CancelButton()->click(); }

    QStringList popupRows() const
    {
        QStringList rows;
        for (int i = 0; i < c().CashFlowTxRangePopup->count(); ++i)
            rows << c().CashFlowTxRangePopup->itemText(i);
        return rows;
    }
    static QStringList rows(const ThemedListBox *list)
    {
        QStringList texts;
        for (int row = 0; row < list->RowCount(); ++row)
            texts << list->Cell(row, 0);
        return texts;
    }
    // Gives -1 when no row has this text.
    int rowOf(const ThemedListBox *list, const QString &text) const { return int(rows(list).indexOf(text)); }

    // The date-range dialog answers with these dates, or is cancelled.
    void answerDateRange(QDate start, QDate end, bool confirm = true)
    {
        // Captures by value because the handler runs later, when a popup change opens the range
        // dialog and the arguments of this call are gone. Call this before changing the popup row.
        user->onModal = [=](QWidget *w) {
            auto *range = qobject_cast<DateRangeWindow *>(w);
            ASSERT_NE(range, nullptr);
            // The dialog is opened before the dates are entered, so they go into controls that are
            // already set up.
            range->EnsureOpen();
            range->StartDate()->SetDateValue(start);
            range->EndDate()->SetDateValue(end);
            if (confirm)
                range->OkCancelButtonsContainer1()->OkButton()->click();
            else
                range->OkCancelButtonsContainer1()->CancelButton()->click();
        };
    }
    // Whole file contents, so a test can show that not a single byte was rewritten.
    static QByteArray prefsFile()
    {
        return fileBytes(Preferences::PreferencesFilePath());
    }

    std::unique_ptr<OptionsWindow> window;
};

} // namespace

TEST_F(OptionsDialog, OpensOnTheFirstTabWithEveryStoredValue)
{
    Preferences::AppTextColor = Preferences::Rgb(1, 2, 3);
    Preferences::BackColor = Preferences::Rgb(250, 250, 240);
    Preferences::BackColor2 = Preferences::Rgb(230, 240, 250);
    Preferences::DepositColor = Preferences::Rgb(0, 100, 0);
    Preferences::WithdrawalColor = Preferences::Rgb(200, 0, 0);
    Preferences::CheckNumberColor = Preferences::Rgb(0, 0, 200);
    Preferences::GridFontSize = 15; // not one of the listed sizes
    Preferences::CheckFontSize = 10;
    // Bold and italic are set differently within each pair, so a control wired to the wrong one of
    // the two would show up below.
    Preferences::DepositItalic = true;
    Preferences::WithdrawalBold = true;
    Preferences::CheckNumberItalic = true;
    Preferences::RememberLastTransactionDate = true;
    Preferences::TransactionForm = true;
    Preferences::ShowNetWorth = false;
    Preferences::ShowBalances = false;
    Preferences::CashFlowTxRange = TxRangeThisMonth;

    open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Coinquill Preferences"));
    EXPECT_EQ(c().TabPanel1->currentIndex(), 0);
    EXPECT_EQ(c().TabPanel1->count(), 3);
    EXPECT_EQ(c().TextColorRect->FillColor(), Preferences::Rgb(1, 2, 3));
    EXPECT_EQ(c().BGColorRect->FillColor(), Preferences::Rgb(250, 250, 240));
    EXPECT_EQ(c().BGColor2Rect->FillColor(), Preferences::Rgb(230, 240, 250));
    EXPECT_EQ(c().DepositColorRect->FillColor(), Preferences::Rgb(0, 100, 0));
    EXPECT_EQ(c().WithdrawalColorRect->FillColor(), Preferences::Rgb(200, 0, 0));
    EXPECT_EQ(c().CheckNumberColorRect->FillColor(), Preferences::Rgb(0, 0, 200));
    EXPECT_EQ(c().GridFontSizeCombo->currentText(), QStringLiteral("15"));
    EXPECT_EQ(c().CheckFontSizeCombo->currentText(), QStringLiteral("10"));
    // Deposit styles appear on the Credits boxes and withdrawal styles on the Debits boxes.
    EXPECT_FALSE(c().CreditsBoldCheck->isChecked());
    EXPECT_TRUE(c().CreditsItalicCheck->isChecked());
    EXPECT_TRUE(c().DebitsBoldCheck->isChecked());
    EXPECT_FALSE(c().DebitsItalicCheck->isChecked());
    EXPECT_FALSE(c().CheckNumberBold->isChecked());
    EXPECT_TRUE(c().CheckNumberItalic->isChecked());
    EXPECT_TRUE(c().RememberLastTransactionDateCheck->isChecked());
    EXPECT_TRUE(c().TransactionFormCheck->isChecked());
    EXPECT_FALSE(c().ShowNetworthCheck->isChecked());
    EXPECT_FALSE(c().ShowBalancesCheck->isChecked());
    EXPECT_TRUE(c().CashFlowCheck->isChecked());
    EXPECT_EQ(c().DataFolderField->text(), Preferences::DataFolderPath);
    EXPECT_EQ(c().BackupFolderField->text(), Preferences::BackupFolderPath);
    EXPECT_TRUE(c().DataFolderField->isReadOnly());
    EXPECT_EQ(popupRows(), (QStringList{"This Week's Transactions", "This Month's Transactions", "Custom Date Range"}));
    EXPECT_EQ(c().CashFlowTxRangePopup->currentIndex(), 1);
    // This is the row the popup returns to if a custom range is later cancelled, so loading has to
    // set it as well as the popup itself.
    EXPECT_EQ(window->OldCashFlowTxRangeListIndex(), 1);
    // Selecting a period row in code while loading must not ask the user for dates.
    EXPECT_TRUE(user->modalWindows.isEmpty());
}

TEST_F(OptionsDialog, AStoredCustomPeriodShowsItsDatesRowSelected)
{
    Preferences::CashFlowTxRange = TxRangeCustom;
    Preferences::CashFlowTxRangeStartDate = QDate(2024, 3, 1);
    Preferences::CashFlowTxRangeEndDate = QDate(2024, 3, 31);
    open();
    // The three fixed choices plus one row with the stored dates. Row 2 is the choice that asks
    // for a range, row 3 the range already chosen.
    ASSERT_EQ(popupRows().size(), 4);
    EXPECT_EQ(popupRows().last(), UIHelpers::SafeShortDate(QDate(2024, 3, 1)) + QStringLiteral(" - ")
                                      + UIHelpers::SafeShortDate(QDate(2024, 3, 31)));
    EXPECT_EQ(c().CashFlowTxRangePopup->currentIndex(), 3);
    // The tag tells the dates row apart from the row that opens the range dialog.
    EXPECT_EQ(c().CashFlowTxRangePopup->itemData(3).toInt(), OptionsWindow::kDatesRowTag);
    EXPECT_TRUE(user->modalWindows.isEmpty()) << "no date-range dialog while loading";

    // Without stored dates both ends are today.
    Preferences::CashFlowTxRangeStartDate = QDate();
    Preferences::CashFlowTxRangeEndDate = QDate();
    open();
    const QString today = UIHelpers::SafeShortDate(QDate(2024, 5, 8));
    EXPECT_EQ(popupRows().last(), today + QStringLiteral(" - ") + today);
}

TEST_F(OptionsDialog, ACustomRangeOfMarchIsStoredAndIsWhatThePreferencesGiveTheOverview)
{
    Preferences::CashFlowTxRange = TxRangeThisWeek;
    open();
    answerDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Choosing row 2 asks for dates. Once they are confirmed, the dialog adds the dates row and
    // moves the selection to it, so the popup ends on row 3.
    c().CashFlowTxRangePopup->setCurrentIndex(2);
    ASSERT_EQ(popupRows().size(), 4);
    EXPECT_EQ(c().CashFlowTxRangePopup->currentIndex(), 3);
    // The dates row it selects stands for the custom period with these dates.
    EXPECT_EQ(window->CashFlowTxRange(), OptionsWindow::kDatesRowTag);
    EXPECT_EQ(window->CashFlowStartDate(), QDate(2024, 3, 1));
    EXPECT_EQ(window->OldCashFlowTxRangeListIndex(), 3);
    // A second confirmation replaces the dates row rather than adding one.
    answerDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    c().CashFlowTxRangePopup->setCurrentIndex(2);
    EXPECT_EQ(popupRows().size(), 4);
    pressOk();
    EXPECT_EQ(window->ButtonResult, ButtonResultOk);

    // The tag of the dates row belongs to the popup alone. OK stores the ordinary custom period in
    // its place.
    EXPECT_EQ(Preferences::CashFlowTxRange, int(TxRangeCustom));
    QDate start;
    QDate end;
    // Fills start and end from the stored settings, which shows that the stored period and dates
    // work together outside the dialog.
    UIHelpers::ProcessTxRangeSettings(start, end, Preferences::CashFlowTxRange, TxRangeContextCashFlow);
    EXPECT_EQ(start, QDate(2024, 3, 1));
    EXPECT_EQ(end, QDate(2024, 3, 31));
    // And so after the next start of the program.
    Preferences::AssignDefaults(1400, 900);
    // The defaults have just overwritten the values in memory, so what is checked next can only
    // come from the file.
    Preferences::LoadOptions();
    EXPECT_EQ(Preferences::CashFlowTxRange, int(TxRangeCustom));
    EXPECT_EQ(Preferences::CashFlowTxRangeStartDate, QDate(2024, 3, 1));
    EXPECT_EQ(Preferences::CashFlowTxRangeEndDate, QDate(2024, 3, 31));
}

TEST_F(OptionsDialog, PeriodChoicesFollowTheUserAndACancelledRangeGoesBack)
{
    Preferences::CashFlowTxRange = TxRangeThisWeek;
    Preferences::CashFlowTxRangeStartDate = QDate(2024, 1, 1);
    Preferences::CashFlowTxRangeEndDate = QDate(2024, 1, 31);
    open();
    answerDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31), false);
    // The user cancels the range, so the popup goes back to row 0, the January dates stay and no
    // dates row is added.
    c().CashFlowTxRangePopup->setCurrentIndex(2);
    EXPECT_EQ(c().CashFlowTxRangePopup->currentIndex(), 0);
    EXPECT_EQ(window->OldCashFlowTxRangeListIndex(), 0);
    EXPECT_EQ(window->CashFlowStartDate(), QDate(2024, 1, 1));
    EXPECT_EQ(popupRows().size(), 3);

    // A confirmed range, then This Week: the week is stored and the dates stay.
    answerDateRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    c().CashFlowTxRangePopup->setCurrentIndex(2);
    c().CashFlowTxRangePopup->setCurrentIndex(0);
    EXPECT_EQ(window->CashFlowTxRange(), int(TxRangeThisWeek));
    // Changing to the week does not drop the March dates inside the dialog, so the dates row can
    // be picked again below.
    EXPECT_EQ(window->CashFlowStartDate(), QDate(2024, 3, 1));
    c().CashFlowTxRangePopup->setCurrentIndex(3);
    EXPECT_EQ(window->CashFlowTxRange(), OptionsWindow::kDatesRowTag);
    c().CashFlowTxRangePopup->setCurrentIndex(0);
    // OK with This Week selected stores the period but not the dates: the dialog holds 1 March
    // while the stored start stays 1 January.
    pressOk();
    EXPECT_EQ(Preferences::CashFlowTxRange, int(TxRangeThisWeek));
    EXPECT_EQ(Preferences::CashFlowTxRangeStartDate, QDate(2024, 1, 1)) << "stored dates kept for other periods";
}

TEST_F(OptionsDialog, TheAccountListShowsEveryAccountButInvestmentsWithItsFlag)
{
    const int checking = givenAccount(QStringLiteral("Checking"), 0, 0, QStringLiteral("1234"));
    const int closed = givenAccount(QStringLiteral("Old Cash"), 2);
    // A closed account still belongs in the list, and its flag should show as a checked box.
    exec(QStringLiteral("UPDATE Accounts SET Closed = 1, IncludeInCashFlow = 1 WHERE ID = ?"), {closed});
    givenAccount(QStringLiteral("Brokerage"), 6);
    const int card = givenAccount(QStringLiteral("card"), 1);
    open();
    const ThemedListBox *list = c().BudgetAcctList;
    // The order ignores case: by character code "Checking" would come before "card". An account
    // number is added after the name, and the account of type 6 is left out.
    EXPECT_EQ(rows(list), (QStringList{"card", "Checking 1234", "Old Cash"}));
    // The row tag carries the account's ID, which ties a row to its record whatever the sort
    // order.
    EXPECT_EQ(list->RowTag(1).toInt(), checking);
    EXPECT_EQ(list->RowTag(0).toInt(), card);
    EXPECT_EQ(list->CellCheck(2, 0), int(Qt::Checked));
    EXPECT_EQ(list->CellCheck(0, 0), int(Qt::Unchecked));
    EXPECT_EQ(list->ListIndex(), -1);
}

TEST_F(OptionsDialog, WithoutADataFileTheAccountListIsEmptyAndOkStoresTheRest)
{
    // Dropped before open(), so the dialog loads with no database at all.
    App::MainDatabase.reset();
    open();
    EXPECT_EQ(c().BudgetAcctList->RowCount(), 0);
    EXPECT_FALSE(c().BudgetAcctList->isEnabled());
    EXPECT_EQ(popupRows().size(), 3);
    c().GridFontSizeCombo->setCurrentText(QStringLiteral("14"));
    // With no account rows to update, OK still has to store the preferences and close without an
    // error.
    pressOk();
    EXPECT_EQ(window->ButtonResult, ButtonResultOk);
    EXPECT_EQ(Preferences::GridFontSize, 14);
    EXPECT_TRUE(user->errors.isEmpty());
}

TEST_F(OptionsDialog, OkStoresEveryControlAndWritesTheFileOnce)
{
    const int a = givenAccount(QStringLiteral("A"));
    const int b = givenAccount(QStringLiteral("B"));
    // A starts included and B does not. Both boxes are switched below, so OK is tested for
    // clearing a flag as well as for setting one.
    exec(QStringLiteral("UPDATE Accounts SET IncludeInCashFlow = 1 WHERE ID = ?"), {a});
    open();
    c().TextColorRect->SetFillColor(Preferences::Rgb(255, 0, 0));
    c().BGColor2Rect->SetFillColor(Preferences::Rgb(0, 255, 0));
    c().CheckNumberColorRect->SetFillColor(Preferences::Rgb(0, 0, 255));
    // Sizes outside the bounds are accepted as typed and limited on OK: 0 becomes the smallest
    // size and 100 the largest.
    c().GridFontSizeCombo->setCurrentText(QStringLiteral("0"));
    c().CheckFontSizeCombo->setCurrentText(QStringLiteral("100"));
    c().DebitsItalicCheck->setChecked(true);
    c().CheckNumberBold->setChecked(true);
    c().TransactionFormCheck->setChecked(true);
    c().BudgetAcctList->SetCellCheck(0, 0, Qt::Unchecked);
    c().BudgetAcctList->SetCellCheck(1, 0, Qt::Checked);
    pressOk();
    EXPECT_EQ(window->ButtonResult, ButtonResultOk);
    EXPECT_FALSE(window->isVisible());

    EXPECT_EQ(Preferences::AppTextColor, Preferences::Rgb(255, 0, 0));
    EXPECT_EQ(Preferences::BackColor2, Preferences::Rgb(0, 255, 0));
    EXPECT_EQ(Preferences::CheckNumberColor, Preferences::Rgb(0, 0, 255));
    EXPECT_EQ(Preferences::GridFontSize, OptionsSettings::kMinFontSize);
    EXPECT_EQ(Preferences::CheckFontSize, OptionsSettings::kMaxFontSize);
    EXPECT_TRUE(Preferences::WithdrawalItalic);
    EXPECT_TRUE(Preferences::CheckNumberBold);
    EXPECT_TRUE(Preferences::TransactionForm);
    EXPECT_FALSE(column(a, QStringLiteral("IncludeInCashFlow")).toBool());
    EXPECT_TRUE(column(b, QStringLiteral("IncludeInCashFlow")).toBool());
    // The account updates must be committed by now. An open transaction would leave them unsaved.
    EXPECT_FALSE(db->inTransaction());
    // Everything is in the file at once, the column order and switches too.
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("TextColor")), QStringLiteral("#FF0000"));
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("GridFontSize")), QStringLiteral("6"));
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("TransactionForm")), QStringLiteral("true"));
    // The file holds the position among the nine dialog rows, so Memo is 6. MemoColumnIndex()
    // gives 7 for the same order, because it counts Amount as two list columns.
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("MemoColumnIndex")), QStringLiteral("6"));
}

TEST_F(OptionsDialog, CancelChangesNothingAndLeavesThePreferencesFileByteIdentical)
{
    const int a = givenAccount(QStringLiteral("A"));
    // Writes a file first, so there is something to compare with after Cancel.
    ASSERT_TRUE(Preferences::SaveOptions());
    const QByteArray before = prefsFile();
    // Two failed reads would also compare equal, so the test stops here if nothing was read.
    ASSERT_FALSE(before.isEmpty());
    open();
    // Answers are queued before the action that asks for them.
    user->colours.enqueue(Preferences::Rgb(9, 9, 9));
    // Raises the swatch's signal directly, so the window need not be shown.
    Q_EMIT c().BGColorRect->Action();
    c().GridFontSizeCombo->setCurrentText(QStringLiteral("20"));
    c().DebitsBoldCheck->setChecked(true);
    // Row 5 is Memo in the default order. One press of Up would give it a new position if OK
    // followed.
    c().ColumnList->SetListIndex(5);
    c().UpButton->click();
    c().BudgetAcctList->SetCellCheck(0, 0, Qt::Checked);
    user->files.enqueue(QDir::tempPath());
    c().DataBrowseButton->click();
    pressCancel();
    EXPECT_EQ(window->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(prefsFile(), before);
    EXPECT_EQ(Preferences::BackColor, Preferences::Rgb(255, 255, 255));
    EXPECT_EQ(Preferences::GridFontSize, 12);
    EXPECT_FALSE(Preferences::WithdrawalBold);
    EXPECT_EQ(Preferences::MemoColumnIndex(), 7);
    EXPECT_EQ(Preferences::DataFolderPath, QDir::homePath());
    EXPECT_FALSE(column(a, QStringLiteral("IncludeInCashFlow")).toBool());
}

TEST_F(OptionsDialog, AFailedCashFlowUpdateShowsTheErrorKeepsTheDialogOpenAndChangesNothing)
{
    const int a = givenAccount(QStringLiteral("A"));
    const int b = givenAccount(QStringLiteral("B"));
    ASSERT_TRUE(Preferences::SaveOptions());
    const QByteArray before = prefsFile();
    // The second account's update fails after the first was written.
    exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF IncludeInCashFlow ON Accounts "
                        "WHEN NEW.Name = 'B' BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    open();
    // Shown so that the visibility check further down can tell an open dialog from a closed one.
    window->show();
    c().BudgetAcctList->SetCellCheck(0, 0, Qt::Checked);
    c().BudgetAcctList->SetCellCheck(1, 0, Qt::Checked);
    c().GridFontSizeCombo->setCurrentText(QStringLiteral("20"));
    c().ColumnList->SetListIndex(5);
    c().UpButton->click();
    pressOk();

    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.startsWith(QStringLiteral("Error updating account database record:\n")));
    EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("disk full")));
    EXPECT_EQ(user->errors[0].location, QStringLiteral("OpitionsWindow.OKButton"));
    // A failed OK must not leave an OK result behind, since the caller reads it to learn how the
    // dialog ended.
    EXPECT_EQ(window->ButtonResult, ButtonResultCancel);
    EXPECT_TRUE(window->isVisible());
    // Neither the file nor the values in memory may change when the accounts could not be updated,
    // so the dialog must not apply part of the edits.
    EXPECT_EQ(prefsFile(), before);
    EXPECT_EQ(Preferences::GridFontSize, 12);
    EXPECT_EQ(Preferences::MemoColumnIndex(), 7);
    // RAISE(ABORT) undoes only the failing statement, the one for B. A's earlier update goes away
    // only if the dialog rolls back the whole transaction.
    EXPECT_FALSE(column(a, QStringLiteral("IncludeInCashFlow")).toBool());
    EXPECT_FALSE(column(b, QStringLiteral("IncludeInCashFlow")).toBool());
    EXPECT_FALSE(db->inTransaction());

    // Once the fault is gone, OK again stores everything.
    exec(QStringLiteral("DROP TRIGGER refuse"));
    // The same dialog still holds the edits, so a second press is enough to store them.
    pressOk();
    EXPECT_EQ(window->ButtonResult, ButtonResultOk);
    EXPECT_EQ(Preferences::GridFontSize, 20);
    EXPECT_TRUE(column(b, QStringLiteral("IncludeInCashFlow")).toBool());
}

TEST_F(OptionsDialog, AnUnwritablePreferencesFileKeepsTheDialogOpenAndTheAccountsUnchanged)
{
    const int a = givenAccount(QStringLiteral("A"));
    // A folder where the file should be: it cannot be replaced.
    QFile::remove(Preferences::PreferencesFilePath());
    ASSERT_TRUE(QDir().mkpath(Preferences::PreferencesFilePath()));
    // The path now names a folder, so the dialog can load but its file cannot be written.
    open();
    c().BudgetAcctList->SetCellCheck(0, 0, Qt::Checked);
    c().GridFontSizeCombo->setCurrentText(QStringLiteral("20"));
    pressOk();
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(window->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(Preferences::GridFontSize, 12);
    // The opposite case to a refused account update: here the file fails, and the account flags
    // must be undone along with it.
    EXPECT_FALSE(column(a, QStringLiteral("IncludeInCashFlow")).toBool());
    EXPECT_FALSE(db->inTransaction());
    // Removed so that later tests can write their preferences file at this path again.
    QDir(Preferences::PreferencesFilePath()).removeRecursively();
}

TEST_F(OptionsDialog, MemoMovedToTheTopIsStoredFirst)
{
    open();
    EXPECT_EQ(rows(c().ColumnList),
              (QStringList{"Date", "#", "Payee", "Amount", "Category", "Memo", "Balance", "C", "Cleared Bal"}));
    EXPECT_EQ(c().ColumnList->ListIndex(), 0);
    // The row the register is sorted by carries this tag, and the mark has to travel with its row.
    EXPECT_EQ(c().ColumnList->RowTag(0).toString(), QStringLiteral("sortcolumn"));
    c().ColumnList->SetListIndex(5);
    // Five presses bring Memo from row 5 to row 0. The sixth shows that Up at the top does
    // nothing.
    for (int i = 0; i < 6; ++i)
        c().UpButton->click();
    EXPECT_EQ(rows(c().ColumnList).first(), QStringLiteral("Memo"));
    EXPECT_EQ(c().ColumnList->ListIndex(), 0);
    // The sort mark went down with Date.
    EXPECT_EQ(c().ColumnList->RowTag(1).toString(), QStringLiteral("sortcolumn"));
    // The moved row must not have picked up the mark. Either an invalid tag or an empty text
    // counts as unmarked.
    EXPECT_FALSE(c().ColumnList->RowTag(0).isValid() && !c().ColumnList->RowTag(0).toString().isEmpty());
    pressOk();
    // Stored positions count from 1. Memo takes 1, the columns that stood before it each move up
    // by one, and Balance keeps 7.
    EXPECT_EQ(Preferences::mMemoColumnIndex, 1);
    EXPECT_EQ(Preferences::mDateColumnIndex, 2);
    EXPECT_EQ(Preferences::mNumberColumnIndex, 3);
    EXPECT_EQ(Preferences::mPayeeColumnIndex, 4);
    EXPECT_EQ(Preferences::mAmountColumnIndex, 5);
    EXPECT_EQ(Preferences::mCategoryColumnIndex, 6);
    EXPECT_EQ(Preferences::mBalanceColumnIndex, 7);
    // The sort column is a list position counted from 1, so it has to change from 1 to 2 for the
    // sort to stay on Date.
    EXPECT_EQ(Preferences::SortColumn, 2) << "still sorted by Date";
}

TEST_F(OptionsDialog, AnOpenReconciliationWindowShowsTheNewColumnOrderAtOnce)
{
    const int account = givenAccount(QStringLiteral("Checking"), 0, 100.0);
    // Opened before the preferences dialog and not reopened, so a changed heading below must come
    // from OK reaching this window.
    ReconcileWindow2 reconcile(account, QDate(2024, 4, 1), QDate(2024, 4, 30), Money::fromDouble(100.0), false);
    reconcile.EnsureOpen();
    // Asks the model on every call, so the same helper reads the heading before and after the
    // change.
    const auto heading = [&](int column) {
        return reconcile.RegisterList->model()->headerData(column, Qt::Horizontal).toString();
    };
    ASSERT_EQ(heading(0), QStringLiteral("Date"));
    open();
    c().ColumnList->SetListIndex(rowOf(c().ColumnList, QStringLiteral("Memo")));
    for (int i = 0; i < 6; ++i)
        c().UpButton->click();
    pressOk();
    EXPECT_EQ(window->ButtonResult, ButtonResultOk);
    EXPECT_EQ(heading(0), QStringLiteral("Memo"));
    EXPECT_EQ(heading(1), QStringLiteral("Date"));
}

TEST_F(OptionsDialog, AColumnOrderThatCannotBeStoredIsToldAndTheRestIsStored)
{
    // Two columns stored at one place: the list shows only eight rows.
    Preferences::mNumberColumnIndex = Preferences::mDateColumnIndex;
    // Taken before the dialog opens, to show that a refused order leaves the stored positions
    // alone.
    const std::array<int, 2> before{Preferences::mDateColumnIndex, Preferences::mMemoColumnIndex};
    open();
    // Date and # share a place, and the first in the fixed order wins, so # has no row. Eight rows
    // cannot be turned back into nine positions.
    ASSERT_EQ(c().ColumnList->RowCount(), 8);
    c().ColumnList->SetListIndex(rowOf(c().ColumnList, QStringLiteral("Memo")));
    c().UpButton->click();
    c().GridFontSizeCombo->setCurrentText(QStringLiteral("16"));
    pressOk();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.front().text, OptionsWindow::ColumnOrderNotStoredMessage());
    EXPECT_EQ(user->messages.front().explanation, OptionsWindow::ColumnOrderNotStoredExplanation());
    // The extra parentheses keep the macro from splitting its argument at the comma in the array
    // type.
    EXPECT_EQ((std::array<int, 2>{Preferences::mDateColumnIndex, Preferences::mMemoColumnIndex}), before);
    EXPECT_EQ(Preferences::GridFontSize, 16);
    // A refused column order is reported but does not hold the dialog open, unlike a failed write.
    EXPECT_EQ(window->ButtonResult, ButtonResultOk);
}

TEST_F(OptionsDialog, UpAndDownStopAtTheEnds)
{
    open();
    ThemedListBox *list = c().ColumnList;
    list->SetListIndex(rowOf(list, QStringLiteral("Payee")));
    // Two presses take Payee from row 2 to row 0, and Date and # each move down one.
    c().UpButton->click();
    c().UpButton->click();
    EXPECT_EQ(rows(list).mid(0, 4), (QStringList{"Payee", "Date", "#", "Amount"}));
    // At the top already, so this press changes neither the order nor the selection.
    c().UpButton->click();
    EXPECT_EQ(rows(list).first(), QStringLiteral("Payee"));
    EXPECT_EQ(list->ListIndex(), 0);
    // One step down and one up must return to the same order, with the selection staying on Payee
    // throughout.
    c().DownButton->click();
    c().UpButton->click();
    EXPECT_EQ(rows(list).mid(0, 2), (QStringList{"Payee", "Date"}));
    EXPECT_EQ(list->ListIndex(), 0);

    // The last of the nine rows, where Down has nowhere to go.
    list->SetListIndex(8);
    const QStringList before = rows(list);
    c().DownButton->click();
    EXPECT_EQ(rows(list), before);
    // With no row selected there is nothing to move, and Up must leave the list alone.
    list->SetListIndex(-1);
    c().UpButton->click();
    EXPECT_EQ(rows(list), before);
}

TEST_F(OptionsDialog, SwatchesAskWithTheirPromptAndKeepTheirColourWhenCancelled)
{
    open();
    window->show();
    // One colour for two pickers: the first takes it, and the second finds the queue empty and
    // counts as cancelled.
    user->colours.enqueue(Preferences::Rgb(255, 0, 0));
    // Pressed in the swatch, released outside it: still a click.
    QTest::mousePress(c().TextColorRect, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(c().TextColorRect, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(c().TextColorRect->FillColor(), Preferences::Rgb(255, 0, 0));
    QTest::mouseClick(c().CheckNumberColorRect, Qt::LeftButton);
    EXPECT_EQ(user->colourPrompts, (QStringList{"Select Text Color", "Select Background Color"}));
    // The cancelled swatch keeps the default colour it was loaded with.
    EXPECT_EQ(c().CheckNumberColorRect->FillColor(), Preferences::Rgb(128, 0, 0));
    pressOk();
    EXPECT_EQ(Preferences::AppTextColor, Preferences::Rgb(255, 0, 0));
}

TEST_F(OptionsDialog, FolderButtonsWriteTheChosenFolderAndACancelKeepsTheField)
{
    // Starts with no data folder, so the text in the field can only come from the button.
    Preferences::DataFolderPath.clear();
    open();
    const QString chosen = QDir::home().filePath(QStringLiteral("Finance"));
    QDir().mkpath(chosen);
    // Only the first browse has an answer waiting. The second, for the backup folder, gets none.
    user->files.enqueue(chosen);
    c().DataBrowseButton->click();
    // The field shows the path with the platform's own separators, and OK stores it in that form.
    EXPECT_EQ(c().DataFolderField->text(), QDir::toNativeSeparators(chosen));
    EXPECT_EQ(user->folderCaptions, QStringList{QStringLiteral("Select Folder")});
    c().BackupBrowseButton->click(); // cancelled
    EXPECT_EQ(c().BackupFolderField->text(), Preferences::BackupFolderPath);
    pressOk();
    EXPECT_EQ(Preferences::DataFolderPath, QDir::toNativeSeparators(chosen));
}

TEST_F(OptionsDialog, WorksFromTheKeyboard)
{
    open();
    window->show();
    window->activateWindow();
    // Keys are sent to the focused widget, and there is one only while the window is active, so
    // the test stops here otherwise.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Space on the focused text swatch opens its picker.
    ASSERT_EQ(QApplication::focusWidget(), c().TextColorRect);
    // Queued before the key press, because the picker asks for its answer as soon as it opens.
    user->colours.enqueue(Preferences::Rgb(0, 0, 128));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(c().TextColorRect->FillColor(), Preferences::Rgb(0, 0, 128));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c().BGColorRect);

    // On the register tab: Up, then Tab to Down, then Tab into the list.
    c().TabPanel1->setCurrentIndex(1);
    c().ColumnList->SetListIndex(rowOf(c().ColumnList, QStringLiteral("Memo")));
    // Focus is placed on Up directly, so the Tab steps that follow start from a known control.
    c().UpButton->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Space pressed the button once, so Memo went from row 5 to row 4.
    EXPECT_EQ(rows(c().ColumnList)[4], QStringLiteral("Memo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c().DownButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), c().ColumnList);
    // Return is OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window->ButtonResult, ButtonResultOk);
    // Row 4 is position 5 when counted from 1. Memo has changed places with Category.
    EXPECT_EQ(Preferences::mMemoColumnIndex, 5);
    EXPECT_EQ(Preferences::AppTextColor, Preferences::Rgb(0, 0, 128));
}
