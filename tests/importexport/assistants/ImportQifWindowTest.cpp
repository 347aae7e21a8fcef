/*
 * Drives the QIF import assistant through its widgets and checks what the user sees and what
 * reaches the database. The button press that starts an import returns only when the import has
 * ended, and the questions open inside that press, so their answers are queued beforehand with
 * answering(). The queued handlers count the questions in fixture fields, which lets a test tell
 * that one was asked once or not at all. Results are then read from the status text, the recorded
 * messages and errors, and row counts in the tables.
 */
#include "AssistantFixture.h"
#include "support/EscapeOnProgressWindow.h"
#include "support/ActiveWindow.h"

#include "importexport/assistants/ImportQifWindow.h"
#include "importexport/assistants/SelectImportAccountWindow.h"
#include "importexport/assistants/WebImportDateWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

class ImportQifWindowTest : public AssistantTest
{
protected:
    // The window member is built with the fixture object, so it already exists when the account is
    // added here.
    void SetUp() override
    {
        AssistantTest::SetUp();
        account = givenAccount(QStringLiteral("Checking"));
    }

    void cont() { window.Buttons()->OkButton()->click(); }
    int page() const { return window.MainPanel()->currentIndex(); }
    // Reduces the recorded message boxes to their texts, in order, so a whole sequence can be
    // compared at once. It does not empty the record; a test that loops has to clear
    // user->messages between cases.
    QStringList messages()
    {
        QStringList texts;
        for (const auto &m : user->messages)
            texts << m.text;
        return texts;
    }
    int transactions() { return scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(); }

    // Answers the account chooser (cancelling when chooseAccount is false)
    // and the date question with tag, counting the questions.
    void answering(const QString &tag, bool chooseAccount = true)
    {
        // Handlers are picked by window class name, which is what the static_casts below rely on.
        // They run after this function has returned, when the import opens the windows, so tag and
        // chooseAccount are captured by value.
        playModal({{QStringLiteral("SelectImportAccountWindow"),
                    [this, chooseAccount](QWidget *w) {
                        auto *chooser = static_cast<SelectImportAccountWindow *>(w);
                        ++accountQuestions;
                        EXPECT_EQ(chooser->WindowUse(), SelectImportAccountWindow::Use::Qif);
                        if (!chooseAccount) {
                            chooser->CancelButton()->click();
                            return;
                        }
                        // The row is found by the account's ID, not by position, so the answer
                        // does not depend on how the popup is sorted.
                        chooser->AccountPopup()->setCurrentIndex(
                            UIHelpers::GetPopupRowFromTag(*chooser->AccountPopup(), account));
                        chooser->OKButton()->click();
                    }},
                   {QStringLiteral("WebImportDateWindow"), [this, tag](QWidget *w) {
                        auto *question = static_cast<WebImportDateWindow *>(w);
                        ++dateQuestions;
                        question->DatePopup()->setCurrentIndex(
                            UIHelpers::GetPopupRowFromTag(*question->DatePopup(), tag));
                        question->OKButton()->click();
                    }}});
    }

    int account = 0;
    int accountQuestions = 0;
    int dateQuestions = 0;
    ImportQifWindow window;
};

// Two records and no !Account section, so the import has to ask for the account. 31/01/2024 can
// only be read day first, while 01/02/2024 alone would leave the order open.
const QByteArray kNoAccounts = "!Type:Bank\nD31/01/2024\nT-12.50\nPLandlord\n^\nD01/02/2024\nT100\nPPay\n^\n";

TEST_F(ImportQifWindowTest, ChecksThePageThenShowsTheRulesForABankFile)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("QIF Import Assistant"));
    EXPECT_EQ(page(), ImportQifWindow::FilePage);
    EXPECT_EQ(window.height(), 320);
    EXPECT_EQ(window.Buttons()->OkButton()->text(), QStringLiteral("&Continue"));
    cont();
    // This path is never opened here: with a file name but no source chosen, the second press
    // stops at the question about the source.
    window.FilenameField()->setText(QStringLiteral("/tmp/x.qif"));
    cont();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Please specify the file you want to import."),
                                       QStringLiteral("Please specify whether this file is from your bank or another "
                                                      "financial package.")}));
    EXPECT_EQ(page(), ImportQifWindow::FilePage);

    answering(ImportValues::kTagDayMonthYear);
    window.FilenameField()->setText(givenFile(kNoAccounts, QStringLiteral("bank.qif")));
    window.BankRadio()->setChecked(true);
    cont();
    EXPECT_EQ(page(), ImportQifWindow::FilterPage);
    EXPECT_EQ(window.height(), 380);
    // Continue on the file page of a bank file leads to the rules page first; nothing is stored
    // until the next press.
    EXPECT_EQ(transactions(), 0);
    cont();
    EXPECT_EQ(page(), ImportQifWindow::ProgressPage);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Finished"));
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_EQ(window.height(), 200);
    EXPECT_EQ(window.Buttons()->CancelButton()->text(), QStringLiteral("Close"));
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
    EXPECT_FALSE(window.Buttons()->OkButton()->isEnabled());
    EXPECT_EQ(accountQuestions, 1);
    EXPECT_EQ(dateQuestions, 1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {account}).toInt(), 2);
}

TEST_F(ImportQifWindowTest, APackageFileWithAccountsImportsFromTheKeyboard)
{
    // 1/5/24 is a date whether the month or the day comes first, so the reading has to come from
    // this answer.
    answering(ImportValues::kTagMonthDayYear);
    const QString file = givenFile("!Account\nNSavings\nTBank\n^\n!Type:Bank\nD1/5/24\nT10\n^\n", QStringLiteral("s.qif"));
    window.show();
    // Key focus needs an active window; without it focusWidget() could be null or belong to
    // another window.
    TestWindows::activate(&window);
    window.FilenameField()->setFocus();
    QTest::keyClicks(window.FilenameField(), file);
    // Past Select... to the two sources; the arrow moves between them and
    // the space bar chooses.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), window.BankRadio());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    ASSERT_EQ(QApplication::focusWidget(), window.PackageRadio());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(window.PackageRadio()->isChecked());
    // Return on the radio button acts as Continue. One press reaches "Finished", because a package
    // file skips the rules page that a bank file stops at.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Finished"));
    EXPECT_EQ(accountQuestions, 0) << "the file names its account";
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Name = 'Savings'")).toInt(), 1);
    EXPECT_EQ(transactions(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window.isVisible()) << "Return presses Close";
}

TEST_F(ImportQifWindowTest, CancelledAndRefusedImportsStoreNothing)
{
    struct Case
    {
        // An empty array still gives a file that exists, which keeps this case apart from the
        // missing file tested after the loop.
        QByteArray file;
        bool chooseAccount;
        QString status;
        QStringList messages;
    };
    const Case cases[] = {
        {kNoAccounts, false, QStringLiteral("The import was cancelled. Nothing was imported."), {}},
        {"", true, QStringLiteral("The file was not imported."),
         {QStringLiteral("The file is empty: it holds nothing to import.")}},
    };
    for (const Case &c : cases) {
        // A fresh assistant per case starts on the file page with no source chosen, whatever the
        // case before it left behind.
        ImportQifWindow assistant;
        user->messages.clear();
        answering(ImportValues::kTagDayMonthYear, c.chooseAccount);
        assistant.FilenameField()->setText(givenFile(c.file, QStringLiteral("f.qif")));
        assistant.PackageRadio()->setChecked(true);
        assistant.Buttons()->OkButton()->click();
        EXPECT_EQ(assistant.StatusText()->text(), c.status);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_TRUE(assistant.Buttons()->CancelButton()->isEnabled());
        EXPECT_EQ(transactions(), 0);
    }
    // A file that cannot be opened is reported as an error with a location, not as a message, and
    // no question needs an answer.
    ImportQifWindow assistant;
    assistant.FilenameField()->setText(QStringLiteral("/no/such/file.qif"));
    assistant.PackageRadio()->setChecked(true);
    assistant.Buttons()->OkButton()->click();
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("Error opening QIF file."));
    EXPECT_EQ(user->errors[0].location, QStringLiteral("ImportQif"));
}

TEST_F(ImportQifWindowTest, EscapeOnTheProgressWindowRollsALargeImportBack)
{
    QByteArray file = "!Type:Bank\n";
    // The size keeps the import running long enough for Escape to arrive. Days stay within 1 to 28
    // and each payee is new: record 300 gives D21/01/2024, T-0.50 and "Payee 300".
    for (int record = 0; record < 100000; ++record)
        file += QStringLiteral("D%1/01/2024\nT-%2.50\nPPayee %3\nMMemo\n^\n")
                    .arg(record % 28 + 1)
                    .arg(record % 300)
                    .arg(record)
                    .toLatin1();
    // Taken before the import, so that payees added along the way and not rolled back would show
    // as a difference.
    const int payees = scalar(QStringLiteral("SELECT COUNT(*) FROM Payees")).toInt();
    answering(ImportValues::kTagDayMonthYear);
    window.FilenameField()->setText(givenFile(file, QStringLiteral("large.qif")));
    window.PackageRadio()->setChecked(true);
    // Must exist before cont(), which does not return until the import has ended.
    EscapeOnProgressWindow escape;
    cont();

    // Without a press that really landed, the checks below would say nothing about cancelling.
    ASSERT_TRUE(escape.Pressed());
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Payees")).toInt(), payees);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("The import was cancelled. Nothing was imported."));
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
}

} // namespace
