#pragma once

#include "importexport/engines/ImportQuestions.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

class QLabel;
class QPushButton;
class SafePopupMenu;
class HelpButton;

// "Verify Import Date Format": shows one transaction of a CSV or QIF file and
// the readings of its date, and hands back the tag of the reading the user
// picked, or "cancel". The importer fills it and shows it modally.
class WebImportDateWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebImportDateWindow)

public:
    explicit WebImportDateWindow(QWidget *parent = nullptr);
    ~WebImportDateWindow() override;

    // Empty until answered; the chosen row's tag after OK, "cancel" after Cancel.
    QString DateFormat;

    // Fills the sample lines and the readings of its date (only readings that
    // make a date get a row; "today" always does) and preselects the reading
    // of the system's short date order.
    void Fill(const ImportQuestions::DateSample &sample);

    QLabel *PayeeText() const { return m_payee; }
    QLabel *AmountText() const { return m_amount; }
    QLabel *MemoText() const { return m_memo; }
    QLabel *AccountText() const { return m_account; }
    SafePopupMenu *DatePopup() const { return m_popup; }
    QPushButton *OKButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }

    // The date order the system's short date suggests: year first, day
    // first, or month first.
    static QString PreferredTag();

private:
    void OKButton_Action();
    void CancelButton_Action();

    QLabel *m_payee;
    QLabel *m_amount;
    QLabel *m_memo;
    QLabel *m_account;
    SafePopupMenu *m_popup;
    HelpButton *m_help;
    QPushButton *m_cancel;
    QPushButton *m_ok;
};
