#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QString>

#include <optional>

class OkCancelButtonsContainer;
class QLabel;
class QLineEdit;

// Asks for an account's password at its institution when none is stored (it
// could not be kept without a keyring). The password serves the one request
// and is never stored.
class OfxPasswordWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfxPasswordWindow)

public:
    explicit OfxPasswordWindow(const QString &accountName, QWidget *parent = nullptr);
    ~OfxPasswordWindow() override;

    // On OK, the field's text exactly as typed.
    QString Password;

    QLabel *PromptLabel = nullptr;
    QLineEdit *PasswordField = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void OkCancelButtonsContainer1_OkAction();

    // Shows a new prompt modally; the password typed, or nothing after Cancel.
    static std::optional<QString> Ask(const QString &accountName);
};
