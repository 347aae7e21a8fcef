/*
 * Drives the print, select and calibrate windows as a user would, by buttons, fields and keys, and
 * then looks at the data file, the preferences and the printed PDF. Tests that press buttons can
 * work on a window that is not shown, while keyboard tests show and activate it first because keys
 * go to the focus widget. Windows opened by the program itself run inside the button press, so
 * their handlers must be set beforehand. The fixture for printing adds two accounts and a payee to
 * the common set-up; the aliases reuse fixtures to group tests under another name.
 */
#include "ChecksFixture.h"

#include "core/App.h"
#include "checks/CalibrateChecksWindow.h"
#include "checks/CheckLists.h"
#include "checks/PrintChecksWindow.h"
#include "checks/SelectChecksWindow.h"
#include "checks/VerifyChecksWindow.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

namespace {

// click() does nothing on a disabled button, so a test must first bring the window into a state
// where the button can be used.
void press(QAbstractButton *button)
{
    button->click();
}

// A widget has the keyboard focus only while its window is active, and activation may arrive late,
// so this waits for it before any key is sent.
void showActive(QWidget &window)
{
    window.show();
    TestWindows::activate(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Looks up the focus widget on each call, so a row of calls follows the focus from field to field
// as typing would.
void keyOnFocus(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    QTest::keyClick(focus, key);
}

} // namespace

// Adds two accounts and a payee on top of the common set-up. Checking is created first, and the
// tests rely on it being the account the print window falls back to.
class PrintChecks : public ChecksTest
{
protected:
    void SetUp() override
    {
        ChecksTest::SetUp();
        checking = givenAccount(QStringLiteral("Checking"));
        savings = givenAccount(QStringLiteral("Savings"));
        gas = givenPayee(QStringLiteral("Gas Co"));
    }

    int checking = 0;
    int savings = 0;
    int gas = 0;
};

TEST_F(PrintChecks, FiveMarkedChecksAtTwoASheetPrintThreePagesNumberedInDateOrder)
{
    // Entered out of date order; a numbered check and another account's check stay out.
    const QList<QDate> dates = {QDate(2024, 5, 4), QDate(2024, 5, 1), QDate(2024, 5, 5), QDate(2024, 5, 2),
                                QDate(2024, 5, 3)};
    QHash<int, QString> payeeOf;
    QList<QPair<QDate, int>> byDate;
    for (int i = 0; i < dates.size(); ++i) {
        // The payee is named after the day of the month, so each name shows the check's place in
        // date order: Payee1 belongs to the earliest.
        const QString name = QStringLiteral("Payee%1").arg(dates[i].day());
        // One mark is written in capitals, which must still count as waiting to be printed.
        const int id = givenCheck(checking, givenPayee(name), dates[i], 10 + i, {},
                                  i == 2 ? QStringLiteral("PRINT CHECK") : QStringLiteral("Print Check"));
        payeeOf.insert(id, name);
        byDate << qMakePair(dates[i], id);
    }
    // Pairs compare by date first, which gives the order in which the numbers are expected.
    std::sort(byDate.begin(), byDate.end());
    // Its number is the highest in the account, so the window proposes 991. It also has the
    // earliest date and would come first if numbered checks were printed again.
    const int numbered = givenCheck(checking, gas, QDate(2024, 4, 1), 5, {}, QStringLiteral("990"));
    const int elsewhere = givenCheck(savings, gas, QDate(2024, 5, 1), 5);
    App::CurrentAccountID = checking;

    PrintChecksWindow window;
    window.EnsureOpen();
    EXPECT_EQ(window.AccountPopup()->currentText(), QStringLiteral("Checking"));
    EXPECT_EQ(window.FirstCheckNumberField()->text(), QStringLiteral("991"));
    window.FirstCheckNumberField()->setText(QStringLiteral("1001"));
    // The first entry stands for one check a sheet, so index 1 means two.
    window.FirstPagePopup()->setCurrentIndex(1);
    const QString pdf = answerPrintDialogWithPdf(72);
    verifyWithOk();

    press(window.OkCancelButtonsContainer1()->OkButton());

    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_EQ(pdfPages(pdf), 3);
    for (int i = 0; i < byDate.size(); ++i) {
        const int id = byDate[i].second;
        EXPECT_EQ(numberOf(id), QString::number(1001 + i));
        // Two checks share a page: i of 0 and 1 gives page 1, 2 and 3 give page 2, and 4 gives
        // page 3.
        const QString page = pdfText(pdf, i / 2 + 1);
        EXPECT_TRUE(page.contains(payeeOf[id])) << i;
    }
    // The extracted text runs down the page, so a smaller index means the earlier check is printed
    // above the later one.
    EXPECT_LT(pdfText(pdf, 1).indexOf(payeeOf[byDate[0].second]), pdfText(pdf, 1).indexOf(payeeOf[byDate[1].second]));
    EXPECT_EQ(numberOf(numbered), QStringLiteral("990"));
    EXPECT_EQ(numberOf(elsewhere), QStringLiteral("Print Check"));
    // The next run starts after the numbers given out.
    EXPECT_EQ(window.FirstCheckNumberField()->text(), QStringLiteral("1006"));
}

TEST_F(PrintChecks, NumbersPutBackByVerifyAreNotGivenOutAgain)
{
    const int first = givenCheck(checking, gas, QDate(2024, 5, 1), 1);
    const int second = givenCheck(checking, gas, QDate(2024, 5, 2), 2);
    PrintChecksWindow window;
    window.EnsureOpen();
    // The field's text is read up to the first character that is not a digit, so this run starts
    // at 12.
    window.FirstCheckNumberField()->setText(QStringLiteral("12a"));
    answerPrintDialogWithPdf(72);
    // Row 1 is the second check. It is printed as 13 and then put back to waiting.
    verifyWithOk({1});

    press(window.OkCancelButtonsContainer1()->OkButton());
    EXPECT_EQ(numberOf(first), QStringLiteral("12"));
    EXPECT_EQ(numberOf(second), QStringLiteral("Print Check"));
    // The next number is 14 although 13 is no longer stored: the proposal follows the numbers
    // printed, not those kept.
    EXPECT_EQ(window.FirstCheckNumberField()->text(), QStringLiteral("14"));

    // Only the second check is waiting now. It is row 0, so the handler that unticks row 1 finds
    // nothing to untick and 14 stays.
    press(window.OkCancelButtonsContainer1()->OkButton());
    EXPECT_EQ(numberOf(second), QStringLiteral("14"));
    EXPECT_EQ(window.FirstCheckNumberField()->text(), QStringLiteral("15"));
}

TEST_F(PrintChecks, OpeningPreselectsTheRegistersAccountOrTheFirstAndReadsTheStoredChoices)
{
    // An account of type 6 is not offered for printing checks, so it cannot be preselected even
    // when it is the current account.
    const int brokerage = givenAccount(QStringLiteral("Brokerage"), 6);
    givenCheck(savings, gas, QDate(2024, 5, 1), 1, {}, QStringLiteral("250"));
    Preferences::CheckType = StandardCheck;
    Preferences::ChecksFirstPage = 3;
    Preferences::CheckLandscape = true;
    Preferences::CheckAddress = true;

    // -1 matches no account and the brokerage account is not in the list, so both fall back to
    // Checking, which has no numbers yet and starts at 1. Savings follows its own 250 with 251.
    for (const int current : {-1, brokerage, savings}) {
        App::CurrentAccountID = current;
        PrintChecksWindow window;
        window.EnsureOpen();
        const bool onSavings = current == savings;
        EXPECT_EQ(window.AccountPopup()->currentText(), onSavings ? QStringLiteral("Savings") : QStringLiteral("Checking"));
        EXPECT_EQ(window.FirstCheckNumberField()->text(), onSavings ? QStringLiteral("251") : QStringLiteral("1"));
        EXPECT_EQ(window.AccountPopup()->findText(QStringLiteral("Brokerage")), -1);
        EXPECT_EQ(window.TypePopup()->currentText(), QStringLiteral("Standard"));
        EXPECT_EQ(window.FirstPagePopup()->currentText(), QStringLiteral("3"));
        EXPECT_TRUE(window.LandscapeButton()->isChecked());
        EXPECT_FALSE(window.PortraitButton()->isChecked());
        EXPECT_TRUE(window.AddressCheck()->isChecked());
        EXPECT_EQ(window.OkCancelButtonsContainer1()->OkButton()->text(), QStringLiteral("&Print"));
        EXPECT_EQ(window.OkCancelButtonsContainer1()->CancelButton()->text(), QStringLiteral("Calibrate"));
        // All checks is the choice on opening, and picking single checks is possible only after
        // changing it.
        EXPECT_FALSE(window.SelectButton()->isEnabled());
    }
}

// Without a window manager there is no close box: Escape and Ctrl+W, typed in
// the field that has the keyboard, close the window as its close box would.
TEST_F(PrintChecks, EscapeAndCtrlWCloseTheWindow)
{
    for (const bool ctrlW : {false, true}) {
        PrintChecksWindow window;
        window.setWindowModality(Qt::ApplicationModal); // as the program runs it
        showActive(window);
        // The key goes to the field inside the window, not to the window itself, so the test also
        // covers the way from the field up to the window.
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        ASSERT_TRUE(window.isAncestorOf(focused));
        if (ctrlW)
            QTest::keyClick(focused, Qt::Key_W, Qt::ControlModifier);
        else
            QTest::keyClick(focused, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible()) << (ctrlW ? "Ctrl+W" : "Escape");
        EXPECT_EQ(window.ButtonResult, ButtonResultCancel);
    }
}

TEST_F(PrintChecks, ClosingStoresTheChoicesAndWritesThePreferencesFile)
{
    PrintChecksWindow window;
    showActive(window);
    // Positions in the two lists are stored differently: the stock by its index, so 1 stays 1, and
    // the checks on the first page as index plus one, so 2 becomes 3.
    window.TypePopup()->setCurrentIndex(1);
    window.FirstPagePopup()->setCurrentIndex(2);
    press(window.LandscapeButton());
    window.AddressCheck()->setChecked(true);
    EXPECT_FALSE(window.PortraitButton()->isChecked());

    // Closing without printing still stores the choices, although the result counts as a cancel.
    window.close();

    EXPECT_EQ(Preferences::CheckType, 1);
    EXPECT_EQ(Preferences::ChecksFirstPage, 3);
    EXPECT_TRUE(Preferences::CheckLandscape);
    EXPECT_TRUE(Preferences::CheckAddress);
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("CheckType")), QStringLiteral("1"));
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("ChecksFirstPage")), QStringLiteral("3"));
    EXPECT_EQ(window.ButtonResult, ButtonResultCancel);
}

TEST_F(PrintChecks, PrintingNothingSaysSoAndIsNotReportedAsDone)
{
    // Three ways to have nothing to print follow, each answered by a message: an account without
    // waiting checks, no picks, and picks that have since been numbered.
    PrintChecksWindow window;
    window.EnsureOpen();
    press(window.OkCancelButtonsContainer1()->OkButton());

    window.SelectedRadio()->setChecked(true);
    EXPECT_TRUE(window.SelectButton()->isEnabled());
    press(window.OkCancelButtonsContainer1()->OkButton());

    // Picks that are no longer waiting leave nothing to print.
    const int check = givenCheck(checking, gas, QDate(2024, 5, 1), 1);
    // Sets the picks directly, as the Select window would leave them. The number written next
    // takes the check out of the waiting ones.
    window.TransactionIds = {check};
    exec(QStringLiteral("UPDATE Transactions SET Number = '77' WHERE ID = ?"), {check});
    press(window.OkCancelButtonsContainer1()->OkButton());

    ASSERT_EQ(user->messages.size(), 3);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("There are no checks to print in this account."));
    EXPECT_EQ(user->messages[1].text, QStringLiteral("You have not selected any checks to print."));
    EXPECT_EQ(user->messages[2].text, QStringLiteral("You have not selected any checks to print."));
    // The message comes before the print dialog, so the user is not asked about a printer for
    // nothing.
    EXPECT_EQ(user->printDialogs, 0);
    EXPECT_EQ(window.ButtonResult, ButtonResultCancel);
}

TEST_F(PrintChecks, PickedChecksPrintInDateOrderAndAnotherAccountClearsThePicksAndTheNumber)
{
    // Entered in reverse date order, so neither the order of the IDs nor that of the entries can
    // pass for date order.
    const int late = givenCheck(checking, gas, QDate(2024, 5, 9), 1);
    const int skipped = givenCheck(checking, gas, QDate(2024, 5, 5), 2);
    const int early = givenCheck(checking, gas, QDate(2024, 5, 1), 3);
    givenCheck(savings, gas, QDate(2024, 5, 1), 1, {}, QStringLiteral("500"));
    PrintChecksWindow window;
    window.EnsureOpen();
    // Enables the Select button; without it the press below would do nothing and the handler would
    // not run.
    window.SelectedRadio()->setChecked(true);
    QList<int> listed;
    user->onModal = [&](QWidget *w) {
        auto *select = qobject_cast<SelectChecksWindow *>(w);
        ASSERT_TRUE(select);
        listed = Checks::RowTags(*select->CheckList());
        EXPECT_EQ(select->OkCancelButtonsContainer2()->OkButton()->text(), QStringLiteral("All"));
        // Rows are in date order, so row 2 is the late check and row 0 the early one. Ticking them
        // in reverse shows that the picks come back in row order.
        select->CheckList()->SetCellCheck(2, 0, Qt::Checked);
        select->CheckList()->SetCellCheck(0, 0, Qt::Checked);
        press(select->OkCancelButtonsContainer1()->OkButton());
    };
    press(window.SelectButton());
    EXPECT_EQ(listed, QList<int>({early, skipped, late}));
    EXPECT_EQ(window.TransactionIds, QList<int>({early, late}));

    window.AccountPopup()->setCurrentIndex(window.AccountPopup()->findText(QStringLiteral("Savings")));
    // The picks belong to one account, so changing the account must drop them, or checks of the
    // old account could be printed under the new one.
    EXPECT_TRUE(window.TransactionIds.isEmpty());
    EXPECT_EQ(window.FirstCheckNumberField()->text(), QStringLiteral("501"));
    window.AccountPopup()->setCurrentIndex(window.AccountPopup()->findText(QStringLiteral("Checking")));
    EXPECT_EQ(window.FirstCheckNumberField()->text(), QStringLiteral("1"));

    // The picks are given late before early, yet the early check must get number 1.
    window.TransactionIds = {late, early};
    answerPrintDialogWithPdf(72);
    // Replaces the handler set above, which expects a Select window and would fail on Verify
    // Checks.
    verifyWithOk();
    press(window.OkCancelButtonsContainer1()->OkButton());
    EXPECT_EQ(numberOf(early), QStringLiteral("1"));
    EXPECT_EQ(numberOf(late), QStringLiteral("2"));
    EXPECT_EQ(numberOf(skipped), QStringLiteral("Print Check"));
    // Printed picks are cleared, so pressing Print again does not offer them a second time.
    EXPECT_TRUE(window.TransactionIds.isEmpty());
}

TEST_F(PrintChecks, ReturnPressesPrint)
{
    PrintChecksWindow window;
    showActive(window);
    keyOnFocus(Qt::Key_Return);
    // The message about an empty account appears only if Print was pressed, so it serves as proof
    // without a printout.
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("There are no checks to print in this account."));
}

TEST_F(PrintChecks, TabVisitsTheChoicesInOrderAndSpacePicksTheOrientation)
{
    PrintChecksWindow window;
    showActive(window);
    ASSERT_EQ(QApplication::focusWidget(), window.AccountPopup());
    // The unticked radio button, the disabled Select button and the orientation
    // not chosen are passed over; arrows move within a group.
    const QList<QWidget *> expected = {window.AllRadio(),       window.AddressCheck(), window.FirstCheckNumberField(),
                                       window.FirstPagePopup(), window.TypePopup(),    window.PortraitButton(),
                                       window.OkCancelButtonsContainer1()->OkButton()};
    for (QWidget *next : expected) {
        keyOnFocus(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    // The loop ends on the Print button, so one step back leads to Portrait, and Right then moves
    // to Landscape within the group.
    keyOnFocus(Qt::Key_Backtab);
    keyOnFocus(Qt::Key_Right);
    EXPECT_EQ(QApplication::focusWidget(), window.LandscapeButton());
    keyOnFocus(Qt::Key_Space);
    EXPECT_TRUE(window.LandscapeButton()->isChecked());
    EXPECT_FALSE(window.PortraitButton()->isChecked());
}

TEST_F(PrintChecks, TheMenuCommandOpensOneWindowOnlyWithAFileOpen)
{
    // Closing the window at once lets the modal call return, so the command can be tested without
    // anyone at the keyboard.
    user->onModal = [](QWidget *w) { w->close(); };
    EXPECT_TRUE(Checks::FilePrintChecksAction());
    EXPECT_EQ(user->modalWindows, QStringList({QStringLiteral("PrintChecksWindow")}));
    App::MainDatabase.reset();
    // Without an open file the command still returns true but opens no window, so the count stays
    // at 1.
    EXPECT_TRUE(Checks::FilePrintChecksAction());
    EXPECT_EQ(user->modalWindows.size(), 1);
}

using SelectChecks = PrintChecks;

TEST_F(SelectChecks, ListsTheAccountsWaitingChecksInAnyCaseAndTicksTheGivenOnes)
{
    // The check dated later is entered first, so the list must show b before a.
    const int a = givenCheck(checking, gas, QDate(2024, 5, 3), 1234.5);
    // Payee 0 stands for no payee and must give an empty cell rather than drop the check from the
    // list.
    const int b = givenCheck(checking, 0, QDate(2024, 5, 1), 0, {}, QStringLiteral("print check"));
    givenCheck(checking, gas, QDate(2024, 5, 2), 1, {}, QStringLiteral("101"));
    givenCheck(checking, gas, QDate(2024, 5, 2), 1, {}, QString());
    const int other = givenCheck(savings, gas, QDate(2024, 5, 2), 1);

    SelectChecksWindow window;
    // Of these IDs only a is in the list. The repeated one ticks its row once, and those of
    // another account or of no check at all are passed over.
    window.Populate(checking, {a, other, a, 9999});
    window.EnsureOpen();
    ThemedListBox *list = window.CheckList();
    ASSERT_EQ(Checks::RowTags(*list), QList<int>({b, a}));
    EXPECT_EQ(list->Cell(0, 2), QString());
    EXPECT_EQ(list->Cell(0, 3), QStringLiteral("0.00"));
    EXPECT_EQ(list->Cell(1, 3), QStringLiteral("1,234.50"));
    EXPECT_EQ(Checks::RowTagsWithTick(*list, true), QList<int>({a}));

    // The second pair of buttons is reused for other commands: its OK button ticks all rows and
    // its Cancel button clears them.
    press(window.OkCancelButtonsContainer2()->OkButton()); // All
    EXPECT_EQ(Checks::RowTagsWithTick(*list, true), QList<int>({b, a}));
    press(window.OkCancelButtonsContainer2()->CancelButton()); // Clear
    EXPECT_TRUE(Checks::RowTagsWithTick(*list, true).isEmpty());
    // OK is accepted with no ticks and hands back an empty list.
    press(window.OkCancelButtonsContainer1()->OkButton());
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_TRUE(window.TransactionIds.isEmpty());
}

TEST_F(SelectChecks, SpaceTicksTheCurrentRowAndReturnPressesOk)
{
    const int a = givenCheck(checking, gas, QDate(2024, 5, 1), 1);
    const int b = givenCheck(checking, gas, QDate(2024, 5, 2), 2);
    SelectChecksWindow window;
    window.Populate(checking, {});
    showActive(window);
    ASSERT_EQ(QApplication::focusWidget(), window.CheckList());
    // The list starts on row 0, the earlier check, so Down leads to b. Space ticks it, and Return
    // reaches OK although the list has the focus.
    keyOnFocus(Qt::Key_Down);
    keyOnFocus(Qt::Key_Space);
    keyOnFocus(Qt::Key_Return);
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_EQ(window.TransactionIds, QList<int>({b}));
    (void)a;
}

using Calibrate = ChecksTest;

TEST_F(Calibrate, ArrowsStepByOneAndNoValueGoesBelowZero)
{
    CalibrateChecksWindow window;
    window.Populate(WalletCheck);
    QLineEdit *field = window.Field(0);
    // An empty field counts as 0, so up gives 1 and down stays at 0. Leading zeros vanish on the
    // first step, 007 becoming 8, and 99999 is the upper end, where up changes nothing.
    const struct
    {
        const char *text;
        bool up;
        const char *result;
    } steps[] = {{"", true, "1"},  {"", false, "0"},  {"0", false, "0"},   {"1", false, "0"},
                 {"9", true, "10"}, {"10", false, "9"}, {"007", true, "8"}, {"99999", true, "99999"}};
    for (const auto &s : steps) {
        field->setText(QString::fromLatin1(s.text));
        press(s.up ? window.UpArrow(0) : window.DownArrow(0));
        EXPECT_EQ(field->text(), QString::fromLatin1(s.result)) << s.text << (s.up ? " up" : " down");
    }
    EXPECT_EQ(window.Field(1)->text(), QStringLiteral("49")) << "one row's arrows leave the others";
    // A negative text is turned into 0 as soon as it is set, while an empty one is left alone so
    // that a user can clear the field and type anew.
    field->setText(QStringLiteral("-3"));
    EXPECT_EQ(field->text(), QStringLiteral("0"));
    field->setText(QString());
    EXPECT_EQ(field->text(), QString());
    // Steps and typing change only the fields; the stored position stays at 236 until OK.
    EXPECT_EQ(Preferences::WalletCheckDateLeft, 236);
}

TEST_F(Calibrate, OkForStandardChecksStoresOnlyTheStandardSettings)
{
    CalibrateChecksWindow window;
    window.Populate(StandardCheck);
    EXPECT_EQ(window.TypedLayout(), CheckLayout::Defaults(StandardCheck));
    press(window.UpArrow(0));
    window.Field(9)->setText(QString()); // MemoTop emptied stores 0
    // Shown so that the last check of this test can tell that OK closed the window.
    showActive(window);
    press(window.OkCancelButtonsContainer1()->OkButton());

    CheckLayout expected = CheckLayout::Defaults(StandardCheck);
    expected.DateLeft += 1;
    expected.MemoTop = 0;
    EXPECT_EQ(CheckLayout::FromPreferences(StandardCheck), expected);
    EXPECT_EQ(CheckLayout::FromPreferences(WalletCheck), CheckLayout::Defaults(WalletCheck));
    // One step up from the built-in 506. The wallet value below is still the built-in 236, so OK
    // wrote only the stock being calibrated.
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("StandardCheckDateLeft")), QStringLiteral("507"));
    EXPECT_EQ(Preferences::GetPreff(QStringLiteral("WalletCheckDateLeft")), QStringLiteral("236"));
    EXPECT_FALSE(window.isVisible());
}

TEST_F(Calibrate, PrintTestUsesTheTypedPositionsAndCancelStoresNothing)
{
    CalibrateChecksWindow window;
    window.Populate(WalletCheck);
    // The caller passes on its choices for the test print: two checks on the sheet and no address
    // lines.
    window.ChecksFirstPage = 2;
    window.PayeeAddress = false;
    window.Field(2)->setText(QStringLiteral("100")); // PayeeLeft
    const QString pdf = answerPrintDialogWithPdf(72);
    // A file that does not exist reads as empty, so the comparison also works when no preferences
    // have been written yet.
    const auto preferencesFile = [] {
        QFile file(Preferences::PreferencesFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = preferencesFile();
    press(window.TestButton());

    const QList<Word> words = pdfWords(pdf);
    EXPECT_NEAR(wordAt(words, QStringLiteral("Payee")).box.left(), pageOrigin.x() + 100, 2.0);
    // Without address lines each check has the word Payee once, so occurrence 1 belongs to the
    // second check, one band of 213 below the first.
    EXPECT_NEAR(wordAt(words, QStringLiteral("Payee"), 1).box.top(),
                wordAt(words, QStringLiteral("Payee")).box.top() + 213, 2.0);
    EXPECT_TRUE(wordAt(words, QStringLiteral("Address")).text.isEmpty());
    EXPECT_TRUE(user->modalWindows.isEmpty());

    press(window.OkCancelButtonsContainer1()->CancelButton());
    EXPECT_EQ(CheckLayout::FromPreferences(WalletCheck), CheckLayout::Defaults(WalletCheck));
    EXPECT_EQ(preferencesFile(), before);
}

TEST_F(Calibrate, AnUnknownStockShowsNoValuesAndOkStoresNone)
{
    CalibrateChecksWindow window;
    // 5 is neither stock, so there are no positions to show and none to store; the two known
    // stocks must come through OK unchanged.
    window.Populate(5);
    for (int i = 0; i < CheckLayout::kFieldCount; ++i)
        EXPECT_TRUE(window.Field(i)->text().isEmpty());
    press(window.OkCancelButtonsContainer1()->OkButton());
    EXPECT_EQ(CheckLayout::FromPreferences(WalletCheck), CheckLayout::Defaults(WalletCheck));
    EXPECT_EQ(CheckLayout::FromPreferences(StandardCheck), CheckLayout::Defaults(StandardCheck));
    EXPECT_TRUE(Preferences::GetPreff(QStringLiteral("WalletCheckDateLeft")).has_value()) << "the file is written";
}

TEST_F(Calibrate, TheKeyboardStepsFieldsTabsInRowOrderAndReturnStores)
{
    CalibrateChecksWindow window;
    window.Populate(WalletCheck);
    showActive(window);
    ASSERT_EQ(QApplication::focusWidget(), window.Field(0));
    // The arrow keys step the focused field as its arrow buttons do: 236 becomes 238 after two
    // presses.
    keyOnFocus(Qt::Key_Up);
    keyOnFocus(Qt::Key_Up);
    EXPECT_EQ(window.Field(0)->text(), QStringLiteral("238"));
    keyOnFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Field(1)); // Date Vertical
    keyOnFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Field(2)); // Payee Horizontal
    // Two Tabs lead from Field(2) to Field(8), so the keyboard follows the rows in the window and
    // not the numbering of the fields.
    keyOnFocus(Qt::Key_Tab);
    keyOnFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Field(8)); // Memo Horizontal
    for (int i = 0; i < 9; ++i)
        keyOnFocus(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.TestButton());
    // The focus is on the test button, yet Return must press OK; the stored 238 shows that it did.
    keyOnFocus(Qt::Key_Return);
    EXPECT_EQ(Preferences::WalletCheckDateLeft, 238);
}
