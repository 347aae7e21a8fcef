/*
 * Shows one account in a fixed-size form, empty for id -1 or filled from its row, and writes it
 * back when the user records it. The constructor builds the controls; Event_Open then fills the
 * lists, loads the row and keeps the starting type, currency, balance and closed state for
 * comparison. Choosing a type relabels the form, adds or removes the interest row and lays out the
 * lower controls again from the new height. Recording works out the signed balance, asks about
 * sensitive changes, validates, settles the password value and then writes. Liabilities are stored
 * with the opposite sign to the one shown, so loading and recording must mirror each other.
 */
#include "editors/AccountWindow.h"

#include "core/App.h"
#include "editors/AccountAmountField.h"
#include "editors/EditorSupport.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/SecretProtection.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Labels end at 12 + 160 = 172, eight pixels before the fields, and the fields end at 180 + 340 =
// 520, leaving 25 pixels to the right edge.
constexpr int kWidth = 545;
constexpr int kLabelLeft = 12;
constexpr int kLabelWidth = 160;
constexpr int kFieldLeft = 180;
constexpr int kFieldWidth = 340;

// Account types and the texts of their rows, in code order.
enum AccountType : int {
    // The values are stored in the Type column and also serve as the rows' tags, so renumbering
    // one would change what existing accounts mean.
    Bank = 0,
    CreditCard = 1,
    Cash = 2,
    Loan = 3,
    OtherAsset = 4,
    OtherLiability = 5,
    Investment = 6,
};

// Indexed by AccountType: PopulateAccountFields walks from Bank to Investment, so a new type needs
// its text at the matching position, and a new last type also needs a new end for that loop.
const char *const kTypeNames[] = {"Bank", "Credit Card", "Cash", "Loan", "Other Asset", "Other Liability",
                                  "Investment"};

// Decides whose balance changes sign when recorded, and which types lose the routing number. The
// sign cases in PopulateAccountFields must cover the same three types.
bool isLiability(int type)
{
    return type == CreditCard || type == Loan || type == OtherLiability;
}

QString amountText(Money amount)
{
    return UIHelpers::FormatAmount(amount, true, -1);
}

QString trimmedText(const QLineEdit *field)
{
    return field->text().trimmed();
}

QString withPlatformLineEnds(QString text)
{
    // The pair has to go first: replacing lone "\r" before it would turn "a\r\nb" into "a\n\nb"
    // and add a blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// An invalid date becomes an invalid QVariant. PopulateAccountFields does the reverse and turns a
// null column into an invalid QDateTime, so an account without a date keeps none through an edit.
QVariant dateOrNull(const QDateTime &date)
{
    return date.isValid() ? QVariant(date) : QVariant();
}

// The thirteen Direct Connect columns with the settings' values, in one place
// so insert and update write the same set.
template <typename Setter>
void forEachOfxColumn(const DirectConnectSettings &s, const QString &storedPassword, Setter set)
{
    set(QStringLiteral("OfxUser"), QVariant(s.User));
    set(QStringLiteral("OfxPassword"), QVariant(storedPassword));
    set(QStringLiteral("OfxAccountNumber"), QVariant(s.AccountNumber));
    set(QStringLiteral("OfxRoutingNumber"), QVariant(s.RoutingNumber));
    set(QStringLiteral("OfxBankAccountType"), QVariant(s.BankAccountType));
    set(QStringLiteral("OfxBankUrl"), QVariant(s.BankUrl));
    set(QStringLiteral("OfxCreditCardUrl"), QVariant(s.CreditCardUrl));
    set(QStringLiteral("OfxInvestmentUrl"), QVariant(s.InvestmentUrl));
    set(QStringLiteral("OfxBillPayUrl"), QVariant(s.BillPayUrl));
    set(QStringLiteral("OfxFiOrg"), QVariant(s.FiOrg));
    set(QStringLiteral("OfxFiId"), QVariant(s.FiId));
    set(QStringLiteral("OfxFiBrokerId"), QVariant(s.FiBrokerId));
    set(QStringLiteral("OfxLastDate"), dateOrNull(s.LastDate));
}

} // namespace

// The height must be set before LayoutBottomControls, which places everything from height(). The
// form starts at the size with the interest row because that row has not been hidden yet; the
// first TypePopup_Change shrinks it.
AccountWindow::AccountWindow(int itemId, QWidget *parent)
    : RecordEditorWindow(parent)
    , mItemId(itemId)
{
    setWindowTitle(tr("Account"));
    BuildControls();
    setFixedSize(kWidth, kHeightWithInterest);
    LayoutBottomControls();
}

AccountWindow::~AccountWindow() = default;

void AccountWindow::BuildControls()
{
    // Created in tab order: Qt's default focus chain follows creation order.
    int top = 14;
    // Places one label and field pair and moves top down by 32, so the rows start at 14, 46, 78,
    // 110, 142 and so on. The label is returned for rows whose text, position or state is changed
    // later.
    auto row = [this, &top](const QString &words, QWidget *field) {
        auto *label = new ColonLabel(words, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setGeometry(kLabelLeft, top, kLabelWidth, 20);
        field->setParent(this);
        field->setGeometry(kFieldLeft, top - 1, kFieldWidth, 22);
        top += 32;
        return label;
    };
    NameField = new QLineEdit(this);
    row(tr("Account Name"), NameField);
    NumberField = new QLineEdit(this);
    row(tr("Account Number"), NumberField);
    RoutingNumberField = new QLineEdit(this);
    RoutingNumberLabel = row(tr("Routing Number"), RoutingNumberField);
    TypePopup = new SafePopupMenu(this);
    row(tr("Account Type"), TypePopup);
    CurrencyPopup = new SafePopupMenu(this);
    row(tr("Currency"), CurrencyPopup);
    InitialBalanceField = new AccountAmountField(true, this);
    InitialBalanceLabel = row(tr("Initial Balance"), InitialBalanceField);
    // The running position would put this label at 174; it is set to 176 by hand. TypePopup_Change
    // measures from this label and the interest label, so moving either one changes how far the
    // window shrinks.
    InitialBalanceLabel->move(kLabelLeft, 176);
    InitialBalanceField->move(kFieldLeft, 176);
    InterestField = new AccountAmountField(false, this);
    InterestLabel = row(tr("Interest/Extra Charges"), InterestField);
    InterestLabel->move(kLabelLeft, 208);
    InterestField->move(kFieldLeft, 210);

    NotesField = new QPlainTextEdit(this);
    // Tab leaves the notes for the next control instead of typing a tab character.
    NotesField->setTabChangesFocus(true);
    NotesField->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *notesLabel = new ColonLabel(tr("Notes"), this);
    // LayoutBottomControls finds the label by this name and skips it without a word when the name
    // does not match, so both places must change together.
    notesLabel->setObjectName(QStringLiteral("NotesLabel"));
    notesLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    AccountClosedCheck = new QCheckBox(tr("This account is closed"), this);
    ConfigureOfxButton = new QPushButton(tr("Configure Direct Connect..."), this);
    MakeHelpButton(QStringLiteral("Adding%20Accounts.html"));
    MakeRecordButtons();

    // This signal also fires when code changes the row, which is why PopulateAccountFields blocks
    // it and calls the handler itself.
    connect(TypePopup, &QComboBox::currentIndexChanged, this, [this] { TypePopup_Change(); });
    connect(InitialBalanceField, &AccountAmountField::LostFocus, this, [this] { InitialBalanceField_LostFocus(); });
    connect(InterestField, &AccountAmountField::LostFocus, this, [this] { InterestField_LostFocus(); });
    connect(InitialBalanceField, &AccountAmountField::ValidationError, this,
            [this](const QString &text) { AmountField_ValidationError(InitialBalanceField, text); });
    connect(InterestField, &AccountAmountField::ValidationError, this,
            [this](const QString &text) { AmountField_ValidationError(InterestField, text); });
    connect(ConfigureOfxButton, &QPushButton::clicked, this, [this] { ConfigureOfxButton_Action(); });
}

// The notes, the closed box, the Configure button, the help button and the
// button bar keep their distance to the bottom edge as the interest row comes
// and goes.
void AccountWindow::LayoutBottomControls()
{
    // With the interest row the height is 407 and the notes start at 244; without it the height is
    // 373 and they start at 210, the place the interest field had. Callers must resize the window
    // first.
    const int h = height();
    if (auto *notesLabel = findChild<ColonLabel *>(QStringLiteral("NotesLabel")))
        notesLabel->setGeometry(kLabelLeft, h - 163, kLabelWidth, 20);
    NotesField->setGeometry(kFieldLeft, h - 163, kFieldWidth, 52);
    AccountClosedCheck->setGeometry(kFieldLeft, h - 103, kFieldWidth, 20);
    ConfigureOfxButton->setGeometry(kFieldLeft, h - 79, 200, 24);
    PlaceFooter();
}

// Reads the row's tag, not its position. With no row selected the type falls back to Bank.
int AccountWindow::SelectedType() const
{
    const QVariant tag = TypePopup->currentData();
    return tag.isValid() ? tag.toInt() : Bank;
}

// Gives -1 when no currency is selected. Recording turns that into no value for a new account and
// into an untouched column for an existing one.
int AccountWindow::SelectedCurrency() const
{
    const QVariant tag = CurrencyPopup->currentData();
    return tag.isValid() ? tag.toInt() : -1;
}

void AccountWindow::Event_Open()
{
    setWindowTitle((mItemId == -1 ? tr("Add ") : tr("Edit ")) + tr("Account"));
    try {
        PopulateAccountFields();
    } catch (const DatabaseException &) {
        // Already shown; the form keeps what was loaded before the failure.
    }
}

// Can be called repeatedly: the window is resized only when the interest row really appears or
// disappears. The row height comes to 22 + (208 - (176 + 20)) = 34, which is the difference
// between 407 and 373.
void AccountWindow::TypePopup_Change()
{
    // Measured from the controls: the interest field and the gap above its label.
    const int rowHeight = InterestField->height()
        + (InterestLabel->y() - (InitialBalanceLabel->y() + InitialBalanceLabel->height()));
    const int type = SelectedType();
    // isHidden tells whether the row itself was hidden. isVisible would also be false while the
    // window is not yet open, and the load, which runs around opening, would then resize wrongly.
    const bool interestShown = !InterestField->isHidden();
    auto resizeBy = [this](int delta) {
        setFixedSize(width(), height() + delta);
        LayoutBottomControls();
    };
    if (isLiability(type)) {
        // Disabling keeps the text, so a routing number entered earlier is still recorded and
        // comes back when the type returns to an asset.
        RoutingNumberField->setEnabled(false);
        RoutingNumberLabel->setEnabled(false);
        if (type == Loan) {
            InitialBalanceLabel->SetText(tr("Loan Principal"));
            InterestLabel->SetText(tr("Interest/Extra Charges"));
        } else {
            InitialBalanceLabel->SetText(tr("Initial Balance Owed"));
            InterestLabel->SetText(tr("Interest Rate"));
        }
        if (type == OtherLiability) {
            if (interestShown)
                resizeBy(-rowHeight);
            // The hidden field keeps its text too, but recording reads it just for a credit card
            // or a loan.
            InterestField->hide();
            InterestLabel->hide();
        } else {
            if (!interestShown)
                resizeBy(rowHeight);
            InterestField->show();
            InterestLabel->show();
        }
        return;
    }
    InitialBalanceLabel->SetText(tr("Initial Balance"));
    RoutingNumberField->setEnabled(true);
    RoutingNumberLabel->setEnabled(true);
    if (interestShown)
        resizeBy(-rowHeight);
    InterestField->hide();
    InterestLabel->hide();
}

// Rewrites the entered amount in the display format. An empty field stays empty instead of turning
// into a formatted zero.
void AccountWindow::InitialBalanceField_LostFocus()
{
    if (!InitialBalanceField->text().isEmpty())
        InitialBalanceField->setText(amountText(EditorSupport::ParseAmountText(InitialBalanceField->text())));
}

void AccountWindow::InterestField_LostFocus()
{
    // A credit card's field holds a rate, not an amount, and keeps its text.
    if (SelectedType() == Loan && !InterestField->text().isEmpty())
        InterestField->setText(amountText(EditorSupport::ParseAmountText(InterestField->text())));
}

// Gives refused text a second chance: where the locale groups with commas, a pasted "1,234.50"
// becomes "1234.50".
void AccountWindow::AmountField_ValidationError(AccountAmountField *field, const QString &refusedText)
{
    field->TakeWithoutSeparators(refusedText);
}

void AccountWindow::ConfigureOfxButton_Action()
{
    // The set-up works on a copy that carries the clear password, so opening it may be the first
    // moment the stored password is read.
    const std::optional<DirectConnectSettings> settings =
        DirectConnectSetup::Run(this, SelectedType(), OfxSettings());
    if (!settings)
        return;
    m_ofx = *settings;
    // From here on the password in m_ofx counts and the loaded one is ignored, both for showing
    // and for recording. Without the flag the next record would write the old value back.
    m_passwordReplaced = true;
}

void AccountWindow::PopulateAccountFields()
{
    // Held until the function returns, so neither filling the list nor selecting the stored type
    // runs the handler. Each selection is therefore followed by an explicit TypePopup_Change.
    const QSignalBlocker noTypeChangeYet(TypePopup);
    for (int type = Bank; type <= Investment; ++type)
    {
        TypePopup->AddRow(tr(kTypeNames[type]));
        // Uses the type as the row number, which holds because the rows are added in code order to
        // an empty popup. Running the load twice would break this.
        TypePopup->setItemData(type, QVariant(type));
    }
    TypePopup->setCurrentIndex(0);
    // Bank has no interest row, so this first call takes the window from 407 down to 373. A stored
    // loan or credit card brings it back to 407 further down.
    TypePopup_Change();

    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    UIHelpers::PopulateCurrencyPopup(*CurrencyPopup);
    {
        RecordSetPtr base = db->SqlSelectFailsafe(QStringLiteral("SELECT ID FROM Currencies WHERE BaseCurrency = 1"));
        // A file without a base currency leaves the popup with no selection.
        CurrencyPopup->setCurrentIndex(
            base->eof() ? -1 : UIHelpers::GetPopupRowFromTag(*CurrencyPopup, base->field(QStringLiteral("ID")).integerValue()));
    }

    // A new account cannot be closed yet, so the box is hidden. The values kept for comparison
    // stay at their defaults, since recording a new account asks none of those questions.
    if (mItemId == -1) {
        AccountClosedCheck->hide();
        return;
    }

    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Accounts WHERE ID = ?"), {mItemId});
    if (rs->eof())
        return;
    auto text = [&rs](const char *column) { return rs->field(QLatin1String(column)).stringValue(); };
    m_ofx.User = text("OfxUser");
    // Kept out of m_ofx because it may be protected; m_ofx.Password stays empty until
    // ClearOfxPassword is asked for it.
    m_loadedStoredPassword = text("OfxPassword");
    m_ofx.AccountNumber = text("OfxAccountNumber");
    m_ofx.RoutingNumber = text("OfxRoutingNumber");
    m_ofx.BankAccountType = text("OfxBankAccountType");
    m_ofx.BankUrl = text("OfxBankUrl");
    m_ofx.CreditCardUrl = text("OfxCreditCardUrl");
    m_ofx.InvestmentUrl = text("OfxInvestmentUrl");
    m_ofx.BillPayUrl = text("OfxBillPayUrl");
    m_ofx.FiOrg = text("OfxFiOrg");
    m_ofx.FiId = text("OfxFiId");
    m_ofx.FiBrokerId = text("OfxFiBrokerId");
    const sqldb::Field lastDate = rs->field(QStringLiteral("OfxLastDate"));
    m_ofx.LastDate = lastDate.isNull() ? QDateTime() : lastDate.dateTimeValue();

    NameField->setText(text("Name"));
    const int storedType = rs->field(QStringLiteral("Type")).integerValue();
    const int typeRow = UIHelpers::GetPopupRowFromTag(*TypePopup, storedType);
    TypePopup->setCurrentIndex(typeRow);
    TypePopup_Change();
    NumberField->setText(text("LastFourDigits"));
    RoutingNumberField->setText(text("RoutingNumber"));

    const Money initial = Money::fromDouble(rs->field(QStringLiteral("InitialBalance")).doubleValue());
    const double interestValue = rs->field(QStringLiteral("Interest")).doubleValue();
    const Money interest = Money::fromDouble(interestValue);
    // Undoes the sign change and the loan sum made when recording. It goes by the stored type, not
    // by the popup's selection.
    switch (storedType) {
    case CreditCard:
        InitialBalanceField->setText(amountText(-initial));
        // The rate is shown as a plain number, without the amount format used for a loan's
        // charges.
        InterestField->setText(EditorSupport::PlainNumberText(interestValue));
        break;
    case Loan:
        // A loan is stored as minus principal plus charges: 1000 with 100 of charges is stored as
        // -1100, and -(-1100 + 100) gives the principal of 1000 again.
        InitialBalanceField->setText(amountText(-(initial + interest)));
        InterestField->setText(amountText(interest));
        break;
    case OtherLiability:
        InitialBalanceField->setText(amountText(-initial));
        break;
    default:
        InitialBalanceField->setText(amountText(initial));
        break;
    }
    NotesField->setPlainText(withPlatformLineEnds(text("Notes")));
    CurrencyPopup->setCurrentIndex(
        UIHelpers::GetPopupRowFromTag(*CurrencyPopup, rs->field(QStringLiteral("CurrencyID")).integerValue()));
    AccountClosedCheck->setChecked(rs->field(QStringLiteral("Closed")).booleanValue());
    rs->close();

    // Taken from the controls after filling them, so an untouched form compares equal when
    // recorded, even where a stored value had no matching row or lost digits in formatting.
    mOldAccountType = SelectedType();
    mOldCurrencyID = SelectedCurrency();
    mOldBalance = EditorSupport::ParseAmountText(InitialBalanceField->text());
    mOldClosed = AccountClosedCheck->isChecked();
}

// Returns false after telling the user and moving the focus to the name. A failing query throws
// instead, and the caller catches that.
bool AccountWindow::ValidateAccountInput()
{
    auto refuse = [this](const QString &message) {
        EditorSupport::Tell(this, message);
        NameField->setFocus();
        return false;
    };
    // Trimmed as it will be written, so " split " is refused as well and a name of blanks counts
    // as empty.
    const QString name = trimmedText(NameField);
    if (name.isEmpty())
        return refuse(tr("Please enter a name for the account."));
    // The reserved word is tested on the name as it will be stored.
    if (name.compare(QStringLiteral("Split"), Qt::CaseInsensitive) == 0)
        return refuse(tr("That account name cannot be used. Please change it to something else."));

    // Both sides are upper-cased by the database, so they fold letters alike.
    RecordSetPtr rs = App::MainDatabase->SqlSelectFailsafe(
        QStringLiteral("SELECT ID FROM Accounts WHERE Type <> 10 AND ID <> ? AND FOLD(Name) = FOLD(?) "
                       "AND FOLD(LastFourDigits) = FOLD(?) LIMIT 1"),
        {mItemId, name, trimmedText(NumberField)});
    // Name and number are tested as a pair: "Savings" with 1234 clashes with "savings" and 1234,
    // but not with "Savings" and 5678. Excluding the account's own id lets it be recorded
    // unchanged.
    const bool taken = !rs->eof();
    rs->close();
    if (taken)
        return refuse(tr("The account name and number you have entered are already being used by another "
                         "account. Please enter a different account name and number."));
    return true;
}

// Returns a copy, so changes the caller makes do not reach the form.
DirectConnectSettings AccountWindow::OfxSettings()
{
    DirectConnectSettings settings = m_ofx;
    settings.Password = ClearOfxPassword();
    return settings;
}

QString AccountWindow::ClearOfxPassword()
{
    // Unprotects at most once: the flag is set whatever the outcome, so a password that could not
    // be read is not asked for again while this window lives.
    if (!m_passwordReplaced && !m_passwordRead) {
        m_ofx.Password = SecretProtection::Unprotect(m_loadedStoredPassword).text;
        m_passwordRead = true;
    }
    return m_ofx.Password;
}

QString AccountWindow::StoredOfxPassword()
{
    // A protected value the user has not replaced needs no keyring, and one
    // that cannot be read now is kept as it is.
    if (!m_passwordReplaced && SecretProtection::IsProtected(m_loadedStoredPassword))
        return m_loadedStoredPassword;
    // Two cases get here: a password from the set-up, or a loaded value that is not protected yet
    // and is protected on this write.
    const QString clear = m_passwordReplaced ? m_ofx.Password : m_loadedStoredPassword;
    const SecretProtection::Result result = SecretProtection::Protect(clear);
    // The empty result does not stop the recording; the account is written without a password.
    if (result.outcome != SecretProtection::Outcome::Ok) {
        EditorSupport::Tell(this, SecretProtection::NoKeyringMessage());
        return {};
    }
    return result.text;
}

// Every refusal or failure returns before ButtonResult is set, leaving the window open. The
// questions come before validation, and both come before the password is protected, so a cancelled
// attempt does not touch the keyring.
void AccountWindow::RecordButtonsContainer1_RecordAction()
{
    if (!App::MainDatabase)
        return;
    const int type = SelectedType();
    Money balance = EditorSupport::ParseAmountText(InitialBalanceField->text());
    Money interest;
    // For other types the interest keeps its default value, whatever text the hidden field still
    // holds.
    if (type == CreditCard || type == Loan)
        interest = EditorSupport::ParseAmountText(InterestField->text());
    // The charges are added before the sign changes, so a principal of 1000 with 100 of charges is
    // stored as -1100. A credit card's rate is not added: 250 owed is stored as -250.
    if (type == Loan)
        balance += interest;
    if (isLiability(type))
        balance = -balance;

    if (mItemId != -1) {
        // Asked one at a time in this order, and the first No ends the attempt. The balance is
        // compared as typed, because mOldBalance holds the field's value and not the signed one
        // computed above; changing just a loan's charges therefore raises no question.
        const struct
        {
            bool changed;
            QString question;
        } confirmations[] = {
            {type != mOldAccountType,
             tr("You have changed the account's type. Are you sure you want to continue?")},
            {SelectedCurrency() != mOldCurrencyID,
             tr("You have changed the account's currency. Are you sure you want to continue?")},
            {EditorSupport::ParseAmountText(InitialBalanceField->text()) != mOldBalance,
             tr("You have changed the account's initial balance. Are you sure you want to continue?")},
            {AccountClosedCheck->isChecked() != mOldClosed,
             tr("You have changed the account's closed status. Are you sure you want to continue?")},
        };
        for (const auto &confirmation : confirmations) {
            if (confirmation.changed && !EditorSupport::AskYesNo(this, confirmation.question))
                return;
        }
    }

    try {
        if (!ValidateAccountInput())
            return;
    } catch (const DatabaseException &) {
        return; // shown by the wrapper; nothing written, the window stays open
    }

    // Worked out before the write starts, as it may show a message to the user.
    const QString storedPassword = StoredOfxPassword();
    const QVariant currency = SelectedCurrency() == -1 ? QVariant() : QVariant(SelectedCurrency());
    AppDatabase &db = *App::MainDatabase;
    try {
        if (mItemId == -1) {
            sqldb::DatabaseRecord record;
            record.setText(QStringLiteral("Name"), trimmedText(NameField));
            record.setInteger(QStringLiteral("Type"), type);
            record.setColumn(QStringLiteral("CurrencyID"), currency);
            record.setText(QStringLiteral("LastFourDigits"), trimmedText(NumberField));
            record.setText(QStringLiteral("RoutingNumber"), trimmedText(RoutingNumberField));
            record.setDouble(QStringLiteral("InitialBalance"), balance.toDouble());
            record.setDouble(QStringLiteral("Interest"), interest.toDouble());
            record.setText(QStringLiteral("Notes"), NotesField->toPlainText().trimmed());
            // Set from the type when the account is created. The update below leaves the column
            // alone, so a later change of type does not alter it.
            record.setBoolean(QStringLiteral("IncludeInCashFlow"), type == Bank || type == Cash);
            forEachOfxColumn(m_ofx, storedPassword,
                             [&record](const QString &column, const QVariant &value) { record.setColumn(column, value); });
            db.InsertRecordFailsafe(QStringLiteral("Accounts"), record, true);
        } else {
            RecordSetPtr rs = db.SqlSelectFailsafe(QStringLiteral("SELECT * FROM Accounts WHERE ID = ?"), {mItemId});
            // The row can have gone since the form was loaded; the user is told and nothing is
            // written.
            if (rs->eof()) {
                EditorSupport::Tell(this, tr("This account no longer exists in the data file, so it cannot be "
                                             "recorded."));
                return;
            }
            // The record set has to be in edit mode before the fields are set, and nothing is
            // written until UpdateFailsafe.
            DataHelpers::EditFailsafe(*rs, db);
            rs->setField(QStringLiteral("Name"), trimmedText(NameField));
            rs->setField(QStringLiteral("LastFourDigits"), trimmedText(NumberField));
            rs->setField(QStringLiteral("RoutingNumber"), trimmedText(RoutingNumberField));
            rs->setField(QStringLiteral("InitialBalance"), balance.toDouble());
            rs->setField(QStringLiteral("Interest"), interest.toDouble());
            rs->setField(QStringLiteral("Notes"), NotesField->toPlainText().trimmed());
            rs->setField(QStringLiteral("Type"), type);
            // A currency row that has gone from the file leaves the account's currency as stored.
            if (currency.isValid())
                rs->setField(QStringLiteral("CurrencyID"), currency);
            rs->setField(QStringLiteral("Closed"), AccountClosedCheck->isChecked());
            forEachOfxColumn(m_ofx, storedPassword,
                             [&rs](const QString &column, const QVariant &value) { rs->setField(column, value); });
            DataHelpers::UpdateFailsafe(*rs, db, true);
        }
    } catch (const DatabaseException &) {
        // Shown by the wrapper; the window stays open with the user's input.
        return;
    }
    ButtonResult = ButtonResultOk;
    close();
}
