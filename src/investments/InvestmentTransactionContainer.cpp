#include "investments/InvestmentTransactionContainer.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "entry/FieldEvents.h"
#include "entry/FormControls.h"
#include "entry/InlinePlacement.h"
#include "investments/InvestmentMath.h"
#include "investments/InvestmentStore.h"
#include "prefs/Preferences.h"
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

constexpr int kTotalWidth = 178;

bool (*g_controlKeyProbe)() = &EntryForms::ControlKeyDown;

void selectRow(QComboBox *combo, int row)
{
    combo->setCurrentIndex(row);
    if (combo->isEditable())
        combo->setEditText(row >= 0 ? combo->itemText(row) : QString());
}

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

const QString kTotalTooLarge =
    QStringLiteral("The total of this transaction is too large. Please check the shares, the price and the fee.");

Money fieldAmount(const QLineEdit *field)
{
    return EntryAmounts::ReadAmount(field->text().trimmed());
}

} // namespace

void InvestmentTransactionContainer::SetControlKeyProbe(bool (*probe)())
{
    g_controlKeyProbe = probe ? probe : &EntryForms::ControlKeyDown;
}

InvestmentTransactionContainer::InvestmentTransactionContainer(const QString &itemId, int accountId, bool cleared,
                                                               ThemedListBox *list, QWidget *parentWindow,
                                                               int scrollRow, bool isInline, ButtonResultWindow *host,
                                                               int column)
    : QWidget(host)
    , m_accountID(accountId)
    , m_cleared(cleared)
    , m_list(list)
    , m_inline(isInline)
    , m_itemId(itemId)
    , m_parent(parentWindow)
    , m_scrollRow(scrollRow)
    , m_containerParent(host)
    , m_column(column)
{
    setObjectName(QStringLiteral("InvestmentTransactionContainer"));
    resize(kDesignWidth, kDesignHeight);
    CreateControls();
    BindEvents();

    if (ItemNumber() != -1) {
        int status = 0;
        if (const std::shared_ptr<AppDatabase> db = App::MainDatabase) {
            // Opened from the register of its transfer account, the caller
            // names that account; recording there would move the row out of
            // the investment account it belongs to.
            const int owner = db->GetTransactionAccountId(ItemNumber());
            if (owner > 0)
                m_accountID = owner;
            RecordSetPtr rs = db->SqlSelectFailsafe(
                QStringLiteral("SELECT Status, Status2 FROM Transactions WHERE ID = ?"), {ItemNumber()});
            if (!rs->eof())
                status = rs->field(AppDatabase::StatusField(m_accountID, App::CurrentAccountID)).integerValue();
        }
        m_reconciledLabel->setVisible(status == 2);
        m_clearedBox->setVisible(status != 2);
    } else {
        m_reconciledLabel->hide();
    }

    if (!m_inline) {
        m_clrBalanceLabel->hide();
        m_reconciledLabel->hide();
        m_clearedBox->hide();
        return;
    }

    // Over a register row: the small system type and a bar of narrow buttons
    // pushed down beside the row's fields.
    EntryForms::ApplyInlineLook({m_actionCombo, m_investmentCombo, m_dividendField, m_quantityField, m_priceField,
                                 m_priceLabel, m_feeField, m_feeLabel, m_totalField, m_transferCombo, m_memoField,
                                 m_rateField, m_rateLabel, m_accountPopup, m_accountLabel},
                                *m_recordButtons, *m_helpButton, m_bottomDistance);
    m_clrBalanceLabel->clear();
    PlaceBottomControls();
}

InvestmentTransactionContainer::~InvestmentTransactionContainer()
{
    // No focus or change handler may reach a form that is going away.
    EntryFields::DropFocusWatchers(this);
    for (QObject *control : std::initializer_list<QObject *>{m_actionCombo, m_investmentCombo, m_transferCombo,
                                                             m_accountPopup, m_recordButtons, m_initialFocusTimer})
        control->disconnect(this);
}

void InvestmentTransactionContainer::CreateControls()
{
    m_dateLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Date"), this), 21, 17, 181, 20);
    m_transactionDate = EntryForms::Place(new CustomDateControl(this), 21, 41, 181, 23);
    m_actionLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Action"), this), 218, 17, 197, 20);
    m_actionCombo = EntryForms::Place(EntryForms::MakeEditableCombo(this), 217, 41, 198, 22);
    m_investmentLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Investment"), this), 436, 17, 179, 20);
    m_investmentCombo = EntryForms::Place(EntryForms::MakeEditableCombo(this), 436, 41, 179, 22);
    m_dividendLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Dividend"), this), 21, 76, 181, 20);
    m_dividendField = EntryForms::Place(new AmountField(this), 21, 98, 181, 22);
    m_quantityLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Quantity"), this), 217, 76, 198, 20);
    m_quantityField = EntryForms::Place(new AmountField(this), 217, 98, 198, 22);
    m_priceLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Price"), this), 436, 76, 179, 20);
    m_priceField = EntryForms::Place(new AmountField(this), 436, 98, 179, 22);
    m_feeLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Fee"), this), 21, 135, 181, 20);
    m_feeField = EntryForms::Place(new AmountField(this), 19, 155, 181, 22);
    m_transferLabel = EntryForms::Place(new ColonLabel(QStringLiteral("Transfer Account"), this), 218, 135, 197, 20);
    m_transferCombo = EntryForms::Place(EntryForms::MakeEditableCombo(this), 217, 155, 198, 22);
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
    m_initialFocusTimer = new QTimer(this);
    m_initialFocusTimer->setInterval(10);

    for (AmountField *field : {m_dividendField, m_quantityField, m_priceField, m_feeField, m_totalField})
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Enabled by the action once the form is filled.
    for (QWidget *field : std::initializer_list<QWidget *>{m_dividendField, m_quantityField, m_priceField})
        field->setEnabled(false);

    m_bottomDistance = {{m_helpButton, kDesignHeight - 318}, {m_recordButtons, kDesignHeight - 308}};
    m_tabIndex = {{m_transactionDate, 1}, {m_actionCombo, 3},   {m_investmentCombo, 5}, {m_dividendField, 7},
                  {m_quantityField, 9},   {m_priceField, 11},   {m_feeField, 13},       {m_transferCombo, 15},
                  {m_totalField, 17},     {m_rateField, 19},    {m_memoField, 21},      {m_accountPopup, 23},
                  {m_recordButtons, 25},  {m_clearedBox, 26}};
    ApplyTabOrder();
}

void InvestmentTransactionContainer::ApplyTabOrder()
{
    QList<QPair<int, QWidget *>> order;
    for (auto it = m_tabIndex.cbegin(); it != m_tabIndex.cend(); ++it)
        order.append({it.value(), it.key()});
    // Fields that share a column's number (the price under the dividend, the
    // fee under the quantity) follow the form's design order.
    const QList<QWidget *> design = {m_transactionDate, m_actionCombo,   m_investmentCombo, m_dividendField,
                                     m_quantityField,   m_priceField,    m_feeField,        m_transferCombo,
                                     m_totalField,      m_rateField,     m_memoField,       m_accountPopup,
                                     m_recordButtons,   m_clearedBox};
    std::sort(order.begin(), order.end(), [&design](const auto &a, const auto &b) {
        return a.first != b.first ? a.first < b.first : design.indexOf(a.second) < design.indexOf(b.second);
    });
    QList<QWidget *> widgets;
    for (const auto &entry : std::as_const(order))
        widgets.append(entry.second);
    EntryForms::ChainTabOrder(widgets, m_transactionDate, m_recordButtons);
}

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
    m_initialFocusTimer->start();
}

void InvestmentTransactionContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceBottomControls();
}

void InvestmentTransactionContainer::PlaceBottomControls()
{
    for (auto it = m_bottomDistance.cbegin(); it != m_bottomDistance.cend(); ++it)
        it.key()->move(it.key()->x(), height() - it.value());
    m_recordButtons->move(width() - (kDesignWidth - 266), m_recordButtons->y());
}

int InvestmentTransactionContainer::ItemNumber() const
{
    return UIHelpers::ItemIdNumber(m_itemId);
}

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
    for (int code = 0; code < actions.size(); ++code)
        m_actionCombo->addItem(actions.at(code), code);
    m_transferCombo->addItem(QString());
    if (db) {
        RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT ID, Name FROM Investments ORDER BY Name"));
        for (; !rs->eof(); rs->moveNext())
            m_investmentCombo->addItem(rs->field(QStringLiteral("Name")).stringValue(),
                                       rs->field(QStringLiteral("ID")).integerValue());
        UIHelpers::PopulateAccountPopup(m_transferCombo, nullptr, false, false, false, false);
    }
    selectRow(m_actionCombo, -1);
    selectRow(m_investmentCombo, -1);
    selectRow(m_transferCombo, -1);

    ShowRateField(false, QString(), QString());
    PopulateTransactionFields();
    if (m_accountID == App::CurrentAccountID) {
        if (!m_inline && m_containerParent)
            m_containerParent->setFixedHeight(kDesignHeight - 45);
        m_accountPopup->hide();
        m_accountLabel->hide();
    }
    if (m_containerParent) {
        const QString title = m_containerParent->windowTitle();
        m_containerParent->setWindowTitle((m_itemId == UIHelpers::NewItemId ? QStringLiteral("Add ")
                                                                            : QStringLiteral("Edit "))
                                          + title);
    }
}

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
    selectRow(m_investmentCombo, m_investmentCombo->count() > 0 ? 0 : -1);
    selectRow(m_transferCombo, 0);

    if (ItemNumber() == -1) {
        if (Preferences::RememberLastTransactionDate) {
            RecordSetPtr rs = db->SqlSelectFailsafe(
                QStringLiteral("SELECT LastTransactionDate FROM Accounts WHERE ID = ?"), {m_accountID});
            if (!rs->eof() && !rs->field(QStringLiteral("LastTransactionDate")).isNull())
                m_transactionDate->SetDateValue(rs->field(QStringLiteral("LastTransactionDate")).dateValue());
        }
        m_clearedBox->setChecked(m_cleared);
        EnableFields();
        return;
    }

    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT * FROM Transactions WHERE ID = ?"), {ItemNumber()});
    if (!rs->eof()) {
        const auto f = [&rs](const char *name) { return rs->field(QString::fromLatin1(name)); };
        m_accountPopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*m_accountPopup, m_accountID));
        m_transactionDate->SetDateValue(f("TransactionDate").dateValue());
        selectRowByTag(m_actionCombo, f("InvestmentAction"));
        selectRowByTag(m_investmentCombo, f("InvestmentID"));
        m_dividendField->setText(fieldText(f("InvestmentDividend"), true));
        m_quantityField->setText(fieldText(f("InvestmentQuantity"), true));
        m_priceField->setText(fieldText(f("InvestmentPrice"), true));
        m_feeField->setText(fieldText(f("InvestmentFee"), true));
        const sqldb::Field withdrawal = f("Withdrawal");
        m_totalField->setText(fieldText(withdrawal.isNull() ? f("Deposit") : withdrawal, false));
        m_memoField->setText(f("Memo").stringValue());
        const sqldb::Field category = f("CategoryID");
        const sqldb::Field rate = f("Rate");
        rs.reset();
        if (!category.isNull())
            selectRowByTag(m_transferCombo, category);
        if (!rate.isNull() && !category.isNull()) {
            ShowRateField(true, db->GetCurrencyCode(db->GetAccountCurrencyId(m_accountID)),
                          db->GetCurrencyCode(db->GetAccountCurrencyId(category.integerValue())));
            m_rateField->setText(QString::number(rate.doubleValue(), 'g', 10));
        }
        m_clearedBox->setChecked(m_cleared);
    }
    EnableFields();
}

void InvestmentTransactionContainer::InitialFocusTimer_Action()
{
    if (!isVisible())
        return;
    m_initialFocusTimer->stop();
    if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    if (!m_inline) {
        m_transactionDate->SetDateControlFocus();
        return;
    }
    const int wanted = m_column < 0 ? 0 : m_column;
    for (QWidget *candidate : std::initializer_list<QWidget *>{m_transactionDate, m_actionCombo, m_investmentCombo,
                                                               m_dividendField, m_totalField, m_transferCombo,
                                                               m_memoField}) {
        if (TabIndex(candidate) != wanted || !candidate->isEnabled())
            continue;
        if (candidate == m_transactionDate) {
            m_transactionDate->SetDateControlFocus();
            return;
        }
        candidate->setFocus(Qt::OtherFocusReason);
        if (m_column >= 0) {
            if (auto *edit = qobject_cast<QLineEdit *>(candidate))
                edit->selectAll();
            else if (auto *combo = qobject_cast<QComboBox *>(candidate); combo && combo->lineEdit())
                combo->lineEdit()->selectAll();
        }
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
    if (m_inline)
        return;
    const QList<QPair<QWidget *, bool>> labels = {
        {m_quantityLabel, used.quantity}, {m_priceLabel, used.price},       {m_dividendLabel, used.dividend},
        {m_feeLabel, used.fee},           {m_investmentLabel, used.security}, {m_transferLabel, used.transfer}};
    for (const auto &[label, on] : labels)
        label->setEnabled(on);
}

void InvestmentTransactionContainer::CalculateTotal()
{
    const Entries entries{fieldAmount(m_dividendField), fieldAmount(m_quantityField), fieldAmount(m_priceField),
                          fieldAmount(m_feeField)};
    try {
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

void InvestmentTransactionContainer::NumberField_LostFocus(AmountField *field)
{
    if (!field->text().isEmpty())
        field->setText(fourDecimals(fieldAmount(field)));
    CalculateTotal();
}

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
    UIHelpers::EnsureComboSelection(*m_actionCombo);
    if (m_actionCombo->currentIndex() < 0)
        selectRow(m_actionCombo, 0);
}

void InvestmentTransactionContainer::InvestmentCombo_Change()
{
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
    CheckShowRate();
    if (m_transferCombo->currentIndex() < 0)
        selectRow(m_transferCombo, 0);
}

void InvestmentTransactionContainer::AccountPopup_Change()
{
    const int tag = EntryForms::SelectedTag(m_accountPopup);
    if (tag >= 0)
        m_accountID = tag;
}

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
    if (db->GetAccountType(transferId) == 10 || db->GetAccountCurrencyId(transferId) == ownCurrency) {
        ShowRateField(false, QString(), QString());
        return;
    }
    ShowRateField(true, db->GetCurrencyCode(db->GetAccountCurrencyId(transferId)), db->GetCurrencyCode(ownCurrency));
}

void InvestmentTransactionContainer::ShowRateField(bool show, const QString &first, const QString &second)
{
    m_rateShown = show;
    if (!show) {
        m_rateField->hide();
        m_rateLabel->hide();
        if (!m_inline) {
            m_totalField->resize(kTotalWidth, m_totalField->height());
            m_totalLabel->resize(m_totalField->width(), m_totalLabel->height());
        }
        return;
    }
    m_rateField->show();
    m_rateLabel->SetText(QStringLiteral("Rate (") + second + QLatin1Char('/') + first + QLatin1Char(')'));
    if (m_inline) {
        QString text = m_rateLabel->text();
        text.remove(text.indexOf(QLatin1Char(':')), 1);
        m_rateLabel->setText(text);
    }
    m_rateLabel->show();
    if (m_rateField->text().isEmpty()) {
        if (const std::shared_ptr<AppDatabase> db = App::MainDatabase)
            m_rateField->setText(QString::number(db->DetermineRate(first, second), 'g', 10));
    }
    if (!m_inline) {
        // The total gives up the rate field's width and keeps a gap before its caption.
        const int w = kTotalWidth - m_rateField->width();
        const int gap = m_rateLabel->x() - (m_totalField->x() + w);
        m_totalField->resize(std::max(1, w - 2 * gap), m_totalField->height());
        m_totalLabel->resize(m_totalField->width(), m_totalLabel->height());
    }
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
        if (empty(m_totalField))
            return fail(QStringLiteral("Please enter the total."), m_totalField);
    }
    if (action == Dividend && empty(m_dividendField))
        return fail(QStringLiteral("Please enter the dividend."), m_dividendField);
    try {
        const Entries entries{fieldAmount(m_dividendField), fieldAmount(m_quantityField),
                              fieldAmount(m_priceField), fieldAmount(m_feeField)};
        InvestmentMath::CalculateTotal(action, entries);
    } catch (const MoneyRangeError &) {
        return fail(kTotalTooLarge, FieldsForAction(action).quantity ? static_cast<QWidget *>(m_quantityField)
                                                                     : static_cast<QWidget *>(m_dividendField));
    }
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
    t.entries = Entries{fieldAmount(m_dividendField), fieldAmount(m_quantityField), fieldAmount(m_priceField),
                        fieldAmount(m_feeField)};
    t.total = fieldAmount(m_totalField);
    t.memo = m_memoField->text();
    t.transferAccountId = m_transferCombo->currentIndex() >= 1 ? EntryForms::SelectedTag(m_transferCombo) : -1;
    t.cleared = m_clearedBox->isChecked();
    if (m_rateShown)
        t.rate = EntryAmounts::ReadRate(m_rateField->text().trimmed());
    try {
        db->BeginTransactionFailsafe();
        if (ItemNumber() == -1) {
            m_newItemID = InvestmentStore::InsertInvestmentTransaction(*db, t);
            db->SaveLastAccountTransactionDateToDB(m_accountID, t.date);
            App::LastAddedTransactionID = m_newItemID;
        } else {
            InvestmentStore::UpdateInvestmentTransaction(*db, ItemNumber(), t,
                                                         m_inline && !m_reconciledLabel->isVisibleTo(this));
        }
        db->CommitTransactionFailsafe();
    } catch (const DatabaseException &) {
        try {
            db->RollbackTransactionFailsafe();
        } catch (const DatabaseException &) {
            // Already shown; the form stays open with the entries.
        }
        return false;
    }
    return true;
}

void InvestmentTransactionContainer::CloseHost(int result)
{
    if (!m_containerParent)
        return;
    m_containerParent->ButtonResult = result;
    m_containerParent->close();
}

void InvestmentTransactionContainer::RecordButtonsContainer1_RecordAction()
{
    const bool addMore = m_recordButtons->AddMoreButton()->isVisibleTo(m_recordButtons) && g_controlKeyProbe();
    if (!ValidateTransactionInput())
        return;
    if (!Record())
        return;
    CloseHost(addMore ? ButtonResultAddMore : ButtonResultOk);
}

void InvestmentTransactionContainer::RecordButtonsContainer1_AddMoreAction()
{
    m_recordButtons->RecordButton()->click();
    if (m_containerParent)
        m_containerParent->ButtonResult = ButtonResultAddMore;
}

void InvestmentTransactionContainer::RecordButtonsContainer1_CancelAction()
{
    CloseHost(ButtonResultCancel);
}

// ---- Inline placement ---------------------------------------------------------------------------

void InvestmentTransactionContainer::SizeInlineWindow()
{
    if (!m_inline || !m_list || !m_containerParent)
        return;
    ThemedListBox &list = *m_list;
    if (!InlinePlacement::PlaceHost(list, *m_containerParent, m_scrollRow))
        return;
    resize(m_containerParent->size());
    PlaceBottomControls();

    for (QWidget *caption : std::initializer_list<QWidget *>{m_dateLabel, m_actionLabel, m_investmentLabel,
                                                             m_dividendLabel, m_quantityLabel, m_totalLabel,
                                                             m_transferLabel, m_memoLabel})
        caption->hide();
    m_rateLabel->setAlignment(Qt::AlignCenter);
    for (QWidget *caption : std::initializer_list<QWidget *>{m_accountLabel, m_feeLabel, m_priceLabel})
        InlinePlacement::CentreCaption(caption);

    const int amount = Preferences::AmountColumnIndex();
    const QList<QPair<QWidget *, int>> columnControls = {
        {m_transactionDate, Preferences::DateColumnIndex() - 1},
        {m_actionCombo, Preferences::NumberColumnIndex() - 1},
        {m_investmentCombo, Preferences::PayeeColumnIndex() - 1},
        {m_memoField, Preferences::MemoColumnIndex() - 1},
        {m_dividendField, amount - 1},
        {m_quantityField, amount},
        {m_transferCombo, Preferences::CategoryColumnIndex() - 1},
        {m_totalField, Preferences::BalanceColumnIndex() - 1},
        {m_clrBalanceLabel, Preferences::ClearedBalanceColumnIndex() - 1},
        {m_clearedBox, Preferences::ClearedColumnIndex() - 1},
    };
    const int n = list.ColumnCount();
    InlinePlacement::PlaceFirstLine(list, columnControls, m_clearedBox, m_tabIndex);

    const auto under = [](QWidget *field, const QWidget *above) {
        field->setGeometry(above->x(), above->y() + above->height() + 4, above->width(), field->height());
    };
    const auto captionUnder = [](QWidget *caption, const QWidget *field) {
        caption->setGeometry(field->x(), field->y() + field->height() - 2, field->width(), caption->height());
    };
    under(m_accountPopup, m_investmentCombo);
    captionUnder(m_accountLabel, m_accountPopup);
    under(m_rateField, m_transferCombo);
    captionUnder(m_rateLabel, m_rateField);
    if (m_accountPopup->x() < m_rateField->x()) {
        m_tabIndex[m_accountPopup] = n;
        m_tabIndex[m_rateField] = n + 1;
    } else {
        m_tabIndex[m_rateField] = n;
        m_tabIndex[m_accountPopup] = n + 1;
    }
    m_tabIndex[m_priceField] = m_tabIndex.value(m_dividendField) + 1;
    m_tabIndex[m_feeField] = m_tabIndex.value(m_quantityField) + 1;
    under(m_priceField, m_dividendField);
    captionUnder(m_priceLabel, m_priceField);
    under(m_feeField, m_quantityField);
    captionUnder(m_feeLabel, m_feeField);
    m_reconciledLabel->setGeometry(m_clearedBox->x() - 3, m_clearedBox->y(), m_clearedBox->width(),
                                   m_reconciledLabel->height());
    m_clearedBox->setGeometry(m_clearedBox->x() - 3, m_clearedBox->y(), 16, m_clearedBox->height());
    m_helpButton->move(4, m_helpButton->y());
    m_tabIndex[m_recordButtons] = n + 5;
    ApplyTabOrder();
    m_containerParent->update();
}
