#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QDate>

class CustomDateControl;
class HelpButton;
class OkCancelButtonsContainer;
class QPrinter;
class QPushButton;
class RegisterListBox;
class SafePopupMenu;

// The request before a balance forecast: the account and the future date up
// to which its balance is forecast. The period always starts on the first
// day of the current month.
class BalanceForecastWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalanceForecastWindow)

public:
    explicit BalanceForecastWindow(QWidget *parent = nullptr);
    ~BalanceForecastWindow() override;

    // Set by Continue (ButtonResult 0): an account, and an end not before the start.
    int AccountID = -1;
    QDate StartD;
    QDate EndD;

    CustomDateControl *EndDate = nullptr;
    SafePopupMenu *AccountPopup = nullptr;
    HelpButton *HelpButtonControl = nullptr;
    OkCancelButtonsContainer *OkCancelButtonsContainer1 = nullptr;

    void OkCancelButtonsContainer1_OkAction();

protected:
    void Event_Open() override;

private:
    QDate m_start;
};

// One account's register over the period with the projected occurrences of
// its transaction reminders above it, in bold, and the running balance
// carried up through them: the top row shows the balance at the period's end
// once every projected reminder has been recorded. Modeless; several may be
// open. Reads the data file only.
class BalanceForecastWindow2 final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BalanceForecastWindow2)

public:
    BalanceForecastWindow2(int accountId, const QDate &startDate, const QDate &endDate, QWidget *parent = nullptr);
    ~BalanceForecastWindow2() override;

    CustomDateControl *EndDate = nullptr;
    SafePopupMenu *AccountPopup = nullptr;
    QPushButton *RefreshButton = nullptr;
    QPushButton *PrintButton = nullptr;
    HelpButton *HelpButtonControl = nullptr;
    RegisterListBox *ForecastList = nullptr;

    // Rows above this one are projected reminders; -1 when there are none.
    int ProjectedRowCount() const { return m_projectedRows; }

    // Rebuilds the list for the account and period. A DatabaseException
    // (already shown) leaves the list as far as it was filled.
    void PopulateTransactionGrid();
    void PushButton1_Action();
    void PrintButton_Action();
    // Prints the list on printer as a ruled table, over as many pages as it needs.
    void PrintTo(QPrinter &printer) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayOut();

    int mAccountId;
    QDate mStartDate;
    QDate mEndDate;
    int m_projectedRows = 0;
};

namespace BalanceForecast {

// Tools > Balance Forecast: asks for the account and date, then opens a
// forecast window (answered, so the caller can bind File > Print to it), or
// nothing when the request was cancelled.
BalanceForecastWindow2 *Open();

} // namespace BalanceForecast
