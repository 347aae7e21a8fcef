/*
 * Holds three modal dialogs for setting up Direct Connect: a forced password change, a choice
 * among the accounts the institution listed, and the manual entry of account details. They share
 * small helpers for labels, fields and the button bar. Each follows the same course: OK checks the
 * input, copies it into the window's members, sets ButtonResult and closes. Cancel closes without
 * doing any of this, so the members hold an answer only when the result is OK.
 */
#include "online/directconnect/OfxSetupDialogs.h"

#include "core/Interaction.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/UIHelpersPopups.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// CustomizeWindowHint drops the default title bar buttons and only the title is asked for again,
// so the dialogs are left through their own button bar.
constexpr Qt::WindowFlags kDialogFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
constexpr int kBarWidth = 221;
constexpr int kBarHeight = 32;

// The parent given here owns the label, so the caller may ignore the returned pointer, as the
// account number label does.
ColonLabel *rightLabel(const QString &words, const QString &name, QWidget *parent, const QRect &geometry)
{
    auto *label = new ColonLabel(words, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setGeometry(geometry);
    return label;
}

QLineEdit *field(const QString &name, QWidget *parent, const QRect &geometry, bool password = false)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(geometry);
    if (password)
        edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Places the bar 20 from the right edge and 14 from the bottom: a window of 556 by 217 puts it at
// 315, 171. Cancel is wired here, while each window connects OK to its own checks.
OkCancelButtonsContainer *okCancelBar(QWidget *window, int width, int height)
{
    auto *bar = new OkCancelButtonsContainer(window);
    bar->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    bar->setGeometry(width - 20 - kBarWidth, height - 14 - kBarHeight, kBarWidth, kBarHeight);
    QObject::connect(bar, &OkCancelButtonsContainer::CancelAction, window, [window] { window->close(); });
    return bar;
}

} // namespace

// ---- password change ----

OfxSetupChangePasswordWindow::OfxSetupChangePasswordWindow(const QString &currentPassword, QWidget *parent)
    : ButtonResultWindow(parent, kDialogFlags)
    , mCurrentPassword(currentPassword)
{
    constexpr int width = 556, height = 217;
    setWindowTitle(QStringLiteral("Direct Connect Setup"));
    setFixedSize(width, height);
    auto *message = new ColonLabel(QStringLiteral("Your financial institution requires that you change your password "
                                                  "before using the Direct Connect feature"),
                                   this);
    message->setObjectName(QStringLiteral("ChangePasswordLabel"));
    message->setWordWrap(true);
    message->setGeometry(20, 14, width - 40, 40);
    NewPasswordText = rightLabel(QStringLiteral("New Password  (6-8 characters long)"), QStringLiteral("NewPasswordText"),
                                 this, {20, 64, 250, 24});
    NewPasswordField = field(QStringLiteral("NewPasswordField"), this, {280, 64, 250, 24}, true);
    VerifyPasswordText =
        rightLabel(QStringLiteral("Verify Password"), QStringLiteral("VerifyPasswordText"), this, {20, 96, 250, 24});
    VerifyPasswordField = field(QStringLiteral("VerifyPasswordField"), this, {280, 96, 250, 24}, true);
    AlreadyChangedCheck = new QCheckBox(QStringLiteral("I have already changed my password"), this);
    AlreadyChangedCheck->setObjectName(QStringLiteral("AlreadyChangedCheck"));
    AlreadyChangedCheck->setGeometry(280, 128, 256, 24);
    OkCancelButtonsContainer1 = okCancelBar(this, width, height);
    // The toggled signal follows every change of state, so the fields also adapt when the box is
    // ticked from code.
    connect(AlreadyChangedCheck, &QCheckBox::toggled, this, [this] { AlreadyChangedCheck_Action(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    NewPasswordField->setFocus();
}

// Disables the fields without clearing them, so text typed earlier is back in use when the box is
// unticked.
void OfxSetupChangePasswordWindow::AlreadyChangedCheck_Action()
{
    const bool typing = !AlreadyChangedCheck->isChecked();
    for (QWidget *control : {static_cast<QWidget *>(NewPasswordField), static_cast<QWidget *>(VerifyPasswordField),
                             static_cast<QWidget *>(NewPasswordText), static_cast<QWidget *>(VerifyPasswordText)})
        control->setEnabled(typing);
}

void OfxSetupChangePasswordWindow::OkCancelButtonsContainer1_OkAction()
{
    const bool already = AlreadyChangedCheck->isChecked();
    // Shows the message and puts the focus back on the first field. It returns nothing, which lets
    // the checks below report and leave in one statement. Both fields are cleared when the typed
    // password itself is unusable, but not when it is merely missing.
    auto refuse = [this](const QString &text, bool empty) {
        Interaction::current().message(this, text);
        if (empty) {
            NewPasswordField->clear();
            VerifyPasswordField->clear();
        }
        NewPasswordField->setFocus();
    };
    if (!already && NewPasswordField->text().isEmpty())
        return refuse(QStringLiteral("Please enter your new password"), false);
    // The comparison is exact, so a new password that differs from the old one in case alone is
    // accepted.
    if (!already && NewPasswordField->text() == mCurrentPassword)
        return refuse(QStringLiteral("Your new password cannot be the same as your old password."), true);
    if (NewPasswordField->text() != VerifyPasswordField->text())
        return refuse(QStringLiteral("Both passwords do not match, please try again."), true);
    // Only one of the two answers is set: with the box ticked, NewPassword stays as it was and the
    // flag tells the caller why.
    if (already)
        AlreadyChangedPassword = true;
    else
        NewPassword = NewPasswordField->text();
    ButtonResult = ButtonResultOk;
    close();
}

// ---- account choice ----

OfxSetupPickAccountWindow::OfxSetupPickAccountWindow(const QList<OfxImport::OfxAccount> &accounts, QWidget *parent)
    : ButtonResultWindow(parent, kDialogFlags)
{
    constexpr int width = 396, height = 135;
    setWindowTitle(QStringLiteral("Direct Connect Setup"));
    setFixedSize(width, height);
    SelectAccountLabel = new ColonLabel(QStringLiteral("Please select the account you wish to direct connect to"), this);
    SelectAccountLabel->setObjectName(QStringLiteral("SelectAccountLabel"));
    SelectAccountLabel->setWordWrap(true);
    SelectAccountLabel->setGeometry(20, 14, width - 40, 36);
    AccountPopup = new SafePopupMenu(this);
    AccountPopup->setObjectName(QStringLiteral("AccountPopup"));
    AccountPopup->setGeometry(20, 54, width - 40, 26);
    // One row per account in the order of the list, with nothing skipped or sorted: the row number
    // is later handed back as the index into accounts. The number after the name tells apart
    // accounts that share a name.
    for (const OfxImport::OfxAccount &account : accounts)
        AccountPopup->AddRow(account.name + u' ' + account.accountnumber);
    OkCancelButtonsContainer1 = okCancelBar(this, width, height);
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    if (accounts.isEmpty()) {
        // Nothing to pick: the index would name no account.
        SelectAccountLabel->setText(QStringLiteral("Your financial institution did not list any account for this "
                                                   "user ID. Please check the user ID, or cancel."));
        AccountPopup->setEnabled(false);
        OkCancelButtonsContainer1->OkButton()->setEnabled(false);
        OkCancelButtonsContainer1->CancelButton()->setDefault(true);
        OkCancelButtonsContainer1->CancelButton()->setFocus();
    } else {
        // The first account is preselected, so OK has a valid row from the start.
        AccountPopup->setCurrentIndex(0);
        AccountPopup->setFocus();
    }
}

void OfxSetupPickAccountWindow::OkCancelButtonsContainer1_OkAction()
{
    // With no row selected the index is -1, which would name no account, so the window stays open.
    if (AccountPopup->currentIndex() < 0)
        return;
    AccountIndex = AccountPopup->currentIndex();
    ButtonResult = ButtonResultOk;
    close();
}

// ---- manual account details ----

OfxSetupAccountWindow::OfxSetupAccountWindow(QWidget *parent)
    : ButtonResultWindow(parent, kDialogFlags)
{
    constexpr int width = 524, height = 200;
    setWindowTitle(QStringLiteral("Direct Connect Setup"));
    setFixedSize(width, height);
    auto *info = new ColonLabel(QStringLiteral("Please specify the account's information"), this);
    info->setObjectName(QStringLiteral("AccountInformationLabel"));
    info->setWordWrap(true);
    info->setGeometry(20, 14, width - 40, 24);
    rightLabel(QStringLiteral("Account Number"), QStringLiteral("AccountNumberLabel"), this, {20, 46, 200, 24});
    AccountNumberField = field(QStringLiteral("AccountNumberField"), this, {230, 46, 270, 24});
    RoutingNumberLabel =
        rightLabel(QStringLiteral("Routing Number"), QStringLiteral("RoutingNumberLabel"), this, {20, 78, 200, 24});
    RoutingNumberField = field(QStringLiteral("RoutingNumberField"), this, {230, 78, 270, 24});
    AccountTypeLabel =
        rightLabel(QStringLiteral("Account Type"), QStringLiteral("AccountTypeLabel"), this, {20, 110, 200, 24});
    AccountTypePopup = new SafePopupMenu(this);
    AccountTypePopup->setObjectName(QStringLiteral("AccountTypePopup"));
    AccountTypePopup->setGeometry(230, 110, 180, 26);
    // The order must match kTypes in the OK handler, which translates by row number alone.
    for (const char *row : {"Checking", "Savings", "Money Market", "Credit Line"})
        AccountTypePopup->AddRow(QString::fromLatin1(row));
    // No type is preselected, so a type the user never chose is not passed on as a choice.
    AccountTypePopup->setCurrentIndex(-1);
    OkCancelButtonsContainer1 = okCancelBar(this, width, height);
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    AccountNumberField->setFocus();
}

void OfxSetupAccountWindow::OkCancelButtonsContainer1_OkAction()
{
    // Trimmed first, so a number made of spaces alone counts as missing and pasted text loses its
    // outer blanks.
    const QString number = AccountNumberField->text().trimmed();
    if (number.isEmpty()) {
        Interaction::current().message(this, QStringLiteral("Please enter your account number."));
        AccountNumberField->setFocus();
        return;
    }
    const QString routing = RoutingNumberField->text().trimmed();
    // A disabled field means that no routing number applies: the checks are skipped and
    // RoutingNumber ends up empty, whatever the field shows.
    if (RoutingNumberField->isEnabled()) {
        if (routing.isEmpty()) {
            Interaction::current().message(this, QStringLiteral("Please enter your account's routing number."));
            RoutingNumberField->setFocus();
            return;
        }
        // The length alone is tested, so "12345678" brings up the question with 8 in its text,
        // while nine characters pass without one.
        if (routing.size() != 9) {
            // Asked, not refused: some institutions use other lengths.
            const int keep = 0, change = 1;
            const int answer = Interaction::current().askWithIcon(
                this,
                QStringLiteral("The routing number should be 9 digits long, but you entered one that is %1 digit(s) "
                               "long.")
                    .arg(routing.size()),
                QString(), {QStringLiteral("Keep routing number as is"), QStringLiteral("Change routing number")}, keep,
                change, QStringLiteral("Routing Number"), Interaction::QuestionIcon::Note);
            // Every answer other than keeping the number leads back to the field with the window
            // still open.
            if (answer != keep) {
                RoutingNumberField->setFocus();
                return;
            }
        }
    }
    // The members are written only after all checks have passed, so a refused OK leaves them
    // untouched.
    AccountNumber = number;
    RoutingNumber = RoutingNumberField->isEnabled() ? routing : QString();
    static const char *const kTypes[] = {"CHECKING", "SAVINGS", "MONEYMRKT", "CREDITLINE"};
    const int row = AccountTypePopup->currentIndex();
    // Row 2, "Money Market", becomes "MONEYMRKT". With nothing chosen the row is -1; the range
    // test then keeps the array from being read out of bounds and BankAccountType stays as it was.
    // A missing type does not hold up OK.
    if (row >= 0 && row < 4)
        BankAccountType = QString::fromLatin1(kTypes[row]);
    ButtonResult = ButtonResultOk;
    close();
}
