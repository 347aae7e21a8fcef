/*
 * Drives the form in which one transaction or one reminder is entered, changed and recorded,
 * either in a window or inline over a row of the register list. The constructor builds the
 * controls, connects them and reads the stored split lines; Event_Open then fills the fields, with
 * the split lines applied last because they take over the category and the amounts. While the form
 * is open, m_accountID is the account that currency, decimals and check numbers go by, and the
 * five split lists are matched by index. Recording checks the input, gathers it into one
 * TransactionStore::Entry, stores that and closes the host. A reminder id of -1 marks an ordinary
 * transaction.
 */
#include "entry/TransactionContainer.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "entry/EntryEditors.h"
#include "entry/FieldEvents.h"
#include "entry/FormControls.h"
#include "entry/InlinePlacement.h"
#include "entry/SplitsWindow.h"
#include "entry/TransactionStore.h"
#include "entry/TransferRate.h"
#include "store/AppDatabase.h"
#include "store/DataHelpers.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The category text that marks an entry as split. PopulateSplitFields writes it into the combo,
// and Record and the checks recognise a split entry by this text alone, not by a row or an id.
const QString kSplit = QStringLiteral("Split");
const QString kPrintCheck = QStringLiteral("Print Check");

// Case does not count here, so "split" typed by hand is taken the same as "Split" set by the form.
bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Selects the row that carries an id, or clears the selection when the id is null, invalid or not
// in the list. The edit text is written as well, so a combo without a matching row ends up empty
// and does not keep the text of an earlier choice.
void selectRowByTag(QComboBox *combo, const QVariant &tag)
{
    const int row = tag.isValid() && !tag.isNull() ? UIHelpers::GetPopupRowFromTag(*combo, tag.toInt()) : -1;
    combo->setCurrentIndex(row);
    if (combo->isEditable())
        combo->setEditText(row >= 0 ? combo->itemText(row) : QString());
}

// Turns an amount field into the value to store. An empty field gives an invalid QVariant and not
// 0, which keeps "no withdrawal" apart from "a withdrawal of zero"; loading makes the same
// distinction when it leaves a field blank for a null column.
QVariant amountOrNull(const QString &text)
{
    if (text.isEmpty())
        return QVariant();
    return EntryAmounts::ReadAmount(text).toDouble();
}

} // namespace

// The order matters: the controls must exist before the number list is filled, and that list is
// filled before the handlers are connected. The split lines are only read into the lists here;
// they reach the fields when Event_Open calls PopulateSplitFields.
TransactionContainer::TransactionContainer(const QString &itemId, int reminderId, int accountId, bool cleared,
                                           ThemedListBox *list, QWidget *parentWindow, int listRow, bool isInline,
                                           ButtonResultWindow *host, int column)
    : TransactionFormBase(itemId, accountId, cleared, list, parentWindow, listRow, isInline, host, column,
                          QSize(kDesignWidth, kDesignHeight))
    , m_reminderID(reminderId)
{
    setObjectName(QStringLiteral("TransactionContainer"));
    CreateControls();
    m_helpButton->setHelpTopic(m_reminderID == -1 ? QStringLiteral("Adding%20Transactions.html")
                                                  : QStringLiteral("Adding%20Reminders.html"));
    NumberField_Open();
    BindEvents();

    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    const bool reminderMode = m_reminderID != -1;
    // -1 means there are no stored rows to look up, as with an item id that does not begin with a
    // whole number. In that case the split lists stay empty and no status is read.
    const int ownerId = reminderMode ? m_reminderID : TransactionIdOfItem();

    if (ownerId == -1) {
        m_reconciledLabel->hide();
    } else if (db) {
        // Split lines belong either to a transaction or to a reminder. A column name cannot be a
        // bound parameter, so one of these two fixed words is joined into the statement while the
        // id itself is bound.
        const QString column = reminderMode ? QStringLiteral("ReminderID") : QStringLiteral("TransactionID");
        EventYield yield;
        RecordSetPtr rs = db->SqlSelectFailsafe(
            QStringLiteral("SELECT ID, CategoryID, Withdrawal, Deposit, Memo, Rate FROM Splits WHERE ")
                + column + QStringLiteral(" = ? ORDER BY ID"),
            {ownerId});
        // Each pass adds one entry to all five lists, so index i means the same split line in each
        // of them. A line added to or removed from one list must be added to or removed from the
        // others too.
        for (; !rs->eof(); rs->moveNext()) {
            m_splitId.append(rs->field(QStringLiteral("ID")).integerValue());
            m_splitCatId.append(rs->field(QStringLiteral("CategoryID")).integerValue());
            const sqldb::Field withdrawal = rs->field(QStringLiteral("Withdrawal"));
            // A line is held as one signed amount: a stored withdrawal of 40 becomes -40, and a
            // deposit of 15 with a null withdrawal becomes 15. PopulateSplitFields and the split
            // editor's total use the same sign.
            const Money amount = withdrawal.isNull()
                                     ? Money::fromDouble(rs->field(QStringLiteral("Deposit")).doubleValue())
                                     : -Money::fromDouble(withdrawal.doubleValue());
            m_splitAmount.append(amount);
            m_splitMemo.append(rs->field(QStringLiteral("Memo")).stringValue());
            m_splitRate.append(rs->field(QStringLiteral("Rate")).doubleValue());
            yield();
        }
        rs.reset();

        if (!reminderMode) {
            int status = 0;
            const qsizetype separator = m_itemId.indexOf(QLatin1Char(';'));
            if (separator < 0) {
                status = StoredStatus(*db, ownerId);
            } else {
                RecordSetPtr row = db->SqlSelectFailsafe(QStringLiteral("SELECT Status FROM Splits WHERE ID = ?"),
                                                         {m_itemId.mid(separator + 1).toLongLong()});
                if (!row->eof())
                    status = row->field(QStringLiteral("Status")).integerValue();
            }
            ShowStatus(status);
        }
    }

    // Inline, the balance label keeps its place in the row and is only emptied, since
    // PlaceInlineFields lays it out together with the other columns. In a window it is hidden
    // altogether.
    if (m_inline)
        m_balanceLabel->clear();
    else
        m_balanceLabel->hide();
    // The date field takes the small size too, so the row's fields line up
    // in one size of type.
    FinishLook({m_transactionDate->Date_Control1(), m_numberField, m_payeeCombo, m_categoryCombo, m_splitButton,
                m_debitField, m_creditField, m_rateField, m_rateLabel, m_accountPopup, m_accountLabel, m_memoField});
}

// The child widgets are deleted by the QWidget base destructor, after this class's own members are
// gone. These controls are cut off first, so that a late focus or text signal does not reach a
// handler of a half-destroyed form.
TransactionContainer::~TransactionContainer()
{
    DisconnectControls({m_debitField, m_creditField, m_categoryCombo, m_payeeCombo, m_numberField, m_splitButton});
}

// Builds all controls as children of the form, which therefore owns them. The numbers are x, y,
// width and height at the design size. The order of creation does not set the keyboard order; that
// comes from the tab index and the tie order at the end.
void TransactionContainer::CreateControls()
{
    m_helpButton = EntryForms::Place(new ::HelpButton(this), 16, 350, 22, 22);
    m_helpButton->setToolTip(QStringLiteral("Help"));
    // Without a focus policy the button is left out by Tab, and a click on it leaves the keyboard
    // in the field being edited.
    m_helpButton->setFocusPolicy(Qt::NoFocus);
    m_memoField = EntryForms::Place(new QLineEdit(this), 16, 247, 614, 22);
    m_rateField = EntryForms::Place(new QLineEdit(this), 452, 194, 116, 22);
    m_rateField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_creditField = EntryForms::Place(new AmountField(this), 233, 194, 198, 22);
    m_debitField = EntryForms::Place(new AmountField(this), 16, 194, 198, 22);
    m_categoryCombo = EntryForms::Place(new CategoryComboBox(this), 16, 141, 614, 22);
    // By default an editable combo adds the typed text as a new row when Enter is pressed. Such a
    // row would have no category id, so inserting is switched off.
    m_categoryCombo->setInsertPolicy(QComboBox::NoInsert);
    m_payeeCombo = EntryForms::Place(MakeCompletingCombo(this), 16, 88, 614, 22);
    m_numberField = EntryForms::Place(MakeCompletingCombo(this), 315, 35, 315, 22);
    m_transactionDate = EntryForms::Place(new CustomDateControl(this), 16, 35, 280, 22);
    m_accountPopup = EntryForms::Place(new SafePopupMenu(this), 16, 300, 614, 22);
    m_balanceLabel = EntryForms::Place(new QLabel(QStringLiteral("Balance"), this), 731, 111, 100, 20);
    m_clrBalanceLabel = EntryForms::Place(new QLabel(QStringLiteral("Cleared Balance"), this), 731, 143, 100, 20);
    m_clearedBox = EntryForms::Place(new QCheckBox(this), 731, 49, 20, 20);
    m_splitButton = EntryForms::Place(new QPushButton(QStringLiteral("&Split"), this), 580, 193, 50, 22);
    // Qt makes push buttons inside a dialog auto-default, which lets Enter in a field press them.
    // Switched off here so that Enter does not open the split editor.
    m_splitButton->setAutoDefault(false);
    m_accountLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Source Account"), this), 16, 279, 614, 20);
    m_rateLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Rate"), this), 452, 173, 116, 20);
    m_reconciledLabel = EntryForms::Place(new QLabel(QStringLiteral("R"), this), 731, 81, 100, 20);
    m_memoLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Memo"), this), 16, 226, 614, 20);
    m_creditLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Credit"), this), 233, 173, 198, 20);
    m_debitLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Debit"), this), 16, 173, 198, 20);
    m_categoryLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Category"), this), 16, 120, 614, 20);
    m_payeeLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Payee"), this), 16, 69, 614, 20);
    m_numberLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Number"), this), 315, 14, 315, 20);
    m_dateLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Date"), this), 16, 14, 280, 20);
    m_payOnlineButton = EntryForms::Place(new QPushButton(QStringLiteral("&Pay Online && Record"), this), 51, 349, 180, 22);
    m_payOnlineButton->setAutoDefault(false);
    // Stays disabled until Event_Open finds that the loaded reminder carries online payment data;
    // for an ordinary transaction the button is hidden instead.
    m_payOnlineButton->setEnabled(false);
    m_recordButtons = EntryForms::Place(new ::RecordButtonsContainer(this), 280, 345, 350, 32);
    m_progressWheel = EntryForms::Place(new QProgressBar(this), 236, 352, 16, 16);
    // A range from 0 to 0 makes a Qt progress bar show a busy state without a percentage.
    m_progressWheel->setRange(0, 0);
    m_progressWheel->setTextVisible(false);
    m_progressWheel->hide();

    KeepAtBottom({m_helpButton, m_payOnlineButton, m_progressWheel, m_recordButtons});

    // Start values for the window layout. Inline placement overwrites some of them, and
    // InitialFocusTimer_Action looks up a clicked column through the same numbers, so they decide
    // both the Tab order and which field gets the keyboard first.
    m_tabIndex = {{m_dateLabel, 0},       {m_transactionDate, 1}, {m_numberLabel, 2},   {m_numberField, 3},
                  {m_payeeLabel, 4},      {m_payeeCombo, 5},      {m_categoryLabel, 6}, {m_categoryCombo, 7},
                  {m_debitLabel, 8},      {m_debitField, 9},      {m_creditLabel, 10},  {m_creditField, 11},
                  {m_rateLabel, 12},      {m_rateField, 13},      {m_splitButton, 14},  {m_memoLabel, 15},
                  {m_memoField, 16},      {m_accountLabel, 17},   {m_accountPopup, 18}, {m_helpButton, 19},
                  {m_payOnlineButton, 20}, {m_progressWheel, 21}, {m_recordButtons, 22}, {m_clearedBox, 23},
                  {m_reconciledLabel, 24}, {m_balanceLabel, 25},  {m_clrBalanceLabel, 26}};
    // The design order, which breaks ties of the tab index. The Split button
    // shares its index with the field of the next column inline and comes
    // after it: Tab from the category goes on to that field (the memo, say),
    // so what is typed next lands in a field and a space never opens the
    // split editor.
    SetTieOrder({m_dateLabel,     m_transactionDate, m_numberLabel,     m_numberField,     m_payeeLabel,
                 m_payeeCombo,    m_categoryLabel,   m_categoryCombo,   m_debitLabel,      m_debitField,
                 m_creditLabel,   m_creditField,     m_rateLabel,       m_rateField,       m_memoLabel,
                 m_memoField,     m_accountLabel,    m_accountPopup,    m_helpButton,      m_payOnlineButton,
                 m_progressWheel, m_recordButtons,   m_clearedBox,      m_reconciledLabel, m_balanceLabel,
                 m_clrBalanceLabel, m_splitButton});
    // Must come after both the index table and the tie order are set, since it works from them.
    ApplyTabOrder();
}

// Connects the controls to their handlers once the number list has been filled. Nothing is
// connected to the rate or memo field: their text is read only when the entry is recorded.
void TransactionContainer::BindEvents()
{
    connect(m_helpButton, &::HelpButton::Action, this, &TransactionContainer::HelpButton_Action);
    connect(m_creditField, &AmountField::TextChange, this, &TransactionContainer::CreditField_TextChange);
    connect(m_creditField, &AmountField::LostFocus, this, &TransactionContainer::CreditField_LostFocus);
    connect(m_creditField, &AmountField::ValidationError, this, &TransactionContainer::CreditField_ValidationError);
    connect(m_debitField, &AmountField::TextChange, this, &TransactionContainer::DebitField_TextChange);
    connect(m_debitField, &AmountField::ValidationError, this, &TransactionContainer::DebitField_ValidationError);
    connect(m_debitField, &AmountField::LostFocus, this, &TransactionContainer::DebitField_LostFocus);
    // Picking a row and typing text are separate signals of an editable combo, so both are
    // connected. One choice can therefore call the handler twice, and the handler has to bear
    // being repeated for the same value.
    connect(m_categoryCombo, &QComboBox::currentIndexChanged, this, &TransactionContainer::CategoryCombo_Change);
    connect(m_categoryCombo, &QComboBox::editTextChanged, this, &TransactionContainer::CategoryCombo_Change);
    // QComboBox has no signal for losing the focus, so leaving the field is watched through this
    // helper.
    EntryFields::OnFocusOut(m_categoryCombo, [this] { CategoryCombo_LostFocus(); });
    EntryFields::OnFocusOut(m_payeeCombo, [this] { PayeeCombo_LostFocus(); });
    connect(m_payeeCombo, &QComboBox::currentIndexChanged, this, &TransactionContainer::PayeeCombo_Change);
    connect(m_payeeCombo, &QComboBox::editTextChanged, this, &TransactionContainer::PayeeCombo_Change);
    connect(m_numberField, &QComboBox::currentIndexChanged, this, &TransactionContainer::NumberField_Change);
    // Typing only weighs the text: "N" completes to "Next Check Number" with
    // the rest selected, and replacing that by the number would put the next
    // keys behind a number the user never asked for.
    connect(m_numberField, &QComboBox::editTextChanged, this, [this] { ApplyNumberRules(false); });
    EntryFields::OnFocusOut(m_numberField, [this] { NumberField_LostFocus(); });
    connect(m_accountPopup, &QComboBox::currentIndexChanged, this, &TransactionContainer::AccountPopup_Change);
    connect(m_splitButton, &QPushButton::clicked, this, &TransactionContainer::TSplitButton_Action);
    connect(m_initialFocusTimer, &QTimer::timeout, this, &TransactionContainer::InitialFocusTimer_Action);
    connect(m_recordButtons, &::RecordButtonsContainer::CancelAction, this,
            &TransactionContainer::RecordButtonsContainer1_CancelAction);
    connect(m_recordButtons, &::RecordButtonsContainer::AddMoreAction, this,
            &TransactionContainer::RecordButtonsContainer1_AddMoreAction);
    connect(m_recordButtons, &::RecordButtonsContainer::RecordAction, this,
            &TransactionContainer::RecordButtonsContainer1_RecordAction);
    connect(m_payOnlineButton, &QPushButton::clicked, this, &TransactionContainer::PayOnlineButton_Action);
    // A timer fires only from the event loop, so the first focus is set after this constructor has
    // returned and not while the form is still being built.
    m_initialFocusTimer->start();
}

// ---- Loading -----------------------------------------------------------------

int TransactionContainer::TransactionIdOfItem() const
{
    // Takes the part before the first semicolon: "12;34" and "12" both give 12. Text that is not a
    // whole number, or one too large for an int, gives -1.
    const QString head = m_itemId.section(QLatin1Char(';'), 0, 0).trimmed();
    bool ok = false;
    const int id = head.toInt(&ok);
    return ok ? id : -1;
}

// Goes by the account currently chosen, so the result may change when the user picks another
// source account. Without an open database the base currency's decimals are used.
int TransactionContainer::AccountDecimals() const
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    return db ? db->GetAccountDecimalPlaces(m_accountID) : App::BaseDecimalPlaces;
}

QString TransactionContainer::FormatFieldAmount(Money amount) const
{
    // The account's own decimals, so an amount that is loaded and recorded
    // again unchanged is stored unchanged.
    return UIHelpers::FormatAmount(amount, true, AccountDecimals());
}

// Does nothing when the form has no host window of its own.
void TransactionContainer::SetHostTitle(const QString &title)
{
    if (m_containerParent)
        m_containerParent->setWindowTitle(title);
}

void TransactionContainer::Event_Open()
{
    // The rate is hidden before loading, because loading a transaction with a stored rate shows
    // the field again. In the other order that rate would disappear from view.
    ShowRateField(false, QString(), QString());
    PopulateTransactionFields();
    PopulateSplitFields();

    if (m_reminderID == -1) {
        m_payOnlineButton->hide();
        // Offering the source account only makes sense when it differs from the register's current
        // account. When both are the same, the choice is dropped and a windowed form becomes 45
        // pixels shorter.
        if (m_accountID == App::CurrentAccountID) {
            DropAccountChoice();
            if (!m_inline && m_containerParent) {
                // A hidden window gets its resize event only when shown.
                resize(width(), kDesignHeight - 45);
                PlaceBottomControls();
            }
        }
        PrefixHostTitle();
    } else {
        m_payOnlineButton->setEnabled(m_payOnline);
        SetHostTitle(QStringLiteral("View Reminder"));
        // Reminders reuse the record buttons under other names. "Skip" sits on the Add More
        // button, which is why RecordButtonsContainer1_AddMoreAction treats a reminder
        // differently.
        m_recordButtons->AddMoreButton()->setText(QStringLiteral("Skip"));
        m_recordButtons->CancelButton()->setText(QStringLiteral("Remind Later"));
    }
}

// Fills the three lists first, since a stored id can only be selected once its row exists, and
// then loads from one of three sources: the defaults of a new entry, a reminder, or the stored
// transaction row. If the reminder or the row no longer exists, the remaining fields are left as
// they are.
void TransactionContainer::PopulateTransactionFields()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;

    {
        // Adding rows to an empty combo makes Qt select the first one. Without the blockers that
        // would run the change handlers: AccountPopup_Change would move the entry to the first
        // account listed, and the first payee would bring up a category suggestion.
        const QSignalBlocker quietPayee(m_payeeCombo);
        const QSignalBlocker quietCategory(m_categoryCombo);
        const QSignalBlocker quietAccount(m_accountPopup);
        UIHelpers::PopulatePayeePopup(m_payeeCombo, nullptr);
        UIHelpers::PopulateCategoryPopup(m_categoryCombo, true, nullptr, true);
        UIHelpers::PopulateAccountPopup(m_accountPopup, nullptr);
        for (QComboBox *combo : std::initializer_list<QComboBox *>{m_payeeCombo, m_categoryCombo, m_accountPopup}) {
            // Undoes the automatic selection of the first row, so that a field for which no id is
            // stored shows nothing.
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(QString());
        }
    }

    // A stored entry names its own category, shown as it is: no suggestion
    // from its payee on the way, which would leave a transfer's rate behind,
    // and none that a later payee could take back as the suggestion's own.
    const auto showStoredPayee = [this](const QVariant &payeeId) {
        const PayeeCategorySuggestion::Quiet quiet(m_categorySuggestion);
        selectRowByTag(m_payeeCombo, payeeId);
    };

    if (m_reminderID == -1 && m_itemId == UIHelpers::NewItemId) {
        FillNewEntryDefaults(*db);
        // Shown only when the account is not the register's: then it names
        // the account the new transaction goes to.
        selectRowByTag(m_accountPopup, m_accountID);
        return;
    }

    if (m_reminderID != -1) {
        const std::optional<TransactionStore::ReminderEntry> reminder =
            TransactionStore::LoadReminder(*db, m_reminderID);
        if (!reminder)
            return;
        // Online payment is offered only for a reminder with a payee list id. Event_Open reads
        // m_payOnline afterwards to enable the Pay Online button.
        if (!reminder->ofxPayeeListId.isEmpty()) {
            m_ofxPayeeListId = reminder->ofxPayeeListId;
            m_ofxPayeeAccountNumber = reminder->ofxPayeeAccountNumber;
            m_ofxPaymentMemo = reminder->ofxPaymentMemo;
            m_payOnline = true;
        }
        // The reminder's own account replaces the one given to the constructor. This has to come
        // before the amounts are written, because FormatFieldAmount takes its decimals from
        // m_accountID.
        m_accountID = reminder->accountId;
        selectRowByTag(m_accountPopup, m_accountID);
        m_transactionDate->SetDateValue(reminder->date);
        showStoredPayee(reminder->payeeId);
        selectRowByTag(m_categoryCombo, reminder->categoryId);
        m_numberField->setEditText(reminder->number);
        if (reminder->withdrawal.isValid())
            m_debitField->setText(FormatFieldAmount(Money::fromDouble(reminder->withdrawal.toDouble())));
        if (reminder->deposit.isValid())
            m_creditField->setText(FormatFieldAmount(Money::fromDouble(reminder->deposit.toDouble())));
        m_memoField->setText(reminder->memo);
        return;
    }

    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"),
                                            {TransactionIdOfItem()});
    if (rs->eof())
        return;
    selectRowByTag(m_accountPopup, m_accountID);
    m_transactionDate->SetDateValue(rs->field(QStringLiteral("TransactionDate")).dateValue());
    // Setting the text runs ApplyNumberRules without taking a check number, so a stored "Deposit"
    // adjusts which amount field Tab stops at while the stored text stays as it is.
    m_numberField->setEditText(rs->field(QStringLiteral("Number")).stringValue());
    showStoredPayee(rs->field(QStringLiteral("PayeeID")).value());
    selectRowByTag(m_categoryCombo, rs->field(QStringLiteral("CategoryID")).value());
    const sqldb::Field withdrawal = rs->field(QStringLiteral("Withdrawal"));
    const sqldb::Field deposit = rs->field(QStringLiteral("Deposit"));
    if (!withdrawal.isNull())
        m_debitField->setText(FormatFieldAmount(Money::fromDouble(withdrawal.doubleValue())));
    if (!deposit.isNull())
        m_creditField->setText(FormatFieldAmount(Money::fromDouble(deposit.doubleValue())));
    m_memoField->setText(rs->field(QStringLiteral("Memo")).stringValue());
    const sqldb::Field rate = rs->field(QStringLiteral("Rate"));
    // A stored rate belongs to a transfer, whose CategoryID column holds the id of the other
    // account. That account's currency code is passed first and this account's second, the same
    // order as in CheckShowRate. The rate text is written last, after the category's change
    // handler and ShowRateField have run, so the stored value is the one that remains.
    if (!rate.isNull()) {
        const int otherAccount = rs->field(QStringLiteral("CategoryID")).integerValue();
        ShowRateField(true, db->GetCurrencyCode(db->GetAccountCurrencyId(otherAccount)),
                      db->GetCurrencyCode(db->GetAccountCurrencyId(m_accountID)));
        m_rateField->setText(RateFieldText(rate.doubleValue()));
    }
    m_clearedBox->setChecked(m_cleared);
}

// Brings the category and amount fields in line with the split lines; called after loading, after
// the split editor and from SetSplitLines. Lines of -40 and 15 add up to -25, which shows as 25 in
// the debit field with the credit field empty. A total of exactly zero also goes to the debit
// side.
void TransactionContainer::PopulateSplitFields()
{
    Money total;
    EventYield yield;
    for (const Money amount : std::as_const(m_splitAmount)) {
        total += amount;
        yield();
    }

    // With no lines left, an entry still marked "Split" becomes an ordinary one again: its fields
    // are enabled and the category is emptied, while the amounts stay for the user to keep or
    // change. An entry with a plain category is left untouched.
    if (m_splitId.isEmpty()) {
        if (sameText(m_categoryCombo->currentText().trimmed(), kSplit)) {
            m_debitField->setEnabled(true);
            m_creditField->setEnabled(true);
            m_categoryCombo->setEnabled(true);
            m_categoryCombo->setCurrentIndex(-1);
            m_categoryCombo->setEditText(QString());
        }
        return;
    }

    // The amounts now follow from the lines and the category is given by them, so none of the
    // three may be edited directly.
    m_debitField->setEnabled(false);
    m_creditField->setEnabled(false);
    m_categoryCombo->setEnabled(false);
    // Clearing the row before writing the text matters: with no row selected, CheckShowRate hides
    // the rate of the whole entry. A split entry holds its rates line by line instead.
    m_categoryCombo->setCurrentIndex(-1);
    m_categoryCombo->setEditText(kSplit);
    if (total > Money()) {
        m_creditField->setText(FormatFieldAmount(total));
        m_debitField->clear();
    } else {
        m_debitField->setText(FormatFieldAmount(total.abs()));
        m_creditField->clear();
    }
}

// Replaces the lines from outside in the same way as the split editor does. The lists must have
// equal lengths and the same order, since they are matched by index.
void TransactionContainer::SetSplitLines(const QList<int> &ids, const QList<int> &catIds,
                                         const QList<Money> &amounts, const QList<QString> &memos,
                                         const QList<double> &rates, const QList<int> &deletedIds)
{
    m_splitId = ids;
    m_splitCatId = catIds;
    m_splitAmount = amounts;
    m_splitMemo = memos;
    m_splitRate = rates;
    // Added to the ids already collected and not put in their place, so lines deleted in an
    // earlier round are still passed on when the entry is recorded.
    m_deletedItemIDs.append(deletedIds);
    PopulateSplitFields();
}

// ---- Exchange rate -------------------------------------------------------------

void TransactionContainer::CheckShowRate()
{
    // Typed text that matches no selected row names no account yet, so there is no pair of
    // currencies to convert between.
    if (m_categoryCombo->currentIndex() < 0) {
        ShowRateField(false, QString(), QString());
        return;
    }
    const int tag = EntryForms::SelectedTag(m_categoryCombo);
    // A selected row without an id says nothing about the currency, so the rate field is left as
    // it is.
    if (tag == -1)
        return;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;

    // A row that went away while the form was open is no account: no rate.
    const EntryAmounts::TransferCurrencies currencies = EntryAmounts::CurrenciesOfTransfer(*db, m_accountID, tag);
    if (currencies.foreign)
        ShowRateField(true, db->GetCurrencyCode(currencies.targetCurrency), db->GetCurrencyCode(currencies.ownCurrency));
    else
        ShowRateField(false, QString(), QString());
}

QString TransactionContainer::RateFieldText(double rate) const
{
    return EntryAmounts::RateText(rate);
}

// Shares out the width of the amount line. With the rate field at its design width of 116, hiding
// it gives extra = 58 + 10 = 68: the debit field becomes 266 wide, and the credit field starts at
// 301 with the same width, ending at 567, about where the rate field would end.
void TransactionContainer::FitAroundRate(bool rateShown)
{
    // Without the rate the debit and credit fields share its width.
    const int extra = rateShown ? 0 : m_rateField->width() / 2 + 10;
    m_debitField->resize(198 + extra, m_debitField->height());
    // The debit field is resized first because the credit field copies its width; the captions
    // then follow the fields.
    m_creditField->setGeometry(233 + extra, m_creditField->y(), m_debitField->width(), m_creditField->height());
    m_creditLabel->move(m_creditField->x(), m_creditLabel->y());
    m_debitLabel->resize(m_debitField->width(), m_debitLabel->height());
    m_creditLabel->resize(m_creditField->width(), m_creditLabel->height());
}

// ---- Field behaviour -------------------------------------------------------------

void TransactionContainer::HelpButton_Action()
{
    // The button opens its topic itself; the topic is chosen by mode when the
    // form is built.
}

// The changed field is passed first and its opposite second; the debit handler passes the same two
// the other way round.
void TransactionContainer::CreditField_TextChange()
{
    EntryAmounts::TextChange(m_creditField, m_debitField);
}

// The decimals are asked for each time the field is left, so a source account chosen in the
// meantime is taken into account.
void TransactionContainer::CreditField_LostFocus()
{
    EntryAmounts::LostFocus(m_creditField, AccountDecimals());
}

void TransactionContainer::CreditField_ValidationError(const QString &invalidText, int)
{
    EntryAmounts::ValidationError(m_creditField, invalidText);
}

void TransactionContainer::DebitField_TextChange()
{
    EntryAmounts::TextChange(m_debitField, m_creditField);
}

void TransactionContainer::DebitField_ValidationError(const QString &invalidText, int)
{
    EntryAmounts::ValidationError(m_debitField, invalidText);
}

void TransactionContainer::DebitField_LostFocus()
{
    EntryAmounts::LostFocus(m_debitField, AccountDecimals());
}

void TransactionContainer::CategoryCombo_Change()
{
    // A category that the suggestion did not put there (the user's choice,
    // the split editor's "Split") is no longer the suggestion's to take back.
    m_categorySuggestion.CategoryChanged();
    CheckShowRate();
}

void TransactionContainer::CategoryCombo_LostFocus()
{
    // The selection is settled before the rate is checked, because CheckShowRate goes by the
    // selected row and not by the typed text.
    UIHelpers::EnsureComboSelection(*m_categoryCombo);
    CheckShowRate();
}

void TransactionContainer::PayeeCombo_LostFocus()
{
    SuggestCategoryFromPayee();
    // A name longer than the field shows its beginning again, not the end
    // where typing stopped.
    if (QLineEdit *edit = m_payeeCombo->lineEdit())
        edit->setCursorPosition(0);
}

void TransactionContainer::PayeeCombo_Change()
{
    SuggestCategoryFromPayee();
}

// Called both while the payee changes and when its field is left. The suggestion object keeps
// track of whether the category came from it, which is why CategoryCombo_Change reports to it as
// well.
void TransactionContainer::SuggestCategoryFromPayee()
{
    m_categorySuggestion.PayeeChanged(*m_payeeCombo, *m_categoryCombo);
}

// Offers the number texts supplied by the database together with the two fixed choices, sorted
// without regard to case. The field is emptied afterwards, as adding rows would leave the first
// one selected.
void TransactionContainer::NumberField_Open()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    QStringList items = db->GetNumberItems();
    items << kPrintCheck << TransactionStore::kNextCheckNumber;
    std::sort(items.begin(), items.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    const QSignalBlocker quiet(m_numberField);
    m_numberField->addItems(items);
    m_numberField->setCurrentIndex(-1);
    m_numberField->setEditText(QString());
}

void TransactionContainer::NumberField_Change()
{
    // Picking "Next Check Number" from the list is a finished choice, so it is replaced by the
    // actual number at once, unlike typing.
    ApplyNumberRules(true);
}

void TransactionContainer::NumberField_LostFocus()
{
    ApplyNumberRules(true);
}

// Keeps two rules of the number field: "Next Check Number" gives way to the account's next number
// if the caller allows it, and the text decides which amount field Tab passes over. With a next
// number of 1042, the field then reads 1042.
void TransactionContainer::ApplyNumberRules(bool takeNextCheckNumber)
{
    // Replacing the text below fires the combo's own change signals, which lead back into this
    // method. The flag stops that second entry, and the scope guard clears it however the method
    // is left.
    if (m_inNumberChange)
        return;
    m_inNumberChange = true;
    const auto done = qScopeGuard([this] { m_inNumberChange = false; });
    if (takeNextCheckNumber && sameText(m_numberField->currentText(), TransactionStore::kNextCheckNumber)) {
        if (const std::shared_ptr<AppDatabase> db = App::MainDatabase) {
            const QString number = QString::number(db->GetNextCheckNum(m_accountID));
            m_numberField->setCurrentIndex(-1);
            m_numberField->setEditText(number);
        }
    }
    const QString text = m_numberField->currentText();
    // ClickFocus takes a field out of the Tab order but still lets the mouse reach it. "Deposit"
    // therefore makes Tab pass over the debit field and "Debit" the credit field; any other text
    // restores both.
    m_debitField->setFocusPolicy(sameText(text, QStringLiteral("deposit")) ? Qt::ClickFocus : Qt::StrongFocus);
    m_creditField->setFocusPolicy(sameText(text, QStringLiteral("debit")) ? Qt::ClickFocus : Qt::StrongFocus);
}

void TransactionContainer::AccountPopup_Change()
{
    // A cleared selection or a row without an id keeps the account chosen before, so m_accountID
    // is not overwritten with -1.
    const int tag = EntryForms::SelectedTag(m_accountPopup, -1);
    if (m_accountPopup->currentIndex() < 0 || tag == -1)
        return;
    // Must be set before CheckShowRate, which compares the currency of this account with that of
    // the transfer's other account.
    m_accountID = tag;
    // A transfer moved to a source of another currency needs a rate, or no
    // longer does: the rate goes with the pair of accounts, not the category
    // alone. A hidden field may still hold a rate of another pair (one the
    // payee's category suggested on the way); a field that appears now
    // starts from the suggestion for this pair.
    if (!m_rateShown)
        m_rateField->clear();
    CheckShowRate();
}

void TransactionContainer::TSplitButton_Action()
{
    // Credit minus debit gives the total the sign used by the split lines: a debit of 80 is passed
    // as -80, a credit of 100 as 100.
    const Money total = EntryAmounts::ReadAmount(m_creditField->text()) - EntryAmounts::ReadAmount(m_debitField->text());
    // The editor gets pointers to the form's own lists and changes them only when it closes with
    // Record. After Cancel they still hold the former lines, so there is nothing to restore.
    SplitsWindow editor(m_accountID, total, &m_splitId, &m_splitCatId, &m_splitAmount, &m_splitRate, &m_splitMemo,
                        false);
    const int result = UIHelpers::OpenWindow(&editor, true, true, nullptr);
    // Deleted ids are gathered over repeated visits to the editor and go to the store only with
    // the entry. If the form is then cancelled, they are dropped with it.
    if (result == ButtonResultOk) {
        m_deletedItemIDs.append(editor.DeletedItemIDs);
        PopulateSplitFields();
    }
    // The lines decided, the entry goes on after the Split button. Split
    // lines disable the amounts and the category: one of them may have had
    // the keyboard, which the window would otherwise hand on outside the form.
    QWidget *focused = window()->focusWidget();
    // Tells whether an enabled, visible control inside the form still holds the keyboard. After
    // Cancel the focus stays there if so; after OK it moves on in either case.
    const bool formHasKeyboard = focused && isAncestorOf(focused) && focused->isEnabled() && focused->isVisibleTo(this);
    if (result == ButtonResultOk || !formHasKeyboard)
        FocusNextField(m_splitButton);
}

void TransactionContainer::InitialFocusTimer_Action()
{
    // On a false result this tick leaves the focus alone.
    if (!StartInitialFocus())
        return;
    // A negative column means that no particular field was asked for. The candidate with tab index
    // 0 is then taken; with the numbers set in CreateControls that index belongs to the date
    // caption, which is no candidate, so the date field gets the keyboard.
    if (m_column < 0) {
        for (QWidget *candidate : std::initializer_list<QWidget *>{m_transactionDate, m_numberField, m_payeeCombo,
                                                                   m_categoryCombo, m_debitField, m_memoField}) {
            if (TabIndex(candidate) != 0)
                continue;
            if (candidate == m_transactionDate)
                m_transactionDate->SetDateControlFocus();
            else
                candidate->setFocus(Qt::OtherFocusReason);
            // The text is deselected so that the first key typed does not replace what the field
            // already holds.
            if (auto *combo = qobject_cast<QComboBox *>(candidate); combo && combo->lineEdit())
                combo->lineEdit()->deselect();
            else if (auto *edit = qobject_cast<QLineEdit *>(candidate))
                edit->deselect();
            return;
        }
        m_transactionDate->SetDateControlFocus();
        return;
    }
    // A column was asked for, so the field with that tab index gets the keyboard with its text
    // selected, ready to be typed over. If no field matches, the date field is used.
    for (QWidget *candidate : std::initializer_list<QWidget *>{m_transactionDate, m_numberField, m_payeeCombo,
                                                               m_categoryCombo, m_debitField, m_creditField,
                                                               m_memoField}) {
        if (TabIndex(candidate) != m_column)
            continue;
        if (candidate == m_transactionDate) {
            m_transactionDate->SetDateControlFocus();
        } else if (candidate == m_categoryCombo) {
            m_categoryCombo->setFocus(Qt::OtherFocusReason);
            // A disabled category means the entry is split, and its lines can be changed only in
            // the split editor. Asking for the category column therefore opens that editor.
            if (!m_categoryCombo->isEnabled())
                m_splitButton->click();
            else
                SelectAllText(m_categoryCombo);
        } else {
            candidate->setFocus(Qt::OtherFocusReason);
            SelectAllText(candidate);
        }
        return;
    }
    m_transactionDate->SetDateControlFocus();
}

// ---- Recording ---------------------------------------------------------------------

void TransactionContainer::RecordButtonsContainer1_AddMoreAction()
{
    // For a reminder this button reads "Skip". The flag makes Record close the host before any
    // input is checked or stored.
    if (m_reminderID != -1) {
        m_skipReminder = true;
        RecordButtonsContainer1_RecordAction();
        return;
    }
    Record(true);
}

void TransactionContainer::RecordButtonsContainer1_RecordAction()
{
    Record(AddMoreWanted());
}

// Returns true once the host has been told to close. False means that a check failed or the store
// refused the entry; the form then stays open with the input in place.
bool TransactionContainer::Record(bool addMore)
{
    if (m_skipReminder) {
        CloseHost(ButtonResultSkip);
        return true;
    }
    if (m_reminderID == -1 && !ValidateTransactionInput())
        return false;
    if (!ValidateRate())
        return false;

    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return false;

    const bool isNew = m_itemId == UIHelpers::NewItemId;
    // Judged by the text, since PopulateSplitFields leaves a split entry without a selected
    // category row.
    const bool isSplit = sameText(m_categoryCombo->currentText().trimmed(), kSplit);
    const QDate date = m_transactionDate->DateValue();
    const int payeeId = EntryForms::SelectedTag(m_payeeCombo);
    const int categoryId = EntryForms::SelectedTag(m_categoryCombo);
    const QVariant payeeValue = payeeId == -1 ? QVariant() : QVariant(payeeId);
    const QVariant categoryValue = isSplit || categoryId == -1 ? QVariant() : QVariant(categoryId);
    const QVariant withdrawal = amountOrNull(m_debitField->text());
    const QVariant deposit = amountOrNull(m_creditField->text());
    // Recorded without the field having been left, "Next Check Number"
    // still stands for the number.
    ApplyNumberRules(true);
    const QString number = m_numberField->currentText().trimmed();
    const QString memo = m_memoField->text().trimmed();
    // A hidden rate field may still hold text from an earlier category, so its content counts only
    // while the field is shown; otherwise the rate is null.
    const QVariant rate = m_rateShown ? QVariant(EntryAmounts::ReadRate(m_rateField->text().trimmed())) : QVariant();

    TransactionStore::Entry entry;
    entry.transactionId = isNew ? -1 : TransactionIdOfItem();
    entry.accountId = m_accountID;
    entry.date = date;
    entry.number = number;
    entry.payeeId = payeeId;
    entry.categoryId = categoryId;
    entry.isSplit = isSplit;
    entry.withdrawal = withdrawal;
    entry.deposit = deposit;
    entry.memo = memo;
    entry.rate = rate;
    entry.status = m_clearedBox->isChecked() ? 1 : 0;
    // The register status is passed on only for an existing entry edited inline whose "R" label is
    // hidden. In the other cases these three members keep their defaults. isHidden is true only
    // for a widget that is itself hidden, so a form that is not on screen does not change the
    // outcome.
    if (!isNew && m_inline && m_reconciledLabel->isHidden()) {
        entry.registerStatus = entry.status;
        entry.statusItemId = m_itemId;
        entry.statusAccountId = App::CurrentAccountID;
    }
    // Joins the parallel lists back into one record per line. The id list sets the number of
    // lines, so a line missing from it would be lost even if the other lists held it. QList::value
    // gives a default value where a list is shorter.
    for (qsizetype i = 0; i < m_splitId.size(); ++i)
        entry.splits.append({m_splitId.value(i), m_splitCatId.value(i), m_splitAmount.value(i), m_splitMemo.value(i),
                             m_splitRate.value(i)});
    // Lines removed since the form was opened are handed over with the entry, so one call to Store
    // gets both the remaining and the deleted lines.
    entry.deletedSplitIds = m_deletedItemIDs;
    entry.reminderId = m_reminderID;

    const int stored = TransactionStore::Store(*db, entry);
    if (stored == -1)
        return false;
    // The new id is set before the host closes, so it is already there for code that runs on
    // closing.
    if (isNew)
        m_newItemID = stored;

    CloseHost(addMore ? ButtonResultAddMore : ButtonResultOk);
    return true;
}

// Checks the fields in a fixed order and stops at the first one that fails. It does more than
// look: it may select rows that match typed text and add a new payee, and Record depends on this
// because it reads the payee and category ids from the selected rows.
bool TransactionContainer::ValidateTransactionInput()
{
    Interaction &ui = Interaction::current();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return false;

    // A date the field cannot read is never recorded as the date it kept.
    if (DateControlMacKeys *date = m_transactionDate->Date_Control1(); date->HasUnreadableText()) {
        ui.message(window(), date->UnreadableTextMessage());
        m_transactionDate->SetDateControlFocus();
        date->selectAll();
        return false;
    }

    const QString payee = m_payeeCombo->currentText().trimmed();
    if (payee.isEmpty()) {
        ui.message(window(), QStringLiteral("Please enter a payee."));
        m_payeeCombo->setFocus();
        return false;
    }

    // Looks for an existing row before the name is treated as new, so a payee that was typed and
    // not picked does not get a second record. Only a name still without a row is added.
    UIHelpers::EnsureComboSelection(*m_payeeCombo);
    if (m_payeeCombo->currentIndex() < 0) {
        // Stored at once, apart from the record's own transaction, so a later
        // refusal or Cancel keeps the payee the user typed.
        const int payeeId = db->AddPayeeToDb(payee, true);
        if (payeeId == -1)
            return false;
        // Keeps the payee signals fired below from suggesting a category over the one the user has
        // entered.
        const PayeeCategorySuggestion::Quiet quiet(m_categorySuggestion);
        m_payeeCombo->setCurrentIndex(-1);
        m_payeeCombo->addItem(payee, payeeId);
        // The new row is the last one and carries the new id. Selecting it is what lets Record
        // find that id for the payee.
        m_payeeCombo->setCurrentIndex(m_payeeCombo->count() - 1);
        m_payeeCombo->setEditText(payee);
    }

    const QString category = m_categoryCombo->currentText().trimmed();
    if (category.isEmpty()) {
        ui.message(window(), QStringLiteral("Please enter a category."));
        m_categoryCombo->setFocus();
        return false;
    }

    // "Split" stands for the lines and not for one category, so neither the row check nor the
    // comparison with the source account applies to it.
    if (!sameText(category, kSplit)) {
        UIHelpers::EnsureComboSelection(*m_categoryCombo);
        if (!UIHelpers::ValidateCategoryCombo(*m_categoryCombo, true))
            return false;
        // Transfer accounts stand in the category list under their account id, so an equal tag
        // means a transfer from the account to itself.
        if (EntryForms::SelectedTag(m_categoryCombo) == m_accountID) {
            ui.message(window(), QStringLiteral("The category cannot be the same as the source account. Please "
                                                "choose another category."));
            m_categoryCombo->setFocus();
            return false;
        }
    }

    // One filled amount is enough. For a split entry PopulateSplitFields has already written the
    // total into one of the two fields.
    if (m_debitField->text().isEmpty() && m_creditField->text().isEmpty()) {
        ui.message(window(), QStringLiteral("Please enter the transaction's amount."));
        m_debitField->setFocus();
        return false;
    }

    if (sameText(m_numberField->currentText(), QStringLiteral("print check")) && !m_creditField->text().isEmpty()) {
        ui.message(window(), QStringLiteral("The 'Print Check' option in the 'Number' field can be selected only for "
                                            "Debits. You have specified a Credit instead."));
        return false;
    }
    return true;
}

bool TransactionContainer::ValidateRate()
{
    // A hidden rate field passes whatever text it holds, because Record then stores a null rate.
    if (!m_rateShown)
        return true;
    if (EntryAmounts::ReadUsableRate(m_rateField->text()))
        return true;
    Interaction::current().message(window(), QStringLiteral("Please enter an exchange rate greater than zero."));
    m_rateField->setFocus();
    return false;
}

// ---- Inline placement ----------------------------------------------------------------

void TransactionContainer::PlaceInlineFields(const ThemedListBox &list)
{
    // Hides the captions of the fields that lie in the list row. The account and rate captions
    // stay, as those two fields are placed below the row.
    for (QWidget *caption : std::initializer_list<QWidget *>{m_dateLabel, m_numberLabel, m_payeeLabel,
                                                             m_categoryLabel, m_debitLabel, m_creditLabel,
                                                             m_memoLabel})
        caption->hide();
    InlinePlacement::CentreCaption(m_accountLabel);

    // Has to come first: the placements that follow are measured from the positions of the fields
    // laid out here, and the tab indexes below use the column count it returns.
    const int columnCount = PlaceFirstLine(list, m_numberField, m_payeeCombo, m_debitField, m_creditField,
                                           m_categoryCombo, m_balanceLabel);

    // Puts the button 4 pixels below the category field, with their right edges in line: a
    // category at x 300 and 200 wide puts a 50 wide button at x 450.
    m_splitButton->move(m_categoryCombo->x() + m_categoryCombo->width() - m_splitButton->width(),
                        m_categoryCombo->y() + m_categoryCombo->height() + 4);
    // One more than the category, so a category with index 3 gives the button 4, the same as the
    // field in the next column. The tie order set in CreateControls decides between the two.
    m_tabIndex[m_splitButton] = m_tabIndex.value(m_categoryCombo) + 1;
    PlaceUnder(m_accountPopup, m_payeeCombo);
    PlaceCaptionUnder(m_accountLabel, m_accountPopup);
    // The rate spans both amount columns.
    m_rateField->setGeometry(m_debitField->x(), m_creditField->y() + m_creditField->height() + 4,
                             m_debitField->width() + m_creditField->width() + 2, m_rateField->height());
    PlaceCaptionUnder(m_rateLabel, m_rateField);
    OrderAccountAndRate(columnCount);
    // Counted from the number of columns so that Tab comes to the record buttons after the fields
    // of the row: with 7 columns they get index 10.
    m_tabIndex[m_recordButtons] = columnCount + 3;
}
