/*
 * Collects the payee, account number, memo, date and amount of a payment; the payment itself is
 * not sent from here. Event_Open lays the window out for the parts the opener wants shown and
 * starts a short timer, whose action asks the institution for its payees and then fills in the
 * values given to the constructor. OK checks the fields and copies them to the public members,
 * which the opener reads directly or through Payment(). A payee added on the way is sent by its
 * own dialog, after which the list is loaded again. While the list is being loaded, m_busy holds
 * off OK and closing.
 */
#include "online/billpay/OnlineBillPayPaymentWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "entry/AmountField.h"
#include "online/billpay/BillPay.h"
#include "online/billpay/BillPayBusy.h"
#include "online/billpay/OnlineBillPayPayeeWindow.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/EventYield.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

namespace {

constexpr int kWidth = 635;
constexpr int kHeight = 233;
constexpr int kFieldLeft = 150;
constexpr int kRowHeight = 22;

ColonLabel *rowLabel(const QString &words, QWidget *parent, int top)
{
    auto *label = new ColonLabel(words, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(10, top, kFieldLeft - 18, kRowHeight);
    return label;
}

// A number (the institution's, or one put in the field) too large for the
// amounts the program holds: it must not be read as 0.
bool beyondRange(QString text)
{
    // The user's decimal point becomes ".", the only one the pattern below accepts: with a decimal
    // comma "12,50" is tested as "12.50". The answer is true only when the text looks like a plain
    // number and Money still cannot take it. Empty text or "abc" does not match the pattern and
    // gives false, so callers have to deal with those themselves.
    text = text.trimmed();
    const QString point = App::GetDecimalPoint();
    if (!point.isEmpty() && point != QStringLiteral("."))
        text.replace(point, QStringLiteral("."));
    bool ok = false;
    (void)Money::fromString(text, &ok);
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]*)?$"));
    return !ok && number.match(text).hasMatch();
}

} // namespace

OnlineBillPayPaymentWindow::OnlineBillPayPaymentWindow(int accountId, const QString &payeeListId,
                                                       const QString &payeeAccountNumber, const QString &memo,
                                                       const QDate &date, const QString &amount,
                                                       bool hideDateAndAmount, bool hidePayeeAndAccountNumber,
                                                       QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint),
      PayeeAccountNumber(payeeAccountNumber), PayeeListId(payeeListId), PaymentAmount(amount), PaymentDate(date),
      PaymentMemo(memo), mAccountDbId(accountId), mHideDateAndAmount(hideDateAndAmount),
      mHidePayeeAndAccountNumber(hidePayeeAndAccountNumber)
{
    CreateControls();
}

OnlineBillPayPaymentWindow::~OnlineBillPayPaymentWindow() = default;

OfxImport::BillPayment OnlineBillPayPaymentWindow::Payment() const
{
    // The amount is read from its text at each call. Before a successful OK the members still hold
    // the values given on opening, so the result is the user's entry only after ButtonResultOk.
    return {PayeeListId, PayeeAccountNumber, PaymentMemo, EntryAmounts::ReadAmount(PaymentAmount), PaymentDate};
}

void OnlineBillPayPaymentWindow::CreateControls()
{
    setWindowTitle(tr("Online Bill Pay Payment"));
    setFixedSize(kWidth, kHeight);
    // Created in keyboard order.
    PayeeLabel = rowLabel(tr("Payee"), this, 20);
    PayeePopup = new SafePopupMenu(this);
    PayeePopup->setGeometry(kFieldLeft, 20, 300, kRowHeight);
    AddPayeeButton = new QPushButton(tr("Add New Payee"), this);
    // Keeps the Enter key for OK, the default button, instead of letting this one take it over.
    AddPayeeButton->setAutoDefault(false);
    AddPayeeButton->setGeometry(kFieldLeft + 310, 19, kWidth - kFieldLeft - 330, 24);
    AccountNumberLabel = rowLabel(tr("Account Number"), this, 54);
    AccountNumberField = new QLineEdit(this);
    AccountNumberField->setGeometry(kFieldLeft, 54, 300, kRowHeight);
    MemoLabel = rowLabel(tr("Memo"), this, 88);
    MemoField = new QLineEdit(this);
    MemoField->setGeometry(kFieldLeft, 88, kWidth - kFieldLeft - 20, kRowHeight);
    DateLabel = rowLabel(tr("Date"), this, 122);
    DateField = new CustomDateControl(this);
    DateField->setGeometry(kFieldLeft, 122, 150, kRowHeight);
    AmountLabel = new ColonLabel(tr("Amount"), this);
    AmountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AmountLabel->setGeometry(kFieldLeft + 170, 122, 90, kRowHeight);
    AmountField = new ::AmountField(this);
    AmountField->setGeometry(kFieldLeft + 270, 122, 140, kRowHeight);

    HelpButton = new ::HelpButton(this);
    HelpButton->setToolTip(tr("Help"));
    HelpButton->setFocusPolicy(Qt::NoFocus);
    HelpButton->setHelpTopic(QStringLiteral("Bill%20Pay.html"));
    // Placed by Event_Open, like the help button and the wheel, because the height of the window
    // is not settled before then.
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    OkCancelButtonsContainer1->OkButton()->setDefault(true);
    ProgressWheel1 = BillPayUi::NewProgressWheel(this);
    Timer1 = new QTimer(this);
    // Fires once, 100 ms after Event_Open started it, so the request for the payees begins after
    // that method has returned and the window has had a chance to be drawn.
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);

    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    connect(AddPayeeButton, &QPushButton::clicked, this, [this] { AddPayeeButton_Action(); });
    connect(AmountField, &::AmountField::ValidationError, this,
            [this](const QString &text, int position) { AmountField_ValidationError(text, position); });
    connect(AmountField, &::AmountField::LostFocus, this, [this] { AmountField_LostFocus(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
}

void OnlineBillPayPaymentWindow::Event_Open()
{
    // The account number alone decides between adding and editing; Timer1_Action uses the same
    // test before it fills the fields.
    setWindowTitle((PayeeAccountNumber.isEmpty() ? QStringLiteral("Add ") : QStringLiteral("Edit ")) + windowTitle());
    int height = kHeight;
    if (mHideDateAndAmount) {
        // One row and its gap: 233 - 32 leaves a height of 201. The controls are only hidden, so
        // the code that fills and reads them still works.
        height -= kRowHeight + 10;
        for (QWidget *w : {static_cast<QWidget *>(DateLabel), static_cast<QWidget *>(DateField),
                           static_cast<QWidget *>(AmountLabel), static_cast<QWidget *>(AmountField)})
            w->hide();
    }
    if (mHidePayeeAndAccountNumber) {
        // Two rows and their gaps, 2 * 22 + 20 = 64, which makes the height 233 - 64 = 169. The
        // rows below move up by 62: the memo from 88 to 26, the date and the amount from 122 to
        // 60.
        const int shift = 2 * kRowHeight + 20;
        height -= shift;
        for (QWidget *w : {static_cast<QWidget *>(PayeeLabel), static_cast<QWidget *>(PayeePopup),
                           static_cast<QWidget *>(AddPayeeButton), static_cast<QWidget *>(AccountNumberLabel),
                           static_cast<QWidget *>(AccountNumberField)})
            w->hide();
        for (QWidget *w : {static_cast<QWidget *>(MemoLabel), static_cast<QWidget *>(MemoField),
                           static_cast<QWidget *>(DateLabel), static_cast<QWidget *>(DateField),
                           static_cast<QWidget *>(AmountLabel), static_cast<QWidget *>(AmountField)})
            w->move(w->x(), w->y() - shift + 2);
    }
    // Replaces the fixed size set by CreateControls; the buttons, the help button and the wheel
    // are then placed from the new lower edge.
    setFixedSize(kWidth, height);
    const QSize bar = OkCancelButtonsContainer1->sizeHint();
    OkCancelButtonsContainer1->setGeometry(kWidth - 20 - bar.width(), height - 16 - bar.height(), bar.width(),
                                           bar.height());
    HelpButton->setGeometry(20, height - 16 - bar.height() / 2 - 11, 22, 22);
    ProgressWheel1->move(OkCancelButtonsContainer1->x() - 26, height - 16 - bar.height() / 2 - 8);
    (mHidePayeeAndAccountNumber ? static_cast<QWidget *>(MemoField) : static_cast<QWidget *>(PayeePopup))->setFocus();
    Timer1->start();
}

void OnlineBillPayPaymentWindow::Timer1_Action()
{
    Timer1->stop();
    // Comes before any value is filled in, because it empties the list and leaves no payee chosen;
    // a row selected earlier would be lost.
    PopulatePayeePopup();
    if (PayeeAccountNumber.isEmpty())
        return;
    // The payee is looked up by its list id, the tag of each row, and not by its name, which two
    // payees may share.
    PayeePopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*PayeePopup, QVariant(PayeeListId)));
    AccountNumberField->setText(PayeeAccountNumber);
    MemoField->setText(PaymentMemo);
    // An invalid date or an empty amount means none was given, and the field then keeps its own
    // starting value.
    if (PaymentDate.isValid())
        DateField->SetDateValue(PaymentDate);
    if (!PaymentAmount.isEmpty())
        AmountField->setText(PaymentAmount);
}

void OnlineBillPayPaymentWindow::PopulatePayeePopup()
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db)
        return;
    // Emptied before the request, so after a failure no payee of an earlier load can be chosen and
    // OK asks for one.
    PayeePopup->clear();
    OfxImport::BillPayPayees payees;
    bool loaded = false;
    m_busy = true;
    try {
        BillPayUi::BusyGuard busy(this, ProgressWheel1);
        loaded = OfxImport::GetPayees(*db, mAccountDbId, payees);
    } catch (const DatabaseException &) {
        // Already shown; the list stays empty.
    }
    // The guard is gone by now, so the window takes input again before the note about a cancel
    // appears.
    m_busy = false;
    if (!loaded) {
        // The user's Cancel is no error: a plain note says why the list is empty.
        if (OfxImport::LastRequestCanceled())
            Interaction::current().message(this, tr("The loading of the payees was cancelled."),
                                           tr("Nothing was sent to your financial institution."));
        return;
    }
    EventYield yield;
    for (int i = 0; i < payees.count(); ++i) {
        PayeePopup->AddRow(payees.names[i]);
        // The list id goes with the row just added. OK takes it from there as the payee's
        // identity, and GetPopupRowFromTag searches for it.
        PayeePopup->setItemData(PayeePopup->count() - 1, payees.listIds[i]);
        yield();
    }
    // A combo box may select its first row while it is being filled. Without this the first payee
    // could be paid without the user having chosen it.
    PayeePopup->setCurrentIndex(-1);
}

void OnlineBillPayPaymentWindow::OkCancelButtonsContainer1_OkAction()
{
    if (m_busy)
        return;
    // Each refusal says what is wrong and puts the keyboard on it.
    auto refuse = [this](QWidget *control, const QString &why) {
        Interaction::current().beep();
        Interaction::current().message(this, why);
        control->setFocus();
    };
    // Payee and account number are required even when their rows are hidden, as Timer1_Action
    // fills them in that case too.
    if (PayeePopup->currentIndex() < 0)
        return refuse(PayeePopup, QStringLiteral("Please choose the payee to pay."));
    if (AccountNumberField->text().trimmed().isEmpty())
        return refuse(AccountNumberField,
                      QStringLiteral("Please enter your account number with this payee."));
    // Skipped when date and amount are hidden, since the user could not correct them. The range
    // test comes first: an amount too large could otherwise be read as 0 and be refused with the
    // wrong reason.
    if (!mHideDateAndAmount) {
        // An online payment moves money: nothing, and no day already gone.
        if (beyondRange(AmountField->text()))
            return refuse(AmountField, MoneyRangeError().Message);
        // Refuses an empty field, "0" and negative amounts such as "-5" alike.
        if (AmountField->text().trimmed().isEmpty() || EntryAmounts::ReadAmount(AmountField->text()) <= Money())
            return refuse(AmountField, QStringLiteral("Please enter an amount greater than zero."));
        // Tested before the date is compared, because the value of the control need not match a
        // text it cannot read.
        if (DateField->Date_Control1()->HasUnreadableText())
            return refuse(DateField->Date_Control1(), DateField->Date_Control1()->UnreadableTextMessage());
        // Today itself passes; yesterday is the first day refused.
        if (DateField->DateValue() < Clock::today())
            return refuse(DateField->Date_Control1(),
                          QStringLiteral("The payment date cannot be in the past. Please choose today or a later "
                                         "date."));
    }
    // The members are written only once every check has passed, so a refused OK leaves them as
    // they were.
    PayeeListId = PayeePopup->currentData().toString();
    PayeeAccountNumber = AccountNumberField->text().trimmed();
    PaymentMemo = MemoField->text().trimmed();
    // Date and amount are copied even when they are hidden and unchecked. ChooseReminderPayee,
    // which hides them, takes only the list id, the account number and the memo.
    PaymentDate = DateField->DateValue();
    PaymentAmount = AmountField->text();
    ButtonResult = ButtonResultOk;
    close();
}

void OnlineBillPayPaymentWindow::OkCancelButtonsContainer1_CancelAction()
{
    // The members keep their earlier values and ButtonResult is not set to OK, so the opener has
    // nothing to take over.
    close();
}

void OnlineBillPayPaymentWindow::AddPayeeButton_Action()
{
    // The empty list id makes the dialog add a payee instead of changing one.
    OnlineBillPayPayeeWindow payee(mAccountDbId, QString(), QString(), QString(), QString(), QString(), QString(),
                                   QString(), QString(), QString(), QString());
    const bool added = UIHelpers::OpenWindow(&payee, true, false, nullptr) == ButtonResultOk;
    // A request whose answer was lost may have added the payee all the same.
    if (!added && !payee.ListMayHaveChanged)
        return;
    // Replaces only the list of payees; account number, memo, date and amount stay as typed. The
    // new payee is then selected by the list id its dialog received.
    PopulatePayeePopup();
    PayeePopup->setCurrentIndex(UIHelpers::GetPopupRowFromTag(*PayeePopup, QVariant(payee.PayeeListId)));
}

void OnlineBillPayPaymentWindow::AmountField_ValidationError(const QString &rejectedText, int)
{
    // The position of the rejected character is not needed, only the text.
    EntryAmounts::ValidationError(AmountField, rejectedText);
}

void OnlineBillPayPaymentWindow::AmountField_LostFocus()
{
    // An amount too large to read keeps its text for the refusal on OK.
    if (AmountField->text().isEmpty() || !App::MainDatabase || beyondRange(AmountField->text()))
        return;
    // Caught here because an exception must not leave a slot and pass through Qt's event loop. The
    // account is read to learn how many decimal places its amounts have.
    try {
        EntryAmounts::LostFocus(AmountField, App::MainDatabase->GetAccountDecimalPlaces(mAccountDbId));
    } catch (const DatabaseException &) {
        // Already shown; the field keeps what was typed.
    }
}

void OnlineBillPayPaymentWindow::closeEvent(QCloseEvent *event)
{
    // PopulatePayeePopup is still running then and goes on using the controls once its answer
    // arrives, so the window has to outlast it. A click on Cancel ends here as well, through
    // close().
    if (m_busy) {
        event->ignore();
        return;
    }
    ButtonResultWindow::closeEvent(event);
}
