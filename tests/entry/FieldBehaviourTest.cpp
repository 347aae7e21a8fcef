/*
 * Checks how single entry fields treat text: which amounts are accepted, how they are read and
 * formatted, and what a field does when it is left. Amount parsing is tested by direct calls,
 * while most keyboard behaviour needs a shown and active window, because key events go to the
 * focused widget. Some tests call a LostFocus handler themselves and so need no shown window. The
 * later tests follow typed text through to the stored transaction, including check numbers and
 * transfers named by the other account.
 */
#include "EntryFixture.h"

#include "core/App.h"
#include "entry/AmountField.h"
#include "entry/TransactionContainer.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "support/ActiveWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

namespace {

// Adds nothing to EntryTest; it gives these tests a suite name of their own, and the unnamed
// namespace keeps the class local.
class FieldBehaviourTest : public EntryTest
{
};

} // namespace

TEST_F(FieldBehaviourTest, TheMaskTakesOnlyDigitsAndOneDecimalSeparator)
{
    struct Case
    {
        QString text;
        bool fits;
    };
    // The limits are ten digits before the separator and four after it: "1234567890.1234" just
    // fits, while an eleventh leading digit or a fifth decimal does not. Empty text and a missing
    // leading zero must fit, since a user passes through both while typing. Signs, grouping commas
    // and exponents are refused by the mask itself.
    for (const Case &c : {Case{QString(), true}, Case{QStringLiteral("1234567890.1234"), true},
                          Case{QStringLiteral(".5"), true}, Case{QStringLiteral("12345678901"), false},
                          Case{QStringLiteral("1.23456"), false}, Case{QStringLiteral("-5"), false},
                          Case{QStringLiteral("1,000"), false}, Case{QStringLiteral("1.2.3"), false},
                          Case{QStringLiteral("1e5"), false}}) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AmountField::FitsMask(c.text), c.fits);
    }
}

TEST_F(FieldBehaviourTest, TypingIsRefusedOrCleanedAndTheOtherSideEmpties)
{
    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    host->show();
    TestWindows::activate(host.get());
    AmountField *debit = form->DebitField();
    AmountField *credit = form->CreditField();

    debit->setText(QStringLiteral("12.00")); // by code: Credit is left alone
    credit->setFocus();
    // Typing into Credit empties Debit, unlike the setText above, which left the other side alone.
    // This keeps a typed entry from holding both a withdrawal and a deposit.
    QTest::keyClicks(credit, QStringLiteral("5"));
    EXPECT_EQ(credit->text(), QStringLiteral("5"));
    EXPECT_TRUE(debit->text().isEmpty());

    // Refused keys leave the text as it was and raise no message box.
    QTest::keyClicks(credit, QStringLiteral("-x"));
    EXPECT_EQ(credit->text(), QStringLiteral("5"));
    EXPECT_TRUE(messages().empty());

    credit->clear();
    credit->insert(QStringLiteral("1,234.56")); // as a paste arrives
    // The comma is dropped instead of the whole paste being refused. Eight characters become
    // seven, so the cursor belongs at 7, the end of the cleaned text.
    EXPECT_EQ(credit->text(), QStringLiteral("1234.56"));
    EXPECT_EQ(credit->cursorPosition(), 7);

    credit->setText(QStringLiteral("12.5"));
    // The handler is called directly because focus has not moved. It pads 12.5 to the two decimals
    // of a USD account, and an empty field must stay empty instead of turning into 0.00.
    form->CreditField_LostFocus();
    EXPECT_EQ(credit->text(), QStringLiteral("12.50"));
    credit->clear();
    form->CreditField_LostFocus();
    EXPECT_TRUE(credit->text().isEmpty());
}

TEST_F(FieldBehaviourTest, LeavingAFieldUsesTheDecimalsOfTheFormsAccount)
{
    // Yen has no decimals here while App::BaseDecimalPlaces is 2 and the current account is
    // Checking. Getting 1235 from 1234.6 shows that the form's own account decides the rounding.
    const int yen = givenCurrency(QStringLiteral("JPY"), 150, 0);
    const int yenAccount = givenAccount(QStringLiteral("Yen"), yen);
    auto host = window(UIHelpers::NewItemId, yenAccount);
    host->Form()->DebitField()->setText(QStringLiteral("1234.6"));
    host->Form()->DebitField_LostFocus();
    EXPECT_EQ(host->Form()->DebitField()->text(), QStringLiteral("1235"));
}

TEST_F(FieldBehaviourTest, ReadingTextAsAmountsAndRates)
{
    // Reading does not round: 12.345 keeps its third decimal, and empty text reads as zero.
    // ReadListAmount also takes the sign and the grouping comma that the field mask refuses.
    EXPECT_EQ(EntryAmounts::ReadAmount(QStringLiteral("12.345")), Money::fromString(QStringLiteral("12.345")));
    EXPECT_EQ(EntryAmounts::ReadAmount(QString()), Money());
    EXPECT_EQ(EntryAmounts::ReadListAmount(QStringLiteral("-1,234.50")), Money::fromString(QStringLiteral("-1234.5")));
    // Starts as true so that the first check proves ReadRate really clears the flag on bad text.
    // The second call must set it again, and it ignores surrounding spaces.
    bool ok = true;
    EntryAmounts::ReadRate(QStringLiteral("abc"), &ok);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(EntryAmounts::ReadRate(QStringLiteral(" 0.85 "), &ok), 0.85);
    EXPECT_TRUE(ok);
    EXPECT_EQ(EntryAmounts::RateText(1.6), QStringLiteral("1.6"));

    // Only a rate that can convert money is usable.
    EXPECT_EQ(EntryAmounts::ReadUsableRate(QStringLiteral(" 0.85 ")), 0.85);
    // Covers text that is no number as well as numbers no conversion can use: zero, negatives,
    // infinity, NaN, and 1e400, which is beyond the range of a double.
    for (const char *text : {"", "abc", "0", "-1.5", "inf", "nan", "1e400"})
        EXPECT_FALSE(EntryAmounts::ReadUsableRate(QLatin1String(text)).has_value()) << text;
}

TEST_F(FieldBehaviourTest, LeavingTheCategoryBringsItsSelectionAndTheRateInStep)
{
    const int eur = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int euroAccount = givenAccount(QStringLiteral("Euro"), eur);
    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    host->show();
    // Focus changes reach the fields only in an active window, and the handlers under test run
    // when focus leaves.
    TestWindows::activate(host.get());
    form->CategoryCombo()->setFocus();
    selectCategoryId(form, euroAccount);
    // The later check that the rate is hidden means something only if it was shown first, so a
    // failure here ends the test.
    ASSERT_TRUE(form->RateShown());
    form->CategoryCombo()->setEditText(QStringLiteral("no such category"));
    EXPECT_TRUE(form->RateShown()); // typing alone keeps the chosen row
    // Moving focus to the memo settles the category. The unknown text matches no row, so the
    // selection drops to -1 and the rate goes with it, but the typed words stay for the user to
    // correct.
    form->MemoField()->setFocus();
    EXPECT_EQ(form->CategoryCombo()->currentIndex(), -1);
    EXPECT_EQ(form->CategoryCombo()->currentText(), QStringLiteral("no such category"));
    EXPECT_FALSE(form->RateShown());

    // Typing a known name and leaving selects its row.
    form->CategoryCombo()->setFocus();
    form->CategoryCombo()->setEditText(QStringLiteral("food"));
    form->MemoField()->setFocus();
    // Lower-case "food" has to find the row of Food. The row's item data holds the category ID, so
    // this checks the selection itself and not just the text.
    EXPECT_EQ(form->CategoryCombo()->itemData(form->CategoryCombo()->currentIndex()).toInt(), food);
    host->close();
}

// A payee longer than its field shows its beginning again once the field is
// left, not the end where typing stopped.
TEST_F(FieldBehaviourTest, ALongPayeeShowsItsBeginningOnceTheFieldIsLeft)
{
    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    host->show();
    TestWindows::activate(host.get());
    form->PayeeCombo()->setFocus();
    const QString payee = QStringLiteral("The Very Long Name Of A Local Hardware And Garden Supply Cooperative Society, "
                                         "Riverside Branch Number Twelve");
    // Keys go to whichever widget has focus, because an editable combo box passes its focus on to
    // its line edit.
    QTest::keyClicks(QApplication::focusWidget(), payee);
    QLineEdit *edit = form->PayeeCombo()->lineEdit();
    // Makes sure the starting state is real: the whole name was typed unchanged and the cursor
    // stands at its end. Otherwise the final position of 0 could be there for another reason.
    ASSERT_EQ(edit->text(), payee);
    ASSERT_EQ(edit->cursorPosition(), payee.size());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_FALSE(edit->hasFocus());
    EXPECT_EQ(edit->cursorPosition(), 0);
    EXPECT_EQ(edit->text(), payee);
    host->close();
}

// "N" completes to "Next Check Number": the completion stays a proposal that
// the next keys replace, so "NSF" is recorded as typed. Left with the
// completion standing, the field takes the next check number.
TEST_F(FieldBehaviourTest, ANumberBeginningWithNStaysAsTypedAndTheCompletionBecomesTheNumberOnlyWhenLeft)
{
    // Gives the account a last check number of 1041, so the next one has to be 1042.
    givenTransaction(checking, food, 1.0, {}, {}, {}, QStringLiteral("1041"), QStringLiteral("2024-01-04"));
    auto host = window(UIHelpers::NewItemId, checking);
    TransactionContainer *form = host->Form();
    host->show();
    TestWindows::activate(host.get());
    QComboBox *number = form->NumberField();

    number->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("N"));
    EXPECT_EQ(number->currentText(), QStringLiteral("Next Check Number")); // proposed, rest selected
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SF"));
    EXPECT_EQ(number->currentText(), QStringLiteral("NSF"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Focus inside an editable combo box sits on a child widget, so the test asks whether the
    // focused widget lies within the box instead of calling hasFocus() on it.
    ASSERT_FALSE(number->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(number->currentText(), QStringLiteral("NSF"));

    number->setFocus(Qt::TabFocusReason);
    // Selects the old NSF so that the N replaces it and the completion starts afresh. Tab then
    // leaves the proposal standing, and it becomes 1041 + 1.
    number->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("N"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(number->currentText(), QStringLiteral("1042"));

    // Recorded with Return from the field: as typed.
    number->setFocus(Qt::TabFocusReason);
    number->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nsf"));
    setPayee(form, QStringLiteral("Bank"));
    selectCategoryId(form, food);
    form->DebitField()->setText(QStringLiteral("12"));
    // The number field gets focus again after the other fields are filled in, because Return has
    // to be pressed in it for this case.
    number->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(messages(), "");
    EXPECT_EQ(scalar(QStringLiteral("SELECT Number FROM Transactions WHERE ID = ?"), {form->NewItemID()}).toString(),
              QStringLiteral("nsf"));
}

// The register shows a transfer's category as the other account's name; that
// name typed into the category field records the transfer to the account,
// asking nothing. A category of the same name stays the category, and a name
// that is neither still offers a new category.
TEST_F(FieldBehaviourTest, TheOtherAccountsNameAsTheRegisterShowsItRecordsTheTransfer)
{
    const int savings = givenAccount(QStringLiteral("Sparkonto"));
    const int card = givenAccount(QStringLiteral("Karte"));
    // With last four digits the account shows as "Karte 4711", while the category made below is
    // plain "Karte". The two can then be told apart by what is typed.
    exec(QStringLiteral("UPDATE Accounts SET LastFourDigits = '4711' WHERE ID = ?"), {card});
    const int sameName = givenCategory(QStringLiteral("Karte"));
    givenPayee(QStringLiteral("Bank"));
    struct Case
    {
        const char *typed;
        int category; // -1: asked about a new category, answered No
        const char *shown;
    };
    // Spaces around the name and its letter case do not matter, and the "Transfer:" prefix is
    // optional. "Sparkont" is one letter short and must not be taken for Sparkonto; once the offer
    // is declined the field is left empty.
    const Case cases[] = {
        {"Sparkonto", savings, "Transfer:Sparkonto"},
        {" sparkonto ", savings, "Transfer:Sparkonto"},
        {"Transfer:Sparkonto", savings, "Transfer:Sparkonto"},
        {"Karte 4711", card, "Transfer:Karte 4711"},
        {"Karte", sameName, "Karte"},
        {"Sparkont", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // The scripted user lives as long as the test, so questions, messages and unused answers
        // from the previous case would otherwise count in this one.
        user->questions.clear();
        user->messages.clear();
        user->answers.clear();
        if (c.category == -1)
            user->answers.enqueue(1);
        auto host = window(UIHelpers::NewItemId, checking);
        TransactionContainer *form = host->Form();
        host->show();
        TestWindows::activate(host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // Bank is stored without a last category, so it suggests none and the category field holds
        // just what is typed.
        setPayee(form, QStringLiteral("Bank"));
        form->DebitField()->setText(QStringLiteral("25"));
        form->CategoryCombo()->setFocus(Qt::TabFocusReason);
        form->CategoryCombo()->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(c.typed));
        // Return in the category field records directly, so the name must be resolved without
        // focus leaving the field first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(form->CategoryCombo()->currentText(), QString::fromLatin1(c.shown));
        if (c.category == -1) {
            // Must be fatal, because the next check reads the first question.
            ASSERT_EQ(user->questions.size(), 1);
            EXPECT_EQ(user->questions[0].text,
                      QStringLiteral("That category does not exist, would you like to add it now?"));
            EXPECT_EQ(count(QStringLiteral("Transactions")), 0);
        } else {
            // The streamed text is evaluated only when the check fails, so first() is not called
            // on an empty list.
            EXPECT_TRUE(user->questions.isEmpty()) << user->questions.first().text.toStdString();
            EXPECT_EQ(messages(), "");
            ASSERT_EQ(count(QStringLiteral("Transactions")), 1);
            EXPECT_EQ(scalar(QStringLiteral("SELECT CategoryID FROM Transactions")).toInt(), c.category);
        }
        host->close();
        // The counts above expect no row or exactly one, so the table is emptied before the next
        // case.
        exec(QStringLiteral("DELETE FROM Transactions"));
    }
}
