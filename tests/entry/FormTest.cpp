/*
 * Checks the transaction form as a whole: how it is laid out, how it loads new, stored and
 * reminder transactions, and what it writes when recorded. Tests store their rows first, open a
 * window on them through the fixture, change fields and read the widgets or the database back.
 * Many results depend on App::CurrentAccountID, which decides from which register a transaction is
 * seen, so it must be set before the window opens. Windows are mostly not shown here, so leaving a
 * field is imitated by calling its LostFocus handler. The splits test also scripts the modal
 * editor, which has to be prepared before the button is clicked.
 */
#include "EntryFixture.h"

#include "core/App.h"
#include "core/Clock.h"
#include "entry/AmountField.h"
#include "entry/SplitsWindow.h"
#include "entry/TransactionContainer.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Checking is the current account, so a row naming the account would say nothing new. The window
// is 45 pixels shorter without it, and the controls at the bottom have to move up by the same
// amount.
TEST_F(EntryTest, ANewTransactionInItsOwnRegistersWindowHidesTheAccountRow)
{
    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Add Transaction"));
    EXPECT_EQ(host->height(), TransactionContainer::kDesignHeight - 45);
    EXPECT_EQ(form->height(), host->height());
    // The bottom row follows the shortened window.
    EXPECT_EQ(form->RecordButtonsContainer1()->y(), 345 - 45);
    EXPECT_EQ(form->HelpButton()->y(), 350 - 45);
    EXPECT_EQ(form->MemoField()->y(), 247);
    // isHidden() is used because the window was not shown: isVisible() would be false for every
    // child, while isHidden() is true just for those hidden on purpose.
    for (QWidget *hidden : std::initializer_list<QWidget *>{form->AccountPopup(), form->AccountLabel(),
                                                            form->ClearedBox(), form->ReconciledLabel(),
                                                            form->PayOnlineButton(), form->RateField()})
        EXPECT_TRUE(hidden->isHidden());
    EXPECT_EQ(form->DateLabel()->text(), QStringLiteral("Date:"));
    EXPECT_EQ(form->BalanceLabel()->text(), QStringLiteral("Balance"));

    // Another account's transaction keeps the account row and the full height.
    const int savings = givenAccount(QStringLiteral("Savings"));
    // Savings is not the current account, so the row is needed to tell the user where the
    // transaction goes.
    auto other = window(UIHelpers::NewItemId, savings);
    EXPECT_FALSE(other->Form()->AccountPopup()->isHidden());
    EXPECT_EQ(other->Form()->AccountPopup()->currentText(), QStringLiteral("Savings"));
    EXPECT_EQ(other->height(), TransactionContainer::kDesignHeight);
    // The popup moves the transaction to another account.
    other->Form()->AccountPopup()->setCurrentIndex(other->Form()->AccountPopup()->findText(QStringLiteral("Checking")));
    // The form's account follows the popup at once, before anything is recorded.
    EXPECT_EQ(other->Form()->AccountID(), checking);
}

TEST_F(EntryTest, ANewTransactionStartsTodayOrAtTheAccountsLastDate)
{
    // A fixed time keeps the expected date from changing if the test runs over midnight.
    Clock::setFixed(QDateTime(QDate(2024, 9, 9), QTime(10, 0)));
    exec(QStringLiteral("UPDATE Accounts SET LastTransactionDate = '2024-02-03' WHERE ID = ?"), {checking});
    // The account has a stored date of 2024-02-03, but with the preference off it must be ignored.
    // The temporary window lives until the end of this statement, long enough for its date to be
    // read.
    EXPECT_EQ(window(UIHelpers::NewItemId, checking)->Form()->TransactionDate()->DateValue(), Clock::today());
    Preferences::RememberLastTransactionDate = true;
    EXPECT_EQ(window(UIHelpers::NewItemId, checking)->Form()->TransactionDate()->DateValue(), QDate(2024, 2, 3));
    exec(QStringLiteral("UPDATE Accounts SET LastTransactionDate = NULL WHERE ID = ?"), {checking});
    // The preference is still on here, but without a stored date there is nothing to remember and
    // the form falls back to today.
    EXPECT_EQ(window(UIHelpers::NewItemId, checking)->Form()->TransactionDate()->DateValue(), Clock::today());
    // The checks above are not fatal, so this line is reached even when one fails and the fixed
    // time does not outlast the test.
    Clock::setFixed(QDateTime());
}

TEST_F(EntryTest, ATransferOpenedFromTheOtherRegisterShowsItsOwnSide)
{
    const int savings = givenAccount(QStringLiteral("Savings"));
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    // A transfer is one row: AccountID is the source, and CategoryID holds the ID of the receiving
    // account. Here 20.00 leaves Savings for Checking.
    const int id = givenTransaction(savings, checking, 20.0, {}, grocer, {}, QStringLiteral("77"));
    auto host = window(QString::number(id), savings);
    TransactionContainer *form = host->Form();
    EXPECT_FALSE(form->AccountPopup()->isHidden());
    EXPECT_EQ(form->AccountPopup()->currentText(), QStringLiteral("Savings"));
    EXPECT_EQ(form->CategoryCombo()->currentText(), QStringLiteral("Transfer:Checking"));
    EXPECT_EQ(form->PayeeCombo()->currentText(), QStringLiteral("Grocer"));
    EXPECT_EQ(form->NumberField()->currentText(), QStringLiteral("77"));
    // Checking is the current register, yet the amount stays a withdrawal, because the form shows
    // the row from the side of Savings, its source. Turning it round would put 20.00 into Credit.
    EXPECT_EQ(form->DebitField()->text(), QStringLiteral("20.00"));
    EXPECT_TRUE(form->CreditField()->text().isEmpty());
}

TEST_F(EntryTest, SplitLinesOfAStoredTransactionShowAsASplitTotal)
{
    // One stored transaction: the amounts of its split lines and the text expected in the two
    // total fields. An empty QVariant stands for NULL.
    struct Case
    {
        QList<std::pair<QVariant, QVariant>> lines; // withdrawal, deposit
        QString debit;
        QString credit;
    };
    // The total is deposits less withdrawals, shown on the side of its sign. 25 in and 10 out
    // gives a Credit of 15.00, and 10 and 5 out gives a Debit of 15.00. Lines that cancel out show
    // 0.00 in Debit, so the total is still visible.
    const QList<Case> cases = {
        {{{10.0, {}}, {{}, 25.0}}, QString(), QStringLiteral("15.00")},
        {{{10.0, {}}, {5.0, {}}}, QStringLiteral("15.00"), QString()},
        {{{10.0, {}}, {{}, 10.0}}, QStringLiteral("0.00"), QString()},
        {{{{}, {}}, {{}, 3.0}}, QString(), QStringLiteral("3.00")}, // both NULL loads as 0
    };
    for (const Case &c : cases) {
        // The transaction itself has neither category nor amounts, so what the form shows can come
        // only from its lines.
        const int id = givenTransaction(checking, {}, {}, {});
        for (const auto &[w, d] : c.lines)
            givenSplit(id, food, w, d);
        auto host = window(QString::number(id), checking);
        TransactionContainer *form = host->Form();
        EXPECT_EQ(form->CategoryCombo()->currentText(), QStringLiteral("Split"));
        // While lines exist they determine the category and the total, so editing either by hand
        // is blocked.
        EXPECT_FALSE(form->CategoryCombo()->isEnabled());
        EXPECT_FALSE(form->DebitField()->isEnabled());
        EXPECT_EQ(form->DebitField()->text(), c.debit);
        EXPECT_EQ(form->CreditField()->text(), c.credit);
        // Removing every line gives the fields back and empties the category.
        form->SetSplitLines({}, {}, {}, {}, {}, form->SplitIds());
        // Without lines the form is an ordinary transaction again. "Split" must not stay behind as
        // a category name, but the last total is kept as a starting amount.
        EXPECT_TRUE(form->CategoryCombo()->isEnabled());
        EXPECT_TRUE(form->DebitField()->isEnabled());
        EXPECT_TRUE(form->CategoryCombo()->currentText().isEmpty());
        EXPECT_EQ(form->CreditField()->text(), c.credit);
    }
}

TEST_F(EntryTest, TheNumberListAndTheNextCheckNumber)
{
    auto host = window(UIHelpers::NewItemId, checking);
    QComboBox *number = host->Form()->NumberField();
    QStringList items;
    for (int i = 0; i < number->count(); ++i)
        items << number->itemText(i);
    // Pins both the entries and their order in a new data file.
    EXPECT_EQ(items, (QStringList{QStringLiteral("ATM"), QStringLiteral("Debit"), QStringLiteral("Deposit"),
                                  QStringLiteral("EFT"), QStringLiteral("Next Check Number"),
                                  QStringLiteral("Print Check"), QStringLiteral("Transfer")}));

    // Typed, it stays text until the field is left with it.
    number->setEditText(QStringLiteral("next check number"));
    EXPECT_EQ(number->currentText(), QStringLiteral("next check number"));
    host->Form()->NumberField_LostFocus();
    // The account has no transactions yet, so numbering starts at 1. The handler matched the
    // lower-case text.
    EXPECT_EQ(number->currentText(), QStringLiteral("1"));
    givenTransaction(checking, food, 1.0, {}, {}, {}, QStringLiteral("1039"), QStringLiteral("2024-01-01"));
    givenTransaction(checking, food, 1.0, {}, {}, {}, QStringLiteral("1040"), QStringLiteral("2024-01-02"));
    // This row is later than 1040 but has no numeric number, so it must not disturb the count; the
    // highest number, 1041, leads to 1042.
    givenTransaction(checking, food, 1.0, {}, {}, {}, QStringLiteral("ATM"), QStringLiteral("2024-01-03"));
    givenTransaction(checking, food, 1.0, {}, {}, {}, QStringLiteral("1041"), QStringLiteral("2024-01-04"));
    // Picking the entry from the list replaces it at once, whereas the typed text above waited
    // until the field was left.
    number->setCurrentIndex(number->findText(QStringLiteral("Next Check Number")));
    EXPECT_EQ(number->currentText(), QStringLiteral("1042"));

    // A "Deposit" number takes the Debit field out of the tab chain, "Debit" the Credit field.
    TransactionContainer *form = host->Form();
    number->setEditText(QStringLiteral("deposit"));
    // ClickFocus takes the field out of the Tab order but still lets the mouse reach it, so the
    // less likely side is skipped and not locked.
    EXPECT_EQ(form->DebitField()->focusPolicy(), Qt::ClickFocus);
    EXPECT_EQ(form->CreditField()->focusPolicy(), Qt::StrongFocus);
    number->setEditText(QStringLiteral("Debit"));
    EXPECT_EQ(form->DebitField()->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(form->CreditField()->focusPolicy(), Qt::ClickFocus);
    number->setEditText(QStringLiteral("Transfer"));
    // The restriction has to be lifted again when the number changes; otherwise Credit would stay
    // out of the Tab order after "Debit".
    EXPECT_EQ(form->CreditField()->focusPolicy(), Qt::StrongFocus);

    // Presets without the final end of line keep their last entry.
    exec(QStringLiteral("UPDATE VantrelCoinquill SET NumberItems = 'ATM\nEFT' WHERE ID = 1"));
    auto second = window(UIHelpers::NewItemId, checking);
    QComboBox *unfinished = second->Form()->NumberField();
    EXPECT_NE(unfinished->findText(QStringLiteral("EFT")), -1);
    // The presets hold two entries, ATM and EFT, and the list has two more besides them, so a lost
    // last entry would show in the count too.
    EXPECT_EQ(unfinished->count(), 4);
}

TEST_F(EntryTest, ThePayeeSuggestsItsLastCategoryOnlyIntoAnEmptyCategory)
{
    // Grocer has a last category to suggest, while Nobody is stored without one. Stranger, used
    // below, is not stored at all.
    givenPayee(QStringLiteral("Grocer"), food);
    givenPayee(QStringLiteral("Nobody"));
    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    // The payee is found regardless of letter case, and its category goes in because the field was
    // empty.
    setPayee(form, QStringLiteral("grocer"));
    EXPECT_EQ(form->CategoryCombo()->currentText(), QStringLiteral("Food"));

    setCategory(form, QStringLiteral("Rent"));
    setPayee(form, QStringLiteral("Grocer"));
    // A category the user has entered outranks the suggestion, even for a payee that has one.
    EXPECT_EQ(form->CategoryCombo()->currentText(), QStringLiteral("Rent"));

    // Emptied first, since a filled category would block a suggestion and the checks below would
    // prove nothing.
    setCategory(form, QString());
    for (const QString &payee : {QStringLiteral("Nobody"), QStringLiteral("Stranger")}) {
        setPayee(form, payee);
        EXPECT_TRUE(form->CategoryCombo()->currentText().isEmpty());
        EXPECT_TRUE(form->DebitField()->text().isEmpty());
    }
}

TEST_F(EntryTest, TheRateFieldFollowsTheChosenTransfer)
{
    // Both rates are relative to USD at 1.0, so USD to EUR is 0.8, while GBP to EUR is 0.8 / 0.5 =
    // 1.6.
    const int eur = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int gbp = givenCurrency(QStringLiteral("GBP"), 0.5);
    const int euroAccount = givenAccount(QStringLiteral("Euro"), eur);
    const int poundAccount = givenAccount(QStringLiteral("Pound"), gbp);
    const int dollarTwo = givenAccount(QStringLiteral("Dollar Two"));

    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    // Showing the rate takes 68 pixels from Debit, 266 to 198, and moves Credit left by the same
    // 68, 301 to 233. Hiding it must give the width back.
    EXPECT_EQ(form->DebitField()->width(), 266); // opened without a rate
    EXPECT_EQ(form->CreditField()->x(), 301);
    selectCategoryId(form, euroAccount);
    EXPECT_TRUE(form->RateShown());
    EXPECT_EQ(form->RateField()->text(), QStringLiteral("0.8"));
    EXPECT_EQ(form->RateLabel()->text(), QStringLiteral("Rate (USD/EUR):"));
    EXPECT_EQ(form->DebitField()->width(), 198);
    EXPECT_EQ(form->CreditField()->x(), 233);
    selectCategoryId(form, poundAccount);
    // The label follows the new pair, but the number does not turn into 0.5: a suggestion fills an
    // empty rate field and does not overwrite what is there.
    EXPECT_EQ(form->RateLabel()->text(), QStringLiteral("Rate (USD/GBP):"));
    EXPECT_EQ(form->RateField()->text(), QStringLiteral("0.8")); // a rate in the field stays
    form->RateField()->setText(QStringLiteral("0.85"));
    // A plain category and a transfer within one currency both need no rate. Hiding the field
    // keeps its text, which is why 0.85 is back when the euro account is chosen again.
    for (int plain : {food, dollarTwo}) {
        selectCategoryId(form, plain);
        EXPECT_FALSE(form->RateShown());
        EXPECT_EQ(form->DebitField()->width(), 266);
    }
    selectCategoryId(form, euroAccount);
    EXPECT_EQ(form->RateField()->text(), QStringLiteral("0.85"));
    setCategory(form, QStringLiteral("no such thing"));
    // The window is not shown, so the handler is called by hand. It finds no match for the text
    // and drops the earlier transfer, and the rate disappears with it.
    form->CategoryCombo_LostFocus();
    EXPECT_FALSE(form->RateShown());

    // Recording stores the rate; a GBP account suggests EUR/GBP.
    givenPayee(QStringLiteral("Bank"));
    setPayee(form, QStringLiteral("Bank"));
    selectCategoryId(form, euroAccount);
    form->DebitField()->setText(QStringLiteral("10.00"));
    record(form);
    // Fatal, because the rate read next would otherwise come from a row that was not written. The
    // messages are printed to show why recording was refused.
    ASSERT_EQ(host->ButtonResult, ButtonResultOk) << messages();
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Rate FROM Transactions")).toDouble(), 0.85);

    auto pound = window(UIHelpers::NewItemId, poundAccount);
    selectCategoryId(pound->Form(), euroAccount);
    // Neither side is the base currency, so the suggestion is the quotient of the two rates, 0.8 /
    // 0.5, and not the euro rate alone.
    EXPECT_EQ(pound->Form()->RateField()->text(), QStringLiteral("1.6"));

    // A stored rate shows as stored; a stored transfer without one gets the suggestion.
    const int stored = givenTransaction(checking, euroAccount, 5.0, {}, {}, 0.75);
    auto withRate = window(QString::number(stored), checking);
    EXPECT_TRUE(withRate->Form()->RateShown());
    EXPECT_EQ(withRate->Form()->RateField()->text(), QStringLiteral("0.75"));
    EXPECT_EQ(withRate->Form()->RateLabel()->text(), QStringLiteral("Rate (USD/EUR):"));
    // Same transfer but with a NULL rate, so the form has nothing stored to show and suggests 0.8
    // / 1.0.
    const int noRate = givenTransaction(checking, euroAccount, 5.0, {});
    EXPECT_EQ(window(QString::number(noRate), checking)->Form()->RateField()->text(), QStringLiteral("0.8"));
}

TEST_F(EntryTest, TheSplitButtonHandsTheLinesToTheSplitEditorAndTakesThemBack)
{
    // The two lines, 10 and 20, add up to the 30 of the transaction, which is why the editor first
    // reports 0.00 as unassigned.
    const int id = givenTransaction(checking, {}, 30.0, {});
    const int first = givenSplit(id, food, 10.0, {});
    const int second = givenSplit(id, rent, 20.0, {});
    auto host = window(QString::number(id), checking);
    TransactionContainer *form = host->Form();

    // Runs while the editor is open, inside the click on the split button, so it must be set
    // before that click. It plays the user: select the first line, delete it and press OK.
    user->onModal = [](QWidget *window) {
        auto *editor = qobject_cast<SplitsWindow *>(window);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->UnassignedLabel()->text(), QStringLiteral("Unassigned: 0.00"));
        editor->SplitList()->SetSelected(0, true);
        editor->SDeleteButton()->click(); // user->answers gives Yes
        editor->OkCancelButtonsContainer1()->OkButton()->click();
    };
    // Queued in advance, because the delete question appears in the middle of the scripted steps.
    // The answer 0 is Yes.
    user->answers.enqueue(0);
    form->TSplitButton()->click();
    // One line left is refused; the form keeps both lines.
    EXPECT_EQ(messages().rfind("You have defined only one (1) category.", 0), 0u);
    // The editor works on its own copy of the lines, so a refused OK must not lose the deleted
    // line from the form.
    EXPECT_EQ(form->SplitIds(), (QList<int>{first, second}));

    // messages() joins everything collected so far, so the earlier refusal has to go before the
    // next round can be checked for silence.
    user->messages.clear();
    user->answers.enqueue(0);
    // The form still has both lines, so the editor opens with them again. This time the 10 for
    // Food is deleted and a new 5 for Food is added, which leaves two lines and is accepted.
    user->onModal = [](QWidget *window) {
        auto *editor = qobject_cast<SplitsWindow *>(window);
        editor->SplitList()->SetSelected(0, true);
        editor->SDeleteButton()->click();
        editor->SCategoryCombo()->setCurrentIndex(UIHelpers::GetPopupRowFromText(*editor->SCategoryCombo(),
                                                                                 QStringLiteral("Food")));
        editor->SWithdrawalField()->setText(QStringLiteral("5"));
        editor->SAddButton()->click();
        editor->OkCancelButtonsContainer1()->OkButton()->click();
    };
    form->TSplitButton()->click();
    EXPECT_TRUE(messages().empty()) << messages();
    // A line not yet stored has the ID -1. The three checks belong together: the order of the IDs
    // matches that of the categories, and the removed line is remembered for deletion on
    // recording.
    EXPECT_EQ(form->SplitIds(), (QList<int>{second, -1}));
    EXPECT_EQ(form->SplitCatIds(), (QList<int>{rent, food}));
    EXPECT_EQ(form->DeletedItemIDs(), QList<int>{first});
    // 20 for Rent and the new 5 for Food replace the former total of 30.
    EXPECT_EQ(form->DebitField()->text(), QStringLiteral("25.00"));

    // Cancel in the editor changes nothing; the earlier deletion is still recorded.
    user->onModal = [](QWidget *window) { qobject_cast<SplitsWindow *>(window)->close(); };
    form->TSplitButton()->click();
    // After Cancel the new line is still there with -1, so the form kept the result of the
    // previous round.
    EXPECT_EQ(form->SplitIds(), (QList<int>{second, -1}));
    givenPayee(QStringLiteral("Grocer"));
    setPayee(form, QStringLiteral("Grocer"));
    record(form);
    ASSERT_EQ(host->ButtonResult, ButtonResultOk) << messages();
    // The deletion reaches the database only through recording the form. Two lines remain: the old
    // one for Rent and the new one for Food.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE ID = ?"), {first}).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Splits WHERE TransactionID = ?"), {id}).toInt(), 2);
}

TEST_F(EntryTest, AReminderLoadsItsFieldsWithTheNextCheckNumberAndItsBillPayState)
{
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    // Gives the account the number 310, from which the reminder's "Next Check Number" has to
    // become 311.
    givenTransaction(checking, food, 1.0, {}, {}, {}, QStringLiteral("310"));
    // The first reminder has NULL as its OfxPayeeListId and empty text in the other two Ofx
    // columns. The second fills in all three, and that difference decides whether paying online is
    // offered.
    exec(QStringLiteral("INSERT INTO Reminders (ReminderDate, TransactionReminder, AccountID, PayeeID, CategoryID, "
                        "Withdrawal, Memo, Number, OfxPayeeListId, OfxPayeeAccountNumber, OfxPaymentMemo) "
                        "VALUES ('2024-08-01', 1, ?, ?, ?, 45.5, 'power', 'Next Check Number', ?, '', '')"),
         {checking, grocer, food, QVariant()});
    const int plain = static_cast<int>(db->LastRowId());
    exec(QStringLiteral("INSERT INTO Reminders (ReminderDate, TransactionReminder, AccountID, PayeeID, "
                        "OfxPayeeListId, OfxPayeeAccountNumber, OfxPaymentMemo, Number) "
                        "VALUES ('2024-08-01', 1, ?, ?, 'P-7', 'ACC-1', 'memo', 'ATM')"),
         {checking, grocer});
    const int billPay = static_cast<int>(db->LastRowId());

    // No account is passed, so it has to come from the reminder, as the check on AccountID shows.
    auto host = window(UIHelpers::NewItemId, -1, plain);
    TransactionContainer *form = host->Form();
    EXPECT_EQ(form->AccountID(), checking);
    EXPECT_EQ(form->TransactionDate()->DateValue(), QDate(2024, 8, 1));
    EXPECT_EQ(form->PayeeCombo()->currentText(), QStringLiteral("Grocer"));
    EXPECT_EQ(form->CategoryCombo()->currentText(), QStringLiteral("Food"));
    // The stored text is resolved while the form loads, without the field being left, unlike text
    // typed into it.
    EXPECT_EQ(form->NumberField()->currentText(), QStringLiteral("311"));
    EXPECT_EQ(form->DebitField()->text(), QStringLiteral("45.50"));
    EXPECT_EQ(form->MemoField()->text(), QStringLiteral("power"));
    EXPECT_FALSE(form->AccountPopup()->isHidden()); // the account row stays in reminder mode
    EXPECT_FALSE(form->PayOnlineButton()->isEnabled());

    auto online = window(UIHelpers::NewItemId, -1, billPay);
    // The second reminder's ATM is an ordinary entry and is taken over unchanged, without being
    // turned into a check number.
    EXPECT_TRUE(online->Form()->PayOnlineButton()->isEnabled());
    EXPECT_EQ(online->Form()->NumberField()->currentText(), QStringLiteral("ATM"));
}

// Seen from the receiving register the form shows the source account in its
// popup; moving the transfer to a source of another currency changes whether
// it needs a rate, just as choosing another receiving account does.
TEST_F(EntryTest, TheRateFieldFollowsTheSourceAccountChosenInThePopup)
{
    const int eur = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int euroAccount = givenAccount(QStringLiteral("Euro"), eur);
    const int euroTwo = givenAccount(QStringLiteral("Euro Two"), eur);
    const int savings = givenAccount(QStringLiteral("Savings"));
    const int grocer = givenPayee(QStringLiteral("Grocer"));
    // Chooses a source account by its name. The assertion leaves only this lambda, so after a
    // hidden popup the test goes on with the old source.
    const auto chooseSource = [](TransactionContainer *form, const QString &name) {
        SafePopupMenu *popup = form->AccountPopup();
        ASSERT_FALSE(popup->isHidden());
        popup->setCurrentIndex(popup->findText(name));
    };

    // Checking (USD) to Euro at 0.8, edited from the Euro register: the
    // source becomes the other euro account, so no rate is left on it.
    App::CurrentAccountID = euroAccount;
    const int foreign = givenTransaction(checking, euroAccount, 10.0, {}, grocer, 0.8);
    // The window gets the source account, Checking, while the current register is Euro. That makes
    // this the view from the receiving side, where the popup names the source.
    auto host = window(QString::number(foreign), checking);
    ASSERT_TRUE(host->Form()->RateShown());
    chooseSource(host->Form(), QStringLiteral("Euro Two"));
    EXPECT_FALSE(host->Form()->RateShown());
    record(host->Form());
    ASSERT_EQ(host->ButtonResult, ButtonResultOk) << messages();
    EXPECT_EQ(scalar(QStringLiteral("SELECT AccountID FROM Transactions WHERE ID = ?"), {foreign}).toInt(), euroTwo);
    // Both accounts are now in euros, so the former 0.8 must be cleared to NULL and not just
    // hidden. Left in the row, it would convert an amount that needs no conversion.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Rate FROM Transactions WHERE ID = ?"), {foreign}).isNull());

    // Checking to Savings, both USD, edited from Savings: the source becomes
    // the euro account, and the transfer gets the suggested rate for that pair
    // (not the USD/EUR rate the payee's last category left in the hidden field).
    App::CurrentAccountID = savings;
    // The same payee is used on purpose: recording the first transfer made Euro its last category,
    // which can leave a USD/EUR rate in the hidden field.
    const int plain = givenTransaction(checking, savings, 10.0, {}, grocer);
    auto other = window(QString::number(plain), checking);
    ASSERT_FALSE(other->Form()->RateShown());
    chooseSource(other->Form(), QStringLiteral("Euro"));
    EXPECT_TRUE(other->Form()->RateShown());
    EXPECT_EQ(other->Form()->RateLabel()->text(), QStringLiteral("Rate (EUR/USD):"));
    record(other->Form());
    ASSERT_EQ(other->ButtonResult, ButtonResultOk) << messages();
    EXPECT_EQ(scalar(QStringLiteral("SELECT AccountID FROM Transactions WHERE ID = ?"), {plain}).toInt(), euroAccount);
    // The source is now in euros and the target in dollars, so the rate is 1.0 / 0.8 = 1.25. A
    // stored 0.8 would mean that the leftover rate of the opposite direction was used.
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("SELECT Rate FROM Transactions WHERE ID = ?"), {plain}).toDouble(), 1.25);
}
