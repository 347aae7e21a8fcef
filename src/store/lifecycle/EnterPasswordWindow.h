#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QString>

#include <optional>

class OkCancelButtonsContainer;
class QLabel;
class QLineEdit;

// The prompt for the password of a data file that does not open without one.
// One prompt serves one attempt: the opener makes a new one for each, so text
// typed before never shows again.
class EnterPasswordWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EnterPasswordWindow)

public:
    explicit EnterPasswordWindow(QWidget *parent = nullptr);
    ~EnterPasswordWindow() override;

    // On OK, the field's text exactly as typed; empty otherwise.
    QString Password;

    QLabel *FilenameLabel() const { return m_filenameLabel; }
    QLineEdit *PasswordField() const { return m_passwordField; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }

    // One attempt: shows a new prompt for the named file modally within
    // parent and gives the password typed, or nothing after Cancel or close.
    static std::optional<QString> Ask(const QString &fileName, QWidget *parent);
    // Makes Ask the prompt that the opening of data files uses.
    static void InstallAsPasswordPrompt();

private:
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

    QLabel *m_filenameLabel;
    QLineEdit *m_passwordField;
    OkCancelButtonsContainer *m_buttons;
};
