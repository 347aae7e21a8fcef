/*
 * Prompts for the password of one account and hands it back to the caller as an optional string.
 * Ask shows the window modally and reads Password after it has closed. OK fills Password and sets
 * ButtonResult, while Cancel merely closes, which Ask turns into an empty optional.
 */
#include "online/directconnect/OfxPasswordWindow.h"

#include "core/Interaction.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

OfxPasswordWindow::OfxPasswordWindow(const QString &accountName, QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setWindowTitle(QStringLiteral("Direct Connect Password"));
    setFixedSize(445, 150);

    PromptLabel = new QLabel(this);
    PromptLabel->setObjectName(QStringLiteral("PromptLabel"));
    // Plain text keeps an account name that contains markup, such as "<b>", from being interpreted
    // by the label.
    PromptLabel->setTextFormat(Qt::PlainText);
    PromptLabel->setWordWrap(true);
    PromptLabel->setGeometry(20, 12, 405, 52);
    PromptLabel->setText(
        (accountName.isEmpty() ? QStringLiteral("Please enter your password at your financial institution.")
                               : QStringLiteral("Please enter your password at your financial institution for %1.")
                                     .arg(accountName))
        + QStringLiteral(" It is not stored: no keyring was available to protect it."));

    PasswordField = new QLineEdit(this);
    PasswordField->setObjectName(QStringLiteral("PasswordField"));
    PasswordField->setEchoMode(QLineEdit::Password);
    PasswordField->setGeometry(20, 70, 405, 22);

    OkCancelButtonsContainer1 = new OkCancelButtonsContainer(this);
    OkCancelButtonsContainer1->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    OkCancelButtonsContainer1->setGeometry(204, 106, 221, 32);
    OkCancelButtonsContainer1->OkButton()->setDefault(true);

    setTabOrder(PasswordField, OkCancelButtonsContainer1);
    PasswordField->setFocus();

    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::OkAction, this,
            [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(OkCancelButtonsContainer1, &OkCancelButtonsContainer::CancelAction, this, [this] { close(); });
}

OfxPasswordWindow::~OfxPasswordWindow() = default;

void OfxPasswordWindow::OkCancelButtonsContainer1_OkAction()
{
    // Only an empty field is refused. Spaces are neither trimmed nor rejected, as they may be part
    // of the password.
    if (PasswordField->text().isEmpty()) {
        Interaction::current().message(this, QStringLiteral("Please enter your password."));
        PasswordField->setFocus();
        return;
    }
    Password = PasswordField->text();
    // Must be set before close(), which ends the modal run that Ask is waiting on.
    ButtonResult = ButtonResultOk;
    close();
}

// A returned string is never empty, since OK refuses an empty field; callers need to test only for
// the missing value.
std::optional<QString> OfxPasswordWindow::Ask(const QString &accountName)
{
    OfxPasswordWindow prompt(accountName);
    if (UIHelpers::OpenWindow(&prompt, true, false, nullptr) != ButtonResultOk)
        return std::nullopt;
    return prompt.Password;
}
