#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

class QLabel;
class QPushButton;

// The payee card: a payee's details, read-only, each with a Copy button, and
// the web site as a link. The password is shown masked; its Copy button puts
// the clear password on the clipboard marked as a secret and clears it again
// after kSecretClipboardSeconds.
class PayeeInfoWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayeeInfoWindow)

public:
    static constexpr int kSecretClipboardSeconds = 30;
    // What the password field shows when a password is stored.
    static QString PasswordMask();

    explicit PayeeInfoWindow(QWidget *parent = nullptr);
    ~PayeeInfoWindow() override;

    // Fills the card; text values go in as stored, the password in clear.
    void Fill(const QString &name, const QString &accountNumber, const QString &phone, const QString &website,
              const QString &username, const QString &password, const QString &address, const QString &notes);

    QLabel *AccountNumberField = nullptr;
    QLabel *PhoneNumberField = nullptr;
    QLabel *UrlField = nullptr;
    QLabel *UserField = nullptr;
    QLabel *PasswordField = nullptr;
    QLabel *AddressField = nullptr;
    QLabel *NotesField = nullptr;
    QPushButton *PushButton1 = nullptr; // account number
    QPushButton *PushButton2 = nullptr; // phone
    QPushButton *PushButton4 = nullptr; // username
    QPushButton *PushButton5 = nullptr; // password
    QPushButton *PushButton6 = nullptr; // address
    QPushButton *PushButton7 = nullptr; // notes

    void PushButton5_Action();
    // Opens the web site in the browser: http and https addresses only; an
    // address without a scheme is taken as http. Anything else does nothing.
    void UrlField_MouseUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_password;
};

namespace UIHelpers {

// Opens a new payee card for the payee, modeless; every call opens another.
// An id that names no payee opens nothing. A database error is shown and its
// DatabaseException reaches the caller.
void OpenPayeeInfoWindow(int payeeId);

// Puts text on the clipboard marked for password managers as a secret and
// clears it again after the given time, unless something else was copied meanwhile.
void CopySecretToClipboard(const QString &text, int seconds);

} // namespace UIHelpers
