#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

class ColonLabel;
class OkCancelButtonsContainer;
class QLineEdit;

// Sets, changes or removes the password of the open data file
// (App::MainDatabase). When the file has a password, the current one must be
// typed first. The change happens on OK; the dialog closes only once it has
// succeeded, and hands nothing back.
class ChangePasswordWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChangePasswordWindow)

public:
    explicit ChangePasswordWindow(QWidget *parent = nullptr);
    ~ChangePasswordWindow() override;

    // Shown only while the open file has a password.
    QLineEdit *CurrentField() const { return m_currentField; }
    QLineEdit *NewField() const { return m_newField; }
    QLineEdit *VerifyField() const { return m_verifyField; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }

private:
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

    QLineEdit *m_currentField;
    QLineEdit *m_newField;
    QLineEdit *m_verifyField;
    OkCancelButtonsContainer *m_buttons;
};
