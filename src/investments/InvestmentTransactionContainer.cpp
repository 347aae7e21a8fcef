/*
 * Lets the user enter or edit one investment transaction, either in a window or inline over a
 * register row, and hands the result to InvestmentStore. The constructor builds and connects the
 * controls; Event_Open then fills the lists and the fields, which already fires the change
 * handlers. The chosen action decides which fields are enabled, and leaving a number field formats
 * it and works the total out again. Recording settles the field that still has the focus,
 * validates, writes in one database transaction and closes the host only on success. m_accountID
 * and m_rateShown carry the account and the rate's state between these steps.
 */
#include "investments/InvestmentTransactionContainer.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "entry/FieldEvents.h"
#include "entry/FormControls.h"
#include "entry/InlinePlacement.h"
#include "investments/InvestmentMath.h"
#include "investments/InvestmentStore.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersItems.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

using namespace InvestmentMath;

namespace {

// Width of the total field while no rate is shown. Starting at x 436 it ends at 614, about where
// the rate field (527 + 88 = 615) and the memo field end.
constexpr int kTotalWidth = 178;

// The text of an editable combo is set along with the row, so no typed text stays beside a row it
// does not belong to. Row -1 selects nothing and empties the text.
void selectRow(QComboBox *combo, int row)
{
    combo->setCurrentIndex(row);
    if (combo->isEditable())
        combo->setEditText(row >= 0 ? combo->itemText(row) : QString());
}

// A null column selects no row, rather than whichever row carries the number a null would read as.
void selectRowByTag(QComboBox *combo, const sqldb::Field &tag)
{
    selectRow(combo, tag.isNull() ? -1 : UIHelpers::GetPopupRowFromTag(*combo, tag.integerValue()));
}

QString fourDecimals(Money amount)
{
    return UIHelpers::FormatAmount(amount, true, 4);
}

// A stored amount as the fields show it: four decimals, empty for zero.
QString fieldText(const sqldb::Field &field, bool emptyWhenZero)
{
    const Money amount = Money::fromDouble(field.doubleValue());
    if (emptyWhenZero && amount.isZero())
        return QString();
    return fourDecimals(amount);
}

// Shared by CalculateTotal, which shows it when a field is left, and by ValidateTransactionInput,
// which shows it when recording is refused.
const QString kTotalTooLarge =
    QStringLiteral("The total of this transaction is too large. Please check the shares, the price and the fee.");

Money fieldAmount(const QLineEdit *field)
{
    return EntryAmounts::ReadAmount(field->text().trimmed());
}

} // namespace

// Builds and connects the controls but leaves the lists empty: Event_Open has to follow before the
// form can be used. An item number of -1 means a new transaction, which has no stored status to
// show.
InvestmentTransactionContainer::InvestmentTransactionContainer(const QString &itemId, int accountId, bool cleared,
                                                               ThemedListBox *list, QWidget *parentWindow,
                                                               int scrollRow, bool isInline, ButtonResultWindow *host,
                                                               int column)
    : TransactionFormBase(itemId, accountId, cleared, list, parentWindow, scrollRow, isInline, host, column,
                          QSize(kDesignWidth, kDesignHeight))
{
    setObjectName(QStringLiteral("InvestmentTransactionContainer"));
    CreateControls();
    BindEvents();

    if (ItemNumber() != -1) {
        int status = 0;
        if (const std::shared_ptr<AppDatabase> db = App::MainDatabase) {
            // Opened from the register of its transfer account, the caller
            // names that account; recording there would move the row out of
            // the investment account it belongs to.
            const int owner = db->GetTransactionAccountId(ItemNumber());
            // Done before Event_Open, which selects m_accountID in the account popup and compares
            // it with the current account. An answer of 0 or less keeps the account the caller
            // gave.
            if (owner > 0)
                m_accountID = owner;
            status = StoredStatus(*db, ItemNumber());
        }
        ShowStatus(status);
    } else {
        m_reconciledLabel->hide();
    }

    FinishLook({m_actionCombo, m_investmentCombo, m_dividendField, m_quantityField, m_priceField, m_priceLabel,
                m_feeField, m_feeLabel, m_totalField, m_transferCombo, m_memoField, m_rateField, m_rateLabel,
                m_accountPopup, m_accountLabel});
}

InvestmentTransactionContainer::~InvestmentTransactionContainer()
{
    // The child widgets are deleted by the base classes, after this class's own part is gone. A
    // combo still connected then could call a handler on an object that is half destroyed.
    DisconnectControls({m_actionCombo, m_investmentCombo, m_transferCombo});
}

// Places the controls for the window layout; PlaceInlineFields moves them when the form stands in
// a register row. The cleared box, the R mark and the cleared balance caption start at x 731,
// right of all the other fields.
void InvestmentTransactionContainer::CreateControls()
{
    m_dateLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Date"), this), 21, 17, 181, 20);
    m_transactionDate = EntryForms::Place(new CustomDateControl(this), 21, 41, 181, 23);
    m_actionLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Action"), this), 218, 17, 197, 20);
    m_actionCombo = EntryForms::Place(MakeCompletingCombo(this), 217, 41, 198, 22);
    m_investmentLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Investment"), this), 436, 17, 179, 20);
    m_investmentCombo = EntryForms::Place(MakeCompletingCombo(this), 436, 41, 179, 22);
    m_dividendLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Dividend"), this), 21, 76, 181, 20);
    m_dividendField = EntryForms::Place(new AmountField(this), 21, 98, 181, 22);
    m_quantityLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Quantity"), this), 217, 76, 198, 20);
    m_quantityField = EntryForms::Place(new AmountField(this), 217, 98, 198, 22);
    m_priceLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Price"), this), 436, 76, 179, 20);
    m_priceField = EntryForms::Place(new AmountField(this), 436, 98, 179, 22);
    m_feeLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Fee"), this), 21, 135, 181, 20);
    m_feeField = EntryForms::Place(new AmountField(this), 19, 155, 181, 22);
    m_transferLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Transfer Account"), this), 218, 135, 197, 20);
    m_transferCombo = EntryForms::Place(MakeCompletingCombo(this), 217, 155, 198, 22);
    m_totalLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Total"), this), 436, 135, 85, 20);
    m_totalField = EntryForms::Place(new AmountField(this), 436, 155, 85, 22);
    m_rateLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Rate"), this), 527, 135, 88, 20);
    m_rateField = EntryForms::Place(new QLineEdit(this), 527, 155, 88, 22);
    m_rateField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_memoLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Memo"), this), 20, 189, 594, 20);
    m_memoField = EntryForms::Place(new QLineEdit(this), 21, 210, 594, 22);
    m_accountLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Source Account"), this), 20, 244, 594, 20);
    m_accountPopup = EntryForms::Place(new SafePopupMenu(this), 20, 265, 594, 22);
    m_helpButton = EntryForms::Place(new ::HelpButton(this), 20, 318, 22, 22);
    m_helpButton->setToolTip(QStringLiteral("Help"));
    m_helpButton->setFocusPolicy(Qt::NoFocus);
    m_helpButton->setHelpTopic(QStringLiteral("Adding%20Investment%20Transactions.html"));
    m_recordButtons = EntryForms::Place(new ::RecordButtonsContainer(this), 266, 308, 350, 32);
    m_clearedBox = EntryForms::Place(new QCheckBox(this), 731, 49, 20, 20);
    m_reconciledLabel = EntryForms::Place(new QLabel(QStringLiteral("R"), this), 731, 81, 100, 20);
    m_clrBalanceLabel = EntryForms::Place(new QLabel(QStringLiteral("Cleared Balance"), this), 731, 108, 100, 20);

    for (AmountField *field : {m_dividendField, m_quantityField, m_priceField, m_feeField, m_totalField})
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Enabled by the action once the form is filled.
    for (QWidget *field : std::initializer_list<QWidget *>{m_dividendField, m_quantityField, m_priceField})
        field->setEnabled(false);

    KeepAtBottom({m_helpButton, m_recordButtons});
    // The window layout numbers its fields with odd numbers in reading order, except the cleared
    // box, which follows the buttons directly. InitialFocusTimer_Action looks fields up by these
    // numbers, so they decide the first focus as well as the Tab order.
    m_tabIndex = {{m_transactionDate, 1}, {m_actionCombo, 3},   {m_investmentCombo, 5}, {m_dividendField, 7},
                  {m_quantityField, 9},   {m_priceField, 11},   {m_feeField, 13},       {m_transferCombo, 15},
                  {m_totalField, 17},     {m_rateField, 19},    {m_memoField, 21},      {m_accountPopup, 23},
                  {m_recordButtons, 25},  {m_clearedBox, 26}};
    // Fields that share a column's number inline (the price under the
    // dividend, the fee under the quantity) follow the form's design order.
    SetTieOrder({m_transactionDate, m_actionCombo, m_investmentCombo, m_dividendField, m_quantityField, m_priceField,
                 m_feeField, m_transferCombo, m_totalField, m_rateField, m_memoField, m_accountPopup, m_recordButtons,
                 m_clearedBox});
    // Comes last because it needs both the numbers and the tie order set above.
    ApplyTabOrder();
}

// Connected before the lists are filled, so selections made by code run the same handlers as the
// user's. Code that must not trigger them has to block the signals, as PopulateTransactionFields
// does for the account popup.
void InvestmentTransactionContainer::BindEvents()
{
    connect(m_actionCombo, &QComboBox::currentIndexChanged, this, &InvestmentTransactionContainer::ActionCombo_Change);
    connect(m_investmentCombo, &QComboBox::currentIndexChanged, this,
            &InvestmentTransactionContainer::InvestmentCombo_Change);
    connect(m_transferCombo, &QComboBox::currentIndexChanged, this,
            &InvestmentTransactionContainer::TransferCombo_Change);
    connect(m_accountPopup, &QComboBox::currentIndexChanged, this,
            &InvestmentTransactionContainer::AccountPopup_Change);
    EntryFields::OnFocusOut(m_actionCombo, [this] { ActionCombo_LostFocus(); });
    EntryFields::OnFocusOut(m_investmentCombo, [this] { InvestmentCombo_LostFocus(); });
    EntryFields::OnFocusOut(m_transferCombo, [this] { TransferCombo_LostFocus(); });
    // These four feed the total, so leaving one recalculates it. The total field has a handler of
    // its own, because recalculating there would wipe out a total typed by hand.
    for (AmountField *field : {m_dividendField, m_quantityField, m_priceField, m_feeField})
        connect(field, &AmountField::LostFocus, this, [this, field] { NumberField_LostFocus(field); });
    connect(m_totalField, &AmountField::LostFocus, this, &InvestmentTransactionContainer::TotalField_LostFocus);
    connect(m_initialFocusTimer, &QTimer::timeout, this, &InvestmentTransactionContainer::InitialFocusTimer_Action);
    connect(m_recordButtons, &::RecordButtonsContainer::RecordAction, this,
            &InvestmentTransactionContainer::RecordButtonsContainer1_RecordAction);
    connect(m_recordButtons, &::RecordButtonsContainer::AddMoreAction, this,
            &InvestmentTransactionContainer::RecordButtonsContainer1_AddMoreAction);
    connect(m_recordButtons, &::RecordButtonsContainer::CancelAction, this,
            &InvestmentTransactionContainer::RecordButtonsContainer1_CancelAction);
    // The timer fires from the event loop, so the first focus is set only after the constructor
    // has returned.
    m_initialFocusTimer->start();
}

int InvestmentTransactionContainer::ItemNumber() const
{
    return UIHelpers::ItemIdNumber(m_itemId);
}

// The tag is the action's code, which Event_Open stores with each row, so it can be compared with
// Buy, Sell and Dividend directly.
int InvestmentTransactionContainer::SelectedAction() const
{
    return EntryForms::SelectedTag(m_actionCombo, Buy);
}

// ---- Opening ------------------------------------------------------------------------

void InvestmentTransactionContainer::Event_Open()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    // The lists, as their Open events fill them.
    const QList<QString> actions = ActionNames();
    // The position in ActionNames is the action's code: the name at index 2 gets tag 2. Reordering
    // that list would change what stored transactions mean.
    for (int code = 0; code < actions.size(); ++code)
        m_actionCombo->addItem(actions.at(code), code);
    // Row 0 is the blank "no transfer" entry. CheckShowRate and Record rely on it: only rows from
    // 1 up name an account.
    m_transferCombo->addItem(QString());
    if (db) {
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, Name FROM Investments ORDER BY Name"));
        for (; !rs->eof(); rs->moveNext())
            m_investmentCombo->addItem(rs->field(QStringLiteral("Name")).stringValue(),
                                       rs->field(QStringLiteral("ID")).integerValue());
        UIHelpers::PopulateAccountPopup(m_transferCombo, nullptr, false, false, false, false);
    }
    // The first item added to an empty combo becomes its current row. Going back to -1 makes the
    // later selection of row 0 a real change, so that the change handlers run for it.
    selectRow(m_actionCombo, -1);
    selectRow(m_investmentCombo, -1);
    selectRow(m_transferCombo, -1);

    ShowRateField(false, QString(), QString());
    PopulateTransactionFields();
    if (m_accountID == App::CurrentAccountID)
        DropAccountChoice();
    PrefixHostTitle();
}

// Fills the form in two stages: first the defaults for any transaction, then the stored row over
// them when there is one. Without a database the fields stay as they are.
void InvestmentTransactionContainer::PopulateTransactionFields()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    {
        // Filling an empty popup selects its first row; that must not become
        // the form's account.
        const QSignalBlocker quiet(m_accountPopup);
        UIHelpers::PopulateAccountPopup(m_accountPopup, nullptr, false, false, true, false);
        m_accountPopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*m_accountPopup, m_accountID));
    }
    selectRow(m_actionCombo, 0);
    // Selecting the first security runs InvestmentCombo_Change, which proposes that security's
    // price while the price field is empty. With no securities the combo stays at -1.
    selectRow(m_investmentCombo, m_investmentCombo->count() > 0 ? 0 : -1);
    selectRow(m_transferCombo, 0);

    if (ItemNumber() == -1) {
        FillNewEntryDefaults(*db);
        EnableFields();
        return;
    }

    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"), {ItemNumber()});
    // When the row no longer exists, the form keeps the defaults selected above.
    if (!rs->eof()) {
        const auto f = [&rs](const char *name) { return rs->field(QString::fromLatin1(name)); };
        m_accountPopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*m_accountPopup, m_accountID));
        m_transactionDate->SetDateValue(f("TransactionDate").dateValue());
        selectRowByTag(m_actionCombo, f("InvestmentAction"));
        // Has to come before the price is written. The change handler may propose the security's
        // current price here, and the stored price below then replaces it, with an empty text if
        // it was zero.
        selectRowByTag(m_investmentCombo, f("InvestmentID"));
        m_dividendField->setText(fieldText(f("InvestmentDividend"), true));
        m_quantityField->setText(fieldText(f("InvestmentQuantity"), true));
        m_priceField->setText(fieldText(f("InvestmentPrice"), true));
        m_feeField->setText(fieldText(f("InvestmentFee"), true));
        // The amount stands in either Withdrawal or Deposit; a null Withdrawal means it is in
        // Deposit. Unlike the other amounts, a total of zero is shown rather than left blank.
        const sqldb::Field withdrawal = f("Withdrawal");
        m_totalField->setText(fieldText(withdrawal.isNull() ? f("Deposit") : withdrawal, false));
        m_memoField->setText(f("Memo").stringValue());
        const sqldb::Field category = f("CategoryID");
        const sqldb::Field rate = f("Rate");
        // Releases the record set before the transfer selection and the currency lookups query the
        // database. The fields needed later are copied out above; f must not be called from here
        // on.
        rs.reset();
        // CategoryID holds the transfer account here. A null leaves the blank row 0 selected,
        // which means no transfer.
        if (!category.isNull())
            selectRowByTag(m_transferCombo, category);
        if (!rate.isNull() && !category.isNull()) {
            ShowRateField(true, db->GetCurrencyCode(db->GetAccountCurrencyId(m_accountID)),
                          db->GetCurrencyCode(db->GetAccountCurrencyId(category.integerValue())));
            m_rateField->setText(RateFieldText(rate.doubleValue()));
        }
        m_clearedBox->setChecked(m_cleared);
    }
    // Called explicitly because ActionCombo_Change runs only when the row changes: a stored action
    // in row 0, already selected as the default, sends no signal.
    EnableFields();
}

// Gives the focus to the field in the column the form was opened on. As long as StartInitialFocus
// answers false nothing is touched.
void InvestmentTransactionContainer::InitialFocusTimer_Action()
{
    if (!StartInitialFocus())
        return;
    const int wanted = m_column < 0 ? 0 : m_column;
    for (QWidget *candidate : std::initializer_list<QWidget *>{m_transactionDate, m_actionCombo, m_investmentCombo,
                                                               m_dividendField, m_totalField, m_transferCombo,
                                                               m_memoField}) {
        // A field the action has disabled cannot take the focus, so the search passes over it. If
        // no candidate fits, the date gets the focus below.
        if (TabIndex(candidate) != wanted || !candidate->isEnabled())
            continue;
        if (candidate == m_transactionDate) {
            m_transactionDate->SetDateControlFocus();
            return;
        }
        candidate->setFocus(Qt::OtherFocusReason);
        // The text is selected only when a column was given, so typing then replaces that entry at
        // once.
        if (m_column >= 0)
            SelectAllText(candidate);
        return;
    }
    m_transactionDate->SetDateControlFocus();
}

// ---- Following the entries -------------------------------------------------------------

void InvestmentTransactionContainer::EnableFields()
{
    const ActionFields used = FieldsForAction(SelectedAction());
    const QList<QPair<QWidget *, bool>> states = {
        {m_quantityField, used.quantity}, {m_priceField, used.price},       {m_dividendField, used.dividend},
        {m_feeField, used.fee},           {m_investmentCombo, used.security}, {m_transferCombo, used.transfer}};
    for (const auto &[field, on] : states)
        field->setEnabled(on);
    // Inline the captions are left as they are: PlaceInlineFields hides most of them and places
    // the rest under their fields.
    if (m_inline)
        return;
    const QList<QPair<QWidget *, bool>> labels = {
        {m_quantityLabel, used.quantity}, {m_priceLabel, used.price},       {m_dividendLabel, used.dividend},
        {m_feeLabel, used.fee},           {m_investmentLabel, used.security}, {m_transferLabel, used.transfer}};
    for (const auto &[label, on] : labels)
        label->setEnabled(on);
}

// Replaces the total with the one worked out from the four entries, even if the user had typed
// another.
void InvestmentTransactionContainer::CalculateTotal()
{
    const Entries entries{fieldAmount(m_dividendField), fieldAmount(m_quantityField), fieldAmount(m_priceField),
                          fieldAmount(m_feeField)};
    try {
        // The namespace has to be written out: inside this class the plain name means the member
        // function, despite the using directive. Success clears the flag, so a later overflow is
        // reported again.
        m_totalField->setText(fourDecimals(InvestmentMath::CalculateTotal(SelectedAction(), entries)));
        m_totalTooLarge = false;
    } catch (const MoneyRangeError &) {
        // No total stands for entries whose total cannot be held; recording
        // refuses them until they are put right. Said once, not at every
        // field left meanwhile.
        m_totalField->clear();
        if (!m_totalTooLarge) {
            m_totalTooLarge = true;
            Interaction::current().message(this, kTotalTooLarge);
        }
    }
}

// An empty field stays empty instead of turning into a formatted zero, since
// ValidateTransactionInput tells a missing entry by its empty text.
void InvestmentTransactionContainer::NumberField_LostFocus(AmountField *field)
{
    if (!field->text().isEmpty())
        field->setText(fourDecimals(fieldAmount(field)));
    CalculateTotal();
}

// Only formats. A total typed by hand stands until one of the four number fields is left again.
void InvestmentTransactionContainer::TotalField_LostFocus()
{
    if (!m_totalField->text().isEmpty())
        m_totalField->setText(fourDecimals(fieldAmount(m_totalField)));
}

void InvestmentTransactionContainer::ActionCombo_Change()
{
    EnableFields();
}

void InvestmentTransactionContainer::ActionCombo_LostFocus()
{
    // Typed text that still leads to no row falls back to the first action, so the form does not
    // stay without one.
    UIHelpers::EnsureComboSelection(*m_actionCombo);
    if (m_actionCombo->currentIndex() < 0)
        selectRow(m_actionCombo, 0);
}

void InvestmentTransactionContainer::InvestmentCombo_Change()
{
    // Proposes a price only where none is entered: a typed or stored price other than zero
    // survives a change of security.
    if (!fieldAmount(m_priceField).isZero() || m_investmentCombo->currentIndex() < 0)
        return;
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT Price FROM Investments WHERE ID = ?"),
                                            {EntryForms::SelectedTag(m_investmentCombo)});
    // A security deleted while the form was open proposes nothing.
    if (!rs->eof())
        m_priceField->setText(fourDecimals(Money::fromDouble(rs->field(QStringLiteral("Price")).doubleValue())));
}

void InvestmentTransactionContainer::InvestmentCombo_LostFocus()
{
    UIHelpers::EnsureComboSelection(*m_investmentCombo);
    // With no securities at all the selection stays at -1, and ValidateTransactionInput refuses
    // the actions that need one.
    if (m_investmentCombo->currentIndex() < 0 && m_investmentCombo->count() > 0)
        selectRow(m_investmentCombo, 0);
}

void InvestmentTransactionContainer::TransferCombo_Change()
{
    CheckShowRate();
}

void InvestmentTransactionContainer::TransferCombo_LostFocus()
{
    UIHelpers::EnsureComboSelection(*m_transferCombo);
    // Called directly as well as through TransferCombo_Change, which runs only if the row changed.
    // The fall back to row 0 below is such a change, from -1, and hides the rate field again.
    CheckShowRate();
    if (m_transferCombo->currentIndex() < 0)
        selectRow(m_transferCombo, 0);
}

void InvestmentTransactionContainer::AccountPopup_Change()
{
    // No selection gives a negative tag, and the account known so far is kept. Record writes to
    // m_accountID, so this choice decides where the transaction is stored.
    const int tag = EntryForms::SelectedTag(m_accountPopup);
    if (tag >= 0)
        m_accountID = tag;
}

// Shows the rate field only for a transfer between accounts of different currencies. m_rateShown
// then decides whether a rate is validated and stored.
void InvestmentTransactionContainer::CheckShowRate()
{
    if (m_transferCombo->currentIndex() < 1) {
        ShowRateField(false, QString(), QString());
        return;
    }
    const int transferId = EntryForms::SelectedTag(m_transferCombo);
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (transferId < 1 || !db)
        return;
    const int ownCurrency = db->GetAccountCurrencyId(m_accountID);
    // An account of type 10 is treated like one in the same currency: no rate is asked for,
    // whatever its own currency.
    if (db->GetAccountType(transferId) == 10 || db->GetAccountCurrencyId(transferId) == ownCurrency) {
        ShowRateField(false, QString(), QString());
        return;
    }
    ShowRateField(true, db->GetCurrencyCode(db->GetAccountCurrencyId(transferId)), db->GetCurrencyCode(ownCurrency));
}

QString InvestmentTransactionContainer::RateFieldText(double rate) const
{
    // Ten significant digits without trailing zeros: 1.25 shows as 1.25 and one third as
    // 0.3333333333.
    return QString::number(rate, 'g', 10);
}

void InvestmentTransactionContainer::FitAroundRate(bool rateShown)
{
    if (!rateShown) {
        m_totalField->resize(kTotalWidth, m_totalField->height());
        m_totalLabel->resize(m_totalField->width(), m_totalLabel->height());
        return;
    }
    // The total gives up the rate field's width and keeps a gap before its caption.
    const int w = kTotalWidth - m_rateField->width();
    const int gap = m_rateLabel->x() - (m_totalField->x() + w);
    // The lower limit of 1 keeps the width positive where the controls leave too little room.
    m_totalField->resize(std::max(1, w - 2 * gap), m_totalField->height());
    m_totalLabel->resize(m_totalField->width(), m_totalLabel->height());
}

// ---- Recording ------------------------------------------------------------------------------

bool InvestmentTransactionContainer::ValidateTransactionInput()
{
    const auto fail = [this](const QString &text, QWidget *focus) {
        Interaction::current().message(this, text);
        focus->setFocus(Qt::OtherFocusReason);
        return false;
    };
    const auto empty = [](const QLineEdit *field) { return field->text().trimmed().isEmpty(); };
    const int action = SelectedAction();
    if (action == Buy || action == Sell) {
        if (empty(m_quantityField))
            return fail(QStringLiteral("Please enter the number of shares."), m_quantityField);
        if (empty(m_priceField))
            return fail(QStringLiteral("Please enter the price."), m_priceField);
    }
    // Entries beyond the amount range leave no total: that is said rather
    // than asking for the total.
    try {
        const Entries entries{fieldAmount(m_dividendField), fieldAmount(m_quantityField),
                              fieldAmount(m_priceField), fieldAmount(m_feeField)};
        // The result is dropped: the call is made only to see whether it throws. The total field
        // is not compared with it, so a total typed by hand is accepted.
        InvestmentMath::CalculateTotal(action, entries);
    } catch (const MoneyRangeError &) {
        // The focus goes to the quantity where the action uses one, otherwise to the dividend, so
        // that it does not land on a disabled field.
        return fail(kTotalTooLarge, FieldsForAction(action).quantity ? static_cast<QWidget *>(m_quantityField)
                                                                     : static_cast<QWidget *>(m_dividendField));
    }
    if ((action == Buy || action == Sell) && empty(m_totalField))
        return fail(QStringLiteral("Please enter the total."), m_totalField);
    if (action == Dividend && empty(m_dividendField))
        return fail(QStringLiteral("Please enter the dividend."), m_dividendField);
    // A transaction of a security that names none would drop out of the portfolio.
    if (FieldsForAction(action).security && m_investmentCombo->currentIndex() < 0)
        return fail(QStringLiteral("Please select an investment."), m_investmentCombo);
    // The rate belongs to the transfer: an action without one stores neither.
    if (m_rateShown && FieldsForAction(action).transfer) {
        if (!EntryAmounts::ReadUsableRate(m_rateField->text()))
            return fail(QStringLiteral("Please enter a valid exchange rate."), m_rateField);
    }
    return true;
}

// Expects entries that have passed ValidateTransactionInput. It answers false, with nothing
// stored, when there is no database or when a statement fails.
bool InvestmentTransactionContainer::Record()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return false;
    InvestmentStore::InvestmentTransaction t;
    t.accountId = m_accountID;
    t.date = m_transactionDate->DateValue();
    t.action = SelectedAction();
    t.investmentId = EntryForms::SelectedTag(m_investmentCombo);
    // All four entries are passed whatever the action; InvestmentStore keeps those the action
    // uses.
    t.entries = Entries{fieldAmount(m_dividendField), fieldAmount(m_quantityField), fieldAmount(m_priceField),
                        fieldAmount(m_feeField)};
    t.total = fieldAmount(m_totalField);
    t.memo = m_memoField->text();
    // Row 0 is the blank entry and -1 means nothing is selected; both are stored as no transfer.
    t.transferAccountId = m_transferCombo->currentIndex() >= 1 ? EntryForms::SelectedTag(m_transferCombo) : -1;
    t.cleared = m_clearedBox->isChecked();
    // Left unset while the field is hidden, so a text remaining in it from an earlier transfer
    // account is not stored.
    if (m_rateShown)
        t.rate = EntryAmounts::ReadRate(m_rateField->text().trimmed());
    try {
        db->BeginTransactionFailsafe();
        if (ItemNumber() == -1) {
            m_newItemID = InvestmentStore::InsertInvestmentTransaction(*db, t);
            // Inside the same database transaction as the insert, so the account's last date is
            // not kept if the transaction itself is rolled back.
            db->SaveLastAccountTransactionDateToDB(m_accountID, t.date);
            App::LastAddedTransactionID = m_newItemID;
        } else {
            // The cleared mark is written only from the inline form and only for a row not marked
            // as reconciled. isVisibleTo(this) asks whether the R mark itself was hidden;
            // isVisible would also answer false whenever the form is not on screen.
            InvestmentStore::UpdateInvestmentTransaction(*db, ItemNumber(), t,
                                                         m_inline && !m_reconciledLabel->isVisibleTo(this));
        }
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        // Already shown; the form stays open with the entries.
        db->RollbackAfterFailure();
        return false;
    }
    return true;
}

// Runs by hand the handler that losing the focus would have run. If the focus is nowhere or
// outside this form, there is nothing to settle.
void InvestmentTransactionContainer::SettleFocusedField()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return;
    for (AmountField *field : {m_dividendField, m_quantityField, m_priceField, m_feeField}) {
        if (focused == field) {
            NumberField_LostFocus(field);
            return;
        }
    }
    if (focused == m_totalField) {
        TotalField_LostFocus();
        return;
    }
    // The focus may be on the combo itself or on a child such as its line edit; both count as
    // being in the combo.
    const auto within = [focused](QComboBox *combo) { return focused == combo || combo->isAncestorOf(focused); };
    if (within(m_actionCombo))
        ActionCombo_LostFocus();
    else if (within(m_investmentCombo))
        InvestmentCombo_LostFocus();
    else if (within(m_transferCombo))
        TransferCombo_LostFocus();
}

void InvestmentTransactionContainer::RecordButtonsContainer1_RecordAction()
{
    // Asked first, before settling and validating can open a message.
    const bool addMore = AddMoreWanted();
    // Return presses Record with the focus still in a field: the entries are
    // recorded as leaving that field would have shown them (the total above all).
    SettleFocusedField();
    // A refused entry or a failed write returns before CloseHost, so the form stays open with what
    // was typed.
    if (!ValidateTransactionInput())
        return;
    if (!Record())
        return;
    CloseHost(addMore ? ButtonResultAddMore : ButtonResultOk);
}

void InvestmentTransactionContainer::RecordButtonsContainer1_AddMoreAction()
{
    // Does not record by itself but presses the Record button, so the entries take the same way
    // through settling, validation and writing.
    m_recordButtons->RecordButton()->click();
    if (m_containerParent)
        m_containerParent->ButtonResult = ButtonResultAddMore;
}

// ---- Inline placement ---------------------------------------------------------------------------

void InvestmentTransactionContainer::PlaceInlineFields(const ThemedListBox &list)
{
    for (QWidget *caption : std::initializer_list<QWidget *>{m_dateLabel, m_actionLabel, m_investmentLabel,
                                                             m_dividendLabel, m_quantityLabel, m_totalLabel,
                                                             m_transferLabel, m_memoLabel})
        caption->hide();
    for (QWidget *caption : std::initializer_list<QWidget *>{m_accountLabel, m_feeLabel, m_priceLabel})
        InlinePlacement::CentreCaption(caption);

    // The action stands in the number column, the security in the payee's,
    // dividend and shares in the amounts', the transfer in the category's
    // and the total in the balance's.
    const int n = PlaceFirstLine(list, m_actionCombo, m_investmentCombo, m_dividendField, m_quantityField,
                                 m_transferCombo, m_totalField);

    PlaceUnder(m_accountPopup, m_investmentCombo);
    PlaceCaptionUnder(m_accountLabel, m_accountPopup);
    PlaceUnder(m_rateField, m_transferCombo);
    PlaceCaptionUnder(m_rateLabel, m_rateField);
    OrderAccountAndRate(n);
    // The price follows the dividend's number and the fee the quantity's: a dividend at 4 puts the
    // price at 5. Where this equals another field's number, the order given to SetTieOrder in
    // CreateControls decides. The numbers must be read after PlaceFirstLine, which lays out the
    // columns.
    m_tabIndex[m_priceField] = m_tabIndex.value(m_dividendField) + 1;
    m_tabIndex[m_feeField] = m_tabIndex.value(m_quantityField) + 1;
    PlaceUnder(m_priceField, m_dividendField);
    PlaceCaptionUnder(m_priceLabel, m_priceField);
    PlaceUnder(m_feeField, m_quantityField);
    PlaceCaptionUnder(m_feeLabel, m_feeField);
    // Counted from n, the answer of PlaceFirstLine, so the buttons keep their distance however the
    // register's columns are arranged.
    m_tabIndex[m_recordButtons] = n + 5;
}
