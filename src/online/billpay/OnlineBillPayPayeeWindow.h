#pragma once

#include "online/billpay/BillPay.h"
#include "ui/toolkit/ButtonResultWindow.h"

class HelpButton;
class NoteLabel;
class OkCancelButtonsContainer;
class QLineEdit;
class QProgressBar;
class SafePopupMenu;

// "Add/Edit Online Bill Pay Payee": one payee of the institution's bill-pay
// list. OK sends it at once (added when PayeeListId is empty, changed
// otherwise) and closes with ButtonResultOk only when the institution took it;
// a refusal has been shown and leaves the dialog open with the entries. The
// country is chosen by name and sent as its ISO 3166-1 alpha-3 code.
class OnlineBillPayPayeeWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OnlineBillPayPayeeWindow)

public:
    OnlineBillPayPayeeWindow(int accountId, const QString &payeeListId, const QString &name, const QString &address1,
                             const QString &address2, const QString &address3, const QString &city,
                             const QString &state, const QString &postalCode, const QString &country,
                             const QString &phone, QWidget *parent = nullptr);
    ~OnlineBillPayPayeeWindow() override;

    // On entry the payee to change (empty for a new one); after a successful
    // add, the list id the institution gave it.
    QString PayeeListId;
    // Set when a request ended without an answer (the user's Cancel, a lost
    // answer) and may have reached the institution all the same: the opener
    // shows the institution's payee list again, whatever the dialog's result.
    bool ListMayHaveChanged = false;

    QLineEdit *NameField = nullptr;
    QLineEdit *Address1Field = nullptr;
    QLineEdit *Address2Field = nullptr;
    QLineEdit *Address3Field = nullptr;
    QLineEdit *CityField = nullptr;
    QLineEdit *StateField = nullptr;
    QLineEdit *PostalcodeField = nullptr;
    SafePopupMenu *CountryPopup = nullptr;
    QLineEdit *PhoneField = nullptr;
    NoteLabel *NoteLabel1 = nullptr;
    ::HelpButton *HelpButton = nullptr;
    QProgressBar *ProgressWheel1 = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;
    // Never shown: the codes, row for row beside the names.
    SafePopupMenu *CodesPopup = nullptr;

    void CountryPopup_Change();
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void CreateControls();

    int mAccountDbId = -1;
    // The payee given on opening; OK replaces it with the entries it sends.
    OfxImport::BillPayPayee mPayee;
    bool m_busy = false;
};
