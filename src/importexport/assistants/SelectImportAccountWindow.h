#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

class HelpButton;
class QFrame;
class QLabel;
class QPushButton;
class SafePopupMenu;

// The account an import goes into, asked when the file does not tell. One
// window serves the four askers; they differ in title, notice, whether
// investment accounts are listed, which row is chosen at first and, for QIF
// files, the advice to build the account structure first.
class SelectImportAccountWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectImportAccountWindow)

public:
    enum class Use
    {
        Csv,                   // SelectCsvAccountWindow
        Qif,                   // SelectQifAccountWindow
        Ofx,                   // SelectOfxAccountWindow
        OfxInvestmentTransfer, // SelectOfxInvXfrAccountWindow
    };

    explicit SelectImportAccountWindow(Use use, QWidget *parent = nullptr);
    ~SelectImportAccountWindow() override;

    // The chosen account's id; meaningful once ButtonResult is OK. The
    // investment-transfer chooser answers NoTransferAccount for its first
    // row: the trades move the investment account's own cash.
    int AccountID = 0;
    static constexpr int NoTransferAccount = -1;
    static QString NoTransferText();
    // Set before Initialize by the CSV and QIF askers: the file is from the user's bank.
    bool Bank = false;
    // For a QIF file from the bank, leaves out the advice and the help button.
    void Initialize();
    // Names the statement whose account is asked for, on a line of its own
    // under the notice (shown as plain text).
    void SetStatement(const QString &statement);
    QString StatementText() const;

    Use WindowUse() const { return m_use; }
    SafePopupMenu *AccountPopup() const { return m_popup; }
    QPushButton *AddAccountButton() const { return m_add; }
    QPushButton *OKButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }

private:
    void AccountPopup_Open();
    void OKButton_Action();
    void CancelButton_Action();
    void AddAccountButton_Action();
    void fillPopup();
    bool listsInvestments() const;

    Use m_use;
    SafePopupMenu *m_popup;
    QPushButton *m_add;
    QPushButton *m_cancel;
    QPushButton *m_ok;
    QFrame *m_separator = nullptr;
    HelpButton *m_help = nullptr;
    QLabel *m_advice = nullptr;
    QLabel *m_notice = nullptr;
    QLabel *m_statement = nullptr;
};
