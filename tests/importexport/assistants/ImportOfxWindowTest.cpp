/*
 * Drives the OFX import assistant as a user would, through its file, filter and progress pages,
 * and checks what it says, what it returns and what reaches the database. Tests set a path in the
 * window and press the continue button: the first press takes the path, the second runs the
 * import. The import opens modal windows while that second press is still running, so their
 * answers are registered beforehand. Those handlers write what they saw into fixture members or
 * captured locals, which are checked afterwards. Later tests cover the wording and layout of the
 * account question, and keyboard use.
 */
#include "AssistantFixture.h"
#include "support/EscapeOnProgressWindow.h"
#include "support/ScopedLocale.h"
#include "support/ActiveWindow.h"
#include "support/TestTree.h"

#include "importexport/assistants/ImportOfxWindow.h"
#include "importexport/assistants/SelectImportAccountWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <functional>

namespace {

// One bank statement with two transactions: A-1 for -12.50 and A-2 for 40.00. Several expectations
// depend on these bytes: the account ending 7766, the January 2024 period, the count of 2 and the
// escaped markup in the second name. withoutTransactions() also relies on each STMTTRN having its
// closing tag.
const QByteArray kStatement = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nSECURITY:NONE\nENCODING:USASCII\n"
                              "CHARSET:1252\nCOMPRESSION:NONE\nOLDFILEUID:NONE\nNEWFILEUID:NONE\n\n"
                              "<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>"
                              "<STMTRS><CURDEF>USD<BANKACCTFROM><BANKID>1<ACCTID>99887766<ACCTTYPE>CHECKING"
                              "</BANKACCTFROM><BANKTRANLIST><DTSTART>20240101<DTEND>20240131"
                              "<STMTTRN><TRNTYPE>POS<DTPOSTED>20240105<TRNAMT>-12.50<FITID>A-1<NAME>Corner Shop"
                              "</STMTTRN><STMTTRN><TRNTYPE>DEP<DTPOSTED>20240106<TRNAMT>40.00<FITID>A-2"
                              "<NAME>&lt;b&gt;Refund&lt;/b&gt;</STMTTRN></BANKTRANLIST></STMTRS></STMTTRNRS>"
                              "</BANKMSGSRSV1></OFX>\n";

// Shares one assistant window and one existing account between a test's steps. The window is a
// member, so it is constructed before SetUp() creates the account.
class ImportOfxWindowTest : public AssistantTest
{
protected:
    void SetUp() override
    {
        AssistantTest::SetUp();
        account = givenAccount(QStringLiteral("Checking"));
    }

    // The same button leads on from the file page and from the filter page, so what a call does
    // depends on page(). On the filter page it returns after the import has ended.
    void cont() { window.Buttons()->OkButton()->click(); }
    int page() const { return window.MainPanel()->currentIndex(); }

    // Call this before the cont() that starts the import, because the chooser opens inside that
    // click. The handler copies what it needs into members, since the checks run after the chooser
    // has been answered.
    void choosingTheAccount()
    {
        playModal({{QStringLiteral("SelectImportAccountWindow"), [this](QWidget *w) {
                        auto *chooser = static_cast<SelectImportAccountWindow *>(w);
                        ++chooserShown;
                        statementShown = chooser->StatementText();
                        // QRect::bottom() is the last row inside the rectangle, so the strict
                        // comparison means no overlap: a label at y 10 with height 20 has bottom
                        // 29, and a popup at 30 passes.
                        statementAbovePopup = chooser->findChild<QLabel *>(QStringLiteral("StatementText"))
                                                   ->geometry()
                                                   .bottom() < chooser->AccountPopup()->geometry().top();
                        // Looks the row up by the account's ID stored as its tag, so the choice
                        // does not depend on the order or number of rows in the popup.
                        chooser->AccountPopup()->setCurrentIndex(
                            UIHelpers::GetPopupRowFromTag(*chooser->AccountPopup(), account));
                        chooser->OKButton()->click();
                    }}});
    }

    // Imports the file, answering each account question with the account;
    // the questions' texts, in order. look sees each question first.
    QStringList questionsImporting(const QByteArray &file,
                                   const std::function<void(SelectImportAccountWindow &)> &look = {})
    {
        // The first cont() takes the path and moves to the filter page. The handler is registered
        // between the two clicks, and the second click runs the import.
        window.FilenameField()->setText(givenFile(file, QStringLiteral("cards.ofx")));
        cont();
        QStringList shown;
        // One registration serves more than one question, as a file with two statements yields two
        // entries in the list. Capturing the locals by reference works because the questions are
        // answered inside the cont() below, before this method returns.
        playModal({{QStringLiteral("SelectImportAccountWindow"), [&](QWidget *w) {
                        auto *chooser = static_cast<SelectImportAccountWindow *>(w);
                        shown << chooser->StatementText();
                        if (look)
                            look(*chooser);
                        chooser->AccountPopup()->setCurrentIndex(
                            UIHelpers::GetPopupRowFromTag(*chooser->AccountPopup(), account));
                        chooser->OKButton()->click();
                    }}});
        cont();
        return shown;
    }

    // The database ID of the account from SetUp(), used both as the popup tag and as AccountID in
    // queries.
    int account = 0;
    int chooserShown = 0;
    QString statementShown;
    bool statementAbovePopup = false;
    ImportOfxWindow window;
};

TEST_F(ImportOfxWindowTest, AskForAFileThenShowTheRulesThenImport)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("OFX/QFX Import Assistant"));
    EXPECT_EQ(window.Buttons()->OkButton()->text(), QStringLiteral("&Continue"));
    // A path of nothing but spaces counts as no path: the user gets a message and the assistant
    // stays on the file page.
    window.FilenameField()->setText(QStringLiteral("   "));
    cont();
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages.at(0).text, QStringLiteral("Please specify the file you want to import."));
    EXPECT_EQ(page(), ImportOfxWindow::FilePage);

    window.FilenameField()->setText(givenFile(kStatement, QStringLiteral("statement.qfx")));
    cont();
    EXPECT_EQ(page(), ImportOfxWindow::FilterPage);
    EXPECT_EQ(window.height(), 380);
    choosingTheAccount();
    cont();
    EXPECT_EQ(page(), ImportOfxWindow::ProgressPage);
    EXPECT_EQ(chooserShown, 1);
    // The chooser says which statement it asks for.
    EXPECT_EQ(statementShown, QStringLiteral("Bank statement of the account ending in 7766, in USD, from %1 to %2")
                                  .arg(UIHelpers::SafeShortDate(QDate(2024, 1, 1)),
                                       UIHelpers::SafeShortDate(QDate(2024, 1, 31))));
    EXPECT_TRUE(statementAbovePopup);
    // The result is already Ok once the import has run, before the window is closed. The Cancel
    // button, now labelled Close, therefore no longer means cancelling.
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Finished. 2 transactions were imported."));
    EXPECT_FALSE(window.Buttons()->OkButton()->isEnabled());
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
    EXPECT_EQ(window.Buttons()->CancelButton()->text(), QStringLiteral("Close"));
    // Counts rows of the chosen account that kept their FITID, so it checks the target account as
    // well as the number stored.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ? AND FiTId IS NOT NULL"),
                     {account})
                  .toInt(),
              2);
    // The payee's markup is only text.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Payees WHERE Name = '<b>Refund</b>'")).toInt(), 1);
}

// An absolute path passes the file page even though nothing is there; the failure appears when the
// import reads it. The result is still Ok, so callers cannot take Ok to mean that something was
// stored.
TEST_F(ImportOfxWindowTest, AnUnreadableFileStillFinishes)
{
    window.FilenameField()->setText(QStringLiteral("/nonexistent-folder/missing.ofx"));
    cont();
    cont();
    EXPECT_EQ(page(), ImportOfxWindow::ProgressPage);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors.at(0).message.startsWith(QStringLiteral("Error reading import file:")));
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
    // After the error window the assistant does not claim to have finished.
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("The file was not imported."));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 0);
}

// What the status says after each way an import can end.
struct StatusCase
{
    // Becomes the last part of the test's name, so it must be unique among the cases and made of
    // letters and digits.
    const char *name;
    QByteArray file;
    // When false, the account chooser is cancelled if it opens.
    bool chooseAccount;
    const char *status;
    // Rows expected in the whole Transactions table, whatever their account.
    int stored;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StatusCase. Failure output then shows the case name in place of the raw struct.
void PrintTo(const StatusCase &c, std::ostream *out)
{
    *out << c.name;
}

// Cuts the transactions with these FITIDs out of a copy of kStatement. Each ID must occur in the
// statement, because the search results are used unchecked, and an ID also matches longer ones
// that begin with it.
QByteArray withoutTransactions(const QList<QByteArray> &fitIds)
{
    QByteArray file = kStatement;
    for (const QByteArray &fitId : fitIds) {
        const qsizetype at = file.indexOf("<FITID>" + fitId);
        // The FITID lies inside its transaction, so the opening tag is searched backwards from it
        // and the closing tag forwards. The 10 is the length of the closing tag, which goes too.
        // Positions are found anew for each ID because the removal shifts what follows.
        const qsizetype begin = file.lastIndexOf("<STMTTRN>", at);
        const qsizetype end = file.indexOf("</STMTTRN>", at) + 10;
        file.remove(begin, end - begin);
    }
    return file;
}

// Adds the parameter in a subclass, so the plain tests of the base fixture need none.
class ImportOfxStatusTest : public ImportOfxWindowTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(ImportOfxStatusTest, SaysWhatWasImported)
{
    const StatusCase &c = GetParam();
    window.FilenameField()->setText(givenFile(c.file, QStringLiteral("status.ofx")));
    cont();
    if (c.chooseAccount)
        choosingTheAccount();
    else
        playModal({{QStringLiteral("SelectImportAccountWindow"), [](QWidget *w) {
                        // With the complete statement this ends the import as cancelled. The
                        // statement without transactions also takes this branch, yet expects the
                        // finished wording.
                        static_cast<SelectImportAccountWindow *>(w)->CancelButton()->click();
                    }}});
    cont();
    EXPECT_EQ(window.StatusText()->text(), QLatin1String(c.status));
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
    // Cancelling or finding nothing new is not an error: the status text alone reports it, with no
    // extra window.
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), c.stored);
}

// Removing A-1 and A-2 leaves an empty transaction list; removing A-1 leaves the 40.00 deposit,
// which checks the singular wording. The lambda at the end names the tests after the cases instead
// of numbering them.
INSTANTIATE_TEST_SUITE_P(
    Endings, ImportOfxStatusTest,
    ::testing::Values(
        StatusCase{"NoTransactions", withoutTransactions({"A-1", "A-2"}), false, "Finished. Nothing new was imported.",
                   0},
        StatusCase{"OneTransaction", withoutTransactions({"A-1"}), true, "Finished. 1 transaction was imported.", 1},
        StatusCase{"AccountChoiceCancelled", kStatement, false, "The import was cancelled. Nothing was imported.",
                   0}),
    [](const ::testing::TestParamInfo<StatusCase> &info) { return std::string(info.param.name); });

// Unlike a missing absolute path, a relative one is refused on the file page, so no import starts
// and Cancel still gives the cancelled result.
TEST_F(ImportOfxWindowTest, CancelBeforeTheImportLeavesTheResultCancelled)
{
    window.FilenameField()->setText(QStringLiteral("relative/path.ofx"));
    cont();
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors.at(0).message, QStringLiteral("Error getting folderitem"));
    EXPECT_EQ(page(), ImportOfxWindow::FilePage);
    window.Buttons()->CancelButton()->click();
    EXPECT_EQ(window.ButtonResult, ButtonResultCancel);
}

TEST_F(ImportOfxWindowTest, EscapeOnTheProgressWindowCancelsALargeImportAndStoresNothing)
{
    // Takes a fingerprint of four tables as count and highest ID, such as 1/1 for a single row
    // with ID 1. The ID reveals rows swapped for newer ones at an equal count. IFNULL makes an
    // empty table 0/0, since joining text with NULL gives NULL in SQL.
    const auto contents = [this] {
        QStringList counts;
        for (const char *table : {"Transactions", "Splits", "Payees", "Accounts"})
            counts << scalar(QStringLiteral("SELECT COUNT(*) || '/' || IFNULL(MAX(ID), 0) FROM %1")
                                 .arg(QLatin1String(table)))
                          .toString();
        return counts;
    };
    const QStringList before = contents();
    // Keeps the headers and the account up to the first transaction; the closing tags are added
    // again after the loop.
    QByteArray file = kStatement.left(kStatement.indexOf("<STMTTRN>"));
    // Row 29 gives day 02 (29 % 28 + 1), amount -29.25, FITID L-29 and Payee 29. Days stay within
    // 1 to 28, FITIDs never repeat, and the names cycle through 2000 payees. The volume keeps the
    // import running long enough for its progress window to appear.
    for (int row = 0; row < 150000; ++row)
        file += QStringLiteral("<STMTTRN><TRNTYPE>POS<DTPOSTED>202401%1<TRNAMT>-%2.25<FITID>L-%3<NAME>Payee %4"
                               "</STMTTRN>")
                    .arg(row % 28 + 1, 2, 10, QLatin1Char('0'))
                    .arg(row % 500)
                    .arg(row)
                    .arg(row % 2000)
                    .toLatin1();
    file += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    window.FilenameField()->setText(givenFile(file, QStringLiteral("large.ofx")));
    cont();
    choosingTheAccount();
    window.show();
    // Must exist before cont(), which does not return until the import is over; the key has to be
    // pressed while that call is running.
    EscapeOnProgressWindow escape;
    cont();
    ASSERT_TRUE(escape.Pressed()) << "no progress window during a large import";
    EXPECT_EQ(escape.Label(), QStringLiteral("Importing data, please wait..."));
    // The time since the key press includes whatever cont() still had to do before returning.
    // Sanitized builds run slower and get six seconds instead of one.
    const qint64 kMostMs = cq::test::RunsSanitized() ? 6000 : 1000;
    EXPECT_LT(escape.SincePressed(), kMostMs);
    EXPECT_EQ(ProgressWindow::Current(), nullptr);
    // Comparing all four tables shows that payees and splits created along the way are gone too,
    // not just transactions.
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("The import was cancelled. Nothing was imported."));
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
}

// A card statement in USD for March 2024 of the card with that number.
QByteArray cardStatement(const char *number, const QByteArray &rows)
{
    // Yields one statement without the outer tags, so that callers can join several inside one
    // CREDITCARDMSGSRSV1. Currency and period are fixed, which leaves the number and the rows as
    // the differences between two cards.
    return "<CCSTMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS><CCSTMTRS><CURDEF>USD<CCACCTFROM>"
           "<ACCTID>" + QByteArray(number) + "</CCACCTFROM><BANKTRANLIST><DTSTART>20240301<DTEND>20240331"
           + rows + "</BANKTRANLIST></CCSTMTRS></CCSTMTTRNRS>";
}

// Two cards ending in the same four digits, in one currency and one period:
// the two questions on screen differ, and under a German locale they write
// dates and amounts as the rest of the program does.
TEST_F(ImportOfxWindowTest, TwoCardsEndingAlikeGetQuestionsThatDiffer)
{
    // Set before the import, because the questions are worded while it runs, and kept in a named
    // variable so that it lasts to the end of the test.
    const ScopedLocale german(ScopedLocale::German());
    // Both numbers end in 1111. One digit more separates them, 31111 against 01111, so five digits
    // are expected in the questions.
    const QByteArray file =
        "<OFX><CREDITCARDMSGSRSV1>"
        + cardStatement("4111222233331111", "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240305<TRNAMT>-1234.50<FITID>A1</STMTTRN>")
        + cardStatement("5500000000001111", "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240306<TRNAMT>-7.00<FITID>B1</STMTTRN>"
                                   "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240307<TRNAMT>-3.00<FITID>B2</STMTTRN>")
        + "</CREDITCARDMSGSRSV1></OFX>";
    const QStringList shown = questionsImporting(file, [](SelectImportAccountWindow &chooser) {
        // The longer question is shown whole, above the accounts.
        const auto *label = chooser.findChild<QLabel *>(QStringLiteral("StatementText"));
        // heightForWidth() is the height the wrapped text needs at the label's present width; a
        // label at least that high cuts nothing off.
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
        EXPECT_LT(label->geometry().bottom(), chooser.AccountPopup()->geometry().top());
        EXPECT_LE(chooser.OKButton()->geometry().bottom(), chooser.height());
    });
    ASSERT_EQ(shown.size(), 2);
    EXPECT_NE(shown[0], shown[1]);
    for (const QString &text : shown) {
        EXPECT_TRUE(text.contains(QStringLiteral("01.03.2024")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("03/01/2024"))) << text.toStdString();
    }
    // The totals are sums over the card's rows: -1234.50 alone, and -7.00 with -3.00 making
    // -10.00. The two cards also cover the singular and the plural.
    EXPECT_TRUE(shown[0].contains(QStringLiteral("1 transaction totalling -1.234,50"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("2 transactions totalling -10,00"))) << shown[1].toStdString();
    // A few more digits only where they tell the cards apart.
    EXPECT_TRUE(shown[0].contains(QStringLiteral("ending in 31111"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(QStringLiteral("ending in 01111"))) << shown[1].toStdString();
}

// Two cards whose last eight digits match, with as many transactions and the
// same total: each question names its card's first transaction, in the
// user's formats, as the user finds it on that card's own statement.
TEST_F(ImportOfxWindowTest, TwoCardsAlikeInTheirTotalsAreToldApartByTheirFirstTransaction)
{
    const ScopedLocale german(ScopedLocale::German());
    // Digits, currency, period, count and total cannot separate these cards in a short question,
    // which leaves the first transaction: 5 March at Hardware Store against 9 March at Airline.
    const QByteArray file =
        "<OFX><CREDITCARDMSGSRSV1>"
        + cardStatement("4111000022223333", "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240305<TRNAMT>-1234.50<FITID>A1"
                                   "<NAME>Hardware Store</STMTTRN>")
        + cardStatement("5500000022223333", "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240309<TRNAMT>-1234.50<FITID>B1"
                                   "<NAME>Airline</STMTTRN>")
        + "</CREDITCARDMSGSRSV1></OFX>";
    const QStringList shown = questionsImporting(file);
    ASSERT_EQ(shown.size(), 2);
    // endsWith also makes sure that nothing follows the first transaction's amount.
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral(
        "1 transaction totalling -1.234,50, the first on 05.03.2024, Hardware Store, -1.234,50")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].endsWith(
        QStringLiteral("1 transaction totalling -1.234,50, the first on 09.03.2024, Airline, -1.234,50")))
        << shown[1].toStdString();
    for (const QString &text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("alike in the file"))) << text.toStdString();
}

// A statement told apart at length takes the lines it needs: nothing of it
// is cut, and the accounts and buttons move down below it.
TEST_F(ImportOfxWindowTest, TheChooserShowsALongStatementWhole)
{
    // The chooser is used directly, without an import. It is never shown and no events run before
    // the checks, so the layout must be complete when SetStatement() returns.
    SelectImportAccountWindow chooser(SelectImportAccountWindow::Use::Ofx);
    QString statement = QStringLiteral("Investment statement of the account ending in 12345678, in USD, from "
                                       "12/01/2024 to 12/31/2024, 1234 transactions totalling -1,234,567.89, 2 of 2 "
                                       "alike in the file");
    statement += u' ' + statement; // as a larger font would need
    chooser.SetStatement(statement);
    const auto *label = chooser.findChild<QLabel *>(QStringLiteral("StatementText"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), statement);
    EXPECT_LE(label->heightForWidth(label->width()), label->height());
    EXPECT_LT(label->geometry().bottom(), chooser.AccountPopup()->geometry().top());
    EXPECT_LE(chooser.OKButton()->geometry().bottom(), chooser.height());
    // The popup must also stay clear of the buttons, so a taller label has to move both down, not
    // the popup alone.
    EXPECT_LT(chooser.AccountPopup()->geometry().bottom(), chooser.OKButton()->geometry().top());
}

TEST_F(ImportOfxWindowTest, TheKeyboardAloneLeadsThroughTheAssistant)
{
    window.show();
    // Without an active window QApplication::focusWidget() can be null, and the key clicks below
    // are sent to what it returns.
    TestWindows::activate(&window);
    window.FilenameField()->setFocus();
    QTest::keyClicks(window.FilenameField(), givenFile(kStatement, QStringLiteral("keys.ofx")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.BrowseButton());
    // Sent to the filename field directly, because Tab has just moved the focus to the Browse
    // button.
    QTest::keyClick(window.FilenameField(), Qt::Key_Return);
    EXPECT_EQ(page(), ImportOfxWindow::FilterPage);
    choosingTheAccount();
    // Goes to whatever holds the focus after the page change, so the filter page must leave it
    // where Return continues.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page(), ImportOfxWindow::ProgressPage);
    EXPECT_EQ(chooserShown, 1);
    // Where the import took long enough to show its progress window, the
    // assistant takes the keyboard back once that window has gone.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == window.Buttons()->CancelButton(); }));
    // Space presses a focused button in Qt; here that is the Cancel button in its role as Close.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
