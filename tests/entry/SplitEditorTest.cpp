/*
 * Drives the split editor and its single-line editor through their own controls: the tests fill
 * fields, click buttons and check both what is shown and what is handed back. The lists in Lines
 * go to the window by pointer, so a test fills them first, opens the window on them and reads them
 * again after OK. Refusals arrive as recorded messages, and questions take their answers from a
 * queue, which has to be filled before the click that asks. A category box changed by code does
 * not lose focus, so tests either call its lost-focus handler themselves or leave it out on
 * purpose.
 */
#include "EntryFixture.h"

#include "core/App.h"
#include "entry/AmountField.h"
#include "entry/EditSplitWindow.h"
#include "entry/SplitsWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The five lists a caller hands to the split editor.
struct Lines
{
    // An id of -1 marks a line added in the editor; lines passed in keep the id they came with.
    QList<int> ids;
    // Holds a category's id or, for a transfer line, the id of the other account.
    QList<int> catIds;
    // Signed: a debit is stored below zero and a credit above it.
    QList<Money> amounts;
    // A line that needs no rate carries 0. The list stays empty when the editor is opened without
    // rates.
    QList<double> rates;
    QList<QString> memos;
};

Money money(const char *text)
{
    return Money::fromString(QString::fromLatin1(text));
}

// Picks a row by its shown text and fails the test when there is none. The ASSERT returns from
// this helper only, so the calling test runs on after a failure; it also requires the return type
// to be void.
void choose(QComboBox *combo, const QString &text)
{
    const int row = UIHelpers::GetPopupRowFromText(*combo, text);
    ASSERT_GE(row, 0) << text.toStdString();
    combo->setCurrentIndex(row);
}

} // namespace

// Adds the steps shared by these tests to the entry fixture: opening a window on a set of lists,
// and entering one line the way a user would.
class SplitEditorTest : public EntryTest
{
protected:
    // The window works on the caller's lists through pointers, so the Lines object must outlive
    // it. An account of -1 stands for the fixture's checking account. With noRate the rates
    // pointer is null as well, so the window is given no list to put rates in.
    std::unique_ptr<SplitsWindow> editor(Lines &lines, Money total, bool noRate = false, int account = -1)
    {
        auto window = std::make_unique<SplitsWindow>(account == -1 ? checking : account, total, &lines.ids,
                                                     &lines.catIds, &lines.amounts, noRate ? nullptr : &lines.rates,
                                                     &lines.memos, noRate);
        window->EnsureOpen();
        return window;
    }

    void add(SplitsWindow *window, const QString &category, const QString &debit, const QString &credit,
             const QString &memo = QString())
    {
        choose(window->SCategoryCombo(), category);
        // Setting the index by code moves no focus, so the handler that decides whether a rate is
        // shown is called by hand.
        window->SCategoryCombo_LostFocus();
        // Both amount fields are written, even with an empty text, so that nothing from an earlier
        // line decides the sign of this one.
        window->SWithdrawalField()->setText(debit);
        window->SDepositField()->setText(credit);
        window->SMemoField()->setText(memo);
        window->SAddButton()->click();
    }
};

TEST_F(SplitEditorTest, AddingLinesKeepsRunningTotalsAndTheUnassignedRemainder)
{
    Lines lines;
    auto window = editor(lines, money("50"));
    EXPECT_EQ(window->UnassignedLabel()->text(), QStringLiteral("Unassigned: 50.00"));
    add(window.get(), QStringLiteral("Food"), QString(), QStringLiteral("30"));
    add(window.get(), QStringLiteral("Rent"), QStringLiteral("10.005"), QString());
    ThemedListBox *list = window->SplitList();
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->Cell(0, 3), QStringLiteral("30.00"));
    EXPECT_EQ(list->Cell(1, 1), QStringLiteral("-10.01")); // the base currency's decimals once listed
    EXPECT_EQ(list->Cell(1, 3), QStringLiteral("19.99"));
    EXPECT_EQ(window->UnassignedLabel()->text(), QStringLiteral("Unassigned: 30.01"));
    EXPECT_FALSE(window->RateShown());
    // The memo field takes the full width while no rate is shown; with a rate it shrinks to 367,
    // as the test of foreign transfer lines checks.
    EXPECT_EQ(window->SMemoField()->width(), 518);

    window->OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(window->ButtonResult, ButtonResultOk);
    EXPECT_EQ(lines.ids, (QList<int>{-1, -1}));
    EXPECT_EQ(lines.catIds, (QList<int>{food, rent}));
    // The caller receives the rounded amount that was listed, not the 10.005 that was typed.
    EXPECT_EQ(lines.amounts, (QList<Money>{money("30"), money("-10.01")}));

    // A total of 0 shows no remainder at all.
    Lines none;
    EXPECT_TRUE(editor(none, Money())->UnassignedLabel()->text().isEmpty());
}

TEST_F(SplitEditorTest, EntryChecksOfANewLine)
{
    Lines lines;
    auto window = editor(lines, Money());
    struct Case
    {
        const char *name;
        QString category;
        QString debit;
        QString message;
    };
    // The cases share one window, and a refused line must leave the list empty for the next case.
    for (const Case &c : {Case{"no category", QString(), QStringLiteral("1"), QStringLiteral("Please enter a category.")},
                          Case{"own account", QStringLiteral("Transfer:Checking"), QStringLiteral("1"),
                               QStringLiteral("The category cannot be the same as the source account. Please "
                                              "choose another category.")},
                          Case{"no amount", QStringLiteral("Food"), QString(),
                               QStringLiteral("Please enter the split's amount.")}}) {
        SCOPED_TRACE(c.name);
        user->messages.clear();
        // The box is editable, so the chosen row and the typed text are both reset; otherwise the
        // category of the previous case could remain.
        window->SCategoryCombo()->setCurrentIndex(-1);
        window->SCategoryCombo()->setEditText(QString());
        if (!c.category.isEmpty())
            choose(window->SCategoryCombo(), c.category);
        // For the last case this writes an empty text over the "1" of the case before. The credit
        // field is not filled in this loop, so no amount is left at all.
        window->SWithdrawalField()->setText(c.debit);
        window->SAddButton()->click();
        EXPECT_EQ(messages(), QString(c.message).toStdString());
        EXPECT_EQ(window->SplitList()->RowCount(), 0);
    }
    // Exactly one line is refused; none at all is accepted.
    add(window.get(), QStringLiteral("Food"), QStringLiteral("1"), QString());
    user->messages.clear();
    window->OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(messages(), std::string("You have defined only one (1) category. A split must contain at "
                                                     "least two (2) categories.\n\nPlease add another category or "
                                                     "Cancel the split."));
    // A refused OK leaves the result at Cancel, and the caller's lists stay empty although one
    // line is listed in the window.
    EXPECT_EQ(window->ButtonResult, ButtonResultCancel);
    EXPECT_TRUE(lines.ids.isEmpty());
}

TEST_F(SplitEditorTest, LinesComeBackWithTheirIdsWhateverTheirNames)
{
    const int savings = givenAccount(QStringLiteral("Savings"));
    // A category named like the account: a lookup by shown text would mix them up.
    const int lookalike = givenCategory(QStringLiteral("Savings"));
    Lines lines{{7, 8, 9}, {savings, lookalike, food}, {money("-1"), money("2"), money("3")}, {0, 0, 0},
                {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}};
    auto window = editor(lines, Money());
    // The list shows an account by its plain name, while the category box offers it as
    // "Transfer:Savings". Rows 0 and 1 therefore read the same, and only their ids tell them
    // apart.
    EXPECT_EQ(window->SplitList()->Cell(0, 0), QStringLiteral("Savings"));
    add(window.get(), QStringLiteral("Transfer:Savings"), QStringLiteral("4"), QString());
    window->OkCancelButtonsContainer1()->OkButton()->click();
    // Existing lines keep their order and ids, and the new line follows them with -1.
    EXPECT_EQ(lines.ids, (QList<int>{7, 8, 9, -1}));
    EXPECT_EQ(lines.catIds, (QList<int>{savings, lookalike, food, savings}));
    EXPECT_EQ(lines.memos, (QList<QString>{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString()}));
}

TEST_F(SplitEditorTest, DeletingRecordsTheIdsAndCancelAsksAfterAChange)
{
    Lines lines{{7, 8}, {food, rent}, {money("-1"), money("-2")}, {0, 0}, {QString(), QString()}};
    auto window = editor(lines, Money());
    // The new line becomes row 2 and has no id of its own yet, which matters for the deletion
    // below.
    add(window.get(), QStringLiteral("Food"), QStringLiteral("3"), QString());
    window->SDeleteButton()->click();
    EXPECT_EQ(messages(), std::string("Please select the items you want to delete from the list."));
    EXPECT_FALSE(window->SplitList()->Selected(0));

    window->SplitList()->SetSelected(0, true);
    window->SplitList()->SetSelected(2, true);
    // Answer 0 confirms a question and answer 1 declines it.
    user->answers.enqueue(0);
    window->SDeleteButton()->click();
    // Ids are recorded in row order, and the unsaved line is recorded too, as -1. Code that walks
    // this list has to expect that value.
    EXPECT_EQ(window->DeletedItemIDs, (QList<int>{7, -1}));
    ASSERT_EQ(window->SplitList()->RowCount(), 1);
    // Running totals are worked out again after a deletion: the remaining line of -2 no longer has
    // the -1 above it.
    EXPECT_EQ(window->SplitList()->Cell(0, 3), QStringLiteral("-2.00"));

    // Cancel after a change asks; No keeps the dialog and the caller's lines.
    user->answers.enqueue(1);
    // The window has to be shown first, or isVisible would be false whether or not Cancel closed
    // it.
    window->show();
    window->OkCancelButtonsContainer1()->CancelButton()->click();
    EXPECT_EQ(user->questions.last().text, QStringLiteral("Are you sure you want to cancel?"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(lines.ids, (QList<int>{7, 8}));
    user->answers.enqueue(0);
    window->OkCancelButtonsContainer1()->CancelButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->ButtonResult, ButtonResultCancel);
}

TEST_F(SplitEditorTest, RatesOfForeignTransferLines)
{
    const int eur = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int euroAccount = givenAccount(QStringLiteral("Euro"), eur);
    Lines lines{{5, 6}, {euroAccount, food}, {money("-10"), money("-5")}, {0.75, 0}, {QString(), QString()}};
    auto window = editor(lines, Money());
    ThemedListBox *list = window->SplitList();
    ASSERT_EQ(list->ColumnCount(), 5);
    // A stored rate is shown as it is, here 0.75, even though the currency's own rate is 0.8.
    EXPECT_EQ(list->Cell(0, 4), QStringLiteral("0.75"));

    choose(window->SCategoryCombo(), QStringLiteral("Transfer:Euro"));
    window->SCategoryCombo_LostFocus();
    EXPECT_TRUE(window->RateShown());
    // A new line has no stored rate, so the currency's rate is offered as the suggestion.
    EXPECT_EQ(window->SplitRateField()->text(), QStringLiteral("0.8"));
    EXPECT_EQ(window->SplitRateText()->text(), QStringLiteral("Rate (USD/EUR):"));
    EXPECT_EQ(window->SMemoField()->width(), 367);
    window->SplitRateField()->setText(QStringLiteral("-2"));
    window->SWithdrawalField()->setText(QStringLiteral("1"));
    window->SAddButton()->click();
    EXPECT_EQ(messages(), std::string("Please enter an exchange rate greater than zero."));
    // The refused click left the category and the debit in place, so correcting the rate is enough
    // for the second click to take the line.
    window->SplitRateField()->setText(QStringLiteral("0.9"));
    window->SAddButton()->click();
    // Taking the line hides and empties the rate field, so 0.9 cannot carry over to the next line.
    EXPECT_FALSE(window->RateShown());
    EXPECT_TRUE(window->SplitRateField()->text().isEmpty());
    window->OkCancelButtonsContainer1()->OkButton()->click();
    // In order: the stored rate, 0 for the ordinary category, and the rate typed above.
    EXPECT_EQ(lines.rates, (QList<double>{0.75, 0.0, 0.9}));

    // Reminder splits carry no rates at all.
    Lines reminder{{1, 2}, {euroAccount, food}, {money("-1"), money("-1")}, {}, {QString(), QString()}};
    auto noRate = editor(reminder, Money(), true);
    EXPECT_EQ(noRate->SplitList()->ColumnCount(), 4);
    choose(noRate->SCategoryCombo(), QStringLiteral("Transfer:Euro"));
    noRate->SCategoryCombo_LostFocus();
    EXPECT_FALSE(noRate->RateShown());
    noRate->OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_TRUE(reminder.rates.isEmpty());
}

TEST_F(SplitEditorTest, EditingALineInTheLineEditor)
{
    const int eur = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int euroAccount = givenAccount(QStringLiteral("Euro"), eur);
    Lines lines{{5, 6}, {food, rent}, {money("-25"), money("-5")}, {0, 0}, {QString(), QString()}};
    auto window = editor(lines, Money());
    window->SEditButton()->click();
    EXPECT_EQ(messages(), std::string("Please select the item you want to edit from the list."));

    window->SplitList()->SetSelected(0, true);
    // The line editor runs as a modal window, so its steps are set up here before the Edit click
    // that opens it. The ASSERT leaves only this lambda, not the test.
    user->onModal = [euroAccount](QWidget *w) {
        auto *line = qobject_cast<EditSplitWindow *>(w);
        ASSERT_NE(line, nullptr);
        // The sign picks the field: -25 appears without its minus under debit, and credit stays
        // empty.
        EXPECT_EQ(line->SWithdrawalField()->text(), QStringLiteral("25.00"));
        EXPECT_TRUE(line->SDepositField()->text().isEmpty());
        EXPECT_EQ(line->SCategoryCombo()->currentText(), QStringLiteral("Food"));
        choose(line->SCategoryCombo(), QStringLiteral("Transfer:Euro"));
        line->SCategoryCombo_LostFocus();
        EXPECT_EQ(line->RateField()->text(), QStringLiteral("0.8"));
        // The spaces around the memo must survive; the list cell checked below still has them.
        line->SMemoField()->setText(QStringLiteral(" kept "));
        line->OkCancelButtonsContainer1()->OkButton()->click();
        EXPECT_EQ(line->CategoryID, euroAccount);
    };
    window->SEditButton()->click();
    ThemedListBox *list = window->SplitList();
    EXPECT_EQ(list->Cell(0, 0), QStringLiteral("Euro"));
    EXPECT_EQ(list->Cell(0, 2), QStringLiteral(" kept "));
    EXPECT_EQ(list->Cell(0, 4), QStringLiteral("0.8"));
    // The edit kept the amount, so the second running total is -25 - 5 = -30.00.
    EXPECT_EQ(list->Cell(1, 3), QStringLiteral("-30.00"));
    window->OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(lines.catIds, (QList<int>{euroAccount, rent}));
    EXPECT_EQ(lines.ids, (QList<int>{5, 6}));
    EXPECT_EQ(lines.rates, (QList<double>{0.8, 0.0}));
}

TEST_F(SplitEditorTest, TheLineEditorChecksAndReturnsItsLine)
{
    const int eur = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int euroAccount = givenAccount(QStringLiteral("Euro"), eur);
    // Builds a line editor the way a caller does: the fields are set first, because Initialize
    // fills the controls from them.
    const auto line = [&](int category, const char *amount, double rate, bool ignoreRate = false) {
        auto w = std::make_unique<EditSplitWindow>();
        w->AccountID = checking;
        w->CategoryID = category;
        w->Amount = money(amount);
        w->Rate = rate;
        w->IgnoreRate = ignoreRate;
        w->Initialize();
        return w;
    };

    auto zero = line(food, "0", 0);
    // Zero is shown as a debit of 0.00 and accepted on OK, whereas two empty amount fields are
    // refused in the cases below.
    EXPECT_EQ(zero->SWithdrawalField()->text(), QStringLiteral("0.00"));
    zero->OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(zero->ButtonResult, ButtonResultOk);
    EXPECT_EQ(zero->Amount, Money());

    auto rated = line(euroAccount, "-10", 1.2);
    EXPECT_TRUE(rated->RateShown());
    // The line's own rate of 1.2 takes precedence over the currency's 0.8.
    EXPECT_EQ(rated->RateField()->text(), QStringLiteral("1.2"));
    choose(rated->SCategoryCombo(), QStringLiteral("Food"));
    rated->SCategoryCombo_LostFocus();
    EXPECT_FALSE(rated->RateShown());
    rated->SDepositField()->setText(QStringLiteral("12.345")); // both filled: Debit wins
    rated->OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(rated->Rate, 0.0);
    // The debit field still holds the 10.00 loaded from the line, so the result is -10 and the
    // typed 12.345 is dropped.
    EXPECT_EQ(rated->Amount, money("-10"));

    auto ignored = line(euroAccount, "5", 0.5, true);
    EXPECT_FALSE(ignored->RateShown());
    EXPECT_EQ(ignored->SDepositField()->text(), QStringLiteral("5.00"));
    ignored->OkCancelButtonsContainer1()->OkButton()->click();
    // With IgnoreRate even a foreign account shows no rate, and the 0.5 passed in comes back as 0.
    EXPECT_EQ(ignored->Rate, 0.0);

    struct Case
    {
        const char *name;
        std::function<void(EditSplitWindow *)> change;
        QString message;
    };
    for (const Case &c : {Case{"own account",
                               [](EditSplitWindow *w) { choose(w->SCategoryCombo(), QStringLiteral("Transfer:Checking")); },
                               QStringLiteral("The category cannot be the same as the source account. Please choose "
                                              "another category.")},
                          Case{"no amount",
                               [](EditSplitWindow *w) {
                                   w->SWithdrawalField()->clear();
                                   w->SDepositField()->clear();
                               },
                               QStringLiteral("Please enter the split's amount.")},
                          Case{"no category",
                               [](EditSplitWindow *w) {
                                   w->SCategoryCombo()->setCurrentIndex(-1);
                                   // A text of spaces alone counts as no category.
                                   w->SCategoryCombo()->setEditText(QStringLiteral("  "));
                               },
                               QStringLiteral("Please enter a category.")}}) {
        SCOPED_TRACE(c.name);
        user->messages.clear();
        // Each case gets a fresh editor, so a change made by one cannot affect the next.
        auto w = line(food, "-3", 0);
        c.change(w.get());
        w->OkCancelButtonsContainer1()->OkButton()->click();
        EXPECT_EQ(messages(), QString(c.message).toStdString());
        EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
        // A refused OK must leave the caller's values as they were, even though the controls now
        // hold something else.
        EXPECT_EQ(w->CategoryID, food);
        EXPECT_EQ(w->Amount, money("-3"));
    }
}

// A category picked and recorded without leaving its box (a shortcut key, or
// Enter on the default button) must still decide whether the line needs a
// rate: a foreign transfer line without one would move the other account by
// the amount in the wrong currency.
TEST_F(SplitEditorTest, ACategoryChosenWithoutLeavingTheBoxStillDecidesTheRate)
{
    const int eur = givenCurrency(QStringLiteral("EUR"), 0.8);
    const int euroAccount = givenAccount(QStringLiteral("Euro"), eur);

    Lines lines;
    auto window = editor(lines, Money());
    // The lost-focus handler is left out on purpose, so the Add click itself has to notice that
    // this category needs a rate.
    choose(window->SCategoryCombo(), QStringLiteral("Transfer:Euro"));
    window->SWithdrawalField()->setText(QStringLiteral("10"));
    window->SAddButton()->click();
    EXPECT_EQ(window->SplitList()->RowCount(), 0) << "the suggested rate is shown before the line is taken";
    EXPECT_TRUE(window->RateShown());
    EXPECT_EQ(window->SplitRateField()->text(), QStringLiteral("0.8"));
    // Nothing was changed in between: with the suggested 0.8 now on view, the same click records
    // the line.
    window->SAddButton()->click();
    ASSERT_EQ(window->SplitList()->RowCount(), 1);

    // The other way: a rate field left from a foreign account does not stick
    // to an ordinary category picked after it.
    choose(window->SCategoryCombo(), QStringLiteral("Transfer:Euro"));
    window->SCategoryCombo_LostFocus();
    ASSERT_TRUE(window->RateShown());
    // No lost-focus call follows, so the rate field is still showing when Add is clicked. The line
    // must be taken at the first click and get the rate 0.
    choose(window->SCategoryCombo(), QStringLiteral("Food"));
    window->SWithdrawalField()->setText(QStringLiteral("5"));
    window->SAddButton()->click();
    ASSERT_EQ(window->SplitList()->RowCount(), 2);
    window->OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(lines.catIds, (QList<int>{euroAccount, food}));
    EXPECT_EQ(lines.rates, (QList<double>{0.8, 0.0}));

    // The line editor, recorded with Enter right after the category changed.
    EditSplitWindow line;
    line.AccountID = checking;
    line.CategoryID = food;
    line.Amount = money("-3");
    line.Initialize();
    choose(line.SCategoryCombo(), QStringLiteral("Transfer:Euro"));
    line.OkCancelButtonsContainer1()->OkButton()->click();
    // The first OK only brings up the suggested rate and keeps the editor's result at Cancel; the
    // second OK returns the line with 0.8.
    EXPECT_EQ(line.ButtonResult, ButtonResultCancel);
    EXPECT_TRUE(line.RateShown());
    line.OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(line.ButtonResult, ButtonResultOk);
    EXPECT_EQ(line.CategoryID, euroAccount);
    EXPECT_EQ(line.Rate, 0.8);

    EditSplitWindow back;
    back.AccountID = checking;
    back.CategoryID = euroAccount;
    back.Amount = money("-3");
    back.Rate = 1.2;
    back.Initialize();
    // The opposite change needs a single OK, as an ordinary category has no rate to show first;
    // the stored 1.2 is replaced by 0.
    choose(back.SCategoryCombo(), QStringLiteral("Food"));
    back.OkCancelButtonsContainer1()->OkButton()->click();
    EXPECT_EQ(back.ButtonResult, ButtonResultOk);
    EXPECT_EQ(back.CategoryID, food);
    EXPECT_EQ(back.Rate, 0.0);
}
