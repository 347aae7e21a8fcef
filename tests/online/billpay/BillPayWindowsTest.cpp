// The Online Bill Pay window, the payment and payee dialogs and Pay Online &
// Record of a reminder's transaction, played against the HTTPS test bank.

#include "BillPayFixture.h"
#include "MisbehavingOfxServer.h"
#include "support/EscapeOnProgressWindow.h"
#include "support/ScopedLocale.h"
#include "support/ActiveWindow.h"

#include "entry/AmountField.h"
#include "entry/TransactionContainer.h"
#include "entry/TransactionHosts.h"
#include "online/OfxPassword.h"
#include "online/billpay/BillPayBusy.h"
#include "online/billpay/BillPayCountries.h"
#include "online/billpay/BillPayRegistration.h"
#include "online/billpay/OnlineBillPayPayeeWindow.h"
#include "online/billpay/OnlineBillPayPaymentWindow.h"
#include "online/billpay/OnlineBillPayWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// Plays the payment dialog: loads its payees, picks one and fills the values.
struct PaymentAnswer
{
    // Left empty, the popup keeps what the dialog selected. In the same way an invalid date or an
    // empty amount leaves its field alone.
    QString listId;
    QString accountNumber = QStringLiteral("CP-778");
    QDate date;
    QString amount;
};

// Runs from user->onModal, in the place of a person at the open dialog. The payees must be loaded
// before one can be picked, and OK comes last because it checks the values and closes the dialog.
void answerPayment(QWidget *window, const PaymentAnswer &answer)
{
    auto *dialog = qobject_cast<OnlineBillPayPaymentWindow *>(window);
    ASSERT_TRUE(dialog);
    // The deferred load is called directly, so the popup is filled when the next line looks for
    // the payee.
    dialog->Timer1_Action();
    if (!answer.listId.isEmpty())
        dialog->PayeePopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*dialog->PayeePopup, answer.listId));
    // The field is hidden when an existing payment is edited. isVisibleTo looks at the field
    // relative to the dialog, so it works for a dialog that was never shown.
    if (dialog->AccountNumberField->isVisibleTo(dialog))
        dialog->AccountNumberField->setText(answer.accountNumber);
    if (answer.date.isValid())
        dialog->DateField->SetDateValue(answer.date);
    if (!answer.amount.isEmpty())
        dialog->AmountField->setText(answer.amount);
    // A real click, so the dialog's own checks run. When they refuse a value the result stays
    // Cancel.
    dialog->OkCancelButtonsContainer1->OkButton()->click();
}

class BillPayWindows : public BillPayTest
{
protected:
    // The window as Tools > Online Bill Pay opens it, after its deferred first load.
    std::unique_ptr<OnlineBillPayWindow> openWindow()
    {
        auto window = std::make_unique<OnlineBillPayWindow>();
        window->EnsureOpen();
        // Called directly and not left to the timer: when openWindow returns, the load is over and
        // the lists can be read.
        window->Timer1_Action();
        return window;
    }

    int rowOfPayment(const OnlineBillPayWindow &w, const QString &id)
    {
        // The tag of a row is the payment's id. The first match wins, so a test that wants to rule
        // out double rows has to count them itself.
        for (int row = 0; row < w.PaymentList->RowCount(); ++row)
            if (w.PaymentList->RowTag(row).toString() == id)
                return row;
        return -1;
    }

    // The account keeps no password (it was set up without a keyring): each
    // request that needs one asks, answered "secret-pass", and asked counts
    // the questions.
    void givenNoStoredPassword(int account)
    {
        // With an empty stored password the program has to ask. The prompt replaces the dialog and
        // holds a pointer to this fixture, so it must not outlive the test.
        exec(QStringLiteral("UPDATE Accounts SET OfxPassword = '' WHERE ID = ?"), {account});
        OfxImport::SetOfxPasswordPrompt([this](const QString &) {
            ++asked;
            return std::optional<QString>(QStringLiteral("secret-pass"));
        });
    }
    void TearDown() override
    {
        // Removed before the base class tears down, since the prompt refers to this object.
        OfxImport::SetOfxPasswordPrompt(nullptr);
        BillPayTest::TearDown();
    }
    // Counts the questions answered by the prompt above. A test that installs its own prompt must
    // count for itself.
    int asked = 0;

    // The status line shows the whole text, or as much as fits ending in
    // "…" with the whole text in its tool tip: never a text cut without a mark.
    static void expectStatus(const QLabel *label, const QString &whole)
    {
        // The label either shows the whole text or a prefix closed by one ellipsis character;
        // chopped(1) takes that character off before the prefix is compared. Tests must use this
        // and not text(), as the width depends on the font.
        const QString shown = label->text();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width()) << shown.toStdString();
        if (shown != whole) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
            EXPECT_EQ(label->toolTip(), whole);
        }
    }
};

// The window's main path: the load fills both lists, Add opens the payment dialog, OK there sends
// the payment, and a reload shows what the bank now holds.
TEST_F(BillPayWindows, TheWindowListsTheBankAndPaysANewBill)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url(), QStringLiteral("Bills"));
    // Neither an account without a bill-pay address nor an investment account is offered.
    givenBillPayAccount(QString(), QStringLiteral("No Address"));
    // Has a bill pay address like the first account, so its type alone can keep it out of the
    // popup.
    const int brokerage = givenBillPayAccount(m_bank.Url(), QStringLiteral("Brokerage"));
    exec(QStringLiteral("UPDATE Accounts SET Type = 6 WHERE ID = ?"), {brokerage});

    auto w = openWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Online Bill Pay"));
    ASSERT_EQ(w->AccountPopup->count(), 1);
    EXPECT_EQ(w->AccountPopup->currentData().toInt(), account);
    ASSERT_EQ(w->PaymentList->RowCount(), 1);
    // The columns are payee, amount, date and status. The date is written in the user's short
    // format and not as the bank sent it.
    EXPECT_EQ(w->PaymentList->Cell(0, 0), QStringLiteral("City Power"));
    EXPECT_EQ(w->PaymentList->Cell(0, 2), UIHelpers::SafeShortDate(QDate(2024, 1, 25)));
    EXPECT_EQ(w->PaymentList->Cell(0, 3), QStringLiteral("In Process"));
    ASSERT_EQ(w->PayeeList->RowCount(), 2);
    EXPECT_EQ(w->PayeeList->RowTag(1).toString(), QStringLiteral("P-2"));
    EXPECT_TRUE(w->PaymentsRecordButtons->isEnabled());
    EXPECT_EQ(w->PaymentsRecordButtons->RecordButton()->text(), QStringLiteral("&Add"));

    // Set before the click, because the click does not return until the dialog has been played and
    // the payment is done.
    user->onModal = [](QWidget *window) {
        answerPayment(window, {QStringLiteral("P-1"), QStringLiteral("CP-778"), QDate(2024, 3, 7),
                               QStringLiteral("125.50")});
    };
    w->PaymentsRecordButtons->RecordButton()->click();
    EXPECT_TRUE(user->errors.isEmpty());
    const QByteArray sent = m_bank.Received();
    // The payment went out once, even though the window asks for the lists again afterwards.
    EXPECT_EQ(sent.count("<PMTRQ>"), 1);
    EXPECT_TRUE(sent.contains("<DTDUE>20240307120000")) << sent.constData();
    EXPECT_TRUE(sent.contains("<TRNAMT>125.50")) << sent.constData();
    // The bank's answer is in the reloaded list, newest first; the window is usable again.
    ASSERT_EQ(w->PaymentList->RowCount(), 2);
    EXPECT_EQ(w->PaymentList->Cell(0, 0), QStringLiteral("City Power"));
    // Compared as money, so the check does not depend on how many decimals the cell shows.
    EXPECT_EQ(Money::fromString(w->PaymentList->Cell(0, 1)), Money::fromString(QStringLiteral("125.5")));
    EXPECT_EQ(w->PaymentList->Cell(0, 2), UIHelpers::SafeShortDate(QDate(2024, 3, 7)));
    EXPECT_TRUE(w->isEnabled());
    // The wheel is asked relative to the window, which was never shown; isVisible would be false
    // here in any case and prove nothing.
    EXPECT_FALSE(w->ProgressWheel2->isVisibleTo(w.get()));
}

// The same life of a payment as in the test without windows, now through the buttons: Add, then
// Edit, then Delete, with a reload of the list after each.
TEST_F(BillPayWindows, AChangedAndCancelledPaymentShowsOneCanceledRowWithTheLastAmount)
{
    ASSERT_TRUE(m_bank.Start());
    givenBillPayAccount(m_bank.Url());
    auto w = openWindow();
    user->onModal = [](QWidget *window) {
        answerPayment(window, {QStringLiteral("P-2"), QStringLiteral("WW-1"), QDate(2024, 3, 9), QStringLiteral("30")});
    };
    w->PaymentsRecordButtons->RecordButton()->click();
    ASSERT_EQ(w->PaymentList->RowCount(), 2);
    // The newest payment is on top, so row 0 is the one just made and its tag is the id the bank
    // gave it.
    const QString id = w->PaymentList->RowTag(0).toString();

    // Edit: the dialog hides payee and account number and starts at the payment's values.
    QString shownAmount;
    bool payeeHidden = false;
    // Replaces the earlier handler: from here on the modal dialog is the one for editing.
    user->onModal = [&](QWidget *window) {
        auto *dialog = qobject_cast<OnlineBillPayPaymentWindow *>(window);
        ASSERT_TRUE(dialog);
        dialog->Timer1_Action();
        payeeHidden = !dialog->PayeePopup->isVisibleTo(dialog);
        shownAmount = dialog->AmountField->text();
        EXPECT_TRUE(dialog->windowTitle().startsWith(QStringLiteral("Edit ")));
        // The hidden popup still has to carry the payee, since the change sent to the bank names
        // the payee too.
        EXPECT_EQ(dialog->PayeePopup->currentData().toString(), QStringLiteral("P-2"));
        EXPECT_EQ(dialog->DateField->DateValue(), QDate(2024, 3, 9));
        EXPECT_EQ(dialog->height(), 169);
        // The amount alone is changed; the date stays at the 9 March with which the dialog opened.
        dialog->AmountField->setText(QStringLiteral("44.75"));
        dialog->OkCancelButtonsContainer1->OkButton()->click();
    };
    // The row is looked up by id, since the reload after the payment filled the list anew.
    w->PaymentList->SetListIndex(rowOfPayment(*w, id));
    w->PaymentsRecordButtons->AddMoreButton()->click();
    EXPECT_TRUE(payeeHidden);
    EXPECT_EQ(Money::fromString(shownAmount), Money::fromString(QStringLiteral("30")));

    // Delete: asked first, then cancelled at the bank.
    user->answers.enqueue(0);
    // Selected again, because the change has reloaded the list.
    w->PaymentList->SetListIndex(rowOfPayment(*w, id));
    w->PaymentsRecordButtons->CancelButton()->click();
    ASSERT_EQ(user->questions.size(), 1);
    EXPECT_EQ(user->questions[0].text, QStringLiteral("Are you sure you want to cancel the selected online payments?"));
    EXPECT_EQ(m_bank.Received().count("<PMTCANCRQ>"), 1);

    const int row = rowOfPayment(*w, id);
    ASSERT_GE(row, 0);
    // All rows are counted here, as rowOfPayment stops at the first match and would not notice a
    // second row.
    int rowsOfId = 0;
    for (int r = 0; r < w->PaymentList->RowCount(); ++r)
        rowsOfId += w->PaymentList->RowTag(r).toString() == id ? 1 : 0;
    EXPECT_EQ(rowsOfId, 1);
    // The cancellation carries no new amount, so 44.75 must come from the change before it, not 30
    // from the first record.
    EXPECT_EQ(Money::fromString(w->PaymentList->Cell(row, 1)), Money::fromString(QStringLiteral("44.75")));
    EXPECT_EQ(w->PaymentList->Cell(row, 3), QStringLiteral("Canceled"));
    EXPECT_TRUE(user->errors.isEmpty());
}

// The bank's due date is text and may be unreadable. The list then shows an empty date, and the
// dialog needs a valid day to start from.
TEST_F(BillPayWindows, EditingAPaymentWithoutAReadableDueDateStartsAtToday)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--data"), dataSetWithPaymentDue(QStringLiteral("not a date"))}));
    givenBillPayAccount(m_bank.Url());
    auto w = openWindow();
    const int row = rowOfPayment(*w, QStringLiteral("PMT-1"));
    ASSERT_GE(row, 0);
    EXPECT_TRUE(w->PaymentList->Cell(row, 2).isEmpty());

    // Invalid until the dialog is played, so a dialog that never opened would fail the comparison
    // below.
    QDate shown;
    user->onModal = [&](QWidget *window) {
        auto *dialog = qobject_cast<OnlineBillPayPaymentWindow *>(window);
        ASSERT_TRUE(dialog);
        dialog->Timer1_Action();
        shown = dialog->DateField->DateValue();
        // Closed with Cancel: the test is about the starting value, and no change may go out.
        dialog->OkCancelButtonsContainer1->CancelButton()->click();
    };
    w->PaymentList->SetListIndex(row);
    w->PaymentsRecordButtons->AddMoreButton()->click();
    // The program's clock, not the machine's: the fixture holds it at 1 March 2024.
    EXPECT_EQ(shown, kNow.date());
    EXPECT_EQ(m_bank.Received().count("<PMTMODRQ>"), 0);
}

// With nothing selected, the four buttons for cancelling, editing and deleting must end in a
// message. No question is asked and nothing goes to the bank.
TEST_F(BillPayWindows, CommandsWithoutASelectionOnlyTellTheUser)
{
    ASSERT_TRUE(m_bank.Start());
    givenBillPayAccount(m_bank.Url());
    auto w = openWindow();
    // Taken after the window's first load, whose requests would otherwise upset the comparison at
    // the end.
    const QByteArray before = m_bank.Received();
    w->PaymentsRecordButtons->CancelButton()->click();
    w->PaymentsRecordButtons->AddMoreButton()->click();
    w->PayeesRecordButtons->CancelButton()->click();
    w->PayeesRecordButtons->AddMoreButton()->click();
    // One message for each click. The text of the fourth, for editing a payee, is not compared.
    ASSERT_EQ(user->messages.size(), 4);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Please select the payment that you want to cancel."));
    EXPECT_EQ(user->messages[1].text, QStringLiteral("Please select the item you want to edit from the list."));
    EXPECT_EQ(user->messages[2].text, QStringLiteral("Please select the items you want to delete from the list."));
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(m_bank.Received(), before);
}

// The payees are asked for first, and their failure ends the load. That is why there is one error
// and not a second one for the payments, although the bank would refuse both.
TEST_F(BillPayWindows, AFailedLoadEmptiesBothListsAndSaysSo)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--fail-status"), QStringLiteral("2000"), QStringLiteral("--fail-message"),
                              QStringLiteral("Service down")}));
    givenBillPayAccount(m_bank.Url());
    auto w = openWindow();
    EXPECT_EQ(w->PaymentList->RowCount(), 0);
    EXPECT_EQ(w->PayeeList->RowCount(), 0);
    EXPECT_FALSE(w->LoadStatusLabel->text().isEmpty());
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].location, QStringLiteral("Ofx.SynchronizePayees"));
    // The failure must not lock the window: the buttons for payees stay usable.
    EXPECT_TRUE(w->PayeesRecordButtons->isEnabled());
    EXPECT_TRUE(w->isEnabled());
}

// The popup shows names while the bank gets codes, so both must come from the same table row.
// Three dialogs cover a new payee, a known code and an unknown one.
TEST_F(BillPayWindows, ThePayeeDialogSendsTheCodeOfTheCountryShown)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());

    // The empty list id makes this the Add dialog. The strings are list id, name, three address
    // lines, city, state, postal code, country code and phone.
    OnlineBillPayPayeeWindow add(account, QString(), QString(), QString(), QString(), QString(), QString(), QString(),
                                 QString(), QString(), QString());
    add.EnsureOpen();
    EXPECT_EQ(add.windowTitle(), QStringLiteral("Add Online Bill Pay Payee"));
    // Row n of the popup must be row n of the country table, as the comparison of the names below
    // checks one by one.
    ASSERT_EQ(add.CountryPopup->count(), 248);
    for (int row = 0; row < 248; ++row)
        ASSERT_EQ(add.CountryPopup->itemText(row), OfxImport::BillPayCountryName(row)) << row;
    EXPECT_EQ(add.CountryPopup->currentText(), QStringLiteral("United States"));

    // Required fields: a name of blanks beeps at the name.
    add.NameField->setText(QStringLiteral("   "));
    // The blanks are trimmed before the check, so this name counts as missing. The dialog stays
    // open and its result stays Cancel.
    add.OkCancelButtonsContainer1->OkButton()->click();
    EXPECT_EQ(user->beeps, 1);
    EXPECT_EQ(add.ButtonResult, ButtonResultCancel);

    add.NameField->setText(QStringLiteral("  Nordic Power  "));
    add.Address1Field->setText(QStringLiteral("1 Harbour Rd"));
    add.CityField->setText(QStringLiteral("Mariehamn"));
    add.StateField->setText(QStringLiteral("ax"));
    add.PostalcodeField->setText(QStringLiteral("22100"));
    add.PhoneField->setText(QStringLiteral("+358 18 1234"));
    add.CountryPopup->setCurrentIndex(add.CountryPopup->findText(QStringLiteral("Åland Islands")));
    add.OkCancelButtonsContainer1->OkButton()->click();
    EXPECT_EQ(add.ButtonResult, ButtonResultOk);
    // The id comes from the bank's answer, so a filled one shows that the addition was confirmed.
    EXPECT_FALSE(add.PayeeListId.isEmpty());
    const QByteArray sent = m_bank.Received();
    EXPECT_TRUE(sent.contains("<COUNTRY>ALA")) << sent.constData();
    // The line end is part of the check: it proves that the trailing blanks typed above were cut
    // off. Either kind of line end is accepted.
    EXPECT_TRUE(sent.contains("<NAME>Nordic Power\r\n") || sent.contains("<NAME>Nordic Power\n")) << sent.constData();

    OnlineBillPayPayeeWindow edit(account, QStringLiteral("P-1"), QStringLiteral("City Power"),
                                  QStringLiteral("1 Main St"), QString(), QString(), QStringLiteral("Berlin"),
                                  QStringLiteral("BE"), QStringLiteral("10115"), QStringLiteral("DEU"),
                                  QStringLiteral("555"));
    edit.EnsureOpen();
    EXPECT_EQ(edit.windowTitle(), QStringLiteral("Edit Online Bill Pay Payee"));
    EXPECT_EQ(edit.CountryPopup->currentText(), QStringLiteral("Germany"));
    // The code popup follows the country popup: Germany in one means DEU in the other.
    EXPECT_EQ(edit.CodesPopup->currentText(), QStringLiteral("DEU"));

    // A code the table does not hold: no country, and OK beeps at the popup.
    OnlineBillPayPayeeWindow unknown(account, QStringLiteral("P-2"), QStringLiteral("Water Works"),
                                     QStringLiteral("2 River Rd"), QString(), QString(), QStringLiteral("X"),
                                     QStringLiteral("IL"), QStringLiteral("1"), QStringLiteral("DE"),
                                     QStringLiteral("555"));
    unknown.EnsureOpen();
    EXPECT_EQ(unknown.CountryPopup->currentIndex(), -1);
    // Compared as a difference, since the blank name above has beeped already.
    const int beeps = user->beeps;
    unknown.OkCancelButtonsContainer1->OkButton()->click();
    EXPECT_EQ(user->beeps, beeps + 1);
    EXPECT_EQ(unknown.ButtonResult, ButtonResultCancel);
}

// The dialog checks its values itself before anything is sent. The day of the program's clock, 1
// March 2024, is the first one accepted.
TEST_F(BillPayWindows, ThePaymentDialogRefusesNoAmountAndPastDays)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    OnlineBillPayPaymentWindow dialog(account, QString(), QString(), QString(), QDate(), QString(), false, false);
    dialog.EnsureOpen();
    dialog.Timer1_Action();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Add Online Bill Pay Payment"));
    EXPECT_EQ(dialog.PayeePopup->count(), 2);
    // A new payment starts without a payee, so none can be paid by an oversight.
    EXPECT_EQ(dialog.PayeePopup->currentIndex(), -1);
    dialog.PayeePopup->setCurrentIndex(0);
    dialog.AccountNumberField->setText(QStringLiteral("  A-1 "));
    // Each refusal says why, not only with a beep.
    const struct
    {
        const char *accountNumber;
        const char *amount;
        QDate date;
        const char *message;
    } refused[] = {
        {" ", "10", QDate(2024, 3, 7), "Please enter your account number with this payee."},
        {"A-1", "", QDate(2024, 3, 7), "Please enter an amount greater than zero."},
        {"A-1", "0", QDate(2024, 3, 7), "Please enter an amount greater than zero."},
        {"A-1", "10", QDate(2024, 2, 1),
         "The payment date cannot be in the past. Please choose today or a later date."},
    };
    // Each case has a single bad value, so the message must belong to that value. A refusal leaves
    // the dialog open, which lets one dialog serve for all the cases.
    for (const auto &r : refused) {
        dialog.AccountNumberField->setText(QLatin1String(r.accountNumber));
        dialog.AmountField->setText(QLatin1String(r.amount));
        dialog.DateField->SetDateValue(r.date);
        const int beeps = user->beeps;
        user->messages.clear();
        dialog.OkCancelButtonsContainer1->OkButton()->click();
        EXPECT_EQ(user->beeps, beeps + 1) << r.amount;
        // Exactly one message: the first failed check ends the attempt.
        ASSERT_EQ(user->messages.size(), 1) << r.message;
        EXPECT_EQ(user->messages[0].text, QString::fromLatin1(r.message));
        EXPECT_EQ(dialog.ButtonResult, ButtonResultCancel);
    }
    dialog.AccountNumberField->setText(QStringLiteral("  A-1 "));
    dialog.AmountField->setText(QStringLiteral("12.5"));
    // Called directly, because this dialog is never shown and gets no focus events. It brings 12.5
    // into the form 12.50.
    dialog.AmountField_LostFocus();
    EXPECT_EQ(dialog.AmountField->text(), QStringLiteral("12.50"));
    dialog.DateField->SetDateValue(QDate(2024, 3, 1));
    dialog.OkCancelButtonsContainer1->OkButton()->click();
    EXPECT_EQ(dialog.ButtonResult, ButtonResultOk);
    EXPECT_EQ(dialog.PayeeListId, QStringLiteral("P-1"));
    // The blanks typed around the account number are trimmed before it is handed to the caller.
    EXPECT_EQ(dialog.PayeeAccountNumber, QStringLiteral("A-1"));
    EXPECT_EQ(dialog.PaymentDate, QDate(2024, 3, 1));
}

// A number too large for the program's money type must not turn into 0 on the way. The text stays
// as the bank gave it, and OK refuses it with the message for amounts out of range.
TEST_F(BillPayWindows, AnAmountBeyondWhatTheProgramHoldsIsRefusedNotReadAsZero)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    // A change of a scheduled payment starts at the amount the bank gave.
    const QString huge = QStringLiteral("123456789012345678901.00");
    // The last argument marks this as the change of an existing payment, whose values fill the
    // fields from the start.
    OnlineBillPayPaymentWindow dialog(account, QStringLiteral("P-1"), QStringLiteral("A-1"), QString(),
                                      QDate(2024, 3, 7), huge, false, true);
    dialog.EnsureOpen();
    dialog.Timer1_Action();
    EXPECT_EQ(dialog.AmountField->text(), huge);
    // Leaving the field normally rewrites the amount; a text that cannot be read as money must
    // survive this unchanged.
    dialog.AmountField_LostFocus();
    EXPECT_EQ(dialog.AmountField->text(), huge);
    dialog.OkCancelButtonsContainer1->OkButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    // The expected text is taken from the error type itself, so the two cannot drift apart.
    EXPECT_EQ(user->messages[0].text, MoneyRangeError().Message);
    EXPECT_EQ(dialog.ButtonResult, ButtonResultCancel);
    EXPECT_EQ(m_bank.Received().count("<PMTMODRQ>"), 0);
}

// Both questions are answered with No, so the test covers the wording and also that a No sends
// nothing.
TEST_F(BillPayWindows, TheCancelAndDeleteQuestionsCarryTheirTitles)
{
    ASSERT_TRUE(m_bank.Start());
    givenBillPayAccount(m_bank.Url());
    auto w = openWindow();
    ASSERT_GE(w->PaymentList->RowCount(), 1);
    ASSERT_GE(w->PayeeList->RowCount(), 1);
    w->PaymentList->SetListIndex(0);
    user->answers.enqueue(1); // No
    w->PaymentsRecordButtons->CancelButton()->click();
    w->PayeeList->SetListIndex(0);
    user->answers.enqueue(1); // No
    w->PayeesRecordButtons->CancelButton()->click();
    ASSERT_EQ(user->questions.size(), 2);
    EXPECT_EQ(user->questions[0].title, QStringLiteral("Cancel Online Payment?"));
    // The two questions differ on purpose in this check: cancelling a payment shows the note icon,
    // deleting a payee shows none.
    EXPECT_EQ(user->questions[0].icon, Interaction::QuestionIcon::Note);
    EXPECT_EQ(user->questions[1].text, QStringLiteral("Are you sure you want to delete the selected item(s)?"));
    EXPECT_EQ(user->questions[1].title, QStringLiteral("Delete Item(s)?"));
    EXPECT_EQ(user->questions[1].icon, Interaction::QuestionIcon::None);
    EXPECT_EQ(m_bank.Received().count("<PMTCANCRQ>"), 0);
    EXPECT_EQ(m_bank.Received().count("<PAYEEDELRQ>"), 0);
}

// The request keeps the event loop running, so without the disabled window a user could start a
// second command in the middle of the first.
TEST_F(BillPayWindows, WhileTheBankIsAskedTheWholeWindowIsDisabled)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--slow"), QStringLiteral("400")}));
    givenBillPayAccount(m_bank.Url());
    auto w = openWindow();
    ASSERT_EQ(w->PayeeList->RowCount(), 2);
    // Both flags start at the opposite of what is expected, so a timer that never fires fails the
    // test.
    bool enabledDuring = true;
    bool wheelDuring = false;
    // Fires at 150 ms, while the slowed bank still holds its answer. It runs inside the click
    // below, which does not return before the deletion is done.
    QTimer::singleShot(150, w.get(), [&] {
        enabledDuring = w->isEnabled();
        wheelDuring = w->ProgressWheel3->isVisibleTo(w.get());
    });
    // Answers the question about deleting with Yes; it has to be queued before the click.
    user->answers.enqueue(0);
    w->PayeeList->SetListIndex(0);
    w->PayeesRecordButtons->CancelButton()->click();
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(wheelDuring);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(m_bank.Received().count("<PAYEEDELRQ>"), 1);
    // Read from the bank after the deletion: of the two payees P-2 is left.
    ASSERT_EQ(w->PayeeList->RowCount(), 1);
    EXPECT_EQ(w->PayeeList->RowTag(0).toString(), QStringLiteral("P-2"));
}

// A reminder uses the payment dialog to pick a payee, without paying. The dialog starts at the
// values passed in, hides the date, asks for no amount and hands the choice back through the same
// variables.
TEST_F(BillPayWindows, TheReminderChoosesItsPayeeOnline)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    int height = 0;
    // Starts as true, so that a dialog that never opened would be noticed.
    bool dateShown = true;
    QString title;
    user->onModal = [&](QWidget *window) {
        auto *dialog = qobject_cast<OnlineBillPayPaymentWindow *>(window);
        ASSERT_TRUE(dialog);
        dialog->Timer1_Action();
        height = dialog->height();
        title = dialog->windowTitle();
        dateShown = dialog->DateField->isVisibleTo(dialog);
        EXPECT_EQ(dialog->PayeePopup->currentData().toString(), QStringLiteral("P-1"));
        EXPECT_EQ(dialog->MemoField->text(), QStringLiteral("old memo"));
        dialog->PayeePopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*dialog->PayeePopup, QStringLiteral("P-2")));
        dialog->AccountNumberField->setText(QStringLiteral(" WW-9 "));
        dialog->MemoField->setText(QStringLiteral("water"));
        // No amount is asked for a reminder's payee.
        dialog->OkCancelButtonsContainer1->OkButton()->click();
    };
    // Passed by reference: on the way in they are the reminder's present values, on the way out
    // the choice made in the dialog.
    QString listId = QStringLiteral("P-1"), accountNumber = QStringLiteral("CP-1"), memo = QStringLiteral("old memo");
    ASSERT_TRUE(BillPay::ChooseReminderPayee(nullptr, account, listId, accountNumber, memo));
    EXPECT_EQ(title, QStringLiteral("Edit Online Bill Pay Payment"));
    EXPECT_EQ(height, 201);
    EXPECT_FALSE(dateShown);
    EXPECT_EQ(listId, QStringLiteral("P-2"));
    // Typed as " WW-9 " and returned without the blanks.
    EXPECT_EQ(accountNumber, QStringLiteral("WW-9"));
    EXPECT_EQ(memo, QStringLiteral("water"));
    // Choosing a payee asks the bank for its list, but it must not send a payment.
    EXPECT_FALSE(m_bank.Received().contains("<PMTRQ>"));
}

// Fills the dialog without the mouse. Here it has to be shown and active, since key events depend
// on the real focus.
TEST_F(BillPayWindows, ThePaymentDialogWorksFromTheKeyboard)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    OnlineBillPayPaymentWindow dialog(account, QString(), QString(), QString(), QDate(), QString(), false, false);
    dialog.show();
    TestWindows::activate(&dialog);
    // Loads the payees before the first key press; in an empty popup the Down key would have
    // nothing to choose.
    dialog.Timer1_Action();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.PayeePopup->setFocus();
    QTest::keyClick(dialog.PayeePopup, Qt::Key_Down);
    // From no selection at all, one press of Down chooses the first payee.
    EXPECT_EQ(dialog.PayeePopup->currentIndex(), 0);
    // The expected stops of the Tab key after the payee popup.
    const QList<QWidget *> order{dialog.AddPayeeButton, dialog.AccountNumberField, dialog.MemoField,
                                 dialog.DateField->Date_Control1()};
    for (QWidget *expected : order) {
        // The key goes to the widget that has the focus, not to the one expected, so the walk
        // follows the real order.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
        // The number is typed in passing, as OK refuses a payment without one.
        if (expected == dialog.AccountNumberField)
            QTest::keyClicks(expected, QStringLiteral("CP-1"));
    }
    // The calendar button may sit between the date and the amount.
    for (int i = 0; i < 3 && QApplication::focusWidget() != dialog.AmountField; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The loop above gives up after three presses; this stops the test if the amount was not
    // reached, before the digits go elsewhere.
    ASSERT_EQ(QApplication::focusWidget(), dialog.AmountField);
    QTest::keyClicks(dialog.AmountField, QStringLiteral("20"));
    // Return in the amount field works as OK, and the result below shows that the checks passed.
    QTest::keyClick(dialog.AmountField, Qt::Key_Return);
    EXPECT_EQ(dialog.ButtonResult, ButtonResultOk);
    EXPECT_EQ(dialog.PayeeAccountNumber, QStringLiteral("CP-1"));
    // The amount is read back from the dialog's own value with the program's reader, so the check
    // does not depend on the notation.
    EXPECT_EQ(EntryAmounts::ReadAmount(dialog.PaymentAmount), Money::fromWhole(20));
}

// The walk goes from the account through the payments and their three buttons to the payee list.
// The buttons must be enabled for this, as Tab passes over disabled ones, so the load has to
// succeed first.
TEST_F(BillPayWindows, TheWindowIsWalkedWithTheTabKey)
{
    ASSERT_TRUE(m_bank.Start());
    givenBillPayAccount(m_bank.Url());
    auto w = openWindow();
    w->show();
    TestWindows::activate(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->AccountPopup->setFocus();
    const QList<QWidget *> order{w->PaymentList,
                                 w->PaymentsRecordButtons->AddMoreButton(),
                                 w->PaymentsRecordButtons->CancelButton(),
                                 w->PaymentsRecordButtons->RecordButton(),
                                 w->PayeeList};
    for (QWidget *expected : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected);
    }
    // Rows are chosen with the keys.
    QTest::keyClick(w->PayeeList, Qt::Key_Down);
    // Down reaches the second of the bank's two payees and Up goes back to the first.
    EXPECT_EQ(w->PayeeList->ListIndex(), 1);
    QTest::keyClick(w->PayeeList, Qt::Key_Up);
    EXPECT_EQ(w->PayeeList->ListIndex(), 0);
}

// Types a payee field by field with Tab between them. Reaching the phone field at all proves the
// order, as each field must have the focus before it is typed into.
TEST_F(BillPayWindows, ThePayeeDialogWorksFromTheKeyboard)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    OnlineBillPayPayeeWindow dialog(account, QString(), QString(), QString(), QString(), QString(), QString(),
                                    QString(), QString(), QString(), QString());
    dialog.show();
    TestWindows::activate(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    // Nobody has set the focus: the dialog must open with the cursor in the name.
    ASSERT_EQ(QApplication::focusWidget(), dialog.NameField);
    // In Tab order. The second and third address lines are left empty and the payee is still
    // accepted, so they are optional.
    const struct
    {
        QWidget *field;
        const char *typed;
    } steps[] = {{dialog.NameField, "Harbour Gas"}, {dialog.Address1Field, "1 Quay"}, {dialog.Address2Field, ""},
                 {dialog.Address3Field, ""},        {dialog.CityField, "Toronto"},    {dialog.StateField, "on"},
                 {dialog.PostalcodeField, "M5V"},   {dialog.CountryPopup, ""},        {dialog.PhoneField, "416"}};
    for (const auto &step : steps) {
        ASSERT_EQ(QApplication::focusWidget(), step.field) << step.typed;
        // The popup is searched by typing the country's name, so the text for this step is given
        // here and its entry in the table stays empty.
        if (step.field == dialog.CountryPopup)
            QTest::keyClicks(step.field, QStringLiteral("Canada"));
        else
            QTest::keyClicks(step.field, QLatin1String(step.typed));
        // The phone is the last field; the focus stays there for the Return key below.
        if (step.field != dialog.PhoneField)
            QTest::keyClick(step.field, Qt::Key_Tab);
    }
    // Typed as "on": the field turns the state into capitals.
    EXPECT_EQ(dialog.StateField->text(), QStringLiteral("ON"));
    EXPECT_EQ(dialog.CodesPopup->currentText(), QStringLiteral("CAN"));
    QTest::keyClick(dialog.PhoneField, Qt::Key_Return);
    EXPECT_EQ(dialog.ButtonResult, ButtonResultOk);
    EXPECT_TRUE(m_bank.Received().contains("<COUNTRY>CAN"));
}

// Counts the requests that reached this server, both those it passed on and those it misbehaved
// on. What the bank itself received is counted with m_bank.Received().
int requestsHolding(const MisbehavingOfxServer &server, const QByteArray &what)
{
    return int(std::count_if(server.requests.begin(), server.requests.end(),
                             [&what](const QByteArray &request) { return request.contains(what); }));
}

// A lost answer locks further payments until the bank's list has been read, since that list alone
// can tell whether the first payment arrived. The counts trace this: list requests go 1, 2, 3
// while the payment requests stay at 1.
TEST_F(BillPayWindows, AfterALostAnswerNoPaymentGoesOutUntilThePaymentsAreLoadedAgain)
{
    ASSERT_TRUE(m_bank.Start());
    // The bank's payment list cannot be read, and a payment's answer is lost.
    MisbehavingOfxServer between(MisbehavingOfxServer::Mode::HangUp);
    between.upstream = m_bank.Url();
    between.misbehaveOn = {"<PMTRQ>", "<PMTSYNCRQ>"};
    ASSERT_TRUE(between.Start());
    givenBillPayAccount(between.Url(), QStringLiteral("Bills"));
    auto w = openWindow();
    // The failed load itself, one error. It is cleared so that the first error below is the
    // payment's.
    ASSERT_EQ(user->errors.size(), 1);
    user->errors.clear();

    // Tells whether a click got as far as the payment dialog.
    int dialogs = 0;
    user->onModal = [&dialogs](QWidget *window) {
        ++dialogs;
        answerPayment(window, {QStringLiteral("P-1"), QStringLiteral("CP-778"), QDate(2024, 3, 7),
                               QStringLiteral("10.00")});
    };
    w->PaymentsRecordButtons->RecordButton()->click();
    // An unread list alone does not stop a payment: the dialog opened although the first load had
    // failed. The lock comes with the lost answer.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(requestsHolding(between, "<PMTRQ>"), 1);
    ASSERT_GE(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("may have received the request")));
    // The list is asked for again at once (and cannot be read).
    EXPECT_EQ(requestsHolding(between, "<PMTSYNCRQ>"), 2);

    // Another payment: the list is asked for first, and while it cannot be
    // read no payment dialog opens and nothing is sent.
    user->messages.clear();
    w->PaymentsRecordButtons->RecordButton()->click();
    // Still 1: the click ended before the dialog, so the user is not made to fill in a payment
    // that could not be sent.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(requestsHolding(between, "<PMTSYNCRQ>"), 3);
    EXPECT_EQ(requestsHolding(between, "<PMTRQ>"), 1);
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("The payments of this account could not be loaded."));

    // Once the list is read, payments go out again.
    between.misbehaveOn.clear();
    w->PaymentsRecordButtons->RecordButton()->click();
    // This click reads the list first, which now succeeds, and then opens the dialog.
    EXPECT_EQ(dialogs, 2);
    // The bank sees one payment, the second. The first was held by the server in between and never
    // got here.
    EXPECT_EQ(m_bank.Received().count("<PMTRQ>"), 1);
}

// Pressing Escape ends the waiting, not the payment, which may be at the bank already. So it is
// treated like a lost answer, but told in the status line and not as an error.
TEST_F(BillPayWindows, EscapeEndsAPaymentTheBankDoesNotAnswerAndCountsItAsLost)
{
    ASSERT_TRUE(m_bank.Start());
    // The payee list comes; the payment's answer never does (a head, then a
    // byte a second).
    MisbehavingOfxServer between(MisbehavingOfxServer::Mode::OneBytePerSecond);
    between.upstream = m_bank.Url();
    between.misbehaveOn = {"<PMTRQ>"};
    ASSERT_TRUE(between.Start());
    givenBillPayAccount(between.Url(), QStringLiteral("Bills"));
    auto w = openWindow();
    w->show();
    ASSERT_TRUE(user->errors.isEmpty());
    // Taken after the first load, so the check below counts what the cancelled payment causes.
    const int syncs = requestsHolding(between, "<PMTSYNCRQ>");
    user->onModal = [](QWidget *window) {
        answerPayment(window, {QStringLiteral("P-1"), QStringLiteral("CP-778"), QDate(2024, 3, 7),
                               QStringLiteral("10.00")});
    };
    qint64 afterPress = -1;
    {
        EscapeOnProgressWindow escape;
        // Returns when the payment has ended, so the Escape is pressed from within this call. The
        // helper must exist before the click and is read before it goes out of scope.
        w->PaymentsRecordButtons->RecordButton()->click();
        ASSERT_TRUE(escape.Pressed()) << "no progress window during the payment";
        // The progress window appears after a delay, so quick requests pass without one.
        EXPECT_GE(escape.ShownAfter(), ProgressWindow::kShowDelayMs);
        EXPECT_EQ(escape.Label(), QStringLiteral("Connecting to your financial institution..."));
        afterPress = escape.SincePressed();
    }
    // The answer trickles in at one byte a second; ending within a second of the key press shows
    // that the request was broken off and not waited for.
    EXPECT_LT(afterPress, 1000);
    EXPECT_EQ(requestsHolding(between, "<PMTRQ>"), 1);
    // The server in between had the payment, the bank did not.
    EXPECT_EQ(m_bank.Received().count("<PMTRQ>"), 0);
    // The user's Cancel is no error: the status says it, and that the payment
    // may have gone out; the payments are asked for again before another one
    // can be sent.
    EXPECT_TRUE(user->errors.isEmpty());
    expectStatus(w->LoadStatusLabel, QStringLiteral("The request was cancelled. It may have reached your "
                                                    "financial institution: the lists show what it holds."));
    // Exactly one more request for the payments: the reload follows the cancelled payment without
    // the user asking for it.
    EXPECT_EQ(requestsHolding(between, "<PMTSYNCRQ>"), syncs + 1);
    EXPECT_EQ(ProgressWindow::Current(), nullptr);
    EXPECT_TRUE(w->isEnabled());
}

// A typed password lives as long as the window and is never stored. The test goes through three
// windows: one that keeps it, one that has to ask again, and one whose password is refused.
TEST_F(BillPayWindows, WithoutAStoredPasswordTheWindowAsksOnceAndForgetsItWhenClosed)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url(), QStringLiteral("Bills"));
    // Nothing kept: the account was set up without a keyring.
    givenNoStoredPassword(account);

    // The load, the payment form's payee list and the payment: one question.
    auto w = openWindow();
    ASSERT_EQ(w->PaymentList->RowCount(), 1);
    user->onModal = [](QWidget *window) {
        answerPayment(window, {QStringLiteral("P-1"), QStringLiteral("CP-778"), QDate(2024, 3, 7),
                               QStringLiteral("40.00")});
    };
    w->PaymentsRecordButtons->RecordButton()->click();
    EXPECT_TRUE(user->errors.isEmpty());
    EXPECT_EQ(m_bank.Received().count("<PMTRQ>"), 1);
    EXPECT_EQ(w->PaymentList->RowCount(), 2);
    // The lists, the form's payees and the payment all needed the password, but the user was asked
    // at the first of them.
    EXPECT_EQ(asked, 1);

    // Closed, the window forgets it; the next one asks again.
    w->close();
    // Closed and destroyed before the next window opens, so nothing of the first one can supply
    // the password.
    w.reset();
    auto again = openWindow();
    // The payment made in the first window is still at the bank, hence two rows.
    EXPECT_EQ(again->PaymentList->RowCount(), 2);
    EXPECT_EQ(asked, 2);
    again->close();

    // A password the bank refuses is not kept: the next request asks anew.
    again.reset();
    int refused = 0;
    // Takes the place of the prompt that counts in asked, so from here on the questions are
    // counted in refused.
    OfxImport::SetOfxPasswordPrompt([&refused](const QString &) {
        ++refused;
        return std::optional<QString>(QStringLiteral("wrong-pass"));
    });
    auto wrong = openWindow();
    EXPECT_EQ(wrong->PaymentList->RowCount(), 0);
    wrong->Timer1_Action();
    // One question for the first load and one for the second: the refused password was dropped in
    // between.
    EXPECT_EQ(refused, 2);
    wrong->close();
}

// Escape while the window loads its lists, while the payment form loads its
// payees, and while a payment is re-loaded: the user's Cancel is told as
// one, never as an error, and the password typed for the window is asked once.
TEST_F(BillPayWindows, EscapeWhileTheListsLoadIsNoErrorAndTheTypedPasswordIsKept)
{
    ASSERT_TRUE(m_bank.Start());
    MisbehavingOfxServer between(MisbehavingOfxServer::Mode::OneBytePerSecond);
    between.upstream = m_bank.Url();
    between.misbehaveOn = {"<PAYEESYNCRQ>"};
    ASSERT_TRUE(between.Start());
    const int account = givenBillPayAccount(between.Url(), QStringLiteral("Bills"));
    givenNoStoredPassword(account);

    // Built by hand and not with openWindow, whose load would run before the Escape helper is in
    // place.
    auto w = std::make_unique<OnlineBillPayWindow>();
    w->EnsureOpen();
    w->show();
    const QString cancelledLoad = QStringLiteral("The loading of the payments and payees was cancelled.");
    // The payee list, then the payment list, each ended with Escape.
    for (const QByteArray &held : {QByteArray("<PAYEESYNCRQ>"), QByteArray("<PMTSYNCRQ>")}) {
        SCOPED_TRACE(held.constData());
        // In the first round the payees never arrive. In the second they do, and the load hangs on
        // the payments; the result must be the same.
        between.misbehaveOn = {held};
        {
            EscapeOnProgressWindow escape;
            w->Timer1_Action();
            ASSERT_TRUE(escape.Pressed()) << "no progress window during the load";
        }
        EXPECT_TRUE(user->errors.isEmpty()) << user->errors.value(0).message.toStdString();
        expectStatus(w->LoadStatusLabel, cancelledLoad);
        // The payments stay empty after either round, also when the payee list had been received
        // already.
        EXPECT_EQ(w->PaymentList->RowCount(), 0);
        EXPECT_TRUE(w->isEnabled());
    }

    // The payment form's payee list: a plain note, no error.
    between.misbehaveOn.clear();
    // Nothing is held any more, so this load completes. It uses the password typed during the
    // cancelled ones.
    w->Timer1_Action();
    ASSERT_EQ(w->PaymentList->RowCount(), 1);
    user->messages.clear();
    user->errors.clear();
    // An impossible count, so that a dialog that never opened is not mistaken for one with no
    // payees.
    int payeesShown = -1;
    user->onModal = [&](QWidget *window) {
        auto *dialog = qobject_cast<OnlineBillPayPaymentWindow *>(window);
        ASSERT_TRUE(dialog);
        // Held from here and not earlier, so that the form's own request for the payees is the one
        // that hangs.
        between.misbehaveOn = {"<PAYEESYNCRQ>"};
        {
            EscapeOnProgressWindow escape;
            dialog->Timer1_Action();
            EXPECT_TRUE(escape.Pressed());
        }
        // Let go before the dialog closes, so that later requests of the window are answered
        // again.
        between.misbehaveOn.clear();
        payeesShown = dialog->PayeePopup->count();
        dialog->OkCancelButtonsContainer1->CancelButton()->click();
    };
    w->PaymentsRecordButtons->RecordButton()->click();
    EXPECT_EQ(payeesShown, 0);
    EXPECT_TRUE(user->errors.isEmpty()) << user->errors.value(0).message.toStdString();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("The loading of the payees was cancelled."));
    EXPECT_EQ(requestsHolding(between, "<PMTRQ>"), 0);

    // One question for the whole life of the window.
    EXPECT_EQ(asked, 1);
    // A further load after all the cancelled ones still asks no question, as the count below
    // shows.
    w->Timer1_Action();
    EXPECT_EQ(w->PaymentList->RowCount(), 1);
    EXPECT_EQ(asked, 1);
}

// A failure in which the bank could not judge the password (no answer came)
// keeps the password typed for the window; the bank's refusal drops it.
TEST_F(BillPayWindows, APasswordIsAskedAgainOnlyAfterTheBankAnswered)
{
    ASSERT_TRUE(m_bank.Start());
    MisbehavingOfxServer between(MisbehavingOfxServer::Mode::HangUp);
    between.upstream = m_bank.Url();
    // The connection is dropped during the first load, after the password was asked for. The bank
    // has not seen it, so it may well be right.
    between.misbehaveOn = {"<PAYEESYNCRQ>"};
    ASSERT_TRUE(between.Start());
    const int account = givenBillPayAccount(between.Url());
    givenNoStoredPassword(account);
    auto w = openWindow();
    EXPECT_EQ(user->errors.size(), 1);
    between.misbehaveOn.clear();
    // The second load reaches the bank with the kept password and succeeds; the count of questions
    // stays at 1.
    w->Timer1_Action();
    EXPECT_EQ(w->PaymentList->RowCount(), 1);
    EXPECT_EQ(asked, 1);
}

// The payment dialog a reminder opens asks for a password not kept in the
// data file once, however many requests it makes (its payees, a payee added,
// its payees again).
TEST_F(BillPayWindows, TheRemindersPaymentDialogAsksForThePasswordOnce)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    givenNoStoredPassword(account);
    // Plays both dialogs: the click on the button for adding a payee opens the payee dialog, which
    // calls this same handler again from within itself.
    user->onModal = [](QWidget *window) {
        // The inner call is told apart by the type of the window, and must return before the code
        // for the payment dialog.
        if (auto *payee = qobject_cast<OnlineBillPayPayeeWindow *>(window)) {
            payee->EnsureOpen();
            payee->NameField->setText(QStringLiteral("Harbour Gas"));
            payee->Address1Field->setText(QStringLiteral("1 Quay"));
            payee->CityField->setText(QStringLiteral("Toronto"));
            payee->StateField->setText(QStringLiteral("ON"));
            payee->PostalcodeField->setText(QStringLiteral("M5V"));
            payee->PhoneField->setText(QStringLiteral("416"));
            payee->OkCancelButtonsContainer1->OkButton()->click();
            return;
        }
        auto *dialog = qobject_cast<OnlineBillPayPaymentWindow *>(window);
        ASSERT_TRUE(dialog);
        dialog->Timer1_Action();
        // Returns when the payee dialog has closed. No payee is picked afterwards, so the filled
        // list id below shows that the added one was selected.
        dialog->AddPayeeButton->click();
        dialog->AccountNumberField->setText(QStringLiteral("HG-1"));
        dialog->OkCancelButtonsContainer1->OkButton()->click();
    };
    // Empty at the start: this reminder has no payee yet.
    QString listId, accountNumber, memo;
    ASSERT_TRUE(BillPay::ChooseReminderPayee(nullptr, account, listId, accountNumber, memo));
    EXPECT_EQ(m_bank.Received().count("<PAYEERQ>"), 1);
    EXPECT_FALSE(listId.isEmpty());
    EXPECT_EQ(asked, 1);
}

// A payee addition ended with Escape may have reached the bank: the note
// says to look at the list of payees, and the list shown is the bank's.
TEST_F(BillPayWindows, ACancelledPayeeAdditionReloadsThePayees)
{
    ASSERT_TRUE(m_bank.Start());
    MisbehavingOfxServer between(MisbehavingOfxServer::Mode::OneBytePerSecond);
    between.upstream = m_bank.Url();
    between.misbehaveOn = {"<PAYEERQ>"};
    ASSERT_TRUE(between.Start());
    givenBillPayAccount(between.Url(), QStringLiteral("Bills"));
    auto w = openWindow();
    w->show();
    ASSERT_EQ(w->PayeeList->RowCount(), 2);
    // The window's first load has asked for the payees already, so the reload is measured from
    // here.
    const int syncsBefore = requestsHolding(between, "<PAYEESYNCRQ>");
    user->onModal = [](QWidget *window) {
        auto *dialog = qobject_cast<OnlineBillPayPayeeWindow *>(window);
        ASSERT_TRUE(dialog);
        dialog->EnsureOpen();
        dialog->NameField->setText(QStringLiteral("Harbour Gas"));
        dialog->Address1Field->setText(QStringLiteral("1 Quay"));
        dialog->CityField->setText(QStringLiteral("Toronto"));
        dialog->StateField->setText(QStringLiteral("ON"));
        dialog->PostalcodeField->setText(QStringLiteral("M5V"));
        dialog->PhoneField->setText(QStringLiteral("416"));
        {
            EscapeOnProgressWindow escape;
            // The Escape ends the request but leaves the payee dialog open, so it is closed with
            // its own button further down.
            dialog->OkCancelButtonsContainer1->OkButton()->click();
            EXPECT_TRUE(escape.Pressed());
        }
        dialog->OkCancelButtonsContainer1->CancelButton()->click();
    };
    w->PayeesRecordButtons->RecordButton()->click();
    // Sent once: the cancelled addition is not tried again.
    EXPECT_EQ(requestsHolding(between, "<PAYEERQ>"), 1);
    EXPECT_TRUE(user->errors.isEmpty());
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("list of payees")));
    // One more request for the payees, although the dialog was left with Cancel: the lost addition
    // makes the old list doubtful.
    EXPECT_EQ(requestsHolding(between, "<PAYEESYNCRQ>"), syncsBefore + 1);
}

// The payment list writes its dates and amounts as the rest of the program
// does; the payment dialog shows the bank's amount in the notation it reads,
// so OK on the untouched field sends the amount the bank holds.
TEST_F(BillPayWindows, ThePaymentListWritesDatesAndAmountsInTheUsersFormat)
{
    // Holds to the end of the test and has to be set before the window formats its rows.
    const ScopedLocale german(ScopedLocale::German());
    ASSERT_TRUE(m_bank.Start());
    givenBillPayAccount(m_bank.Url());
    auto w = openWindow();
    ASSERT_EQ(w->PaymentList->RowCount(), 1);
    EXPECT_EQ(w->PaymentList->Cell(0, 2), QStringLiteral("25.01.2024"));
    // The bank's amount is 85.20, written here with the German decimal comma.
    EXPECT_EQ(w->PaymentList->Cell(0, 1), QStringLiteral("85,20"));

    QString shown;
    user->onModal = [&](QWidget *window) {
        auto *dialog = qobject_cast<OnlineBillPayPaymentWindow *>(window);
        ASSERT_TRUE(dialog);
        dialog->Timer1_Action();
        shown = dialog->AmountField->text();
        dialog->DateField->SetDateValue(QDate(2024, 3, 9)); // the bank's day has passed
        dialog->OkCancelButtonsContainer1->OkButton()->click();
    };
    w->PaymentList->SetListIndex(0);
    w->PaymentsRecordButtons->AddMoreButton()->click();
    // The field must show the comma as well, because it is read back in the user's notation; a
    // point could be taken for a separator of thousands.
    EXPECT_EQ(shown, QStringLiteral("85,20"));
    const QByteArray sent = m_bank.Received();
    // The search for the amount starts at the change, so nothing sent before it can satisfy the
    // check. On the way out 85,20 is 85.20 again.
    const qsizetype change = sent.indexOf("<PMTMODRQ>");
    ASSERT_GE(change, 0);
    EXPECT_NE(sent.indexOf("<TRNAMT>85.20", change), -1) << sent.mid(change, 600).toStdString();
}

// Adds a reminder with online payment data and a count of the recorded transactions, to show
// whether a payment left a trace in the data file.
class PayOnlineFromTheForm : public BillPayWindows
{
protected:
    // Makes a reminder of 125.5 due on 7 March. The list id decides how the bank reacts: P-1 is
    // paid, while P-9 is refused when the bank runs with the data set that holds it.
    int givenOnlineReminder(int account, const QString &listId)
    {
        const int payee = givenPayee(QStringLiteral("City Power"));
        const int category = givenCategory(QStringLiteral("Utilities"));
        exec(QStringLiteral("INSERT INTO Reminders (Description, ReminderDate, TransactionReminder, AccountID, "
                            "PayeeID, CategoryID, Withdrawal, Repeat, AutoRecord, OfxPayeeListId, "
                            "OfxPayeeAccountNumber, OfxPaymentMemo) "
                            "VALUES ('Power', ?, 1, ?, ?, ?, 125.5, '1,2', 0, ?, 'CP-778', 'March')"),
             {QDate(2024, 3, 7), account, payee, category, listId});
        // Read right after the insert, before another row changes it.
        return static_cast<int>(db->LastRowId());
    }
    int transactions() { return scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(); }
};

// The payment comes first and the transaction is recorded once the bank has accepted it, so the
// data file never shows a payment that was turned down.
TEST_F(PayOnlineFromTheForm, ThePaymentIsMadeThenTheTransactionRecordedAndTheButtonStaysOff)
{
    ASSERT_TRUE(m_bank.Start());
    const int account = givenBillPayAccount(m_bank.Url());
    const int reminder = givenOnlineReminder(account, QStringLiteral("P-1"));
    TransactionWindow window(QStringLiteral("-1"), reminder, account, false, nullptr, nullptr, -1, false, true);
    window.EnsureOpen();
    TransactionContainer *form = window.Form();
    // The button is offered because the reminder carries a payee's list id and its account has a
    // bill pay address.
    ASSERT_TRUE(form->PayOnlineButton()->isVisibleTo(form));
    ASSERT_TRUE(form->PayOnlineButton()->isEnabled());
    form->PayOnlineButton()->click();
    ASSERT_EQ(user->messages.size(), 1);
    EXPECT_EQ(user->messages[0].text, QStringLiteral("Your payment has been successfully scheduled online."));
    // Exactly one transaction, from the form; the payment itself records none.
    EXPECT_EQ(transactions(), 1);
    EXPECT_EQ(window.ButtonResult, ButtonResultOk);
    // Stays off after success, so a second click cannot pay the bill again.
    EXPECT_FALSE(form->PayOnlineButton()->isEnabled());
    EXPECT_FALSE(form->ProgressWheel1()->isVisibleTo(form));
    const QByteArray sent = m_bank.Received();
    EXPECT_EQ(sent.count("<PMTRQ>"), 1);
    // The reminder's 125.5 and its date reach the bank in the form the protocol wants, with two
    // decimals and at noon.
    EXPECT_TRUE(sent.contains("<TRNAMT>125.50")) << sent.constData();
    EXPECT_TRUE(sent.contains("<DTDUE>20240307120000")) << sent.constData();
}

// Here the outcome is unknown. The form neither records the transaction, as the payment may have
// failed, nor lets the user pay again, as it may have worked.
TEST_F(PayOnlineFromTheForm, ALostAnswerRecordsNothingAndKeepsTheButtonOff)
{
    ASSERT_TRUE(m_bank.Start());
    MisbehavingOfxServer between(MisbehavingOfxServer::Mode::HangUp);
    between.upstream = m_bank.Url();
    between.misbehaveOn = {"<PMTRQ>"};
    ASSERT_TRUE(between.Start());
    const int account = givenBillPayAccount(between.Url());
    const int reminder = givenOnlineReminder(account, QStringLiteral("P-1"));
    TransactionWindow window(QStringLiteral("-1"), reminder, account, false, nullptr, nullptr, -1, false, true);
    window.EnsureOpen();
    TransactionContainer *form = window.Form();
    form->PayOnlineButton()->click();
    EXPECT_EQ(requestsHolding(between, "<PMTRQ>"), 1);
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_TRUE(user->errors[0].message.contains(QStringLiteral("may have received the request")));
    EXPECT_EQ(transactions(), 0);
    // Pressing again could pay twice; the Online Bill Pay window tells whether it was paid.
    EXPECT_FALSE(form->PayOnlineButton()->isEnabled());
}

// The same unknown outcome, brought about by the user. It differs from a lost answer in the
// telling: a note in place of an error.
TEST_F(PayOnlineFromTheForm, EscapeEndsAPaymentTheBankDoesNotAnswerAndRecordsNothing)
{
    ASSERT_TRUE(m_bank.Start());
    MisbehavingOfxServer between(MisbehavingOfxServer::Mode::OneBytePerSecond);
    between.upstream = m_bank.Url();
    between.misbehaveOn = {"<PMTRQ>"};
    ASSERT_TRUE(between.Start());
    const int account = givenBillPayAccount(between.Url());
    const int reminder = givenOnlineReminder(account, QStringLiteral("P-1"));
    TransactionWindow window(QStringLiteral("-1"), reminder, account, false, nullptr, nullptr, -1, false, true);
    window.EnsureOpen();
    window.show();
    TransactionContainer *form = window.Form();
    qint64 afterPress = -1;
    {
        EscapeOnProgressWindow escape;
        // Does not return before the payment has ended; the helper above presses Escape while it
        // runs.
        form->PayOnlineButton()->click();
        ASSERT_TRUE(escape.Pressed()) << "no progress window during the payment";
        EXPECT_EQ(escape.Label(), QStringLiteral("Connecting to your financial institution..."));
        afterPress = escape.SincePressed();
    }
    // The cancellation takes effect within a second and does not wait for the slow answer.
    EXPECT_LT(afterPress, 1000);
    EXPECT_EQ(requestsHolding(between, "<PMTRQ>"), 1);
    // The user's Cancel is no error; the note says the payment may have gone out.
    EXPECT_TRUE(user->errors.isEmpty());
    ASSERT_EQ(user->messages.size(), 1);
    // The note names the cancellation first and leaves the warning about the bank to the
    // explanation.
    EXPECT_EQ(user->messages[0].text, QStringLiteral("The payment was cancelled."));
    EXPECT_TRUE(user->messages[0].explanation.contains(QStringLiteral("may have reached")));
    EXPECT_EQ(transactions(), 0);
    // Off, as after a lost answer: the payment request did leave the program.
    EXPECT_FALSE(form->PayOnlineButton()->isEnabled());
    EXPECT_EQ(ProgressWindow::Current(), nullptr);
}

// A refusal is a clear answer: nothing was paid, so nothing is recorded and the form stays open.
TEST_F(PayOnlineFromTheForm, ABankRefusalRecordsNothing)
{
    ASSERT_TRUE(m_bank.Start({QStringLiteral("--data"), dataSetWithRefusingPayee()}));
    const int account = givenBillPayAccount(m_bank.Url());
    const int reminder = givenOnlineReminder(account, QStringLiteral("P-9"));
    TransactionWindow window(QStringLiteral("-1"), reminder, account, false, nullptr, nullptr, -1, false, true);
    window.EnsureOpen();
    TransactionContainer *form = window.Form();
    form->PayOnlineButton()->click();
    ASSERT_EQ(user->errors.size(), 1);
    EXPECT_EQ(user->errors[0].message, QStringLiteral("The following error occurred while connecting to your "
                                                      "financial institution:\n\nInvalid payee"));
    EXPECT_EQ(user->errors[0].location, QStringLiteral("Ofx.PayBill"));
    EXPECT_EQ(transactions(), 0);
    EXPECT_EQ(window.ButtonResult, ButtonResultCancel);
    // The contrast to a lost answer: here paying again is no risk, so the button can be used once
    // more.
    EXPECT_TRUE(form->PayOnlineButton()->isEnabled());
    EXPECT_FALSE(form->ProgressWheel1()->isVisibleTo(form));
}

} // namespace
