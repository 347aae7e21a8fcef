/*
 * Drives the account form against the fixture's database and checks the stored row, the texts
 * shown to the user and the result the window reports. A typical test opens a window for an id, or
 * for -1 to add an account, sets the fields directly, clicks a button and reads the row back.
 * Messages, questions and errors collect on the fixture's user object, and answers have to be
 * queued before the click that asks for them. The Direct Connect set-up is a registered callback
 * that outlives a single window, so it is reset after each test.
 */
#include "EditorFixture.h"

#include "editors/AccountWindow.h"
#include "editors/AccountAmountField.h"
#include "editors/DirectConnectSetup.h"
#include "store/SecretProtection.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/LabelledControls.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

// The values serve twice: as row positions in the type popup and as the numbers stored in the Type
// column. Reordering the popup would therefore break both chooseType and the checks on the stored
// row.
enum { Bank = 0, CreditCard = 1, Cash = 2, Loan = 3, OtherAsset = 4, OtherLiability = 5, Investment = 6 };

class AccountWindowTest : public EditorTest
{
protected:
    // The set-up callback is registered through a static function, so without this reset the one
    // from an earlier test would still answer in a later test that expects none.
    void TearDown() override
    {
        DirectConnectSetup::Register(nullptr);
        EditorTest::TearDown();
    }

    // Hands the window to the caller, which keeps it alive after a click so that ButtonResult and
    // the fields can still be read.
    std::unique_ptr<AccountWindow> open(int id)
    {
        auto window = std::make_unique<AccountWindow>(id);
        window->EnsureOpen();
        return window;
    }

    // Works only because each type's number equals its row in the popup, as the enum above has it.
    static void chooseType(AccountWindow &w, int type) { w.TypePopup->setCurrentIndex(type); }
    // click() runs the whole record step before it returns, so the result and the row can be
    // checked on the next line.
    static void record(AccountWindow &w) { w.RecordButtonsContainer1->RecordButton()->click(); }
    static void addMore(AccountWindow &w) { w.RecordButtonsContainer1->AddMoreButton()->click(); }

    // Categories share the Accounts table under Type 10 and are filtered out, otherwise a newer
    // category could be returned as the account. With no accounts MAX gives NULL, which toInt()
    // turns into 0.
    int lastAccount() { return scalar(QStringLiteral("SELECT MAX(ID) FROM Accounts WHERE Type <> 10")).toInt(); }

    // A new account recorded through the form.
    int recordNew(const QString &name, int type, const QString &balance = {}, const QString &interest = {})
    {
        auto w = open(-1);
        w->NameField->setText(name);
        chooseType(*w, type);
        w->InitialBalanceField->setText(balance);
        // The interest is filled in even for types that hide the field, which lets a test show
        // that such a value is ignored.
        w->InterestField->setText(interest);
        record(*w);
        // ASSERT_EQ cannot be used in a function that returns a value. After a refusal the id
        // returned below therefore belongs to an earlier account, and the name printed here tells
        // which call failed.
        EXPECT_EQ(w->ButtonResult, ButtonResultOk) << name.toStdString();
        return lastAccount();
    }

    // Makes the set-up answer at once with the given settings, whatever the window passes in. They
    // are captured by value, so a temporary can be handed over, and a filled optional counts as a
    // confirmed set-up.
    void givenSetUp(const DirectConnectSettings &settings)
    {
        DirectConnectSetup::Register([settings](QWidget *, int, const DirectConnectSettings &) {
            return std::optional<DirectConnectSettings>(settings);
        });
    }
};

QString labelText(const ColonLabel *label)
{
    return label->text();
}

} // namespace

// Fills in nothing but the name, so every other value read back is a default of the form or of the
// write.
TEST_F(AccountWindowTest, NewAccountOpensAsBankInTheBaseCurrencyAndStoresDefaults)
{
    auto w = open(-1);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Add Account"));
    EXPECT_EQ(w->TypePopup->count(), 7);
    EXPECT_EQ(w->TypePopup->currentText(), QStringLiteral("Bank"));
    EXPECT_EQ(w->CurrencyPopup->currentData().toInt(), baseCurrencyId());
    // isHidden() reports the widget's own state, while isVisible() would also depend on the window
    // being on screen.
    EXPECT_TRUE(w->AccountClosedCheck->isHidden());
    EXPECT_TRUE(w->InterestField->isHidden());
    EXPECT_EQ(w->height(), AccountWindow::kHeightWithoutInterest);
    EXPECT_TRUE(w->InitialBalanceField->text().isEmpty());

    // The spaces around the name show that it is trimmed before it is stored.
    w->NameField->setText(QStringLiteral("  Checking  "));
    record(*w);
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    const int id = static_cast<int>(db->LastRowId());
    EXPECT_EQ(column(id, QStringLiteral("Name")).toString(), QStringLiteral("Checking"));
    EXPECT_EQ(column(id, QStringLiteral("Type")).toInt(), Bank);
    EXPECT_EQ(column(id, QStringLiteral("InitialBalance")).toDouble(), 0.0);
    EXPECT_EQ(column(id, QStringLiteral("Interest")).toDouble(), 0.0);
    EXPECT_EQ(column(id, QStringLiteral("IncludeInCashFlow")).toInt(), 1);
    // A new account leaves Closed as NULL, not 0.
    EXPECT_TRUE(column(id, QStringLiteral("Closed")).isNull());
    EXPECT_EQ(column(id, QStringLiteral("CurrencyID")).toInt(), baseCurrencyId());
    // Emptied text fields are stored as empty texts, not NULL.
    EXPECT_EQ(column(id, QStringLiteral("LastFourDigits")).toString(), QString());
    // toString() gives an empty text for NULL as well, so only isNull() can tell the two apart.
    EXPECT_FALSE(column(id, QStringLiteral("LastFourDigits")).isNull());
    EXPECT_FALSE(column(id, QStringLiteral("OfxUser")).isNull());
    EXPECT_TRUE(column(id, QStringLiteral("OfxLastDate")).isNull());
    EXPECT_TRUE(column(id, QStringLiteral("ParentCategoryID")).isNull());
}

// The typed amounts are positive for liabilities; the sign is added when the row is written, and
// each case lists the typed texts beside the expected numbers.
TEST_F(AccountWindowTest, NewAccountsStoreSignedBalancesInterestAndCashFlowByType)
{
    const struct
    {
        int type;
        const char *balance;
        const char *interest;
        // Liabilities are stored negated. A loan also adds its interest, so 10000 and 1500 give
        // -(10000 + 1500) = -11500, while the 18.5 of a card is a rate and leaves 500 at -500.
        // Assets keep the sign that was typed, as -75.25 does.
        double storedBalance;
        // Interest is kept for the card and the loan only; the 3 typed for the bank account is
        // dropped just like the 9 of the other liability.
        double storedInterest;
        // Of the seven types only Bank and Cash are included in the cash flow.
        bool cashFlow;
    } cases[] = {
        {CreditCard, "500", "18.5", -500.0, 18.5, false},
        {Loan, "10000", "1500", -11500.0, 1500.0, false},
        {OtherLiability, "250", "9", -250.0, 0.0, false}, // the hidden interest field is ignored
        {Bank, "-75.25", "3", -75.25, 0.0, true},
        {Cash, "20", "", 20.0, 0.0, true},
        {OtherAsset, "1000", "", 1000.0, 0.0, false},
        {Investment, "0.1234", "", 0.1234, 0.0, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        // The counter keeps the names apart. All these accounts have an empty number, so a
        // repeated name would be refused as already used.
        const int id = recordNew(QStringLiteral("Account %1").arg(++n), c.type, QString::fromLatin1(c.balance),
                                 QString::fromLatin1(c.interest));
        SCOPED_TRACE(c.type);
        EXPECT_EQ(column(id, QStringLiteral("Type")).toInt(), c.type);
        EXPECT_DOUBLE_EQ(column(id, QStringLiteral("InitialBalance")).toDouble(), c.storedBalance);
        EXPECT_DOUBLE_EQ(column(id, QStringLiteral("Interest")).toDouble(), c.storedInterest);
        EXPECT_EQ(column(id, QStringLiteral("IncludeInCashFlow")).toBool(), c.cashFlow);
    }
}

// Checks that loading reverses the signing and adding done on write, so that opening and recording
// again does not shift the amounts.
TEST_F(AccountWindowTest, ReopenedLiabilitiesShowWhatTheUserTyped)
{
    const int card = recordNew(QStringLiteral("Visa"), CreditCard, QStringLiteral("500"), QStringLiteral("18.5"));
    const int loan = recordNew(QStringLiteral("Car"), Loan, QStringLiteral("10000"), QStringLiteral("1500"));

    auto w = open(card);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Edit Account"));
    EXPECT_EQ(w->TypePopup->currentText(), QStringLiteral("Credit Card"));
    EXPECT_EQ(w->InitialBalanceField->text(), QStringLiteral("500.00"));
    // A card's rate comes back as typed, without being padded to two decimals like the loan's
    // 1500.00 below.
    EXPECT_EQ(w->InterestField->text(), QStringLiteral("18.5"));
    EXPECT_FALSE(w->AccountClosedCheck->isHidden());

    auto l = open(loan);
    // The row holds -11500 and an interest of 1500, so the principal shown is 11500 - 1500 =
    // 10000.
    EXPECT_EQ(l->InitialBalanceField->text(), QStringLiteral("10000.00"));
    EXPECT_EQ(l->InterestField->text(), QStringLiteral("1500.00"));
    EXPECT_EQ(l->height(), AccountWindow::kHeightWithInterest);

    // Only the principal is compared: a new interest asks nothing.
    l->InterestField->setText(QStringLiteral("2000"));
    record(*l);
    EXPECT_TRUE(user->questions.isEmpty());
    // The new interest still changes the stored balance: -(10000 + 2000) = -12000.
    EXPECT_DOUBLE_EQ(column(loan, QStringLiteral("InitialBalance")).toDouble(), -12000.0);
}

// One window runs through all steps, so each expectation depends on the type chosen before it. The
// order puts Loan next to CreditCard and several types without interest in a row, which would
// expose a height that is added or removed twice.
TEST_F(AccountWindowTest, FormFollowsTheTypeWithoutGrowingTwice)
{
    auto w = open(-1);
    w->RoutingNumberField->setText(QStringLiteral("021000021"));
    const struct
    {
        int type;
        // The interest row accounts for 407 - 373 = 34 pixels. Going from Loan to CreditCard has
        // to stay at 407 and not reach 441.
        int height;
        const char *balanceLabel;
        // Types without interest leave the hidden label as it was. Bank shows "Interest Rate:"
        // here only because CreditCard came earlier, and OtherAsset keeps the loan's text.
        const char *interestLabel;
        // The routing number is disabled for the three liabilities and enabled for the other types
        // in the table.
        bool routingEnabled;
    } steps[] = {
        {Loan, 407, "Loan Principal:", "Interest/Extra Charges:", false},
        {CreditCard, 407, "Initial Balance Owed:", "Interest Rate:", false},
        {OtherLiability, 373, "Initial Balance Owed:", "Interest Rate:", false},
        {Bank, 373, "Initial Balance:", "Interest Rate:", true},
        {Cash, 373, "Initial Balance:", "Interest Rate:", true},
        {Investment, 373, "Initial Balance:", "Interest Rate:", true},
        {Loan, 407, "Loan Principal:", "Interest/Extra Charges:", false},
        {OtherAsset, 373, "Initial Balance:", "Interest/Extra Charges:", true},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.type);
        chooseType(*w, s.type);
        EXPECT_EQ(w->height(), s.height);
        EXPECT_EQ(labelText(w->InitialBalanceLabel), QString::fromLatin1(s.balanceLabel));
        EXPECT_EQ(labelText(w->InterestLabel), QString::fromLatin1(s.interestLabel));
        EXPECT_EQ(w->RoutingNumberField->isEnabled(), s.routingEnabled);
        EXPECT_EQ(w->InterestField->isHidden(), s.height == 373);
        // Disabling the field must not clear it, so a number typed earlier survives a detour
        // through a liability type.
        EXPECT_EQ(w->RoutingNumberField->text(), QStringLiteral("021000021"));
    }
    // The bottom row follows the bottom edge.
    EXPECT_EQ(w->height() - w->NotesField->y(), 163);
}

// Calls the handlers directly, so no real focus change is needed.
TEST_F(AccountWindowTest, AmountsAreReformattedWhenTheFieldLosesTheFocus)
{
    auto w = open(-1);
    const struct
    {
        const char *typed;
        // An empty field stays empty and does not become 0.00. The value 0.125 lies exactly
        // halfway between two cents and goes up to 0.13, where rounding to the even digit would
        // give 0.12.
        const char *shown;
    } balances[] = {{"1234.5", "1234.50"}, {"-75", "-75.00"}, {"", ""}, {"0.125", "0.13"}};
    for (const auto &b : balances) {
        w->InitialBalanceField->setText(QString::fromLatin1(b.typed));
        w->InitialBalanceField_LostFocus();
        EXPECT_EQ(w->InitialBalanceField->text(), QString::fromLatin1(b.shown)) << b.typed;
    }
    chooseType(*w, Loan);
    w->InterestField->setText(QStringLiteral("250"));
    w->InterestField_LostFocus();
    EXPECT_EQ(w->InterestField->text(), QStringLiteral("250.00"));
    // The same field holds a rate for a card, so 18.9 is not turned into 18.90 as a loan's charge
    // would be.
    chooseType(*w, CreditCard);
    w->InterestField->setText(QStringLiteral("18.9"));
    w->InterestField_LostFocus();
    EXPECT_EQ(w->InterestField->text(), QStringLiteral("18.9"));
}

// Typing and pasting pass through the field's own input check here, whereas most other tests set
// the text directly.
TEST_F(AccountWindowTest, AmountFieldsRefuseTextOutsideTheMaskButRescueGroupedNumbers)
{
    // Makes the comma the group separator for the paste below. The default locale belongs to the
    // whole process, so it is put back at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto w = open(-1);
    w->show();
    w->InitialBalanceField->setFocus();
    // The letter is refused on its own; the sign and digits before it stay.
    QTest::keyClicks(w->InitialBalanceField, QStringLiteral("-12a"));
    EXPECT_EQ(w->InitialBalanceField->text(), QStringLiteral("-12"));

    // Starts from an empty field, because a paste is judged together with the text already there.
    w->InitialBalanceField->clear();
    QApplication::clipboard()->setText(QStringLiteral("1,234.56"));
    w->InitialBalanceField->paste();
    EXPECT_EQ(w->InitialBalanceField->text(), QStringLiteral("1234.56"));
    // The cursor ends up behind the pasted number: 1234.56 has 7 characters once the comma is
    // gone.
    EXPECT_EQ(w->InitialBalanceField->cursorPosition(), 7);

    // No sign in the interest field, and a refusal without separators keeps the text.
    chooseType(*w, Loan);
    w->InterestField->setText(QStringLiteral("5"));
    // At the front the minus would make -5, a well-formed negative number, so the refusal can only
    // come from the sign.
    w->InterestField->setCursorPosition(0);
    QTest::keyClicks(w->InterestField, QStringLiteral("-"));
    EXPECT_EQ(w->InterestField->text(), QStringLiteral("5"));
    // The limits are ten digits before the point and four after it: eleven digits fail, ten with
    // four decimals fit, and five decimals fail again.
    EXPECT_FALSE(w->InterestField->Fits(QStringLiteral("12345678901")));
    EXPECT_TRUE(w->InterestField->Fits(QStringLiteral("1234567890.1234")));
    EXPECT_FALSE(w->InterestField->Fits(QStringLiteral("1.12345")));
    w->hide();
    QLocale::setDefault(QLocale::c());
}

// Names are compared trimmed and without regard to case, and an account clashes only when name and
// number both match. Savings with 9999 is thus accepted beside Savings with 1234.
TEST_F(AccountWindowTest, ValidationRefusesWithTheExactMessages)
{
    givenAccount(QStringLiteral("Savings"), Bank, 0, QStringLiteral("1234"));
    givenAccount(QStringLiteral("Wallet"), Cash, 0, QString());
    // A category lives in the same table, yet its name does not block an account called Groceries.
    givenCategory(QStringLiteral("Groceries"));
    const QString empty = QStringLiteral("Please enter a name for the account.");
    const QString reserved = QStringLiteral("That account name cannot be used. Please change it to something else.");
    const QString taken = QStringLiteral("The account name and number you have entered are already being used by "
                                         "another account. Please enter a different account name and number.");
    const struct
    {
        const char *name;
        const char *number;
        QString message; // empty: accepted
    } cases[] = {
        {"   ", "", empty},
        {"split", "", reserved},
        {"  Split ", "", reserved},
        {" savings ", " 1234 ", taken},
        {"SAVINGS", "1234", taken},
        {"Wallet", "", taken},
        {"Savings", "9999", {}},
        {"Groceries", "", {}},
        {"Splits", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        user->messages.clear();
        // Counted anew for each case, since accepted cases leave their rows behind.
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM Accounts"));
        auto w = open(-1);
        w->NameField->setText(QString::fromLatin1(c.name));
        w->NumberField->setText(QString::fromLatin1(c.number));
        record(*w);
        if (c.message.isEmpty()) {
            EXPECT_EQ(w->ButtonResult, ButtonResultOk);
            EXPECT_TRUE(user->messages.isEmpty());
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Accounts")), before + 1);
        } else {
            // Cancel is what the window reports until something has been recorded, so a refusal
            // leaves it unchanged.
            EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
            EXPECT_EQ(messageTexts(), QStringList{c.message});
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Accounts")), before);
        }
    }
    // An account keeping its own name and number is accepted; a stored NULL
    // number clashes with nothing.
    const int own = givenAccount(QStringLiteral("Brokerage"), Investment, 0, QStringLiteral("77"));
    exec(QStringLiteral("INSERT INTO Accounts (Name, Type, LastFourDigits) VALUES ('Old', 0, NULL)"));
    user->messages.clear();
    auto w = open(own);
    // Differs from the stored name in case only, so the row being edited has to be left out of the
    // search for duplicates.
    w->NameField->setText(QStringLiteral("brokerage"));
    record(*w);
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    auto old = open(-1);
    // The number stays empty here, and an empty number does not match the NULL in the row inserted
    // above.
    old->NameField->setText(QStringLiteral("Old"));
    record(*old);
    EXPECT_EQ(old->ButtonResult, ButtonResultOk);
    EXPECT_TRUE(user->messages.isEmpty());
}

// The questions come in a fixed order: type, currency, closed status. Answer 0 means Yes and 1
// means No, and one No ends the attempt.
TEST_F(AccountWindowTest, ChangesToAnExistingAccountAreConfirmedInOrder)
{
    const int id = givenAccount(QStringLiteral("Checking"), Bank, 100.0);
    const QString typeQuestion = QStringLiteral("You have changed the account's type. Are you sure you want to continue?");
    const QString currencyQuestion =
        QStringLiteral("You have changed the account's currency. Are you sure you want to continue?");

    // Type only: one question, and the amount as shown becomes a liability.
    auto w = open(id);
    chooseType(*w, CreditCard);
    answer({0});
    record(*w);
    EXPECT_EQ(questionTexts(), QStringList{typeQuestion});
    // The field still shows 100, now read as an amount owed, hence -100. No balance question
    // appears although the stored sign flips.
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("InitialBalance")).toDouble(), -100.0);
    EXPECT_EQ(column(id, QStringLiteral("Type")).toInt(), CreditCard);

    // Yes to the type, No to the currency: nothing written, later questions not asked.
    user->questions.clear();
    auto again = open(id);
    chooseType(*again, Bank);
    // Picks whichever of the first two rows is not selected, so the test does not depend on which
    // currency is the base.
    again->CurrencyPopup->setCurrentIndex(again->CurrencyPopup->currentIndex() == 0 ? 1 : 0);
    again->AccountClosedCheck->setChecked(true);
    // Two answers for three changes: the No to the currency has to stop the window before it asks
    // about the closed status.
    answer({0, 1});
    record(*again);
    EXPECT_EQ(questionTexts(), (QStringList{typeQuestion, currencyQuestion}));
    EXPECT_EQ(again->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(column(id, QStringLiteral("Type")).toInt(), CreditCard);

    // The next attempt asks from the first question again; Yes to all writes it all.
    user->questions.clear();
    // The window still holds all three changes, so nothing needs to be entered again.
    answer({0, 0, 0});
    record(*again);
    EXPECT_EQ(user->questions.size(), 3);
    EXPECT_EQ(user->questions.last().text,
              QStringLiteral("You have changed the account's closed status. Are you sure you want to continue?"));
    EXPECT_EQ(column(id, QStringLiteral("Type")).toInt(), Bank);
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("InitialBalance")).toDouble(), 100.0);
    EXPECT_EQ(column(id, QStringLiteral("Closed")).toInt(), 1);
    EXPECT_NE(column(id, QStringLiteral("CurrencyID")).toInt(), baseCurrencyId());
}

TEST_F(AccountWindowTest, SameBalanceInAnotherFormAsksNothingAndAChangedOneAsks)
{
    const int id = givenAccount(QStringLiteral("Checking"), Bank, 100.0);
    auto w = open(id);
    // The field was loaded as 100.00; comparing texts instead of amounts would see a change here.
    w->InitialBalanceField->setText(QStringLiteral("100"));
    record(*w);
    EXPECT_TRUE(user->questions.isEmpty());
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);

    auto changed = open(id);
    changed->InitialBalanceField->setText(QStringLiteral("150"));
    // Queued for the balance question, which comes before the name is checked.
    answer({0});
    // Yes to the confirmation, then validation refuses: nothing is written.
    changed->NameField->setText(QStringLiteral("split"));
    record(*changed);
    EXPECT_EQ(questionTexts(), QStringList{QStringLiteral(
        "You have changed the account's initial balance. Are you sure you want to continue?")});
    EXPECT_EQ(messageTexts(), QStringList{QStringLiteral(
        "That account name cannot be used. Please change it to something else.")});
    EXPECT_DOUBLE_EQ(column(id, QStringLiteral("InitialBalance")).toDouble(), 100.0);
}

TEST_F(AccountWindowTest, AddMoreReportsTwoOnlyAfterARecord)
{
    auto refused = open(-1);
    // The name is empty, so the record is refused and the result must not become
    // ButtonResultAddMore.
    addMore(*refused);
    EXPECT_EQ(refused->ButtonResult, ButtonResultCancel);
    refused->RecordButtonsContainer1->CancelButton()->click();
    EXPECT_EQ(refused->ButtonResult, ButtonResultCancel);

    auto accepted = open(-1);
    accepted->NameField->setText(QStringLiteral("Petty Cash"));
    addMore(*accepted);
    EXPECT_EQ(accepted->ButtonResult, ButtonResultAddMore);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Accounts WHERE Name = 'Petty Cash'")), 1);
}

TEST_F(AccountWindowTest, DatabaseErrorWhileWritingKeepsTheWindowOpen)
{
    // RAISE(ABORT) makes the INSERT fail as a database error, which the form's own checks cannot
    // foresee.
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Accounts BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto w = open(-1);
    w->NameField->setText(QStringLiteral("Checking"));
    record(*w);
    EXPECT_EQ(user->errors.size(), 1);
    EXPECT_EQ(w->ButtonResult, ButtonResultCancel);
    EXPECT_EQ(w->NameField->text(), QStringLiteral("Checking"));

    exec(QStringLiteral("DROP TRIGGER refuse"));
    // The same window records once the trigger is gone, so the failed attempt must not have left
    // it believing that the row exists.
    record(*w);
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
}

// Relies on no callback being registered, which TearDown guarantees after any earlier test.
TEST_F(AccountWindowTest, DirectConnectIsNotAvailableUntilOnlineBankingIsSetUp)
{
    auto w = open(-1);
    w->ConfigureOfxButton->click();
    EXPECT_EQ(messageTexts(), QStringList{DirectConnectSetup::NotAvailableMessage()});
    EXPECT_EQ(w->OfxSettings(), DirectConnectSettings{});
}

TEST_F(AccountWindowTest, DirectConnectSettingsReachTheRowOnlyWhenRecorded)
{
    DirectConnectSettings settings;
    settings.User = QStringLiteral("jdoe");
    settings.Password = QStringLiteral("s3cret pass");
    settings.AccountNumber = QStringLiteral("000123");
    settings.BankAccountType = QStringLiteral("SAVINGS");
    settings.BankUrl = QStringLiteral("https://ofx.example.com/bank");
    settings.FiOrg = QStringLiteral("Example");
    settings.FiId = QStringLiteral("1234");
    settings.LastDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    int passedType = -1;
    // Captures by reference so that the type passed by the window can be read after the click.
    DirectConnectSetup::Register([&](QWidget *, int type, const DirectConnectSettings &) {
        passedType = type;
        return std::optional<DirectConnectSettings>(settings);
    });

    // Cancelled editor: nothing stored.
    auto cancelled = open(-1);
    cancelled->NameField->setText(QStringLiteral("Savings"));
    cancelled->ConfigureOfxButton->click();
    cancelled->RecordButtonsContainer1->CancelButton()->click();
    // The settings stay in the window until the account is recorded, so cancelling leaves the
    // table empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Accounts")), 0);

    auto w = open(-1);
    w->NameField->setText(QStringLiteral("Savings"));
    // Chosen before the click, because the set-up receives the type currently selected in the form
    // and not a stored one.
    chooseType(*w, Cash);
    w->ConfigureOfxButton->click();
    EXPECT_EQ(passedType, Cash);
    record(*w);
    const int id = lastAccount();
    EXPECT_EQ(column(id, QStringLiteral("OfxBankAccountType")).toString(), QStringLiteral("SAVINGS"));
    EXPECT_EQ(column(id, QStringLiteral("OfxUser")).toString(), QStringLiteral("jdoe"));
    EXPECT_EQ(column(id, QStringLiteral("OfxLastDate")).toString(), QStringLiteral("2024-03-01 00:00:00"));

    // The stored password is never the typed one, and it reads back as typed.
    const QString stored = column(id, QStringLiteral("OfxPassword")).toString();
    EXPECT_NE(stored, settings.Password);
    // Also rules out a stored value that merely wraps the typed password in a prefix or suffix.
    EXPECT_FALSE(stored.contains(settings.Password));
    EXPECT_TRUE(SecretProtection::IsProtected(stored));
    auto reopened = open(id);
    // Compares the settings as a whole, so the password has to survive protecting, storing and
    // reading back.
    EXPECT_EQ(reopened->OfxSettings(), settings);

    // The set-up confirmed with Direct Connect switched off clears everything.
    givenSetUp(DirectConnectSettings{});
    reopened->ConfigureOfxButton->click();
    record(*reopened);
    EXPECT_EQ(column(id, QStringLiteral("OfxPassword")).toString(), QString());
    EXPECT_EQ(column(id, QStringLiteral("OfxUser")).toString(), QString());
    // The texts are emptied, but the missing date becomes NULL.
    EXPECT_TRUE(column(id, QStringLiteral("OfxLastDate")).isNull());
}

TEST_F(AccountWindowTest, PasswordsOfOlderFilesAreProtectedAtTheNextWrite)
{
    const int id = givenAccount(QStringLiteral("Checking"));
    // Written straight to the table, since recording through the window would protect the
    // password.
    exec(QStringLiteral("UPDATE Accounts SET OfxPassword = 'plain old' WHERE ID = ?"), {id});
    auto w = open(id);
    EXPECT_EQ(w->OfxSettings().Password, QStringLiteral("plain old"));
    // Nothing was edited; recording alone is enough to replace the plain text by a protected
    // value.
    record(*w);
    const QString stored = column(id, QStringLiteral("OfxPassword")).toString();
    EXPECT_TRUE(SecretProtection::IsProtected(stored));
    EXPECT_EQ(SecretProtection::Unprotect(stored).text, QStringLiteral("plain old"));
}

TEST_F(AccountWindowTest, WithoutAKeyringNoPasswordIsKeptButAnUnreadableOneIsNotLost)
{
    DirectConnectSettings typed;
    typed.User = QStringLiteral("jdoe");
    typed.Password = QStringLiteral("typed");
    givenSetUp(typed);
    const int id = givenAccount(QStringLiteral("Checking"));
    // Has to run while the keyring still works; it is switched off only after the protected value
    // is in the row.
    const QString protectedValue = SecretProtection::Protect(QStringLiteral("earlier")).text;
    exec(QStringLiteral("UPDATE Accounts SET OfxPassword = ? WHERE ID = ?"), {protectedValue, id});
    keyring.setAvailable(false);

    // An unrelated edit writes the protected value back untouched, without
    // asking the keyring at all.
    const int readsBefore = keyring.readCount();
    auto rename = open(id);
    rename->NameField->setText(QStringLiteral("Everyday"));
    record(*rename);
    EXPECT_TRUE(user->messages.isEmpty());
    EXPECT_EQ(column(id, QStringLiteral("OfxPassword")).toString(), protectedValue);
    EXPECT_EQ(keyring.readCount(), readsBefore);

    // A new password cannot be kept: the user is told, the rest is recorded.
    auto w = open(id);
    // Brings in the password from givenSetUp, which replaces the protected one loaded from the
    // row.
    w->ConfigureOfxButton->click();
    record(*w);
    EXPECT_EQ(messageTexts(), QStringList{SecretProtection::NoKeyringMessage()});
    EXPECT_EQ(w->ButtonResult, ButtonResultOk);
    // Neither the typed password nor the earlier protected value stays in the row.
    EXPECT_EQ(column(id, QStringLiteral("OfxPassword")).toString(), QString());
    EXPECT_EQ(column(id, QStringLiteral("OfxUser")).toString(), QStringLiteral("jdoe"));
}

TEST_F(AccountWindowTest, NotesKeepInnerLineBreaksAndLoadWithPlatformLineEnds)
{
    const int id = givenAccount(QStringLiteral("Checking"));
    // Mixes two kinds of line end. The pair \r\n has to count as one break, giving three lines and
    // not four.
    exec(QStringLiteral("UPDATE Accounts SET Notes = ? WHERE ID = ?"), {QStringLiteral("one\r\ntwo\rthree"), id});
    auto w = open(id);
    EXPECT_EQ(w->NotesField->toPlainText(), QStringLiteral("one\ntwo\nthree"));
    // Spaces and breaks at both ends are trimmed, including the final one; the break between the
    // two lines is kept.
    w->NotesField->setPlainText(QStringLiteral("  first\nsecond  \n"));
    record(*w);
    EXPECT_EQ(column(id, QStringLiteral("Notes")).toString(), QStringLiteral("first\nsecond"));
}
