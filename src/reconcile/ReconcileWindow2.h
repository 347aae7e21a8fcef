#pragma once

#include "core/Money.h"
#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <QDate>
#include <QList>

class HelpButton;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;
class RegisterListBox;

// The reconciliation window: the account's transactions of the statement
// period that are not reconciled yet, with the statement's target balance,
// the cleared balance at the statement's end, their difference and the
// totals of the ticked rows. A tick is stored at once as cleared (an untick
// as uncleared); Finish Now marks the ticked rows reconciled, and only when
// the difference is zero; Finish Later and the close box keep the ticks.
//
// Database errors have been shown by the fail-safe wrappers. Every command
// that writes runs in one database transaction; an error rolls it back and
// leaves the list showing what the file holds.
class ReconcileWindow2 final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReconcileWindow2)

public:
    // negate: the statement shows a balance owed, which the account holds as
    // a negative balance.
    ReconcileWindow2(int accountId, const QDate &statementStart, const QDate &statementEnd, Money statementBalance,
                     bool negate, QWidget *parent = nullptr);
    ~ReconcileWindow2() override;

    QGroupBox *TargetBox = nullptr;
    QLabel *TargetText = nullptr;
    QGroupBox *ClearedBox = nullptr;
    QLabel *ClearedText = nullptr;
    QGroupBox *DifferenceBox = nullptr;
    QLabel *DifferenceText = nullptr;
    QGroupBox *WithdrawalsBox = nullptr;
    QLabel *WithdrawalsText = nullptr;
    QGroupBox *DepositsBox = nullptr;
    QLabel *DepositsText = nullptr;
    HelpButton *HelpButtonControl = nullptr;
    QPushButton *AddItemButton = nullptr;
    QPushButton *EditItemButton = nullptr;
    QPushButton *DeleteItemsButton = nullptr;
    QPushButton *MarkClearedButton = nullptr;
    QPushButton *MarkUnclearedButton = nullptr;
    QPushButton *PrintButton = nullptr;
    QPushButton *FinishLaterButton = nullptr;
    QPushButton *FinishNowButton = nullptr;
    RegisterListBox *RegisterList = nullptr;
    QTimer *DoubleClickTimer = nullptr;

    int AccountID() const { return mAccountID; }
    Money TargetBalance() const { return mBalance; }
    QDate StartDate() const { return mStartDate; }
    QDate EndDate() const { return mEndDate; }

    // Accounts other than this one whose balances the window's adds, edits and
    // deletes may have changed (the other sides of transfers).
    const QList<int> &TouchedAccounts() const { return mTouchedAccounts; }

    // Rebuilds the list from the data file (the selection goes) and the figures.
    void Init();

    void AddItemButton_Action();
    void EditItemButton_Action();
    void DeleteItemsButton_Action();
    void MarkClearedButton_Action();
    void MarkUnclearedButton_Action();
    void PrintButton_Action();
    void FinishNowButton_Action();
    void FinishLaterButton_Action();
    void DoubleClickTimer_Action();
    void RegisterList_DoubleClick();
    // True refuses the sort.
    bool RegisterList_HeaderPressed(int column);
    void RegisterList_CellAction(int row, int column);

protected:
    void Event_Open() override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void CreateControls();
    void LayoutControls();
    void RegisterList_Open();
    void MarkCleared(bool cleared);
    // Stores the cleared mark of the rows in one database transaction; false
    // after a rollback, with the rows' boxes showing the stored marks again.
    // alreadyToggled: the user's click has turned the one row's box already.
    bool StoreMarks(const QList<int> &rows, bool cleared, bool alreadyToggled);
    void UpdateBalanceStats();
    // Rewrites one transaction's rows after its form recorded (newRow: added).
    void RefreshTransaction(int transactionId, int row);
    void NoteTouchedAccounts(const QList<int> &accounts);
    QString Amount(Money amount) const;

    int mAccountID;
    Money mBalance;
    QDate mStartDate;
    QDate mEndDate;
    bool mMaximized = false;
    QList<int> mTouchedAccounts;
};
