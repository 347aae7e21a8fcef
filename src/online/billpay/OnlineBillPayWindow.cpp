/*
 * Lets the user pick an account, fetches its payments and payees from the institution, shows them
 * in two lists, and sends additions, changes and deletions. AccountPopup_Change is the single
 * loader: it fills m_payments and m_payees, then the lists, whose row tags carry the institution's
 * ids so that later commands can find the records again. Payment commands go through PaymentsKnown
 * before anything is sent. While a request sent from here runs, m_busy bars loads, commands and
 * closing. m_uncertainAccount holds back payments for an account whose last request has an unknown
 * outcome, until a load succeeds.
 */
#include "online/billpay/OnlineBillPayWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/RunningFlag.h"
#include "online/billpay/BillPayBusy.h"
#include "online/billpay/BillPayLists.h"
#include "online/billpay/OnlineBillPayPayeeWindow.h"
#include "online/billpay/OnlineBillPayPaymentWindow.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/ThemedListBox.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersPopups.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <optional>

namespace {

constexpr int kWidth = 642;
constexpr int kHeight = 516;

// The bar's buttons take other roles here: Record adds, Cancel deletes and AddMore edits, so a
// handler ending in _CancelAction deletes a row and dismisses nothing. The bar starts disabled
// because no command makes sense without an account; AccountPopup_Change enables it.
void captionBar(RecordButtonsContainer *bar)
{
    bar->RecordButton()->setText(QStringLiteral("&Add"));
    bar->CancelButton()->setText(QStringLiteral("&Delete"));
    bar->AddMoreButton()->setText(QStringLiteral("&Edit"));
    bar->setEnabled(false);
}

// The institution's amount ("85.20", the OFX notation) as the user reads
// amounts: the locale's decimal mark, and its grouping where asked (the
// payment dialog's field takes none). Never fewer decimals than the bank
// gave, so nothing it sent is rounded away. A text that is no amount is
// shown as it came.
QString userAmount(const QString &bankText, int accountDecimals, bool grouped)
{
    const QString text = bankText.trimmed();
    bool ok = false;
    const Money amount = Money::fromString(text, &ok);
    // Blank text is tested apart from ok, so it comes back as it was instead of turning into a
    // zero amount, whatever the parser makes of it.
    if (!ok || text.isEmpty())
        return bankText;
    // "85.20" has its point at index 2 of 5 characters, so 5 - 2 - 1 = 2 decimals are given, and
    // an account kept with 0 decimals still shows both. "85" has no point and counts as 0, which
    // leaves the account's own setting to decide.
    const qsizetype point = text.indexOf(u'.');
    const int given = point < 0 ? 0 : int(text.size() - point - 1);
    return UIHelpers::FormatAmount(amount, !grouped, std::clamp(std::max(accountDecimals, given), 0, 4));
}

ThemedListBox *newList(QWidget *parent)
{
    auto *list = new ThemedListBox(parent);
    list->SetHasHeading(false);
    // Limits a delete to one row at a time, although SendForSelectedRows can handle several.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return list;
}

} // namespace

OnlineBillPayWindow::OnlineBillPayWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                             | Qt::WindowCloseButtonHint)
{
    CreateControls();
}

OnlineBillPayWindow::~OnlineBillPayWindow() = default;

void OnlineBillPayWindow::OpenFromMenu()
{
    if (!App::MainDatabase)
        return;
    UIHelpers::OpenWindow(new OnlineBillPayWindow(), false, true, nullptr);
}

void OnlineBillPayWindow::CreateControls()
{
    setWindowTitle(tr("Online Bill Pay"));
    setFixedSize(kWidth, kHeight);

    // The popup runs from x = 417 to 622, flush with the right edge of the boxes (20 + 602). The
    // wheel and the status label are placed from its x, so its geometry has to be set first.
    AccountPopup = new SafePopupMenu(this);
    AccountPopup->setGeometry(kWidth - 20 - 205, 14, 205, 22);
    ProgressWheel1 = BillPayUi::NewProgressWheel(this);
    ProgressWheel1->move(AccountPopup->x() - 24, 17);
    LoadStatusLabel = new BillPayUi::StatusLabel(this);
    LoadStatusLabel->setGeometry(20, 14, AccountPopup->x() - 50, 22);

    // With a height of 516 each box gets (516 - 60) / 2 = 228. Payments spans 46 to 274 and, after
    // a gap of 8, Payees spans 282 to 510, which leaves 6 pixels at the bottom.
    const int boxHeight = (kHeight - 60) / 2;
    auto makeBox = [this](const QString &caption, int top, int height, ThemedListBox *&list, QProgressBar *&wheel,
                          RecordButtonsContainer *&bar) {
        auto *box = new QGroupBox(caption, this);
        box->setGeometry(20, top, kWidth - 40, height);
        bar = new RecordButtonsContainer(box);
        const QSize size = bar->sizeHint();
        // The bar is anchored to the bottom right corner and the list takes what remains above it,
        // from 24 down to 10 pixels over the bar. The list and the wheel read the bar's position,
        // so it must be placed before them.
        bar->setGeometry(box->width() - 12 - size.width(), height - 10 - size.height(), size.width(), size.height());
        captionBar(bar);
        list = newList(box);
        list->setGeometry(12, 24, box->width() - 24, bar->y() - 34);
        wheel = BillPayUi::NewProgressWheel(box);
        wheel->move(bar->x() - 26, bar->y() + (size.height() - 16) / 2);
        return box;
    };
    PaymentsBox = makeBox(tr("Payments"), 46, boxHeight, PaymentList, ProgressWheel2, PaymentsRecordButtons);
    PayeesBox = makeBox(tr("Payees"), 46 + boxHeight + 8, boxHeight, PayeeList, ProgressWheel3, PayeesRecordButtons);

    // Keyboard order: the account, then each list followed by its commands.
    QWidget *order[] = {AccountPopup,
                        PaymentList,
                        PaymentsRecordButtons->AddMoreButton(),
                        PaymentsRecordButtons->CancelButton(),
                        PaymentsRecordButtons->RecordButton(),
                        PayeeList,
                        PayeesRecordButtons->AddMoreButton(),
                        PayeesRecordButtons->CancelButton(),
                        PayeesRecordButtons->RecordButton()};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    PaymentList->SetColumnCount(4);
    const char *headings[] = {"Payee", "Amount", "Date", "Status"};
    for (int column = 0; column < 4; ++column)
        PaymentList->SetHeading(column, QString::fromLatin1(headings[column]));
    PaymentList->SetColumnWidths(QStringLiteral("*,110,100,100"));
    PaymentList->SetColumnAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    PayeeList->SetColumnCount(1);
    PayeeList->SetHeading(0, QStringLiteral("Payee"));

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(100);

    // Qt emits activated only for a choice made by the user, not for setCurrentIndex. Event_Open
    // can therefore clear the selection without starting a load, and Timer1_Action has to call
    // AccountPopup_Change itself.
    connect(AccountPopup, &QComboBox::activated, this, [this] { AccountPopup_Change(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Action(); });
    connect(PaymentsRecordButtons, &RecordButtonsContainer::RecordAction, this,
            [this] { PaymentsRecordButtons_RecordAction(); });
    connect(PaymentsRecordButtons, &RecordButtonsContainer::CancelAction, this,
            [this] { PaymentsRecordButtons_CancelAction(); });
    connect(PaymentsRecordButtons, &RecordButtonsContainer::AddMoreAction, this,
            [this] { PaymentsRecordButtons_AddMoreAction(); });
    connect(PayeesRecordButtons, &RecordButtonsContainer::RecordAction, this,
            [this] { PayeesRecordButtons_RecordAction(); });
    connect(PayeesRecordButtons, &RecordButtonsContainer::CancelAction, this,
            [this] { PayeesRecordButtons_CancelAction(); });
    connect(PayeesRecordButtons, &RecordButtonsContainer::AddMoreAction, this,
            [this] { PayeesRecordButtons_AddMoreAction(); });
}

void OnlineBillPayWindow::Event_Open()
{
    // One password session lasts for as long as the window is open. closeEvent drops it, so a
    // window opened again starts with a new one.
    if (!m_passwordSession)
        m_passwordSession = std::make_unique<OfxImport::OfxPasswordSession>();
    try {
        UIHelpers::PopulateAccountPopup(AccountPopup, nullptr, false, true, false, true);
    } catch (const DatabaseException &) {
        // Already shown; the popup keeps the rows read so far.
    }
    // Until the timer fires no account is selected, so SelectedAccountId gives -1 and the handlers
    // do nothing.
    AccountPopup->setCurrentIndex(-1);
    // The first load waits for the timer so that the request does not run inside the open handler.
    Timer1->start();
}

void OnlineBillPayWindow::Timer1_Action()
{
    Timer1->stop();
    // With no account to offer, nothing is loaded and both button bars stay disabled.
    if (AccountPopup->count() == 0)
        return;
    AccountPopup->setCurrentIndex(0);
    AccountPopup_Change();
}

// The account id is the data of the popup's current row. Callers must treat -1 as no account and
// stop.
int OnlineBillPayWindow::SelectedAccountId() const
{
    return AccountPopup->currentIndex() < 0 ? -1 : AccountPopup->currentData().toInt();
}

void OnlineBillPayWindow::ClearLists()
{
    PaymentList->DeleteAllRows();
    PayeeList->DeleteAllRows();
}

void OnlineBillPayWindow::AccountPopup_Change()
{
    const int account = SelectedAccountId();
    // The local shared pointer keeps the database alive for the whole request, even if
    // App::MainDatabase is replaced or reset meanwhile.
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (account == -1 || !db || m_busy)
        return;
    // Enabled before the outcome is known and left so after a failed load: adding needs no loaded
    // rows, and the other commands check for a selection themselves.
    PaymentsRecordButtons->setEnabled(true);
    PayeesRecordButtons->setEnabled(true);
    m_payments.clear();
    m_payees.clear();
    LoadStatusLabel->SetStatus(QString());
    // Rows of an earlier load must not outlive the records they stand for.
    ClearLists();

    // Stays false when a DatabaseException is caught, so that case takes the same failure path
    // below as a refused or cancelled request.
    bool loaded = false;
    {
        RunningFlag busy(m_busy);
        try {
            BillPayUi::BusyGuard busy(this, ProgressWheel1);
            loaded = OfxImport::GetPayeesAndPayments(*db, account, m_payees, m_payments);
        } catch (const DatabaseException &) {
            // Already shown.
        }
    }
    // A failed load may have filled part of the records, so both sets are emptied again to match
    // the cleared lists. m_uncertainAccount is left alone, which keeps payments blocked if they
    // were.
    if (!loaded) {
        m_payments.clear();
        m_payees.clear();
        LoadStatusLabel->SetStatus(OfxImport::LastRequestCanceled()
                                     ? tr("The loading of the payments and payees was cancelled.")
                                     : tr("The payments and payees could not be loaded."));
        return;
    }
    // A complete load shows what the institution really holds, so the doubt about this account
    // ends here. Another account's mark is not touched.
    if (account == m_uncertainAccount)
        m_uncertainAccount = -1;

    const QList<OfxImport::OnlinePaymentRow> rows = OfxImport::MergePaymentRecords(m_payments, m_payees);
    const int decimals = db->GetAccountDecimalPlaces(account);
    PaymentList->BeginUpdate();
    for (const OfxImport::OnlinePaymentRow &row : rows) {
        // The institution's day and amount, written as the program writes them.
        const QDate due = QDate::fromString(row.date, QStringLiteral("MM/dd/yyyy"));
        // A date that does not parse is shown as the institution wrote it, so the row never loses
        // it.
        const QString date = due.isValid() ? UIHelpers::SafeShortDate(due) : row.date;
        const int at = PaymentList->AddRow({row.payeeName, userAmount(row.amount, decimals, true), date, row.status});
        // Rows come from merged records, so a row number is no index into m_payments. The id in
        // the tag is what the commands go by.
        PaymentList->SetRowTag(at, row.paymentId);
    }
    PaymentList->EndUpdate();
    PayeeList->BeginUpdate();
    for (int i = 0; i < m_payees.count(); ++i) {
        const int at = PayeeList->AddRow({m_payees.names[i]});
        PayeeList->SetRowTag(at, m_payees.listIds[i]);
    }
    PayeeList->EndUpdate();
    PaymentList->SetScrollPosition(0);
    PayeeList->SetScrollPosition(0);
    PaymentList->clearSelection();
    PayeeList->clearSelection();
}

// Does nothing while m_busy is set, so callers must have left the scope of their RunningFlag
// first. It also blanks the status text, so a message meant to stay has to be set afterwards.
void OnlineBillPayWindow::Reload()
{
    AccountPopup_Change();
}

// Guards against paying twice. If the account is marked uncertain, one reload is tried; success
// resets the mark inside AccountPopup_Change and the second test passes, while failure leaves it
// and the command is refused. Such a reload also clears the selection, so a payment to cancel must
// be picked again from the fresh list.
bool OnlineBillPayWindow::PaymentsKnown(int account)
{
    if (account != m_uncertainAccount)
        return true;
    Reload();
    if (account != m_uncertainAccount)
        return true;
    Interaction::current().message(
        this, tr("The payments of this account could not be loaded."),
        tr("An earlier request may have reached your financial institution. No other payment request is sent until "
           "its list of payments has been loaded again."));
    return false;
}

void OnlineBillPayWindow::AfterPaymentRequest(int account, bool succeeded)
{
    // Both answers describe the latest request. They must be read before Reload, which sends a
    // request of its own.
    const bool cancelled = !succeeded && OfxImport::LastRequestCanceled();
    const bool mayHaveArrived = !succeeded && OfxImport::LastRequestMayHaveArrived();
    // The mark is set before the reload so that a successful load can lift it at once. If the load
    // fails too, the mark remains and the next payment command tries again.
    if (mayHaveArrived)
        m_uncertainAccount = account;
    // A request that failed without reaching the institution changed nothing, so the lists are
    // kept as they are.
    if (succeeded || account == m_uncertainAccount)
        Reload();
    SayCancelled(cancelled, mayHaveArrived);
}

void OnlineBillPayWindow::SayCancelled(bool cancelled, bool mayHaveArrived)
{
    // Without a cancellation the label keeps whatever the last load wrote there.
    if (!cancelled)
        return;
    LoadStatusLabel->SetStatus(mayHaveArrived ? tr("The request was cancelled. It may have reached your financial "
                                                 "institution: the lists show what it holds.")
                                            : tr("The request was cancelled."));
}

void OnlineBillPayWindow::PaymentsRecordButtons_RecordAction()
{
    const int account = SelectedAccountId();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    // The order matters: PaymentsKnown may start a load, so it is asked last, once an account, a
    // database and an idle window are certain.
    if (account == -1 || !db || m_busy || !PaymentsKnown(account))
        return;
    OnlineBillPayPaymentWindow dialog(account, QString(), QString(), QString(), QDate(), QString(), false, false);
    if (UIHelpers::OpenWindow(&dialog, true, false, nullptr) != ButtonResultOk)
        return;
    bool paid = false;
    {
        // The flag is confined to this block because AfterPaymentRequest reloads, and a reload
        // returns at once while m_busy is set.
        RunningFlag busy(m_busy);
        try {
            BillPayUi::BusyGuard busy(this, ProgressWheel2);
            paid = OfxImport::PayBillOnline(*db, account, dialog.Payment());
        } catch (const DatabaseException &) {
            return;
        }
    }
    AfterPaymentRequest(account, paid);
}

// Shared by both delete commands: checks the selection, asks the question, then sends one request
// for each selected row's tag. An empty result means that nothing was sent, because no row was
// selected or the user did not agree. The lists are not changed here, so row numbers and tags stay
// valid through the loop; reloading is left to the caller, after m_busy has been released.
std::optional<OnlineBillPayWindow::RowRequests>
OnlineBillPayWindow::SendForSelectedRows(ThemedListBox *list, QProgressBar *wheel, const RowQuestion &question,
                                         const std::function<bool(const QString &tag)> &request)
{
    const QList<int> selected = list->SelectedRows();
    if (selected.isEmpty()) {
        Interaction::current().message(this, question.noSelection);
        return std::nullopt;
    }
    const int answer = Interaction::current().askWithIcon(this, question.text, QString(), {tr("&Yes"), tr("&No")}, 1,
                                                          1, question.title, question.icon);
    // 0 is the index of Yes; every other answer counts as a refusal.
    if (answer != 0)
        return std::nullopt;
    RowRequests sent;
    RunningFlag busy(m_busy);
    try {
        BillPayUi::BusyGuard busy(this, wheel);
        for (const int row : selected) {
            // The first failure ends the run. With three rows selected and the second failing, the
            // first is done, the third is never sent, and the two flags describe the second.
            if (!request(list->RowTag(row).toString())) {
                sent.cancelled = OfxImport::LastRequestCanceled();
                sent.mayHaveArrived = OfxImport::LastRequestMayHaveArrived();
                break;
            }
        }
    } catch (const DatabaseException &) {
        sent.databaseFailed = true;
    }
    return sent;
}

void OnlineBillPayWindow::PaymentsRecordButtons_CancelAction()
{
    const int account = SelectedAccountId();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (account == -1 || !db || m_busy || !PaymentsKnown(account))
        return;
    const std::optional<RowRequests> sent = SendForSelectedRows(
        PaymentList, ProgressWheel2,
        {tr("Please select the payment that you want to cancel."),
         tr("Are you sure you want to cancel the selected online payments?"), tr("Cancel Online Payment?"),
         Interaction::QuestionIcon::Note},
        [&](const QString &paymentId) { return OfxImport::CancelOnlinePayment(*db, account, paymentId); });
    if (!sent || sent->databaseFailed)
        return;
    // Set ahead of the reload, as in AfterPaymentRequest, so that a successful load clears it.
    if (sent->mayHaveArrived)
        m_uncertainAccount = account;
    // Reloads even after a failed request, since rows sent before it may have been cancelled
    // already.
    Reload();
    SayCancelled(sent->cancelled, sent->mayHaveArrived);
}

void OnlineBillPayWindow::PaymentsRecordButtons_AddMoreAction()
{
    const int account = SelectedAccountId();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (account == -1 || !db || m_busy || !PaymentsKnown(account))
        return;
    const int row = PaymentList->ListIndex();
    if (row < 0) {
        Interaction::current().message(this, tr("Please select the item you want to edit from the list."));
        return;
    }
    const QString paymentId = PaymentList->RowTag(row).toString();
    // The id is looked up in m_payments, and the index found there serves all the fields passed to
    // the dialog. Without a matching record there is nothing to edit and the command ends.
    const int record = OfxImport::NewestPaymentRecord(m_payments, paymentId);
    if (record < 0)
        return;
    // The stored due date carries a time of day, unlike the date in the merged rows, hence the
    // longer pattern. If it does not parse, the dialog starts with today.
    QDateTime due = QDateTime::fromString(m_payments.dueDates.value(record), QStringLiteral("MM/dd/yyyy hh:mm:ss AP"));
    const QDate dueDate = due.isValid() ? due.date() : Clock::today();
    // The last flag hides the payee and account number, which a change to an existing payment does
    // not offer; date and amount stay visible.
    OnlineBillPayPaymentWindow dialog(account, m_payments.payeeListIds.value(record),
                                      m_payments.accountNumbers.value(record), m_payments.memos.value(record), dueDate,
                                      userAmount(m_payments.amounts.value(record), db->GetAccountDecimalPlaces(account),
                                                 false),
                                      false, true);
    if (UIHelpers::OpenWindow(&dialog, true, false, nullptr) != ButtonResultOk)
        return;
    bool changed = false;
    {
        RunningFlag busy(m_busy);
        try {
            BillPayUi::BusyGuard busy(this, ProgressWheel2);
            changed = OfxImport::ModifyOnlineBill(*db, account, paymentId, dialog.Payment());
        } catch (const DatabaseException &) {
            return;
        }
    }
    AfterPaymentRequest(account, changed);
}

// Sends nothing itself; it opens the dialog and reloads when the list may differ. PaymentsKnown is
// not asked, because the block on uncertain accounts concerns payments only.
void OnlineBillPayWindow::PayeesRecordButtons_RecordAction()
{
    const int account = SelectedAccountId();
    if (account == -1 || m_busy)
        return;
    OnlineBillPayPayeeWindow dialog(account, QString(), QString(), QString(), QString(), QString(), QString(),
                                    QString(), QString(), QString(), QString());
    // A request whose answer was lost may have added the payee all the same:
    // the list shows what the institution holds.
    if (UIHelpers::OpenWindow(&dialog, true, false, nullptr) == ButtonResultOk || dialog.ListMayHaveChanged)
        Reload();
}

void OnlineBillPayWindow::PayeesRecordButtons_CancelAction()
{
    const int account = SelectedAccountId();
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (account == -1 || !db || m_busy)
        return;
    // Unlike a payment request, a payee deletion that may have arrived does not mark the account
    // as uncertain; the reload that follows shows the result.
    const std::optional<RowRequests> sent = SendForSelectedRows(
        PayeeList, ProgressWheel3,
        {tr("Please select the items you want to delete from the list."),
         tr("Are you sure you want to delete the selected item(s)?"), tr("Delete Item(s)?"),
         Interaction::QuestionIcon::None},
        [&](const QString &listId) { return OfxImport::DeleteOfxPayee(*db, account, listId); });
    if (!sent)
        return;
    // A database failure has been shown; the reload shows what was done.
    Reload();
    SayCancelled(sent->cancelled, sent->mayHaveArrived);
}

void OnlineBillPayWindow::PayeesRecordButtons_AddMoreAction()
{
    const int account = SelectedAccountId();
    if (account == -1 || m_busy)
        return;
    const int row = PayeeList->ListIndex();
    if (row < 0) {
        Interaction::current().message(this, tr("Please select the item you want to edit from the list."));
        return;
    }
    const QString listId = PayeeList->RowTag(row).toString();
    // Found by id and not by row number, so the edit depends only on the tag. An id no longer
    // among the payees ends the command.
    const int record = int(m_payees.listIds.indexOf(listId));
    if (record < 0)
        return;
    const OfxImport::BillPayPayee payee = m_payees.at(record);
    OnlineBillPayPayeeWindow dialog(account, listId, payee.name, payee.address1, payee.address2, payee.address3,
                                    payee.city, payee.state, payee.postalCode, payee.country, payee.phone);
    if (UIHelpers::OpenWindow(&dialog, true, false, nullptr) == ButtonResultOk || dialog.ListMayHaveChanged)
        Reload();
}

void OnlineBillPayWindow::closeEvent(QCloseEvent *event)
{
    // A running request still uses this window's members and progress wheel, so closing is refused
    // until it ends.
    if (m_busy) {
        event->ignore();
        return;
    }
    HighContrastFriendlyWindow::closeEvent(event);
    // The base class may refuse the close; the password session is dropped only when the window
    // really goes away.
    if (event->isAccepted())
        m_passwordSession.reset();
}
