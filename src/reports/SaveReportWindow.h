#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

class ColonLabel;
class OkCancelButtonsContainer;
class QLineEdit;

// "Save Report": asks for the name a report is saved under. OK refuses an
// empty name and asks before a name already in use (without regard to letter
// case) is taken over.
class SaveReportWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SaveReportWindow)

public:
    explicit SaveReportWindow(QWidget *parent = nullptr);
    ~SaveReportWindow() override;

    // The accepted name, without leading and trailing blanks.
    QString Name() const { return m_Name; }
    void SetName(const QString &name);

    QLineEdit *NameField() const { return m_nameField; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }

protected:
    // Escape cancels, as the Cancel button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

    QString m_Name;
    ColonLabel *m_RateText;
    QLineEdit *m_nameField;
    OkCancelButtonsContainer *m_buttons;
};
