/*
 * Walks the CSV import assistant from the file page over the column structure to the progress
 * page, with a page of filter rules in between for bank files. The windows it opens on the way,
 * for the account, the date order and the duplicate review, are answered by handlers set before
 * the press that starts the import. Results are read from the status text, the recorded messages
 * and the rows in the data file. Later tests cover keyboard use, cancelling a long import, and the
 * main window's account list.
 */
#include "AssistantFixture.h"

#include "importexport/assistants/ImportCsvWindow.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "importexport/assistants/SelectImportAccountWindow.h"
#include "importexport/assistants/WebImportDateWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "support/ActiveWindow.h"
#include "support/TestTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

namespace {

class ImportCsvWindowTest : public AssistantTest
{
protected:
    void SetUp() override
    {
        AssistantTest::SetUp();
        account = givenAccount(QStringLiteral("Checking"));
    }

    // The click is handled before this returns, modal windows and the import itself included, so
    // the page can be checked right after.
    void cont() { window.Buttons()->OkButton()->click(); }
    int page() const { return window.MainPanel()->currentIndex(); }
    // Covers messages only; errors are recorded apart in user->errors.
    QStringList messages()
    {
        QStringList texts;
        for (const auto &m : user->messages)
            texts << m.text;
        return texts;
    }

    // Answers the account chooser with the account and the date question with tag.
    void answering(const QString &tag)
    {
        // Replaces the handler set before, so a test that adds its own handler on top has to call
        // this first.
        playModal({{QStringLiteral("SelectImportAccountWindow"),
                    [this](QWidget *w) {
                        auto *chooser = static_cast<SelectImportAccountWindow *>(w);
                        // Rows are found by tag, here the account's ID, so the test does not
                        // depend on the order of the list.
                        chooser->AccountPopup()->setCurrentIndex(
                            UIHelpers::GetPopupRowFromTag(*chooser->AccountPopup(), account));
                        chooser->OKButton()->click();
                    }},
                   {QStringLiteral("WebImportDateWindow"),
                    [tag](QWidget *w) {
                        auto *question = static_cast<WebImportDateWindow *>(w);
                        // "cancel" is this fixture's own word for pressing Cancel, not a tag of
                        // the popup.
                        if (tag == QLatin1String("cancel")) {
                            question->CancelButton()->click();
                            return;
                        }
                        question->DatePopup()->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*question->DatePopup(), tag));
                        question->OKButton()->click();
                    }}});
    }

    // Leaves the assistant on the structure page with the default columns. A failed ASSERT ends
    // only this helper, and the calling test goes on.
    void toStructure(const QString &file, bool bank)
    {
        window.FilenameField()->setText(file);
        (bank ? window.BankRadio() : window.PackageRadio())->setChecked(true);
        cont();
        ASSERT_EQ(page(), ImportCsvWindow::StructurePage);
    }

    int account = 0;
    // Built together with the fixture, so before SetUp opens the data file; its constructor runs
    // without that database.
    ImportCsvWindow window;
};

TEST_F(ImportCsvWindowTest, OpensWithTheDefaultsAndChecksEveryPress)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("CSV Import"));
    EXPECT_EQ(page(), ImportCsvWindow::FilePage);
    EXPECT_EQ(window.DelimiterPopup()->currentText(), QStringLiteral(","));
    EXPECT_EQ(window.StartingRowCombo()->currentText(), QStringLiteral("1"));
    EXPECT_EQ(window.DatePopup()->currentText(), QStringLiteral("Column 1"));
    EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("Label6"))->text(), QStringLiteral("Number"));
    // Withdrawal and deposit start on the same column, which stands for a single signed amount.
    EXPECT_EQ(window.WithdrawalPopup()->currentText(), QStringLiteral("Column 3"));
    EXPECT_EQ(window.DepositPopup()->currentText(), QStringLiteral("Column 3"));
    EXPECT_EQ(window.CategoryPopup()->currentText(), QStringLiteral("Column 6"));
    EXPECT_FALSE(window.Number2Combo()->isEnabled());
    EXPECT_EQ(window.Buttons()->OkButton()->text(), QStringLiteral("&Continue"));
    EXPECT_EQ(window.height(), 380);

    window.FilenameField()->setText(QStringLiteral("   "));
    cont();
    window.FilenameField()->setText(QStringLiteral("/tmp/x.csv"));
    cont();
    // Two presses give exactly two messages: the first stops at the blank name, although no kind
    // of file was chosen either.
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("Please specify the file you want to import."),
                                       QStringLiteral("Please specify whether this file is from your bank or another "
                                                      "financial package.")}));
    EXPECT_EQ(page(), ImportCsvWindow::FilePage);

    // The second number field follows the check box in both directions.
    window.AmountCheck()->setChecked(true);
    EXPECT_TRUE(window.Number2Combo()->isEnabled());
    window.AmountCheck()->setChecked(false);

    // The test does not create this file; moving on to the structure page does not depend on
    // reading it.
    toStructure(QStringLiteral("/tmp/x.csv"), true);
    // Choosing a bank file takes the category away from Column 6 and locks it.
    EXPECT_EQ(window.CategoryPopup()->currentText(), QStringLiteral("Ignore"));
    EXPECT_FALSE(window.CategoryPopup()->isEnabled());
    // Drops the two messages from the file page, so the next comparison sees only the new one.
    user->messages.clear();
    window.PayeePopup()->setCurrentIndex(3); // the debit column
    cont();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("The payee field cannot be set to the same column as the amount fields.")});
    EXPECT_EQ(page(), ImportCsvWindow::StructurePage);
}

TEST_F(ImportCsvWindowTest, StartingRowBelowOneBecomesOneWhenTheFieldIsLeft)
{
    // The correction hangs on the field losing focus, and focus moves only in a shown, active
    // window.
    window.show();
    TestWindows::activate(&window);
    // Zero, a negative number, a word and an empty field all fall back to 1.
    for (const char *typed : {"0", "-2", "abc", ""}) {
        window.StartingRowCombo()->setFocus();
        QApplication::processEvents();
        window.StartingRowCombo()->setEditText(QString::fromLatin1(typed));
        window.FilenameField()->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(window.StartingRowCombo()->currentText(), QStringLiteral("1")) << typed;
    }
    // A valid number has to survive leaving the field, or resetting to 1 every time would pass
    // too.
    window.StartingRowCombo()->setFocus();
    window.StartingRowCombo()->setEditText(QStringLiteral("25"));
    window.FilenameField()->setFocus();
    EXPECT_EQ(window.StartingRowCombo()->currentText(), QStringLiteral("25"));
}

TEST_F(ImportCsvWindowTest, APackageFileImportsAndFinishes)
{
    answering(ImportValues::kTagDayMonthYear);
    // Semicolons separate the fields because the comma is the decimal sign here; the dot in
    // 1.394,11 groups thousands. The two escaped bytes are é in UTF-8.
    toStructure(givenFile("Date;Payee;Amount\n24/03/2022;Caf\xC3\xA9;-2,83\n31/12/2022;Pay;1.394,11\n"), false);
    // Skips the heading line, whose "Date" could not be read as a date.
    window.StartingRowCombo()->setEditText(QStringLiteral("2"));
    // Picks the semicolon that the file uses.
    window.DelimiterPopup()->setCurrentIndex(3);
    // date 1, payee 2, one signed amount in 3
    window.NumberPopup()->setCurrentIndex(0);
    // In the column popups index n means column n, and 0 leaves the field without a column.
    window.PayeePopup()->setCurrentIndex(2);
    window.WithdrawalPopup()->setCurrentIndex(3);
    window.DepositPopup()->setCurrentIndex(3);
    window.MemoPopup()->setCurrentIndex(0);
    window.CategoryPopup()->setCurrentIndex(0);
    cont();
    EXPECT_EQ(page(), ImportCsvWindow::ProgressPage);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Finished"));
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    // The progress page is lower than the 380 the assistant opened with.
    EXPECT_EQ(window.height(), 200);
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
    // The same button now closes the assistant, while the one that continued is disabled.
    EXPECT_EQ(window.Buttons()->CancelButton()->text(), QStringLiteral("Close"));
    EXPECT_FALSE(window.Buttons()->OkButton()->isEnabled());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions WHERE AccountID = ?"), {account}).toInt(), 2);
    // With one signed column the sign decides the side: 1.394,11 has no minus and is stored as a
    // deposit of 1394.11.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Deposit FROM Transactions WHERE TransactionDate = '2022-12-31'")).toDouble(),
              1394.11);
    // Shows that the two UTF-8 bytes were read as one letter.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Name FROM Payees ORDER BY ID LIMIT 1")).toString(), QStringLiteral("Café"));
}

// The credit word is whatever the file's number column holds; a field that
// completed "C" to "Credit" turned every credit of such a file into a debit.
TEST_F(ImportCsvWindowTest, TheCreditWordIsTakenAsTypedAndNotCompleted)
{
    answering(ImportValues::kTagDayMonthYear);
    // Both amounts are unsigned, so only the mark in column 2 can tell credit from debit.
    toStructure(givenFile("Date;Mark;Payee;Amount\n01/02/2022;C;Pay;10,00\n02/02/2022;D;Shop;2,99\n"), false);
    window.StartingRowCombo()->setEditText(QStringLiteral("2"));
    window.DelimiterPopup()->setCurrentIndex(3);
    window.show();
    TestWindows::activate(&window);
    // The number popup points at the Mark column, whose values are compared with the credit word.
    window.NumberPopup()->setCurrentIndex(2);
    window.PayeePopup()->setCurrentIndex(3);
    window.WithdrawalPopup()->setCurrentIndex(4);
    window.DepositPopup()->setCurrentIndex(4);
    window.MemoPopup()->setCurrentIndex(0);
    window.CategoryPopup()->setCurrentIndex(0);
    window.AmountCheck()->setFocus();
    // Space ticks the box, and the focus then moves on to the field for the credit word, as the
    // next checks require.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    ASSERT_TRUE(window.AmountCheck()->isChecked());
    ASSERT_TRUE(window.Number2Combo()->hasFocus());
    // Selects the text already in the field so that the typed letter replaces it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("C"));
    // Leaves the field, so the check below sees the text that remains after editing has ended.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(window.Number2Combo()->currentText(), QStringLiteral("C"));
    window.Number2Combo()->setFocus();
    // Return in this field acts as Continue and runs the import.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Finished"));
    // Row 1 carries the mark C and becomes a deposit; row 2 carries D and becomes a withdrawal.
    // Read day first, 01/02/2022 is 1 February.
    EXPECT_EQ(scalar(QStringLiteral("SELECT Deposit FROM Transactions WHERE TransactionDate = '2022-02-01'")).toDouble(),
              10.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Withdrawal FROM Transactions WHERE TransactionDate = '2022-02-02'")).toDouble(),
              2.99);
}

TEST_F(ImportCsvWindowTest, CancelledAndRefusedImportsNeverSayFinished)
{
    struct Case
    {
        QByteArray file;
        QString answer;
        QString status;
        QStringList messages;
    };
    // The first case is cancelled at the date question and brings no message. The second has a
    // good row before 31 February, so it also shows that the good row is not kept.
    const Case cases[] = {
        {"01/02/2024,,-5,A\n", QStringLiteral("cancel"), QStringLiteral("The import was cancelled. Nothing was imported."), {}},
        {"31/01/2024,,-5,A\n31/02/2024,,-5,B\n", ImportValues::kTagDayMonthYear,
         QStringLiteral("The file was not imported."),
         {QStringLiteral("The date \"31/02/2024\" on line 2 is not a date in the order you chose. Nothing was imported.")}},
    };
    for (const Case &c : cases) {
        // Each case needs a new assistant, since the one before has ended on its progress page.
        ImportCsvWindow assistant;
        user->messages.clear();
        answering(c.answer);
        // The files fit the default columns, with the date in 1 and the amount in 3, so the
        // structure page is left as it is.
        assistant.FilenameField()->setText(givenFile(c.file));
        assistant.PackageRadio()->setChecked(true);
        // The first press leaves the file page and the second starts the import.
        assistant.Buttons()->OkButton()->click();
        assistant.Buttons()->OkButton()->click();
        EXPECT_EQ(assistant.StatusText()->text(), c.status);
        EXPECT_EQ(messages(), c.messages);
        // Run, though nothing came of it: the opener refreshes the main window.
        EXPECT_EQ(assistant.ButtonResult, ButtonResultOk);
        EXPECT_TRUE(assistant.Buttons()->CancelButton()->isEnabled());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 0);
    }
    // A file that does not open goes to the error window.
    ImportCsvWindow assistant;
    answering(ImportValues::kTagMonthDayYear);
    assistant.FilenameField()->setText(QStringLiteral("/no/such/file.csv"));
    assistant.PackageRadio()->setChecked(true);
    assistant.Buttons()->OkButton()->click();
    assistant.Buttons()->OkButton()->click();
    // An ASSERT, because the next lines index the list.
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("Error opening CSV file."));
    EXPECT_EQ(user->errors[0].location, QStringLiteral("ImportCsv"));
    EXPECT_TRUE(assistant.Buttons()->CancelButton()->isEnabled());
}

TEST_F(ImportCsvWindowTest, ABankFileShowsTheRulesThenReviewsDuplicates)
{
    exec(QStringLiteral("INSERT INTO ImportFilters (SearchText, CategoryID, PayeeID) VALUES ('ACME', -1, -1)"));
    const QByteArray file = "01/02/2024,101,-5,Acme\n01/03/2024,,7,Pay\n";
    answering(ImportValues::kTagMonthDayYear);
    window.FilenameField()->setText(givenFile(file));
    window.BankRadio()->setChecked(true);
    // A bank file takes three presses: file, structure and rules.
    cont();
    cont();
    ASSERT_EQ(page(), ImportCsvWindow::FilterPage);
    // FilterList() may hold a widget of another type, so the cast is checked before rows are read.
    auto *rules = qobject_cast<ThemedListBox *>(window.FilterList());
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->RowCount(), 1);
    EXPECT_EQ(rules->Cell(0, 0), QStringLiteral("ACME"));
    cont();
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Finished"));
    // Nothing was stored before this import, so there was nothing to review.
    EXPECT_FALSE(user->modalWindows.contains(QStringLiteral("DuplicateTransactionsWindow")));

    // The same file again: every row is offered.
    ImportCsvWindow again;
    answering(ImportValues::kTagMonthDayYear);
    // -1 tells a review that did not open from one that opened with no rows.
    int offered = -1;
    // The old handler is copied before the new one takes its place, and it still answers the
    // account and date windows.
    user->onModal = [this, &offered, previous = user->onModal](QWidget *w) {
        if (QString::fromLatin1(w->metaObject()->className()) == QLatin1String("DuplicateTransactionsWindow")) {
            offered = w->findChild<ThemedListBox *>(QStringLiteral("TxList"))->RowCount();
            clickButton(w, QStringLiteral("OKButton"));
            return;
        }
        previous(w);
    };
    again.FilenameField()->setText(givenFile(file));
    again.BankRadio()->setChecked(true);
    for (int press = 0; press < 3; ++press)
        again.Buttons()->OkButton()->click();
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(again.StatusText()->text(), QStringLiteral("Finished"));
}

// A second import of invoices: the copy of the stored INV-1 is offered
// with its own partner, and INV-2, a real payment of the same amount on the
// same day, is not offered at all.
TEST_F(ImportCsvWindowTest, TheReviewOffersEachStoredPaymentForOneCopyOnly)
{
    // Runs one whole bank import and returns the rows the review offered, or an empty list if it
    // did not open.
    const auto import = [this](const QByteArray &file) {
        ImportCsvWindow assistant;
        // Comes before the handler below, which wraps the one set here.
        answering(ImportValues::kTagMonthDayYear);
        QStringList offered;
        user->onModal = [this, &offered, previous = user->onModal](QWidget *w) {
            if (QString::fromLatin1(w->metaObject()->className()) == QLatin1String("DuplicateTransactionsWindow")) {
                auto *list = w->findChild<ThemedListBox *>(QStringLiteral("TxList"));
                // Columns 1, 3 and 5 are joined into one text per row, such as "INV-1 -5.00 Acme".
                for (int row = 0; row < list->RowCount(); ++row)
                    offered << list->Cell(row, 1) + u' ' + list->Cell(row, 3) + u' ' + list->Cell(row, 5);
                // The rows are confirmed without a mark being set by the test.
                clickButton(w, QStringLiteral("OKButton"));
                return;
            }
            previous(w);
        };
        assistant.FilenameField()->setText(givenFile(file));
        assistant.BankRadio()->setChecked(true);
        for (int press = 0; press < 3; ++press)
            assistant.Buttons()->OkButton()->click();
        EXPECT_EQ(assistant.StatusText()->text(), QStringLiteral("Finished"));
        return offered;
    };
    // The data file holds no payments yet, so nothing is offered.
    EXPECT_EQ(import("01/02/2024,INV-1,-5,Acme\n").join(u'|').toStdString(), "");
    // Both new rows have the date and amount of the stored payment, but it can pair with just one
    // of them, and the matching number and payee make that INV-1.
    EXPECT_EQ(import("01/02/2024,INV-1,-5,Acme\n01/02/2024,INV-2,-5,Bolt\n").join(u'|').toStdString(),
              "INV-1 -5.00 Acme");
    // Nothing was deleted unasked: the stored payment and both new ones stand.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 3);
}

TEST_F(ImportCsvWindowTest, TheRegisteredRuleListTakesTheFilterPage)
{
    QWidget *made = nullptr;
    // The window already exists at this point, so the page has to ask the factory later than in
    // the constructor.
    ImportFilterPage::RegisterFilterListFactory([&made](QWidget *parent) {
        made = new QLabel(QStringLiteral("rules"), parent);
        return made;
    });
    window.FilenameField()->setText(QStringLiteral("/tmp/x.csv"));
    window.BankRadio()->setChecked(true);
    cont();
    cont();
    // The factory is shared by the whole class and refers to a local variable of this test, so an
    // empty one is put back before the test ends.
    ImportFilterPage::RegisterFilterListFactory({});
    EXPECT_EQ(window.FilterList(), made);
    // The page gives the foreign widget its width; a label with this short text would not take it
    // by itself.
    EXPECT_EQ(window.FilterList()->width(), 404);
}

TEST_F(ImportCsvWindowTest, TheKeyboardAloneLeadsThroughTheFilePage)
{
    window.show();
    TestWindows::activate(&window);
    window.FilenameField()->setFocus();
    QTest::keyClicks(window.FilenameField(), QStringLiteral("/tmp/keys.csv"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.BrowseButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.BankRadio());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(window.BankRadio()->isChecked());
    // With the bank radio checked, a single Tab leaves the pair of radio buttons.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    EXPECT_EQ(QApplication::focusWidget(), window.DelimiterPopup());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    EXPECT_EQ(QApplication::focusWidget(), window.StartingRowCombo());
    // Return in the starting row field presses Continue, and the focus lands on the first popup of
    // the new page.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(page(), ImportCsvWindow::StructurePage);
    EXPECT_EQ(QApplication::focusWidget(), window.DatePopup());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.NumberPopup());

    // The strip under the pages, left to right: Preview CSV File, Cancel, Continue.
    window.PushButton1()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Buttons()->CancelButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.Buttons()->OkButton());
}

TEST_F(ImportCsvWindowTest, EscapeOnTheProgressWindowCancelsALargeImportAndStoresNothing)
{
    // Rows from before the import make sure that cancelling does not clear more than the import
    // added.
    exec(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Kept')"));
    exec(QStringLiteral("INSERT INTO Transactions (AccountID, TransactionDate, PayeeID, Withdrawal) "
                        "VALUES (?, '2023-05-01', 1, 10)"),
         {account});
    // Gives row count and highest ID for each table, such as "1/1" for one transaction with ID 1.
    // The count alone would miss a row exchanged for another; an empty table gives "0/0".
    const auto contents = [this] {
        QStringList counts;
        for (const char *table : {"Transactions", "Splits", "Payees", "Accounts"})
            counts << scalar(QStringLiteral("SELECT COUNT(*) || '/' || IFNULL(MAX(ID), 0) FROM %1")
                                 .arg(QLatin1String(table)))
                          .toString();
        return counts;
    };
    const QStringList before = contents();

    QByteArray file;
    // The day runs from 1 to 28 and so fits every month. Row 29 becomes "2/6/2024,29,-29.25,Payee
    // 29,Memo". The payee differs in each row, which adds payees to what has to be undone.
    for (int row = 0; row < 100000; ++row)
        file += QStringLiteral("%1/%2/2024,%3,-%4.25,Payee %5,Memo\n")
                    .arg(row % 28 + 1)
                    .arg(row % 12 + 1)
                    .arg(row)
                    .arg(row % 500)
                    .arg(row)
                    .toLatin1();
    answering(ImportValues::kTagDayMonthYear);
    toStructure(givenFile(file), false);
    window.show();

    // Plays the user: once the progress window is up, a click on the
    // assistant is tried (it must not get through), then Escape.
    QElapsedTimer clock;
    // -1 means not yet; once pressedAt is set, the watcher does nothing more.
    qint64 shownAfter = -1;
    qint64 pressedAt = -1;
    bool assistantTookInput = false;
    QTimer watcher;
    watcher.setInterval(10);
    // cont() returns only when the import is over, so this timer, fired while the import lets
    // events through, is the way to act in the middle of it.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        ProgressWindow *progress = ProgressWindow::Current();
        if (pressedAt >= 0 || !progress || !progress->isVisible())
            return;
        shownAfter = clock.elapsed();
        EXPECT_EQ(progress->Label()->text(), QStringLiteral("Importing data, please wait..."));
        const int date = window.DatePopup()->currentIndex();
        QTest::keyClick(window.DatePopup(), Qt::Key_Down);
        // An unchanged index shows that the key did not reach the assistant behind the progress
        // window.
        assistantTookInput = window.DatePopup()->currentIndex() != date;
        // If no child has the focus, the key goes to the progress window itself.
        QWidget *focus = progress->focusWidget() ? progress->focusWidget() : progress;
        QTest::keyClick(focus, Qt::Key_Escape);
        pressedAt = clock.elapsed();
    });
    watcher.start();
    // Started right before the press, so the times count from the start of the import. The watcher
    // cannot fire earlier, as no events are processed in between.
    clock.start();
    cont();
    const qint64 endedAt = clock.elapsed();
    watcher.stop();

    // Without a progress window no Escape was sent, and the checks below would say nothing about
    // cancelling.
    ASSERT_GE(pressedAt, 0) << "no progress window during an import of " << endedAt << " ms";
    // The window holds back for its delay; polling every 10 ms can only make this reading later.
    EXPECT_GE(shownAfter, ProgressWindow::kShowDelayMs);
    EXPECT_FALSE(assistantTookInput);
    // The sanitizers make the reading several times slower.
    const qint64 kMostMs = cq::test::RunsSanitized() ? 6000 : 1000;
    // Measures how soon the import gives up after Escape, undoing its rows included.
    EXPECT_LT(endedAt - pressedAt, kMostMs);
    EXPECT_EQ(ProgressWindow::Current(), nullptr);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("The import was cancelled. Nothing was imported."));
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    EXPECT_TRUE(window.Buttons()->CancelButton()->isEnabled());
}

TEST_F(ImportCsvWindowTest, AQuickImportShowsNoProgressWindow)
{
    answering(ImportValues::kTagDayMonthYear);
    toStructure(givenFile("24/03/2022,,-2.83,Cafe\n"), false);
    bool progressShown = false;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Once true it stays true, so a window that has gone again by the end is still noticed.
        progressShown = progressShown || (ProgressWindow::Current() && ProgressWindow::Current()->isVisible());
    });
    watcher.start();
    cont();
    EXPECT_FALSE(progressShown);
    EXPECT_EQ(window.StatusText()->text(), QStringLiteral("Finished"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 1);
}


// An account added in the account chooser shows in the sidebar once the
// assistant is closed, also when the import was then refused or cancelled.
TEST_F(ImportCsvWindowTest, TheSidebarShowsAnAccountAddedInTheChooserWhateverTheOutcome)
{
    // Otherwise closing the last visible window would ask the whole test application to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindow main;
    // Lets the code that opens the assistant reach this main window.
    App::MainWindowPointer = &main;
    main.show();
    main.InitiateLoadedFile();
    const auto inSidebar = [&main](const QString &name) {
        for (int row = 0; row < main.ContentsList()->RowCount(); ++row) {
            if (main.ContentsList()->Cell(row, 0) == name)
                return true;
        }
        return false;
    };
    // Shows first that the list is filled and the lookup works, so a later miss is about the added
    // account.
    ASSERT_TRUE(inSidebar(QStringLiteral("Checking")));

    struct Case
    {
        const char *added;
        QByteArray file;
        bool chooseAccount; // else the chooser is cancelled
        QString dateAnswer;
    };
    // The cases end at the chooser, at the date question and at the bad second date; none of them
    // stores a transaction.
    const Case cases[] = {
        {"Added Then Cancelled", "01/02/2024,,-5,A\n", false, ImportValues::kTagDayMonthYear},
        {"Added Then Date Cancelled", "01/02/2024,,-5,A\n", true, QStringLiteral("cancel")},
        {"Added Then Refused", "31/01/2024,,-5,A\n31/02/2024,,-5,B\n", true, ImportValues::kTagDayMonthYear},
    };
    for (const Case &c : cases) {
        const QString added = QString::fromLatin1(c.added);
        SCOPED_TRACE(c.added);
        const QString file = givenFile(c.file);
        // The assistant's player is still running when its second press opens the chooser and the
        // date question, so the same handler is entered again for each of them.
        playModal({{QStringLiteral("ImportCsvWindow"),
                    [file](QWidget *w) {
                        auto *assistant = static_cast<ImportCsvWindow *>(w);
                        assistant->FilenameField()->setText(file);
                        assistant->PackageRadio()->setChecked(true);
                        assistant->Buttons()->OkButton()->click();
                        assistant->Buttons()->OkButton()->click();
                        EXPECT_EQ(assistant->MainPanel()->currentIndex(), ImportCsvWindow::ProgressPage);
                        // On the progress page this button closes the assistant, which lets
                        // OpenImportCsvWindow() return.
                        assistant->Buttons()->CancelButton()->click();
                    }},
                   {QStringLiteral("SelectImportAccountWindow"),
                    [this, added, c](QWidget *w) {
                        // As the chooser's Add does: the account is stored at once.
                        givenAccount(added);
                        auto *chooser = static_cast<SelectImportAccountWindow *>(w);
                        if (!c.chooseAccount) {
                            chooser->CancelButton()->click();
                            return;
                        }
                        // Picks "Checking" and not the new account, so the new one has to show up
                        // without having been imported into.
                        chooser->AccountPopup()->setCurrentIndex(
                            UIHelpers::GetPopupRowFromTag(*chooser->AccountPopup(), account));
                        chooser->OKButton()->click();
                    }},
                   {QStringLiteral("WebImportDateWindow"),
                    [c](QWidget *w) {
                        auto *question = static_cast<WebImportDateWindow *>(w);
                        if (c.dateAnswer == QLatin1String("cancel")) {
                            question->CancelButton()->click();
                            return;
                        }
                        question->DatePopup()->setCurrentIndex(
                            UIHelpers::GetPopupRowFromTag(*question->DatePopup(), c.dateAnswer));
                        question->OKButton()->click();
                    }}});
        UIHelpers::OpenImportCsvWindow(false);
        // Checked after the assistant has closed, when the opener has had its chance to refresh
        // the list.
        EXPECT_TRUE(inSidebar(added));
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 0);
    }
    // main is a local object, so the global pointer is cleared before main is destroyed.
    App::MainWindowPointer = nullptr;
}

} // namespace
