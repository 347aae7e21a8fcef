/*
 * Collects what a reconciliation needs from the account statement, then runs the reconciliation
 * window on it. Reconciliation::Start drives both steps: it shows the modal statement dialog,
 * whose Continue handler checks the input and copies it into StartD, EndD and Balance, and builds
 * a ReconcileWindow2 from those members. The members hold usable values only when the dialog ended
 * with ButtonResultOk. The account's type decides the caption of the balance field and whether the
 * typed figure is negated later.
 */
#include "reconcile/ReconcileWindow.h"

#include "core/App.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "editors/AccountAmountField.h"
#include "editors/EditorSupport.h"
#include "reconcile/ReconcileWindow2.h"
#include "store/AppDatabase.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

namespace {

// Compared directly with the Type column of the Accounts table, so the numbers must stay equal to
// the stored ones.
constexpr int kCreditCard = 1;
constexpr int kLoan = 3;
constexpr int kOtherLiability = 5;

// A function-local static is built on first use, so the hook can be set at any time, even during
// static initialisation. It stays an empty function until then, which Start tests before calling
// it.
std::function<void(ReconcileWindow2 *)> &openedHook()
{
    static std::function<void(ReconcileWindow2 *)> hook;
    return hook;
}

} // namespace

ReconcileWindow::ReconcileWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Reconcile Account"));
    Label2 = new ColonLabel(tr("Please have your account statement ready so that you can compare it with your "
                               "Coinquill data and make the necessary changes"),
                            this);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setGeometry(11, 14, 306, 60);
    StatementDate = new ColonLabel(tr("Statement End Date"), this);
    StatementDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    StatementDate->setGeometry(11, 86, 157, 20);
    // Kept for the reconciliation window; the user never sees or changes it.
    StartDate = new CustomDateControl(this);
    StartDate->setGeometry(-48, 436, 140, 23);
    StartDate->hide();
    EndDate = new CustomDateControl(this);
    EndDate->setGeometry(180, 84, 137, 24);
    BalanceText = new ColonLabel(tr("Statement Balance"), this);
    BalanceText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BalanceText->setGeometry(11, 121, 157, 20);
    BalanceField = new AccountAmountField(true, this);
    BalanceField->setGeometry(180, 119, 137, 24);
    HelpButtonControl = new HelpButton(this);
    HelpButtonControl->setToolTip(tr("Help"));
    HelpButtonControl->setHelpTopic(QStringLiteral("Reconciling%20Accounts.html"));
    HelpButtonControl->setFocusPolicy(Qt::NoFocus);
    HelpButtonControl->setGeometry(11, 169, 22, 22);
    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    OkCancelButtonsContainer1->OkButton()->setDefault(true);
    // Kept at the bottom right, however wide the platform's buttons are.
    const QSize bar = OkCancelButtonsContainer1->sizeHint();
    // 317 is also the right edge of the two fields (180 + 137), so a wider bar grows to the left
    // and stays aligned with them.
    OkCancelButtonsContainer1->setGeometry(317 - bar.width(), 165, bar.width(), bar.height());
    // A bar 32 high gives 165 + 32 + 12 = 209 and the window stays at 216; one 45 high makes it
    // 222.
    setFixedSize(337, std::max(216, 165 + bar.height() + 12));
    setTabOrder(EndDate->Date_Control1(), BalanceField);
    setTabOrder(BalanceField, OkCancelButtonsContainer1->OkButton());
    setTabOrder(OkCancelButtonsContainer1->OkButton(), OkCancelButtonsContainer1->CancelButton());

    connect(BalanceField, &AccountAmountField::LostFocus, this, [this] { BalanceField_LostFocus(); });
    connect(BalanceField, &AccountAmountField::ValidationError, this,
            [this](const QString &refused) { BalanceField_ValidationError(refused); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this, [this] { close(); });
}

ReconcileWindow::~ReconcileWindow() = default;

void ReconcileWindow::Event_Open()
{
    StartDate->SetDateValue(QDate(1800, 1, 1));
    // The last day of the month before this one: statements close at month ends.
    const QDate today = Clock::today();
    // On 15 March 2024 this gives 1 March less one day, 29 February 2024; in January it gives 31
    // December of the year before.
    EndDate->SetDateValue(QDate(today.year(), today.month(), 1).addDays(-1));
    OkCancelButtonsContainer1->OkButton()->setText(tr("&Continue"));
    EndDate->SetDateControlFocus();
}

void ReconcileWindow::BalanceField_ValidationError(const QString &refusedText)
{
    BalanceField->TakeWithoutSeparators(refusedText);
}

void ReconcileWindow::BalanceField_LostFocus()
{
    // An empty field must stay empty: the Continue handler reads empty text as "no balance given",
    // and anything written here would pass that check.
    if (!BalanceField->text().isEmpty())
        BalanceField->setText(UIHelpers::FormatAmount(EditorSupport::ParseAmountText(BalanceField->text()), true, -1));
}

void ReconcileWindow::OkCancelButtonsContainer1_OkAction()
{
    const QDate start = StartDate->DateValue();
    const QDate end = EndDate->DateValue();
    // An end equal to the start is accepted. Each failed check returns before any result member is
    // written, so the dialog stays open with the input intact.
    if (end < start) {
        Interaction::current().message(this, tr("The end date cannot be before the start date. Please change the "
                                                "end date."));
        EndDate->SetDateControlFocus();
        return;
    }
    if (BalanceField->text().trimmed().isEmpty()) {
        Interaction::current().message(this, tr("Please enter the statement balance."));
        BalanceField->setFocus();
        return;
    }
    StartD = start;
    EndD = end;
    Balance = EditorSupport::ParseAmountText(BalanceField->text());
    // Set before close(), because Start goes on to the reconciliation only when OpenWindow answers
    // ButtonResultOk.
    ButtonResult = ButtonResultOk;
    close();
}

namespace Reconciliation {

bool IsOwedAccountType(int accountType)
{
    return accountType == kCreditCard || accountType == kLoan || accountType == kOtherLiability;
}

bool Start(int accountId, QList<int> *otherAccounts)
{
    const std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db || accountId == -1)
        return false;
    ReconcileWindow statement;
    statement.EnsureOpen();
    RecordSetPtr rs = db->SqlSelectFailsafe(QStringLiteral("SELECT Type FROM Accounts WHERE ID = ?"), {accountId});
    // An account without a row counts as not owed; the eof test must come first, as there is no
    // field to read then.
    const bool owed = !rs->eof() && IsOwedAccountType(rs->field(QStringLiteral("Type")).integerValue());
    rs.reset();
    statement.BalanceText->SetText(owed ? QObject::tr("Statement Balance Owed") : QObject::tr("Statement Balance"));
    if (UIHelpers::OpenWindow(&statement, true, true, nullptr) != ButtonResultOk)
        return false;

    // The typed balance is passed as entered, with owed telling the window to negate it: 250.00
    // owed becomes a target of -250.00.
    ReconcileWindow2 window(accountId, statement.StartD, statement.EndD, statement.Balance, owed);
    // The window is a local variable of this function, so a hook must not keep the pointer after
    // Start returns.
    if (openedHook())
        openedHook()(&window);
    UIHelpers::OpenWindow(&window, true, false, nullptr);
    // Read after the modal window has closed, since the list grows with each add, edit and delete
    // made in it.
    if (otherAccounts)
        *otherAccounts = window.TouchedAccounts();
    return true;
}

void SetWindowOpenedHook(std::function<void(ReconcileWindow2 *window)> hook)
{
    openedHook() = std::move(hook);
}

} // namespace Reconciliation
