/*
 * Drives the investment transaction form with key presses, focus changes and button clicks, both
 * in its own window and laid over the register, then checks the texts shown, the messages raised,
 * the rows stored and the account balances. A typical test opens the form with window(), picks an
 * action, types into fields and clicks the record button. Leaving a field is what recomputes the
 * total, so the order of entries and the way a field is left matter throughout. The scripted user
 * collects messages instead of showing them, and its modal callback plays the part of the user
 * while the inline editor is open.
 */
#include "InvestmentFixture.h"

#include "core/App.h"
#include "entry/AmountField.h"
#include "investments/InvestmentRegistration.h"
#include "investments/InvestmentTransactionContainer.h"
#include "investments/InvestmentTransactionHosts.h"
#include "prefs/Preferences.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/InlineEditors.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QTimer>
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "support/ActiveWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Adds one security with a stored price of 5 to the base fixture, so that a new form has something
// to preselect and a price to fill in.
class InvestmentFormTest : public InvestmentTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first: it opens the data file that givenSecurity writes to and
        // resets the App state.
        InvestmentTest::SetUp();
        acme = givenSecurity(QStringLiteral("Acme"), QStringLiteral("ACME"), 5.0);
        Investments::RegisterInvestments();
    }

    // Takes the new-item id or a stored row's id as text. The caller owns the window, which goes
    // away with the returned pointer, so anything read from its form, such as NewItemID(), must be
    // read before that.
    std::unique_ptr<InvestmentTransactionWindow> window(const QString &itemId, int accountId)
    {
        auto host = std::make_unique<InvestmentTransactionWindow>(itemId, accountId, false, nullptr, nullptr, -1,
                                                                  false, false);
        host->show();
        // Key presses go to the application's focus widget, so the window has to be active before
        // a test types.
        TestWindows::activate(host.get());
        // The form sets its first focus 10 ms after it shows; typing starts after that.
        EXPECT_TRUE(QTest::qWaitFor([&host] { return !host->Form()->InitialFocusTimer()->isActive(); }));
        // Confirms that the delayed focus has landed on the date; if it came later, it would pull
        // the keys away from the field being typed into.
        EXPECT_TRUE(host->Form()->TransactionDate()->Date_Control1()->hasFocus());
        return host;
    }

    // Types into a field as the user does and leaves it with Tab.
    static void type(QWidget *field, const QString &text)
    {
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // Selecting the old text makes the typing replace it, such as the price 5.0000 the form
        // filled in. For a field that is not a QLineEdit the cast gives null and nothing is
        // selected here.
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->selectAll();
        // Sent to whatever holds the focus rather than to the field itself, since a composite
        // control may hand its focus to a child.
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }

    static void chooseAction(InvestmentTransactionContainer *form, int action)
    {
        // Looks the entry up by its action code, so the order of the list does not matter. No
        // field is left by this, which is why a changed action does not refresh the total until a
        // field is typed into again.
        form->ActionCombo()->setCurrentIndex(form->ActionCombo()->findData(action));
    }

    int acme = 0;
};

} // namespace

// Takes one form from Buy to Sell and back before recording. With 10 shares at 5 and a fee of 1,
// Buy adds the fee (10 × 5 + 1 = 51) and Sell takes it off (10 × 5 - 1 = 49).
TEST_F(InvestmentFormTest, BuyAndSellTotalsFollowTheKeysAndABuyWithoutTransferIsAWithdrawal)
{
    // If the form picked the first source account by itself, the check for an empty CategoryID at
    // the end would fail.
    givenAccount(QStringLiteral("Aardvark Cash")); // first in the source account list
    auto host = window(UIHelpers::NewItemId, brokerage);
    InvestmentTransactionContainer *form = host->Form();
    EXPECT_EQ(form->AccountID(), brokerage);
    EXPECT_EQ(host->windowTitle(), QStringLiteral("Add Investment Transaction"));
    EXPECT_EQ(form->ActionCombo()->currentText(), QStringLiteral("Buy"));
    EXPECT_EQ(form->InvestmentCombo()->currentText(), QStringLiteral("Acme"));
    // Filled in from the price stored with the security, shown with four decimals.
    EXPECT_EQ(form->PriceField()->text(), QStringLiteral("5.0000"));
    // Hidden because the form is opened for the very account it belongs to. A row opened from the
    // other account's register shows the popup, as EntryRulesAndAStoredTransferReopen checks.
    EXPECT_TRUE(form->AccountPopup()->isHidden());
    EXPECT_EQ(host->height(), InvestmentTransactionContainer::kDesignHeight - 45);

    type(form->QuantityField(), QStringLiteral("10"));
    EXPECT_EQ(QApplication::focusWidget(), form->PriceField());
    type(form->PriceField(), QStringLiteral("5"));
    EXPECT_EQ(QApplication::focusWidget(), form->FeeField());
    type(form->FeeField(), QStringLiteral("1"));
    EXPECT_EQ(form->QuantityField()->text(), QStringLiteral("10.0000"));
    EXPECT_EQ(form->TotalField()->text(), QStringLiteral("51.0000"));

    chooseAction(form, InvestmentMath::Sell);
    EXPECT_EQ(form->TotalField()->text(), QStringLiteral("51.0000")); // a new action alone computes nothing
    // The same fee typed again changes no entry, but leaving the field recomputes the total for
    // the new action.
    type(form->FeeField(), QStringLiteral("1"));
    EXPECT_EQ(form->TotalField()->text(), QStringLiteral("49.0000"));

    chooseAction(form, InvestmentMath::Buy);
    // Needed to bring the total back from 49 to 51 before recording, as choosing Buy does not do
    // it.
    type(form->FeeField(), QStringLiteral("1"));
    form->RecordButtonsContainer1()->RecordButton()->click();
    EXPECT_EQ(host->ButtonResult, int(ButtonResultOk));
    const int id = form->NewItemID();
    EXPECT_EQ(App::LastAddedTransactionID, id);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Withdrawal"), id).toDouble(), 51.0);
    // The unused side is stored as NULL rather than 0, and so is the transfer account, which is
    // kept in CategoryID.
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("Deposit"), id).isNull());
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("CategoryID"), id).isNull());
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentID"), id).toInt(), acme);
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("AccountID"), id).toInt(), brokerage);
}

// The quantity typed under Buy and the price filled in from the security must not count once the
// action is Dividend. The total is 20 - 1 = 19; with the shares it would also contain 10 × 5.
TEST_F(InvestmentFormTest, SwitchingToDividendDropsTheSharesFromTotalAndRow)
{
    auto host = window(UIHelpers::NewItemId, brokerage);
    InvestmentTransactionContainer *form = host->Form();
    type(form->QuantityField(), QStringLiteral("10"));
    chooseAction(form, InvestmentMath::Dividend);
    EXPECT_FALSE(form->QuantityField()->isEnabled());
    EXPECT_FALSE(form->QuantityLabel()->isEnabled());
    EXPECT_TRUE(form->DividendField()->isEnabled());
    type(form->DividendField(), QStringLiteral("20"));
    type(form->FeeField(), QStringLiteral("1"));
    EXPECT_EQ(form->TotalField()->text(), QStringLiteral("19.0000"));
    form->RecordButtonsContainer1()->RecordButton()->click();
    const int id = form->NewItemID();
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentQuantity"), id).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("InvestmentPrice"), id).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Deposit"), id).toDouble(), 19.0);
}

// A transfer account chosen under Buy stays in the greyed-out combo after the
// action becomes Reinvest Dividend; it must not be stored, nor its currency's
// rate asked for. The dividend's cash left over stays in the brokerage.
TEST_F(InvestmentFormTest, ReinvestDividendStoresNoTransferChosenUnderAnotherAction)
{
    // The other currency matters: it is what makes the form show the rate field for this transfer.
    const int euro = givenCurrency(QStringLiteral("EUR"), 0.5);
    const int savings = givenAccount(QStringLiteral("Euro Savings"), 0, euro);
    // Taken before recording, so the checks at the end measure just what this one transaction adds
    // to the balances.
    const Money checkingBefore = db->GetAccountBalance(checking, false);
    const Money brokerageBefore = db->GetAccountBalance(brokerage, false);

    auto host = window(UIHelpers::NewItemId, brokerage);
    InvestmentTransactionContainer *form = host->Form();
    form->TransferCombo()->setCurrentIndex(form->TransferCombo()->findData(savings));
    ASSERT_TRUE(form->RateShown());
    // An unusable rate acts as a tripwire: if recording still looked at the rate of the disabled
    // transfer, a message would appear and the check for no messages would fail.
    form->RateField()->setText(QStringLiteral("nonsense"));
    chooseAction(form, InvestmentMath::ReinvestDividend);
    EXPECT_FALSE(form->TransferCombo()->isEnabled());
    // The combo keeps its old choice although it is disabled, so recording has to go by the action
    // and not by what the combo holds.
    EXPECT_EQ(form->TransferCombo()->currentData().toInt(), savings);
    type(form->DividendField(), QStringLiteral("100"));
    type(form->QuantityField(), QStringLiteral("4"));
    type(form->PriceField(), QStringLiteral("24"));
    type(form->FeeField(), QStringLiteral("1"));
    // 100 of dividend less 4 × 24 for the shares and 1 for the fee leaves 3.
    EXPECT_EQ(form->TotalField()->text(), QStringLiteral("3.0000"));
    form->RecordButtonsContainer1()->RecordButton()->click();
    EXPECT_TRUE(user->messages.isEmpty()) << qPrintable(user->messages.value(0).text);
    const int id = form->NewItemID();
    // Stops the test here if nothing was stored; the NULL checks below would otherwise pass for a
    // row that does not exist.
    ASSERT_GT(id, 0);

    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("CategoryID"), id).isNull());
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("Rate"), id).isNull());
    EXPECT_TRUE(column(QStringLiteral("Transactions"), QStringLiteral("Deposit"), id).isNull());
    // The 3 is stored as a withdrawal, yet the brokerage balance below rises by 3. For this action
    // the column alone does not tell which way the cash moves.
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Withdrawal"), id).toDouble(), 3.0);
    EXPECT_EQ(db->GetAccountBalance(savings, false), Money());
    EXPECT_EQ(db->GetAccountBalance(checking, false), checkingBefore);
    EXPECT_EQ(db->GetAccountBalance(brokerage, false), brokerageBefore + Money::fromDouble(3));
}

// Shares times price beyond the amounts the program holds: the form says so,
// shows no total, and recording stores nothing.
TEST_F(InvestmentFormTest, ATotalBeyondTheAmountRangeIsRefused)
{
    auto host = window(UIHelpers::NewItemId, brokerage);
    InvestmentTransactionContainer *form = host->Form();
    // Leaving this field computes 1,000,000,000 × 5, which raises no message; the one expected
    // below comes from leaving the price, when the product reaches 10 to the power of 18.
    type(form->QuantityField(), QStringLiteral("1000000000"));
    type(form->PriceField(), QStringLiteral("1000000000"));
    ASSERT_EQ(user->messages.size(), 1);
    const QString tooLarge = user->messages[0].text;
    EXPECT_TRUE(tooLarge.contains(QStringLiteral("too large"))) << qPrintable(tooLarge);
    EXPECT_TRUE(form->TotalField()->text().isEmpty());

    // Puts a total in by hand, so recording cannot be stopped merely for an empty total and has to
    // find the range problem itself.
    form->TotalField()->setText(QStringLiteral("5"));
    // Counts from here, so the message already raised while typing is not taken for the one
    // recording must give.
    const qsizetype before = user->messages.size();
    form->RecordButtonsContainer1()->RecordButton()->click();
    ASSERT_EQ(user->messages.size(), before + 1);
    EXPECT_EQ(user->messages.last().text, tooLarge);
    // The focus returns to the shares and the window stays open, so the user can correct the entry
    // instead of losing it.
    EXPECT_EQ(QApplication::focusWidget(), form->QuantityField());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 0);
    EXPECT_TRUE(host->isVisible());
}

// First a Sell without a number of shares, which is refused, then a stored Buy paid from a euro
// account, which has to survive being opened and recorded unchanged. The inner block destroys the
// first window before the second one opens.
TEST_F(InvestmentFormTest, EntryRulesAndAStoredTransferReopen)
{
    {
        auto host = window(UIHelpers::NewItemId, brokerage);
        chooseAction(host->Form(), InvestmentMath::Sell);
        host->Form()->QuantityField()->clear();
        host->Form()->RecordButtonsContainer1()->RecordButton()->click();
        ASSERT_EQ(user->messages.size(), 1);
        EXPECT_EQ(user->messages.first().text, QStringLiteral("Please enter the number of shares."));
        EXPECT_EQ(QApplication::focusWidget(), host->Form()->QuantityField());
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Transactions")).toInt(), 0);
    }
    const int euro = givenCurrency(QStringLiteral("EUR"), 0.5);
    const int savings = givenAccount(QStringLiteral("Euro Savings"), 0, euro);
    // A Buy paid from another account has that account's id in CategoryID and its amount, 4 × 25 =
    // 100, in Deposit. A Buy without a transfer has its amount in Withdrawal instead.
    const int id = givenInvestmentTransaction({brokerage, acme, InvestmentMath::Buy, 4, 25, {}, {}, {}, 100, savings});
    exec(QStringLiteral("UPDATE Transactions SET Rate = 0.5 WHERE ID = ?"), {id});
    // Opened from the euro account's register: the form still belongs to the brokerage.
    App::CurrentAccountID = savings;
    auto host = window(QString::number(id), savings);
    InvestmentTransactionContainer *form = host->Form();
    // The account comes from the stored row, not from the id passed to the window. Taking the
    // latter would move the transaction to the savings account when it is recorded.
    EXPECT_EQ(form->AccountID(), brokerage);
    EXPECT_FALSE(form->AccountPopup()->isHidden());
    EXPECT_TRUE(form->RateShown());
    EXPECT_EQ(form->RateField()->text(), QStringLiteral("0.5"));
    // The total is the stored 100; the rate of 0.5 shown beside it is not applied to it.
    EXPECT_EQ(form->TotalField()->text(), QStringLiteral("100.0000"));
    EXPECT_EQ(form->TransferCombo()->currentText(), QStringLiteral("Euro Savings"));
    // Nothing was edited, so account, amount and rate must come back exactly as they were stored.
    form->RecordButtonsContainer1()->RecordButton()->click();
    EXPECT_EQ(column(QStringLiteral("Transactions"), QStringLiteral("AccountID"), id).toInt(), brokerage);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Deposit"), id).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(column(QStringLiteral("Transactions"), QStringLiteral("Rate"), id).toDouble(), 0.5);
}

// Opens a new transaction inside the register and checks it from within the modal call: where the
// fields lie, which headings the list shows and where Tab goes. Cancelling then has to put the
// headings back.
TEST_F(InvestmentFormTest, InlineFormLiesOverTheRegisterColumnsAndTabsAlongThem)
{
    QWidget mainWindow;
    mainWindow.resize(1000, 340);
    // Owned by mainWindow, which is declared first on the stack and deletes the list when the test
    // ends.
    auto *list = new ThemedListBox(&mainWindow);
    list->setGeometry(0, 0, 1000, 300);
    list->SetColumnCount(10);
    list->SetHasHeading(true);
    list->SetDefaultRowHeight(20);
    // Without a minimum the columns keep exactly the 90 pixels set below, on which the expected
    // field positions are based.
    list->horizontalHeader()->setMinimumSectionSize(0);
    const QStringList headings = {QStringLiteral("Date"), QStringLiteral("Number"), QStringLiteral("Payee"),
                                  QStringLiteral("Debit"), QStringLiteral("Credit"), QStringLiteral("Category"),
                                  QStringLiteral("Memo"), QStringLiteral("Balance"), QStringLiteral("C"),
                                  QStringLiteral("Cleared Balance")};
    for (int c = 0; c < 10; ++c) {
        list->SetHeading(c, headings.at(c));
        list->setColumnWidth(c, 90);
    }
    for (int i = 0; i < 5; ++i)
        list->AddRow({QString::number(i)});
    mainWindow.show();
    QApplication::processEvents();

    UIHelpers::OpenItemArgs args;
    args.accountId = brokerage;
    args.list = list;
    args.parentWindow = &mainWindow;
    // Tells whether the callback ran at all. If it did not, none of the checks inside it would be
    // made and the test could pass for nothing.
    bool played = false;
    // Runs while OpenItemWindow below is still waiting for the editor, so the local variables
    // captured by reference are alive. It has to end by closing the editor, which the click on
    // Cancel does.
    user->onModal = [&](QWidget *window) {
        played = true;
        auto *editor = qobject_cast<InlineInvestmentTransactionWindow *>(window);
        ASSERT_NE(editor, nullptr);
        InvestmentTransactionContainer *form = editor->Form();
        // As a child of the viewport the editor shares its coordinates with the rows, while
        // GetParent() still names the main window as the one it belongs to.
        EXPECT_EQ(editor->parentWidget(), list->viewport());
        EXPECT_EQ(editor->GetParent(), &mainWindow);
        EXPECT_TRUE(UIHelpers::CheckInlineWindows(&mainWindow));
        // While the editor is open the register's headings name the investment fields: Debit reads
        // Dividend, Credit reads Quantity and Balance reads Total.
        EXPECT_EQ(list->Model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Dividend"));
        EXPECT_EQ(list->Model()->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Quantity"));
        EXPECT_EQ(list->Model()->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Total"));
        // Columns count from 0 and are 90 wide, with an inset of 2: the dividend in column 3
        // starts at 272 and the quantity in column 4 at 362.
        EXPECT_EQ(form->DividendField()->x(), 2 + 3 * 90);
        EXPECT_EQ(form->QuantityField()->x(), 2 + 4 * 90);
        // The price shares the dividend's column on a lower line, so the form takes more than one
        // line of the register.
        EXPECT_EQ(form->PriceField()->x(), form->DividendField()->x());
        EXPECT_GT(form->PriceField()->y(), form->DividendField()->y());
        EXPECT_EQ(form->TabIndex(form->TransferCombo()), 5);
        EXPECT_TRUE(form->DateLabel()->isHidden());

        editor->show();
        // The editor is a child widget and not a window of its own, so the main window is the one
        // to activate.
        TestWindows::activate(&mainWindow);
        QApplication::processEvents();
        form->TransactionDate()->SetDateControlFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        // An editable combo may keep the focus itself or give it to its line edit; either counts
        // as having reached the action.
        EXPECT_TRUE(focused == form->ActionCombo() || form->ActionCombo()->isAncestorOf(focused));
        // Past the security, the disabled dividend is skipped: quantity, then
        // the price under the dividend column.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form->QuantityField());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), form->PriceField());
        // Shift+Tab reaches a widget as Backtab with the Shift modifier, so both are sent.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), form->QuantityField());
        // The last of the five rows, counted from 0.
        EXPECT_EQ(list->ListIndex(), 4);
        form->RecordButtonsContainer1()->CancelButton()->click();
    };
    EXPECT_EQ(UIHelpers::OpenItemWindow(UIHelpers::NewItemId, ItemKindTransaction, args), int(ButtonResultCancel));
    EXPECT_TRUE(played);
    EXPECT_FALSE(InlineEditorWindow::AnyOpen());
    // The register's own heading is back once the editor has closed, here after a cancel.
    EXPECT_EQ(list->Model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Debit"));
}

// Return in a number field records what leaving that field shows: the total
// follows the entries just typed, and a Buy whose shares and price give the
// total does not ask for it.
TEST_F(InvestmentFormTest, ReturnInANumberFieldRecordsTheTotalThatLeavingItShows)
{
    enum Field { Dividend, Quantity, Price, Fee };
    // Each case tabs through some fields and presses Return in the last one. The expected amounts
    // are 120 - 2 × 50 = 20 for the reinvested dividends, 10 × 50 = 500 for the new Buy, 30 - 2 =
    // 28 for the dividend and 12 × 50 = 600 for the edited Buy, where the total stored before was
    // 500.
    const struct
    {
        const char *name;
        int action;
        bool storedBuy; // edits a Buy of 10 shares at 50 (500) instead of adding
        QList<QPair<Field, QString>> tabbed;
        QPair<Field, QString> returned;
        double withdrawal;
        double deposit;
    } cases[] = {
        {"reinvest, Return in price", InvestmentMath::ReinvestDividend, false,
         {{Dividend, QStringLiteral("120")}, {Quantity, QStringLiteral("2")}},
         {Price, QStringLiteral("50")}, 20, 0},
        {"reinvest, Return in quantity", InvestmentMath::ReinvestDividend, false,
         {{Dividend, QStringLiteral("120")}, {Price, QStringLiteral("50")}},
         {Quantity, QStringLiteral("2")}, 20, 0},
        {"reinvest, Return in dividend", InvestmentMath::ReinvestDividend, false,
         {{Quantity, QStringLiteral("2")}, {Price, QStringLiteral("50")}},
         {Dividend, QStringLiteral("120")}, 20, 0},
        {"new buy, Return in quantity", InvestmentMath::Buy, false, {{Price, QStringLiteral("50")}},
         {Quantity, QStringLiteral("10")}, 500, 0},
        {"dividend, Return in fee", InvestmentMath::Dividend, false, {{Dividend, QStringLiteral("30")}},
         {Fee, QStringLiteral("2")}, 0, 28},
        {"stored buy, 12 shares, Return in quantity", InvestmentMath::Buy, true, {}, {Quantity, QStringLiteral("12")},
         600, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The cases share one data file, so rows and messages left by the case before are cleared
        // first.
        exec(QStringLiteral("DELETE FROM Transactions"));
        user->messages.clear();
        const int stored = k.storedBuy ? givenInvestmentTransaction({brokerage, acme, InvestmentMath::Buy, 10, 50, {},
                                                                     {}, 500, {}, {}})
                                       : -1;
        // Read after the stored Buy has been inserted, so the difference at the end covers the
        // recording alone.
        const Money before = db->GetAccountBalance(brokerage, false);
        auto host = window(k.storedBuy ? QString::number(stored) : UIHelpers::NewItemId, brokerage);
        InvestmentTransactionContainer *form = host->Form();
        const auto field = [form](Field f) -> QLineEdit * {
            switch (f) {
            case Dividend:
                return form->DividendField();
            case Quantity:
                return form->QuantityField();
            case Price:
                return form->PriceField();
            case Fee:
                // Fee leaves the switch and meets the return below it, so the lambda returns a
                // field on every path.
                break;
            }
            return form->FeeField();
        };
        // A stored Buy brings its own action from the row and is left as opened.
        if (!k.storedBuy)
            chooseAction(form, k.action);
        for (const auto &[f, text] : k.tabbed)
            type(field(f), text);
        QLineEdit *last = field(k.returned.first);
        last->setFocus(Qt::TabFocusReason);
        last->selectAll();
        QTest::keyClicks(last, k.returned.second);
        // Sent while the field still has the focus. No Tab came before it, so Return itself has to
        // bring the total up to date before recording.
        QTest::keyClick(last, Qt::Key_Return);

        EXPECT_TRUE(user->messages.isEmpty()) << qPrintable(user->messages.value(0).text);
        EXPECT_EQ(host->ButtonResult, int(ButtonResultOk));
        // An edited row keeps its id; NewItemID() is asked just for an added one.
        const int id = k.storedBuy ? stored : form->NewItemID();
        ASSERT_GT(id, 0);
        const QVariant withdrawal = column(QStringLiteral("Transactions"), QStringLiteral("Withdrawal"), id);
        const QVariant deposit = column(QStringLiteral("Transactions"), QStringLiteral("Deposit"), id);
        EXPECT_DOUBLE_EQ(withdrawal.toDouble(), k.withdrawal);
        EXPECT_DOUBLE_EQ(deposit.toDouble(), k.deposit);
        // The dividend's cash left over after the shares stays in the account:
        // 20, not the 120 a total of the dividend alone would put there.
        if (k.action == InvestmentMath::ReinvestDividend) {
            EXPECT_EQ(db->GetAccountBalance(brokerage, false) - before, Money::fromDouble(20));
        }
    }
}

// Names longer than their fields show their beginning once the field is left,
// typed and completed or filled by the form, and every drop-down list is as
// wide as its longest entry.
TEST_F(InvestmentFormTest, LongNamesShowTheirBeginningOnceLeftAndListsShowTheirEntriesWhole)
{
    // Cursor position 0 stands for a visible beginning: a line edit scrolls to keep its cursor in
    // view, so a cursor left at the end of a long name would hide the start.
    const QString security = QStringLiteral("Hausverwaltung Meier Immobilienfonds Europa Ausschuettend");
    givenSecurity(security, QStringLiteral("HVM"), 10.0);
    const int transfer = givenAccount(QStringLiteral("Grundstuecksverwaltung Meier Treuhand Sammelkonto"));
    auto host = window(UIHelpers::NewItemId, brokerage);
    InvestmentTransactionContainer *form = host->Form();

    // Does for a combo what type() does for a line edit. type() would not select the old text
    // here, as a QComboBox is not a QLineEdit.
    const auto typeAndLeave = [](QComboBox *combo, const QString &text) {
        combo->setFocus(Qt::TabFocusReason);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    };
    typeAndLeave(form->ActionCombo(), QStringLiteral("Rei")); // completed to Reinvest Dividend
    EXPECT_EQ(form->ActionCombo()->currentText(), QStringLiteral("Reinvest Dividend"));
    EXPECT_EQ(form->ActionCombo()->lineEdit()->cursorPosition(), 0);
    typeAndLeave(form->InvestmentCombo(), QStringLiteral("Hausv"));
    EXPECT_EQ(form->InvestmentCombo()->currentText(), security);
    EXPECT_EQ(form->InvestmentCombo()->lineEdit()->cursorPosition(), 0);
    // With the whole name typed there is nothing left to complete, so the cursor has to return to
    // the start without the help of a completion.
    typeAndLeave(form->InvestmentCombo(), security); // typed whole
    EXPECT_EQ(form->InvestmentCombo()->lineEdit()->cursorPosition(), 0);
    // The combo does not have the focus here, so the cursor must be at the start without the field
    // ever being left.
    form->TransferCombo()->setCurrentIndex(form->TransferCombo()->findData(transfer)); // filled by code
    EXPECT_EQ(form->TransferCombo()->lineEdit()->cursorPosition(), 0);
    type(form->MemoField(), security + QStringLiteral(" Ausschuettung viertes Quartal"));
    EXPECT_EQ(form->MemoField()->cursorPosition(), 0);

    // Once for each of the three lists, with its current text in the trace to tell which one
    // failed.
    for (QComboBox *combo : {form->ActionCombo(), form->InvestmentCombo(), form->TransferCombo()}) {
        SCOPED_TRACE(combo->currentText().toStdString());
        combo->showPopup();
        // Lets the popup be laid out, so the widths compared below are those actually shown.
        QApplication::processEvents();
        const QWidget *list = combo->view()->parentWidget();
        EXPECT_TRUE(list->isVisible());
        // The size hint is the width the column's entries ask for; a narrower viewport would cut
        // off the longest of them.
        EXPECT_GE(combo->view()->viewport()->width(), combo->view()->sizeHintForColumn(0));
        // Closed before the next round, so just one popup is open at a time.
        combo->hidePopup();
        QApplication::processEvents();
    }
}
