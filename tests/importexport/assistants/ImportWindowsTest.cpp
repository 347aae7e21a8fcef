// The windows the import engines ask through: the account chooser, the
// date-format question, the preview and the duplicate review.
#include "AssistantFixture.h"

#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "importexport/assistants/ExportQifWindow.h"
#include "importexport/assistants/ImportCsvWindow.h"
#include "importexport/assistants/ImportOfxWindow.h"
#include "importexport/assistants/ImportQifWindow.h"
#include "importexport/assistants/PreviewCsvWindow.h"
#include "importexport/assistants/SelectImportAccountWindow.h"
#include "importexport/assistants/WebImportDateWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

namespace {

using Use = SelectImportAccountWindow::Use;

// Every file dialog of the assistants tells the user what to choose.
TEST_F(AssistantTest, TheAssistantsFileDialogsAskWithTheirPrompt)
{
    ImportCsvWindow csv;
    ImportOfxWindow ofx;
    ImportQifWindow qif;
    ExportQifWindow exportQif;
    const struct
    {
        QPushButton *browse;
        QString caption;
        QString extension;
    } cases[] = {
        {csv.BrowseButton(), QStringLiteral("Open File"), QStringLiteral("*.csv")},
        {ofx.BrowseButton(), QStringLiteral("Open File"), QStringLiteral("*.ofx")},
        {qif.BrowseButton(), QStringLiteral("Open File"), QStringLiteral("*.qif")},
        {exportQif.BrowseButton(), QStringLiteral("Export File"), QStringLiteral("*.qif")},
    };
    for (const auto &c : cases) {
        // Emptied for each button, so the size check and index 0 refer to this click alone.
        user->fileDialogs.clear();
        c.browse->click(); // the dialog answers "" (cancelled)
        ASSERT_EQ(user->fileDialogs.size(), 1) << c.caption.toStdString();
        EXPECT_EQ(user->fileDialogs[0].caption, c.caption);
        EXPECT_EQ(user->fileDialogs[0].prompt, QStringLiteral("Select file")) << c.extension.toStdString();
        EXPECT_TRUE(user->fileDialogs[0].filter.contains(c.extension)) << user->fileDialogs[0].filter.toStdString();
    }
}

// Builds the chooser for each use and checks which accounts it lists and which row it starts on.
// The uses differ in their filter: the CSV list leaves the broker account out, and the transfer
// list puts a row for no account first.
TEST_F(AssistantTest, AccountChooserListsByUseAndPreselectsTheCurrentAccount)
{
    const int bank = givenAccount(QStringLiteral("Bank"));
    const int broker = givenAccount(QStringLiteral("Broker"), 6);
    // The bank account is closed but must still be offered: it is the single row of the CSV case
    // and the account answered at the end.
    exec(QStringLiteral("UPDATE Accounts SET Closed = 1 WHERE ID = ?"), {bank});

    struct Case
    {
        Use use;
        int rows;
        bool brokerSelected;
        QString title;
    };
    const Case cases[] = {
        {Use::Csv, 1, false, QStringLiteral("Select Account")},
        {Use::Qif, 2, true, QStringLiteral("Select Account")},
        {Use::Ofx, 2, true, QStringLiteral("Select Account")},
        // "None" first: linking the trades to another account is a choice.
        {Use::OfxInvestmentTransfer, 2, false, QStringLiteral("Select Investment Transfer Account")},
    };
    // Set before any chooser is built, because the preselected row is checked right after
    // construction. The broker account is the current one, so a use that does not list it has
    // nothing to preselect.
    App::CurrentAccountID = broker;
    for (const Case &c : cases) {
        SelectImportAccountWindow window(c.use);
        EXPECT_EQ(window.windowTitle(), c.title);
        EXPECT_EQ(window.AccountPopup()->count(), c.rows);
        if (c.brokerSelected)
            EXPECT_EQ(window.AccountPopup()->currentData().toInt(), broker);
        else if (c.use == Use::Csv)
            EXPECT_EQ(window.AccountPopup()->currentIndex(), -1); // the current account is not listed
        else
            EXPECT_EQ(window.AccountPopup()->currentIndex(), 0);
    }
    // The first row is a valid answer: OK accepts it and returns the NoTransferAccount value in
    // place of an account's ID.
    SelectImportAccountWindow transfer(Use::OfxInvestmentTransfer);
    EXPECT_EQ(transfer.AccountPopup()->itemText(0), SelectImportAccountWindow::NoTransferText());
    transfer.OKButton()->click();
    EXPECT_EQ(transfer.ButtonResult, ButtonResultOk);
    EXPECT_EQ(transfer.AccountID, SelectImportAccountWindow::NoTransferAccount);

    // OK without a row says so and keeps the window; with one it answers it.
    SelectImportAccountWindow csv(Use::Csv);
    csv.OKButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Please select an account. If there are no accounts, please add one."));
    // The refused OK leaves the result at Cancel, so a caller that looks at it now would not take
    // AccountID for an answer.
    EXPECT_EQ(csv.ButtonResult, ButtonResultCancel);
    csv.AccountPopup()->setCurrentIndex(0);
    csv.OKButton()->click();
    EXPECT_EQ(csv.ButtonResult, ButtonResultOk);
    EXPECT_EQ(csv.AccountID, bank);

    SelectImportAccountWindow qif(Use::Qif);
    qif.Bank = true;
    qif.Initialize();
    EXPECT_EQ(qif.height(), 137);
}

// Checks that Add Account opens the editor again for as long as it answers Add More, and that the
// popup is then filled from the database. It starts with no accounts and ends with two, the first
// one selected.
TEST_F(AssistantTest, AddingAccountsFromTheChooserRefillsItsPopup)
{
    // A stand-in account editor: records one account per opening, asking
    // for Add More the first time.
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Account,
                                  [](const UIHelpers::ItemEditorRequest &) { return new ButtonResultWindow; });
    // Shared by both openings, since the one handler below serves each of them. It names the
    // accounts "New 1" and "New 2" and decides when to stop asking for more.
    int opened = 0;
    playModal({{QStringLiteral("ButtonResultWindow"), [&](QWidget *w) {
                    ++opened;
                    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, InitialBalance, CurrencyID) "
                                        "VALUES (?, 0, 0, 1)"),
                         {QStringLiteral("New %1").arg(opened)});
                    // The first opening answers Add More and brings up a second; the second
                    // answers OK and ends the round, so opened stops at 2.
                    static_cast<ButtonResultWindow *>(w)->ButtonResult =
                        opened == 1 ? ButtonResultAddMore : ButtonResultOk;
                }}});
    SelectImportAccountWindow window(Use::Csv);
    EXPECT_EQ(window.AccountPopup()->count(), 0);
    window.AddAccountButton()->click();
    UIHelpers::RegisterItemEditor(UIHelpers::ItemEditor::Account, {});
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(window.AccountPopup()->count(), 2);
    EXPECT_EQ(window.AccountPopup()->currentIndex(), 0);
}

// Checks how three bare numbers become a list of possible dates. Readings that make no date are
// left out, and the row for today's date stays last in both samples.
TEST_F(AssistantTest, DateQuestionOffersTheReadingsThatMakeADate)
{
    const int account = givenAccount(QStringLiteral("Checking"));
    ImportQuestions::DateSample sample;
    sample.payee = QStringLiteral("<b>Shop</b>");
    sample.amount = Money::fromString(QStringLiteral("-12.5"));
    sample.accountName = db->GenerateAccountName(account, false);

    // Each number is small enough to be a day, a month or a short year, so all three readings
    // survive and today's date makes the fourth row. Month first gives 4 March 2005, year first
    // gives 5 April 2003.
    sample.numbers = {3, 4, 5};
    WebImportDateWindow window;
    window.Fill(sample);
    ASSERT_EQ(window.DatePopup()->count(), 4);
    EXPECT_EQ(window.DatePopup()->itemText(0), UIHelpers::SafeShortDate(QDate(2005, 3, 4)) + QStringLiteral(" (mm/dd/yy)"));
    EXPECT_EQ(window.DatePopup()->itemText(2), UIHelpers::SafeShortDate(QDate(2003, 4, 5)) + QStringLiteral(" (yy/mm/dd)"));
    EXPECT_EQ(window.DatePopup()->itemText(3), QStringLiteral("I'm not sure, use today's date instead"));
    EXPECT_EQ(window.DatePopup()->currentData().toString(), WebImportDateWindow::PreferredTag());
    EXPECT_EQ(window.PayeeText()->text(), QStringLiteral("Payee:  <b>Shop</b>"));
    // The payee comes from the imported file, so tags in it must appear as typed and not be
    // rendered as markup.
    EXPECT_EQ(window.PayeeText()->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.AmountText()->text(), QStringLiteral("Amount:  ") + UIHelpers::FormatAmount(sample.amount, false, -1));
    EXPECT_EQ(window.AccountText()->text(), QStringLiteral("Account:  Checking"));
    window.OKButton()->click();
    EXPECT_EQ(window.DateFormat, WebImportDateWindow::PreferredTag());

    // 31/12/2024 makes a date only day first; with the other readings left
    // out, the preselection lands on no other reading.
    sample.numbers = {31, 12, 2024};
    WebImportDateWindow dayFirst;
    dayFirst.Fill(sample);
    // 31 cannot be a month, and 2024 cannot be a day, so one reading and the row for today's date
    // remain.
    ASSERT_EQ(dayFirst.DatePopup()->count(), 2);
    EXPECT_EQ(dayFirst.DatePopup()->currentData().toString(), ImportValues::kTagDayMonthYear);
    dayFirst.CancelButton()->click();
    // Cancelling is reported through the same field as the chosen format, so callers have to
    // compare DateFormat with this word before they use it as a tag.
    EXPECT_EQ(dayFirst.DateFormat, QStringLiteral("cancel"));
}

// Escape on the date question cancels, as Cancel does, from wherever the
// focus is: the readings popup has it when the question opens.
TEST_F(AssistantTest, EscapeOnTheDateQuestionCancels)
{
    ImportQuestions::DateSample sample;
    sample.payee = QStringLiteral("Shop");
    sample.numbers = {3, 4, 5};
    for (const bool fromPopup : {true, false}) {
        WebImportDateWindow window;
        window.Fill(sample);
        // The window is shown without a nested event loop, so the test keeps control and can send
        // the key itself.
        window.setWindowModality(Qt::ApplicationModal);
        window.show();
        // Focus is settled only once the window is active; asking for the focus widget earlier
        // could return null.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        if (!fromPopup)
            window.OKButton()->setFocus();
        QWidget *focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Proves that the two rounds differ: the popup holds the focus in the first and does not
        // in the second. A popup handles keys of its own, so Escape needs checking from there as
        // well as from a button.
        EXPECT_EQ(focus == window.DatePopup(), fromPopup);
        QTest::keyClick(focus, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible()) << fromPopup;
        EXPECT_EQ(window.DateFormat, QStringLiteral("cancel")) << fromPopup;
    }
}

TEST_F(AssistantTest, PreviewShowsOneRecordPerLineWhateverTheLineEnds)
{
    // The pair "\r\n" has to count as one break. Taken as two, it would put an empty line after
    // each record and the comparison below would fail.
    for (const QByteArray &end : {QByteArray("\r"), QByteArray("\n"), QByteArray("\r\n")}) {
        PreviewCsvWindow window;
        window.Populate(givenFile("a,b" + end + "1,2" + end));
        EXPECT_EQ(window.CsvField()->toPlainText(), QStringLiteral("a,b\n1,2\n"));
        EXPECT_TRUE(window.CsvField()->isReadOnly());
    }
    QByteArray many;
    for (int i = 0; i < PreviewCsvWindow::kMaxLines + 50; ++i)
        many += "x\n";
    PreviewCsvWindow longFile;
    longFile.Populate(givenFile(many));
    // In a text document a final line break opens one more, empty block, and that block counts
    // towards the limit too. Fifty lines beyond kMaxLines therefore must not add any.
    EXPECT_EQ(longFile.CsvField()->document()->blockCount(), PreviewCsvWindow::kMaxLines);
    // A file that cannot be read leaves the preview empty.
    PreviewCsvWindow missing;
    missing.Populate(QStringLiteral("/no/such/file.csv"));
    EXPECT_TRUE(missing.CsvField()->toPlainText().isEmpty());
}

// Gives the duplicate review tests two accounts and a payee, and a helper that inserts
// transactions directly. The tests can thus set both status columns and the owner of each row,
// which decide what the review may mark.
class DuplicateReviewTest : public AssistantTest
{
protected:
    void SetUp() override
    {
        AssistantTest::SetUp();
        account = givenAccount(QStringLiteral("Checking"));
        other = givenAccount(QStringLiteral("Savings"));
        payee = db->AddPayeeToDb(QStringLiteral("Grocer"), true);
    }
    // Inserts one row and returns its ID. The category of a transfer holds the ID of the other
    // account; -1 is used for rows that are no transfer. Status belongs to the owner's side and
    // Status2 to the other side, as the marking test below shows.
    int tx(int owner, int category, double withdrawal, const QString &date, int status, int status2)
    {
        exec(QStringLiteral("INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Status, "
                            "Status2, PayeeID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
             {owner, category, withdrawal, date, status, status2, payee});
        // Must be read before any other insert on this connection, which would replace the value.
        return static_cast<int>(db->LastRowId());
    }
    int account = 0;
    int other = 0;
    int payee = 0;
};

// Sets up three originals and three copies dated a day later, ticks each pair and confirms. The
// copies must vanish, and each original is marked only on the side that belongs to the reviewed
// account, without lowering a higher status.
TEST_F(DuplicateReviewTest, TickedPairsLoseTheirCopyAndMarkOnlyTheAccountsSide)
{
    // Already at status 2, which the review has to keep and not set back to 1.
    const int reconciled = tx(account, -1, 10.0, QStringLiteral("2024-03-01"), 2, 0);
    // A transfer owned by Savings that names Checking in its category. The amount passed here is
    // replaced by the next statement: a deposit of 20 in Savings, which is a withdrawal of 20 seen
    // from Checking.
    const int transferIn = tx(other, account, -0.0, QStringLiteral("2024-03-01"), 0, 0);
    exec(QStringLiteral("UPDATE Transactions SET Withdrawal = NULL, Deposit = 20 WHERE ID = ?"), {transferIn});
    const int plain = tx(account, -1, 30.0, QStringLiteral("2024-03-01"), 0, 0);
    const int copy1 = tx(account, -1, 10.0, QStringLiteral("2024-03-02"), 1, 0);
    const int copy2 = tx(account, -1, -20.0, QStringLiteral("2024-03-02"), 1, 0);
    // The two updates leave copy2 with a withdrawal of 20 and no deposit, the same movement as
    // transferIn seen from Checking.
    exec(QStringLiteral("UPDATE Transactions SET Withdrawal = NULL, Deposit = NULL WHERE ID = ?"), {copy2});
    exec(QStringLiteral("UPDATE Transactions SET Withdrawal = 20 WHERE ID = ?"), {copy2});
    const int copy3 = tx(account, -1, 30.0, QStringLiteral("2024-03-02"), 1, 0);
    // Gives one copy a split, so that the test notices splits left behind when their transaction
    // is deleted.
    exec(QStringLiteral("INSERT INTO Splits (TransactionID, CategoryID, Withdrawal) VALUES (?, -1, 30)"), {copy3});

    bool shown = false;
    playModal({{QStringLiteral("DuplicateTransactionsWindow"), [&](QWidget *w) {
                    shown = true;
                    auto *window = static_cast<DuplicateTransactionsWindow *>(w);
                    ThemedListBox *list = window->TxList();
                    // A failed ASSERT leaves only this handler, not the test, so the review's
                    // outcome is still checked afterwards.
                    ASSERT_EQ(list->RowCount(), 3);
                    // A withdrawal of 10 is stored as a positive number and listed as -10.
                    EXPECT_EQ(list->Cell(0, 3), UIHelpers::FormatAmount(Money::fromString(QStringLiteral("-10")), false, -1));
                    EXPECT_EQ(list->Cell(0, 5), QStringLiteral("Grocer"));
                    // All followed by Clear leaves each row unticked, so the Space presses below
                    // start from a known state and one press per row ticks it.
                    window->MarkButtons()->OkButton()->click(); // All
                    window->MarkButtons()->CancelButton()->click(); // Clear
                    EXPECT_EQ(list->CellCheck(1, 0), Qt::Unchecked);
                    // Space ticks the selected pair.
                    for (int row : {0, 1, 2}) {
                        list->SetListIndex(row);
                        QTest::keyClick(list, Qt::Key_Space);
                    }
                    EXPECT_EQ(list->CellCheck(2, 0), Qt::Checked);
                    window->OKButton()->click();
                }}});
    // Opens the review and returns once it is closed, so the tables can be read straight after.
    ImportAssistants::ReviewDuplicates({copy1, copy2, copy3}, account, nullptr);
    // If no window had opened, the checks inside the handler would have been skipped without a
    // failure.
    ASSERT_TRUE(shown);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE ID IN (?, ?, ?)"), {copy1, copy2, copy3}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {reconciled}).toInt(), 2);
    // Status of this row speaks for Savings, which is not under review, so it stays 0; the mark
    // goes to Status2, the side of Checking.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {transferIn}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status2 FROM Transactions WHERE ID = ?"), {transferIn}).toInt(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {plain}).toInt(), 1);
}

// Makes the deletion fail inside the database and checks that the review reports it once, restores
// what it had changed and stays open with its tick, so the user can try again or leave.
TEST_F(DuplicateReviewTest, AFailedCommitKeepsEverythingAndTheWindowOpen)
{
    const int original = tx(account, -1, 10.0, QStringLiteral("2024-03-01"), 0, 0);
    const int copy = tx(account, -1, 10.0, QStringLiteral("2024-03-02"), 1, 0);
    // ABORT undoes the failing statement but leaves the surrounding transaction open, so the
    // rollback has to come from the review's own code. The inTransaction() check at the end
    // depends on that.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON Transactions BEGIN SELECT RAISE(ABORT, 'no'); END"));
    playModal({{QStringLiteral("DuplicateTransactionsWindow"), [&](QWidget *w) {
                    auto *window = static_cast<DuplicateTransactionsWindow *>(w);
                    window->show();
                    window->MarkButtons()->OkButton()->click();
                    window->OKButton()->click();
                    EXPECT_TRUE(window->isVisible());
                    EXPECT_EQ(window->TxList()->CellCheck(0, 0), Qt::Checked);
                    // OK did not close the window, so the handler does; otherwise the review would
                    // remain open.
                    window->close();
                }}});
    ImportAssistants::ReviewDuplicates({copy}, account, nullptr);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 2);
    // The original must not keep a mark for a copy that is still there.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Status FROM Transactions WHERE ID = ?"), {original}).toInt(), 0);
    EXPECT_FALSE(db->inTransaction());
}

// Tab from OK goes to the pair of marking buttons, then to the list, then
// back to OK.
TEST_F(DuplicateReviewTest, TabGoesFromOkThroughThePairToTheList)
{
    tx(account, -1, 10.0, QStringLiteral("2024-03-01"), 0, 0);
    const int copy = tx(account, -1, 10.0, QStringLiteral("2024-03-02"), 1, 0);
    // The two rows were inserted one after the other, so the original's ID is one below the
    // copy's.
    DuplicateTransactionsWindow window(account, {copy}, {copy - 1});
    window.show();
    TestWindows::activate(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.OKButton()->setFocus();
    QApplication::processEvents();
    QStringList visited;
    // Four presses go once round the whole chain, which proves that Tab returns to its start.
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        visited << (focused ? focused->objectName() : QStringLiteral("(none)"));
    }
    // The pair's "All" (its OK button) comes before "&Clear".
    EXPECT_EQ(visited.join(u' ').toStdString(), "OkButton CancelButton TxList OKButton");
    // The names differ only in case: "OkButton" is All in the marking pair, "OKButton" is the
    // window's own button. The comparison above relies on that difference.
    EXPECT_EQ(window.MarkButtons()->OkButton()->objectName(), QStringLiteral("OkButton"));
}

// The amounts 10 and 11 differ, so the search finds no pair, and it must then end without showing
// an empty review.
TEST_F(DuplicateReviewTest, NoPairsOpensNoWindow)
{
    tx(account, -1, 10.0, QStringLiteral("2024-03-01"), 0, 0);
    const int fresh = tx(account, -1, 11.0, QStringLiteral("2024-03-02"), 1, 0);
    ImportAssistants::ReviewDuplicates({fresh}, account, nullptr);
    EXPECT_TRUE(user->modalWindows.isEmpty());
}

// Cancel on the progress window of the duplicate search keeps the import as
// it was stored: every imported row stays, no review opens, and the user is
// told. Cancel is pressed as soon as the search's progress window exists.
TEST_F(DuplicateReviewTest, CancelDuringTheSearchKeepsTheImportAndOpensNoReview)
{
    // Large enough for the search to be still running when the timer gets its turn.
    constexpr int kRows = 20000;
    // One recursive statement counts from 1 to kRows and uses the counter as the amount, so
    // amounts are unique within a batch and each imported row matches one original.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Status) "
                        "SELECT ?, -1, i, '2024-03-01', 0 FROM n"),
         {kRows, account});
    // Relies on consecutive IDs: when the last original has ID 20000, the imported rows are 20001
    // to 40000, and the list below can be counted out instead of queried.
    const int firstCopy = static_cast<int>(db->LastRowId()) + 1;
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Status) "
                        "SELECT ?, -1, i, '2024-03-02', 1 FROM n"),
         {kRows, account});
    QList<int> imported;
    for (int id = firstCopy; id < firstCopy + kRows; ++id)
        imported << id;

    QString label;
    QTimer press;
    // An interval of zero fires whenever events are processed, so the press comes as early as the
    // search lets events through.
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        ProgressWindow *progress = ProgressWindow::Current();
        // A filled label doubles as the sign that Cancel was already pressed, so later ticks do
        // nothing. The text is taken before the click, while the progress window is sure to exist.
        if (!progress || !label.isEmpty())
            return;
        label = progress->Label()->text();
        progress->CancelButton()->click();
    });
    press.start();
    ImportAssistants::ReviewDuplicates(imported, account, nullptr);
    press.stop();

    EXPECT_EQ(label, QStringLiteral("Looking for duplicate transactions..."));
    EXPECT_TRUE(user->modalWindows.isEmpty());
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text,
              QStringLiteral("The search for duplicate transactions was cancelled. All imported transactions were kept."));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 2 * kRows);
    // The imported rows also keep status 1, so the cancelled search has altered none of them.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE Status = 1")).toInt(), kRows);
}

// OK in the review works under a progress window too: Cancel there takes the
// whole press back, says so, and leaves the review open with its marks.
TEST_F(DuplicateReviewTest, CancelWhileApplyingChangesNothingAndKeepsTheReviewOpen)
{
    constexpr int kPairs = 3000;
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Status) "
                        "SELECT ?, -1, i, '2024-03-01', 0 FROM n"),
         {kPairs, account});
    const int firstCopy = static_cast<int>(db->LastRowId()) + 1;
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Status) "
                        "SELECT ?, -1, i, '2024-03-02', 1 FROM n"),
         {kPairs, account});
    QList<int> copies;
    QList<int> originals;
    for (int i = 0; i < kPairs; ++i) {
        copies << firstCopy + i;
        // Pairs rows of equal amount: with 3000 pairs and firstCopy 3001, copy 3001 goes with
        // original 1 and copy 6000 with original 3000.
        originals << firstCopy - kPairs + i;
    }
    DuplicateTransactionsWindow window(account, copies, originals);
    window.show();
    window.MarkButtons()->OkButton()->click(); // All
    // Every deletion takes a while, so the removal lasts until the press.
    exec(QStringLiteral("CREATE TEMP TABLE slowRows (i INTEGER)"));
    // The trigger below joins this table with itself, so 300 rows make it count 90,000
    // combinations for each deleted transaction.
    exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                        "INSERT INTO temp.slowRows SELECT i FROM n"));
    // A temporary trigger may watch a table of the main database. It belongs to this connection
    // and disappears with it, so the schema of the database itself is unchanged.
    exec(QStringLiteral("CREATE TEMP TRIGGER slowDelete AFTER DELETE ON main.Transactions BEGIN "
                        "SELECT COUNT(*) FROM temp.slowRows a, temp.slowRows b; END"));

    QString label;
    QTimer press;
    press.setInterval(0);
    QObject::connect(&press, &QTimer::timeout, [&] {
        ProgressWindow *progress = ProgressWindow::Current();
        if (!progress || !label.isEmpty())
            return;
        label = progress->Label()->text();
        progress->CancelButton()->click();
    });
    press.start();
    // The removal runs inside this click, and the timer presses Cancel while it is under way.
    window.OKButton()->click();
    press.stop();

    EXPECT_EQ(label, QStringLiteral("Removing duplicate transactions..."));
    EXPECT_TRUE(window.isVisible());
    // The last row stands for the rest: its tick must survive the cancelled removal.
    EXPECT_EQ(window.TxList()->CellCheck(kPairs - 1, 0), Qt::Checked);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Removing the duplicate transactions was cancelled. Nothing was changed."));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 2 * kPairs);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE Status = 1")).toInt(), kPairs);
    // The cancelled removal must also end its transaction, or later work would run inside it.
    EXPECT_FALSE(db->inTransaction());
    window.close();
}

// Callback for SQLite's statement trace. For a statement event the third argument is the prepared
// statement and context is the counter given at registration, here an int that must outlive the
// trace.
int countSelectRuns(unsigned type, void *context, void *statement, void *)
{
    if (type == SQLITE_TRACE_STMT) {
        const char *sql = sqlite3_sql(static_cast<sqlite3_stmt *>(statement));
        // Compares six letters without regard to case. A query that begins with WITH, like the
        // inserts of these tests, is not counted.
        if (sql && qstrnicmp(sql, "SELECT", 6) == 0)
            ++*static_cast<int *>(context);
    }
    return 0;
}

// A review of many pairs is read in one pass over their rows and one over the
// payees' names, not a few selects per pair, and lists every pair with what
// it shows of it; All and Clear mark and unmark every row.
TEST_F(DuplicateReviewTest, ManyPairsAreListedFromOnePassOverTheirRows)
{
    constexpr int kPairs = 2000;
    const QString insert = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO Transactions (AccountID, CategoryID, Withdrawal, TransactionDate, Status, PayeeID, Number) "
        "SELECT ?, -1, i, ?, 0, ?, ? FROM n");
    // The originals get the payee and no number, the copies the number 17 and no payee. Each
    // listed value can therefore come from one side of the pair only.
    exec(insert, {kPairs, account, QStringLiteral("2024-03-01"), payee, QVariant()});
    const int firstCopy = static_cast<int>(db->LastRowId()) + 1;
    // The time after the date checks that the list shows just the day.
    exec(insert, {kPairs, account, QStringLiteral("2024-03-02 10:00:00"), QVariant(), QStringLiteral("17")});
    QList<int> copies;
    QList<int> originals;
    for (int i = 0; i < kPairs; ++i) {
        copies << firstCopy + i;
        originals << firstCopy - kPairs + i;
    }

    int selects = 0;
    // Tracing covers the constructor alone, since that is where the list is filled.
    sqlite3_trace_v2(db->handle(), SQLITE_TRACE_STMT, countSelectRuns, &selects);
    DuplicateTransactionsWindow window(account, copies, originals);
    // Switched off at once, so that later queries are not added and the callback no longer holds
    // the address of a local variable.
    sqlite3_trace_v2(db->handle(), 0, nullptr, nullptr);
    // One select for the transactions and one for the payees. The limit is the same for 2000 pairs
    // as for one, so a lookup per row would break it at once.
    EXPECT_LE(selects, 2);

    ThemedListBox *list = window.TxList();
    ASSERT_EQ(list->RowCount(), kPairs);
    const int last = kPairs - 1;
    EXPECT_EQ(list->Cell(last, 1), QStringLiteral("17"));
    EXPECT_EQ(list->Cell(last, 2), UIHelpers::SafeShortDate(QDate(2024, 3, 2)));
    // The last counter value is 2000, so the last pair is a withdrawal of that amount and is
    // listed as negative.
    EXPECT_EQ(list->Cell(last, 3), UIHelpers::FormatAmount(-Money::fromString(QStringLiteral("2000")), false, -1));
    EXPECT_EQ(list->Cell(last, 4), UIHelpers::SafeShortDate(QDate(2024, 3, 1)));
    // The copy has no payee, so this name is taken from the original.
    EXPECT_EQ(list->Cell(last, 5), QStringLiteral("Grocer"));
    EXPECT_EQ(list->CellCheck(last, 0), Qt::Unchecked);

    // Leaves the rows in a mixed state, so All has to set the unticked ones without flipping this
    // one.
    list->SetCellCheck(1, 0, Qt::Checked); // a mark set by hand
    window.MarkButtons()->OkButton()->click(); // All
    for (const int row : {0, 1, last})
        EXPECT_EQ(list->CellCheck(row, 0), Qt::Checked) << row;
    window.MarkButtons()->CancelButton()->click(); // Clear
    for (const int row : {0, 1, last})
        EXPECT_EQ(list->CellCheck(row, 0), Qt::Unchecked) << row;
}

} // namespace
