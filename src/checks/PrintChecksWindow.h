#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QList>

class HelpButton;
class OkCancelButtonsContainer;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class SafePopupMenu;

// Where check printing starts (File > Print Checks): the account, all or
// picked checks, addresses, the first check number, checks per sheet, the
// stock and the orientation. Print runs the print run and stays open;
// Calibrate opens the Calibrate window for the chosen stock. Closing stores
// the choices. ButtonResult becomes OK once a run has printed checks.
class PrintChecksWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintChecksWindow)

public:
    explicit PrintChecksWindow(QWidget *parent = nullptr);
    ~PrintChecksWindow() override;

    // The checks picked in the Select Checks window.
    QList<int> TransactionIds;

    SafePopupMenu *AccountPopup() const { return m_accountPopup; }
    QRadioButton *AllRadio() const { return m_allRadio; }
    QRadioButton *SelectedRadio() const { return m_selectedRadio; }
    QCheckBox *AddressCheck() const { return m_addressCheck; }
    QPushButton *SelectButton() const { return m_selectButton; }
    QLineEdit *FirstCheckNumberField() const { return m_firstNumberField; }
    SafePopupMenu *FirstPagePopup() const { return m_firstPagePopup; }
    SafePopupMenu *TypePopup() const { return m_typePopup; }
    QToolButton *PortraitButton() const { return m_portraitButton; }
    QToolButton *LandscapeButton() const { return m_landscapeButton; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }

    void SelectButton_Action();
    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;

private:
    int ChosenAccountId() const;
    int ChecksOnSheet() const;
    void AccountChanged();
    void Event_Close();

    SafePopupMenu *m_accountPopup;
    QRadioButton *m_allRadio;
    QRadioButton *m_selectedRadio;
    QCheckBox *m_addressCheck;
    QPushButton *m_selectButton;
    QLineEdit *m_firstNumberField;
    SafePopupMenu *m_firstPagePopup;
    SafePopupMenu *m_typePopup;
    QToolButton *m_portraitButton;
    QToolButton *m_landscapeButton;
    HelpButton *m_helpButton;
    OkCancelButtonsContainer *m_buttons;
    bool m_closed = false;
};

namespace Checks {

// File > Print Checks: opens the window (one at a time) when a data file is
// open, and afterwards shows a register again when a run printed checks.
bool FilePrintChecksAction();

} // namespace Checks
