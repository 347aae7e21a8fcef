/*
 * Prints checks to PDF files through Checks::Print and reads the files back to see what landed
 * where, then looks at the numbers left in the data file. The scripted user stands in for the
 * print dialog and the Verify Checks window, so its answers have to be set up before Print is
 * called. A real run numbers the checks and then shows Verify Checks, while a test run draws
 * sample texts and leaves the data alone. The last two tests drive VerifyChecksWindow directly,
 * with checks that already have their numbers.
 */
#include "ChecksFixture.h"

#include "checks/AmountInWords.h"
#include "checks/CheckLists.h"
#include "checks/CheckPrintRun.h"
#include "checks/VerifyChecksWindow.h"
#include "support/TestFolders.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"

#include <QFile>
#include <QPushButton>

namespace {

// Builds a request for stored checks on wallet stock. Members not set here keep the defaults of
// PrintRequest, so a test that wants addresses or a test print sets those itself.
Checks::PrintRequest realRun(const QList<int> &ids, int first, int perSheet)
{
    Checks::PrintRequest request;
    request.ids = ids;
    request.firstNumber = first;
    request.checksOnFirstPage = perSheet;
    request.layout = CheckLayout::Defaults(WalletCheck);
    return request;
}

} // namespace

using PrintRun = ChecksTest;

TEST_F(PrintRun, ATestPrintPutsTheSampleTextsAtTheLayoutsPositionsAndLeavesTheDataFileAlone)
{
    const int account = givenAccount(QStringLiteral("Checking"));
    const int check = givenCheck(account, givenPayee(QStringLiteral("Gas Co")), QDate(2024, 5, 1), 12.5);
    // Taken after the account and the check are stored, so a later difference can come only from
    // the print.
    const QByteArray before = fileHash(db->databaseFile());
    const QString pdf = answerPrintDialogWithPdf(72);

    Checks::PrintRequest request;
    request.test = true;
    request.checksOnFirstPage = 3;
    request.printAddress = true;
    request.layout = CheckLayout::Defaults(WalletCheck);
    const Checks::PrintResult result = Checks::Print(request);

    EXPECT_TRUE(result.confirmed);
    EXPECT_EQ(pdfPages(pdf), 1);
    const QList<Word> words = pdfWords(pdf);
    const CheckLayout wallet = CheckLayout::Defaults(WalletCheck);
    // Layout positions count from the corner of the drawing area and word boxes from the corner of
    // the page, hence the added pageOrigin. At 72 dpi the factor is 1, so layout units and PDF
    // points agree. The ASSERT leaves only this lambda, and the remaining words are still checked.
    const auto expectAt = [&](const QString &text, int left, int top, int occurrence) {
        const Word word = wordAt(words, text, occurrence);
        ASSERT_FALSE(word.text.isEmpty()) << text.toStdString();
        EXPECT_NEAR(word.box.left(), pageOrigin.x() + left, 2.0) << text.toStdString();
        EXPECT_NEAR(word.box.top(), pageOrigin.y() + top, 2.0) << text.toStdString();
    };
    for (int position = 0; position < 3; ++position) {
        // With a wallet band of 213 the three checks start at 0, 213 and 426.
        const int band = position * wallet.BandHeight();
        expectAt(QStringLiteral("Payee"), wallet.PayeeLeft, wallet.PayeeTop + band, 2 * position);
        expectAt(QStringLiteral("**1,245.23"), wallet.AmountLeft, wallet.AmountTop + band, position);
        expectAt(QStringLiteral("One"), wallet.AmountTextLeft, wallet.AmountTextTop + band, position);
        expectAt(QStringLiteral("Memo"), wallet.MemoLeft, wallet.MemoTop + band, position);
        // The address's first line is the second "Payee" of each check.
        expectAt(QStringLiteral("Payee"), wallet.PayeeAddressLeft, wallet.PayeeAddressTop + band, 2 * position + 1);
    }
    const QString text = pdfText(pdf, 1);
    // The asterisks that fill up the amount line must follow the words without a blank.
    EXPECT_TRUE(text.contains(Checks::GenerateText(1245.23).simplified() + QStringLiteral("******")));
    EXPECT_TRUE(text.contains(QStringLiteral("Goes Here")));

    EXPECT_TRUE(user->modalWindows.isEmpty()) << "no Verify Checks window after a test";
    EXPECT_EQ(numberOf(check), QStringLiteral("Print Check"));
    // The second hash is taken after the close, so anything written on closing would show as well.
    db->close();
    EXPECT_EQ(fileHash(db->databaseFile()), before);
}

TEST_F(PrintRun, CopiesAreReprintsOfOneNumberedSetAndVerifyListsEachCheckOnce)
{
    const int account = givenAccount(QStringLiteral("Checking"));
    // The address mixes a CR LF pair with a lone CR, so a break counted twice or missed would
    // change the lines below.
    const int payee = givenPayee(QStringLiteral("Landlord"), QStringLiteral("12 High Street\r\nOakdale\rIL"));
    const int first = givenCheck(account, payee, QDate(2024, 5, 1), 900, QStringLiteral("Rent"));
    const int second = givenCheck(account, payee, QDate(2024, 5, 2), 45);
    const QString pdf = answerPrintDialogWithPdf(72, 2);
    QList<int> verifyRows;
    // The handler runs inside Checks::Print, while the locals it captures by reference are still
    // alive. The rows are read before OK is pressed, as that ends the window.
    user->onModal = [&](QWidget *window) {
        auto *verify = qobject_cast<VerifyChecksWindow *>(window);
        ASSERT_TRUE(verify);
        verifyRows = Checks::RowTags(*verify->CheckList());
        verify->OkCancelButtonsContainer1()->OkButton()->click();
    };

    Checks::PrintRequest request = realRun({first, second}, 101, 3);
    request.printAddress = true;
    const Checks::PrintResult result = Checks::Print(request);

    EXPECT_TRUE(result.confirmed);
    // Two checks in two copies still count as 2 drawn and use only the numbers 101 and 102; copies
    // do not take numbers of their own.
    EXPECT_EQ(result.checksDrawn, 2);
    EXPECT_EQ(numberOf(first), QStringLiteral("101"));
    EXPECT_EQ(numberOf(second), QStringLiteral("102"));
    EXPECT_EQ(verifyRows, QList<int>({first, second}));
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf, 1);
    EXPECT_EQ(text.count(QStringLiteral("Landlord")), 2);
    // Every stored line ending becomes one line break.
    const QList<Word> words = pdfWords(pdf);
    const Word street = wordAt(words, QStringLiteral("12"));
    const Word town = wordAt(words, QStringLiteral("Oakdale"));
    const Word state = wordAt(words, QStringLiteral("IL"));
    // The three address lines share a left edge, and each starts more than 5 points below the one
    // before.
    EXPECT_NEAR(town.box.left(), street.box.left(), 0.5) << text.toStdString();
    EXPECT_GT(town.box.top(), street.box.top() + 5);
    EXPECT_GT(state.box.top(), town.box.top() + 5);
}

TEST_F(PrintRun, ACancelledPrintDialogPrintsAndChangesNothing)
{
    const int account = givenAccount(QStringLiteral("Checking"));
    const int check = givenCheck(account, givenPayee(QStringLiteral("Gas Co")), QDate(2024, 5, 1), 12.5);
    // With no handler set for the print dialog, the scripted user does not confirm it. Both kinds
    // of run must then stop before any number is given out.
    for (const bool test : {false, true}) {
        Checks::PrintRequest request = realRun({check}, 5, 1);
        request.test = test;
        EXPECT_FALSE(Checks::Print(request).confirmed);
    }
    EXPECT_EQ(user->printDialogs, 2);
    EXPECT_EQ(numberOf(check), QStringLiteral("Print Check"));
    EXPECT_TRUE(user->modalWindows.isEmpty());
}

TEST_F(PrintRun, AFailedNumberWriteIsShownOnceAndTheRunGoesOn)
{
    const int account = givenAccount(QStringLiteral("Checking"));
    const int payee = givenPayee(QStringLiteral("Gas Co"));
    const int locked = givenCheck(account, payee, QDate(2024, 5, 1), 1);
    const int next = givenCheck(account, payee, QDate(2024, 5, 2), 2);
    // The trigger makes SQLite refuse updates of this one row while the other can still be
    // written. The ID goes into the text because a trigger's body cannot hold bound parameters.
    exec(QStringLiteral("CREATE TRIGGER KeepNumber BEFORE UPDATE ON Transactions WHEN OLD.ID = %1 "
                        "BEGIN SELECT RAISE(ABORT, 'row is locked'); END")
             .arg(locked));
    const QString pdf = answerPrintDialogWithPdf(72);
    verifyWithOk();

    const Checks::PrintResult result = Checks::Print(realRun({locked, next}, 40, 2));

    EXPECT_TRUE(result.confirmed);
    EXPECT_EQ(result.checksDrawn, 2);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.startsWith(QStringLiteral("Error updating record:")));
    EXPECT_EQ(numberOf(locked), QStringLiteral("Print Check"));
    // The failed check uses up 40 all the same, so the next one gets 41 and the numbers stay in
    // step with the checks drawn.
    EXPECT_EQ(numberOf(next), QStringLiteral("41"));
    EXPECT_EQ(pdfText(pdf, 1).count(QStringLiteral("Gas Co")), 2);
}

TEST_F(PrintRun, AmountsShowTheAccountsCurrencyDecimals)
{
    // The third argument gives the account a currency without decimals.
    const int yen = givenAccount(QStringLiteral("Yen Account"), 0, 0);
    const int check = givenCheck(yen, givenPayee(QStringLiteral("Shop")), QDate(2024, 5, 1), 1245);
    const QString pdf = answerPrintDialogWithPdf(72);
    verifyWithOk();

    Checks::Print(realRun({check}, 7, 1));

    const QString text = pdfText(pdf, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("**1,245"))) << text.toStdString();
    // The text with decimals would also contain **1,245, so the check above cannot tell the two
    // apart by itself.
    EXPECT_FALSE(text.contains(QStringLiteral("**1,245.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("One Thousand Two Hundred Forty Five and 00/100******")));
    EXPECT_EQ(numberOf(check), QStringLiteral("7"));
}

TEST_F(PrintRun, PrinterResolutionIsHeldToAtMost300Dpi)
{
    const QString pdf = answerPrintDialogWithPdf(1000);
    Checks::PrintRequest request;
    request.test = true;
    request.layout = CheckLayout::Defaults(WalletCheck);
    Checks::Print(request);

    // At 300 dpi a layout point is 4 dots of 1/300 inch.
    const Word payee = wordAt(pdfWords(pdf), QStringLiteral("Payee"));
    // PayeeLeft is 47: 47 * 4 dots at 300 dpi is 45.12 points. At 1000 dpi the factor would be 13
    // and the word would start at 43.99, just outside the tolerance of 1 point.
    EXPECT_NEAR(payee.box.left(), pageOrigin.x() + 47 * 4 * 72.0 / 300, 1.0);
}

using VerifyChecks = ChecksTest;

TEST_F(VerifyChecks, OkPutsBackOnlyTheUntickedChecks)
{
    const int account = givenAccount(QStringLiteral("Checking"));
    const int payee = givenPayee(QStringLiteral("Gas Co"));
    const QList<int> ids = {givenCheck(account, payee, QDate(2024, 5, 1), 1, {}, QStringLiteral("101")),
                            givenCheck(account, payee, QDate(2024, 5, 2), 2, {}, QStringLiteral("102")),
                            givenCheck(account, payee, QDate(2024, 5, 3), 3, {}, QStringLiteral("103"))};
    VerifyChecksWindow window;
    window.Populate(ids);
    ASSERT_EQ(window.CheckList()->RowCount(), 3);
    EXPECT_EQ(window.CheckList()->Cell(1, 1), QStringLiteral("102"));
    EXPECT_EQ(window.CheckList()->Cell(1, 4), QStringLiteral("2.00"));
    // The window opens with each check ticked, so pressing OK at once would keep all three
    // numbers.
    EXPECT_EQ(Checks::RowTagsWithTick(*window.CheckList(), true), ids);

    // Row 1 is the check numbered 102. Its number is replaced by the Print Check mark on OK, which
    // puts it back among the waiting checks without a question.
    window.CheckList()->SetCellCheck(1, 0, Qt::Unchecked);
    window.OkCancelButtonsContainer1()->OkButton()->click();

    EXPECT_EQ(numberOf(ids[0]), QStringLiteral("101"));
    EXPECT_EQ(numberOf(ids[1]), QStringLiteral("Print Check"));
    EXPECT_EQ(numberOf(ids[2]), QStringLiteral("103"));
    EXPECT_TRUE(user->questions.isEmpty());
}

TEST_F(VerifyChecks, CancelAsksBeforePuttingEveryCheckBack)
{
    const int account = givenAccount(QStringLiteral("Checking"));
    const int payee = givenPayee(QStringLiteral("Gas Co"));
    const QList<int> ids = {givenCheck(account, payee, QDate(2024, 5, 1), 1, {}, QStringLiteral("101")),
                            givenCheck(account, payee, QDate(2024, 5, 2), 2, {}, QStringLiteral("102"))};
    VerifyChecksWindow window;
    window.Populate(ids);
    // The window has to be visible first, or isVisible could not tell a window that stayed open
    // from one that closed.
    window.show();

    user->answers.enqueue(1); // keep the numbers
    window.OkCancelButtonsContainer1()->CancelButton()->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(numberOf(ids[0]), QStringLiteral("101"));

    user->answers.enqueue(0); // put back
    window.OkCancelButtonsContainer1()->CancelButton()->click();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(numberOf(ids[0]), QStringLiteral("Print Check"));
    EXPECT_EQ(numberOf(ids[1]), QStringLiteral("Print Check"));
    // Each press of Cancel asks once. The answers queued above are positions in this button list:
    // 0 is Put Back and 1 is Cancel.
    ASSERT_EQ(user->questions.size(), 2);
    EXPECT_EQ(user->questions[0].buttons, QStringList({QStringLiteral("&Put Back"), QStringLiteral("Cancel")}));
}
