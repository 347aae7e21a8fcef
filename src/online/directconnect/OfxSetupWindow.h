#pragma once

#include "editors/DirectConnectSetup.h"
#include "ui/toolkit/ButtonResultWindow.h"

#include <QDate>
#include <QDateTime>
#include <QString>

class ColonLabel;
class CustomDateControl;
class HelpButton;
class NoteLabel;
class OkCancelButtonsContainer;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

// "Direct Connect Setup": switches online banking on or off for one account
// and sets it up with the institution. OK asks the institution for its
// profile, changes the password when the institution demands it, and takes
// the account from the institution's list or from the user. The dialog keeps
// its results in its properties; the account editor stores them.
//
// The institution comes from the institution list, or, when the list is not
// available or lacks it, from its details typed by hand.
//
// The results are the window's own DirectConnectSettings fields (User,
// FiOrg, BankUrl, AccountNumber, ...): filled as the set-up goes, read after OK.
class OfxSetupWindow final : public ButtonResultWindow, public DirectConnectSettings
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OfxSetupWindow)

public:
    OfxSetupWindow(int accountType, const QString &user, const QString &password, QWidget *parent = nullptr);
    // For an account that is set up already: its stored user id and password,
    // and its institution (selected in the list when the list holds it, else
    // its organization, id, broker id and server address in the typed details).
    OfxSetupWindow(int accountType, const DirectConnectSettings &stored, QWidget *parent = nullptr);
    ~OfxSetupWindow() override;

    // Never set here: without a list the institution is typed by hand.
    bool ErrorFiList = false;

    // The results as the account editor keeps them.
    DirectConnectSettings Settings() const;

    QCheckBox *EnableCheck = nullptr;
    QLineEdit *UserField = nullptr;
    QLineEdit *PasswordField = nullptr;
    QComboBox *FinancialInstitutionCombo = nullptr;
    QLabel *ListStatusText = nullptr;
    QCheckBox *ManualInstitutionCheck = nullptr;
    QLineEdit *FiOrgField = nullptr;
    QLineEdit *FiIdField = nullptr;
    QLineEdit *FiBrokerIdField = nullptr;
    QLineEdit *FiUrlField = nullptr;
    CustomDateControl *DownloadStartDate = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void EnableCheck_Action();
    void ManualInstitutionCheck_Action();
    void OkCancelButtonsContainer1_OkAction();

private:
    void BuildControls();
    void ShowStoredInstitution(const DirectConnectSettings &stored);
    void FillInstitutions();
    // The set-up with the institution; false when it stopped (the user was told).
    bool SetUp();
    bool TakeInstitution(QString &url);
    // The start of the next download from the date field; false when the user
    // declined to move it before the account's last download.
    bool TakeStartDate();
    void ClearInstitutionResults();

    int mAccountType;
    // The account's last download as stored; invalid for an account that has
    // never downloaded.
    QDateTime m_storedLastDate;
    // An earlier start the user has already agreed to in this window.
    QDate m_confirmedEarlierStart;
    QList<QWidget *> m_enabledWithCheck;
    QList<QWidget *> m_manualControls;
};

namespace DirectConnectUi {

// The account editor's Direct Connect button opens the set-up window.
void RegisterSetupWindow();

} // namespace DirectConnectUi
