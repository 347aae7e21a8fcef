#pragma once

#include "ui/toolkit/RecordEditorWindow.h"

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The payee editor: a payee's name (unique regardless of case) and the
// details the user keeps about it. The web-site password is masked unless
// the user asks to see it, and is stored protected like every stored password.
class PayeeWindow final : public RecordEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PayeeWindow)

public:
    explicit PayeeWindow(int itemId, QWidget *parent = nullptr);
    ~PayeeWindow() override;

    const int mItemId;

    QLineEdit *NameField = nullptr;
    QLineEdit *AccountNumberField = nullptr;
    QLineEdit *PhoneField = nullptr;
    QLineEdit *WebsiteField = nullptr;
    QLineEdit *UsernameField = nullptr;
    QLineEdit *PasswordField = nullptr;
    QToolButton *ShowPasswordButton = nullptr;
    QPlainTextEdit *AddressField = nullptr;
    QPlainTextEdit *NotesField = nullptr;

    void RecordButtonsContainer1_RecordAction() override;

protected:
    void Event_Open() override;

private:
    void PopulatePayeeFields();
    bool ValidatePayeeInput();
    // The Password column's value for this write. refused is set when no
    // keyring answered: the write then keeps no password.
    QString StoredPassword(bool &refused);

    // The Password column as loaded and its clear text; an unchanged field
    // keeps the stored value, so a payee can be saved without a keyring.
    QString m_loadedStored;
    QString m_loadedClear;
};
