#pragma once

#include "ui/toolkit/HighContrastFriendlyWindow.h"

#include <QList>

class OkCancelButtonsContainer;
class ThemedListBox;

// The last step of a real print run: the user unticks the checks that did
// not come out well. OK puts the unticked ones back in the queue ("Print
// Check"); Cancel, after asking, puts back every check of the run. It reports
// no outcome: its effect is what it writes.
class VerifyChecksWindow final : public HighContrastFriendlyWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(VerifyChecksWindow)

public:
    explicit VerifyChecksWindow(QWidget *parent = nullptr);
    ~VerifyChecksWindow() override;

    // Adds one ticked row per printed transaction, in the order given. A
    // database error has been shown and passes on as DatabaseException.
    void Populate(const QList<int> &transactionIds);

    ThemedListBox *CheckList() const { return m_checkList; }
    OkCancelButtonsContainer *OkCancelButtonsContainer1() const { return m_buttons; }

    void OkCancelButtonsContainer1_OkAction();
    void OkCancelButtonsContainer1_CancelAction();

private:
    ThemedListBox *m_checkList;
    OkCancelButtonsContainer *m_buttons;
};
