#pragma once

#include "online/billpay/BillPay.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QDate>

class AmountField;
class ColonLabel;
class CustomDateControl;
class HelpButton;
class OkCancelButtonsContainer;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class SafePopupMenu;

// "Add/Edit Online Bill Pay Payment": one online payment described, never
// sent: the opener pays, changes or keeps the values read from the public
// fields after ButtonResultOk. Its payee list is the institution's, fetched
// 100 ms after opening so the dialog is on screen first. Three modes: a new
// payment (all rows), a payment change (payee and account number hidden), a
// reminder's payee (date and amount hidden).
class OnlineBillPayPaymentWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnlineBillPayPaymentWindow)

public:
    OnlineBillPayPaymentWindow(int accountId, const QString &payeeListId, const QString &payeeAccountNumber,
                               const QString &memo, const QDate &date, const QString &amount, bool hideDateAndAmount,
                               bool hidePayeeAndAccountNumber, QWidget *parent = nullptr);
    ~OnlineBillPayPaymentWindow() override;

    QString PayeeAccountNumber;
    QString PayeeListId;
    QString PaymentAmount; // as the field shows it, in the user's decimal format
    QDate PaymentDate;     // invalid for none
    QString PaymentMemo;

    // The values above as a payment to send, the amount read in the user's format.
    OfxImport::BillPayment Payment() const;

    ColonLabel *PayeeLabel = nullptr;
    SafePopupMenu *PayeePopup = nullptr;
    QPushButton *AddPayeeButton = nullptr;
    ColonLabel *AccountNumberLabel = nullptr;
    QLineEdit *AccountNumberField = nullptr;
    ColonLabel *MemoLabel = nullptr;
    QLineEdit *MemoField = nullptr;
    ColonLabel *DateLabel = nullptr;
    CustomDateControl *DateField = nullptr;
    ColonLabel *AmountLabel = nullptr;
    ::AmountField *AmountField = nullptr;
    ::HelpButton *HelpButton = nullptr;
    QProgressBar *ProgressWheel1 = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;
    QTimer *Timer1 = nullptr;

    // The deferred first load: the payee list, then the values given.
    void Timer1_Action();
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();
    void AddPayeeButton_Action();
    void AmountField_ValidationError(const QString &rejectedText, int position);
    void AmountField_LostFocus();

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();
    void PopulatePayeePopup();

    int mAccountDbId = -1;
    bool mHideDateAndAmount = false;
    bool mHidePayeeAndAccountNumber = false;
    bool m_busy = false;
};
