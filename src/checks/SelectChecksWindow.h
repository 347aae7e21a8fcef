#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <QList>

class OkCancelButtonsContainer;
class ThemedListBox;

// Picks which of an account's checks waiting to be printed go into the next
// print run. OK leaves the ticked ids, in the list's date order, in
// TransactionIds and ButtonResult at OK; the window only reads the data file.
class SelectChecksWindow final : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectChecksWindow)

public:
    explicit SelectChecksWindow(QWidget *parent = nullptr);
    ~SelectChecksWindow() override;

    QList<int> TransactionIds;

    // Lists the account's waiting checks and ticks those among ticked. A
    // database error has been shown and passes on as DatabaseException.
    void Populate(int accountId, const QList<int> &ticked);

    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }
    OkCancelButtonsContainer *OkCancelButtonsContainer2() const { return m_allClear; }
    ThemedListBox *CheckList() const { return m_checkList; }

    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();
    void OkCancelButtonsContainer2_OkAction();
    void OkCancelButtonsContainer2_CancelAction();

protected:
    void Event_Open() override;

private:
    OkCancelButtonsContainer *m_buttons;
    OkCancelButtonsContainer *m_allClear;
    ThemedListBox *m_checkList;
};
