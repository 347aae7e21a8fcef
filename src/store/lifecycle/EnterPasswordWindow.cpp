/*
 * Shows a modal password prompt and turns the way it ends into an optional text. Ask builds the
 * window on the stack, puts the file's name in it and waits in UIHelpers::OpenWindow; the OK
 * handler leaves its result and the typed text in the window, where Ask picks them up afterwards.
 * InstallAsPasswordPrompt hands Ask to OpeningHooks, so the opening of data files reaches the
 * prompt through that hook.
 */
#include "store/lifecycle/EnterPasswordWindow.h"

#include "store/OpeningHooks.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"
#include "ui/toolkit/Pictures.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QLabel>
#include <QLineEdit>

EnterPasswordWindow::EnterPasswordWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog)
    , m_filenameLabel(new QLabel(QStringLiteral("Untitled"), this))
    , m_passwordField(new QLineEdit(this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    setWindowTitle(QStringLiteral("Coinquill Password"));
    setFixedSize(445, 138);

    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("LogoCanvas"));
    logo->setGeometry(20, 14, 48, 48);
    logo->setFocusPolicy(Qt::NoFocus);
    logo->setPixmap(Pictures::Icon_48());

    auto *label = new ColonLabel(QStringLiteral("Please enter the password for this file"), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setGeometry(80, 14, 345, 20);

    m_passwordField->setObjectName(QStringLiteral("PasswordField"));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_passwordField->setGeometry(80, 38, 345, 22);

    m_filenameLabel->setObjectName(QStringLiteral("FilenameLabel"));
    m_filenameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_filenameLabel->setGeometry(80, 64, 345, 20);

    m_buttons->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_buttons->setGeometry(204, 96, 221, 32);
    m_buttons->OkButton()->setDefault(true);

    setTabOrder(m_passwordField, m_buttons);
    m_passwordField->setFocus();

    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this,
            &EnterPasswordWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &EnterPasswordWindow::OkCancelButtonsContainer1_CancelAction);
}

EnterPasswordWindow::~EnterPasswordWindow() = default;

void EnterPasswordWindow::OkCancelButtonsContainer1_OkAction()
{
    // Both values are set before close(), because Ask reads them once OpenWindow has returned.
    ButtonResult = ButtonResultOk;
    Password = m_passwordField->text();
    close();
}

void EnterPasswordWindow::OkCancelButtonsContainer1_CancelAction()
{
    // ButtonResult is left as it was, so Ask finds no ButtonResultOk and answers nothing.
    close();
}

std::optional<QString> EnterPasswordWindow::Ask(const QString &fileName, QWidget *parent)
{
    EnterPasswordWindow prompt(parent);
    prompt.FilenameLabel()->setText(fileName);
    // Callers must test the optional and not the text: OK on an empty field gives an optional that
    // holds an empty password, while Cancel gives std::nullopt.
    if (UIHelpers::OpenWindow(&prompt, true, false, parent) != ButtonResultOk)
        return std::nullopt;
    return prompt.Password;
}

void EnterPasswordWindow::InstallAsPasswordPrompt()
{
    OpeningHooks::SetPasswordPrompt(&EnterPasswordWindow::Ask);
}
