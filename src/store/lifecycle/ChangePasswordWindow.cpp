/*
 * Sets, changes or clears the password of the open data file. The constructor shows the
 * current-password row only if the file has a password; the OK handler then checks in a fixed
 * order: the current password, that both new entries agree, and only then the change itself
 * through SetDataFilePassword. A failed check empties the fields concerned and keeps the window
 * open.
 */
#include "store/lifecycle/ChangePasswordWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DataFilePassword.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/LabelledControls.h"

#include <QLineEdit>

namespace {

// The parent owns the field, so the window never deletes it. Typed text is masked.
QLineEdit *passwordField(const QString &name, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

ColonLabel *rightLabel(const QString &name, const QString &words, QWidget *parent)
{
    auto *label = new ColonLabel(words, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

} // namespace

ChangePasswordWindow::ChangePasswordWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent)
    , m_currentField(passwordField(QStringLiteral("CurrentField"), this))
    , m_newField(passwordField(QStringLiteral("NewField"), this))
    , m_verifyField(passwordField(QStringLiteral("VerifyField"), this))
    , m_buttons(new OkCancelButtonsContainer(this))
{
    setWindowTitle(QStringLiteral("Change Password"));
    // Decides the layout only, once, at construction. The OK handler asks the database again and
    // does not rely on it.
    const bool askCurrent = App::MainDatabase && DataHelpers::HasDataFilePassword(*App::MainDatabase);
    // The current-password row sits above the two rows of the plain dialog.
    const int shift = askCurrent ? 34 : 0;
    // With the extra row everything below it moves down by 34: the height goes from 147 to 181,
    // the new-password field from y 20 to 54, the buttons from 95 to 129.
    setFixedSize(445, 147 + shift);

    auto *currentLabel = rightLabel(QStringLiteral("Label0"), QStringLiteral("Current Password"), this);
    currentLabel->setGeometry(20, 22, 144, 20);
    // The field exists even when it is hidden, so the handler and the tab order can use it without
    // a null test. Qt skips hidden widgets when tabbing.
    m_currentField->setGeometry(174, 20, 250, 22);
    currentLabel->setVisible(askCurrent);
    m_currentField->setVisible(askCurrent);

    rightLabel(QStringLiteral("Label1"), QStringLiteral("New Password"), this)->setGeometry(20, 22 + shift, 144, 20);
    m_newField->setGeometry(174, 20 + shift, 250, 22);
    rightLabel(QStringLiteral("Label2"), QStringLiteral("Verify Password"), this)->setGeometry(20, 56 + shift, 144, 20);
    m_verifyField->setGeometry(173, 54 + shift, 251, 22);

    m_buttons->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_buttons->setGeometry(202, 95 + shift, 221, 32);
    m_buttons->OkButton()->setDefault(true);

    setTabOrder(m_currentField, m_newField);
    setTabOrder(m_newField, m_verifyField);
    setTabOrder(m_verifyField, m_buttons);
    (askCurrent ? m_currentField : m_newField)->setFocus();

    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this,
            &ChangePasswordWindow::OkCancelButtonsContainer1_OkAction);
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            &ChangePasswordWindow::OkCancelButtonsContainer1_CancelAction);
}

ChangePasswordWindow::~ChangePasswordWindow() = default;

void ChangePasswordWindow::OkCancelButtonsContainer1_OkAction()
{
    Interaction &ui = Interaction::current();
    // Holds the database until the handler ends, across the messages shown below.
    std::shared_ptr<AppDatabase> db = App::MainDatabase;
    if (!db) {
        close();
        return;
    }
    if (DataHelpers::HasDataFilePassword(*db)) {
        // The key is compared as UTF-8 bytes with the one the open database holds, so case and
        // blanks count. After a wrong entry the new password stays as typed.
        if (m_currentField->text().toUtf8() != db->encryptionKey()) {
            ui.message(this, QStringLiteral("The current password you have entered is incorrect, please try again."));
            m_currentField->clear();
            m_currentField->setFocus();
            return;
        }
    }
    const QString password = m_newField->text();
    // Two empty fields agree as well. That is how a password is removed, and there is no further
    // question before it happens.
    if (password != m_verifyField->text()) {
        ui.message(this, QStringLiteral("Both passwords do not match, please retype them."));
        m_newField->clear();
        m_verifyField->clear();
        m_newField->setFocus();
        return;
    }
    // The engine keeps the old file until the re-encrypted one is complete and
    // checked, so no second copy of the (possibly clear-text) data is made.
    if (!DataHelpers::SetDataFilePassword(*db, password, QStringLiteral("PasswordWindow")))
        return;
    // Reached only after a successful change; otherwise the window has stayed open with its
    // entries. An empty password means the protection was taken off, so the warning about
    // forgetting it is left out.
    if (password.isEmpty()) {
        ui.message(this, QStringLiteral("Your password has been successfully cleared."));
    } else {
        ui.message(this, QStringLiteral("Your password has been successfully changed, please make a note of it.")
                             + QStringLiteral("\n\n")
                             + QStringLiteral("WARNING: Keep your password in a safe place, because if you forget it "
                                              "your data will be inaccessible (including backups)."));
    }
    close();
}

void ChangePasswordWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}
