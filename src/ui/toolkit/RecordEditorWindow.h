#pragma once

#include "ui/toolkit/ButtonResultWindow.h"

#include <functional>

class HelpButton;
class QRect;
class RecordButtonsContainer;

// Wires the Record, Add More and Cancel buttons of the bar to three handlers,
// run while context lives; also for pieces that give the bar other captions.
void ConnectRecordButtons(RecordButtonsContainer *bar, QObject *context, const std::function<void()> &record,
                          const std::function<void()> &addMore, const std::function<void()> &cancel);

// Base of the record editors (account, category, payee, reminder, budget):
// a dialog with a title and a close box, its form above a footer of the
// round help button at the left and the Record / Add More / Cancel bar at
// the right. Record is each editor's own; Add More records and, when that
// recorded, asks the opener for another blank editor; Cancel closes.
// An editor makes the footer's two controls where they fall in its keyboard
// order, since Qt's focus chain follows the order of creation.
class RecordEditorWindow : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordEditorWindow)

public:
    ~RecordEditorWindow() override;

    HelpButton *HelpButtonControl = nullptr;
    RecordButtonsContainer *RecordButtonsContainer1 = nullptr;

    // Writes the record and closes with ButtonResultOk; a refused or failed
    // attempt keeps the window open with the user's input.
    virtual void RecordButtonsContainer1_RecordAction() = 0;
    void RecordButtonsContainer1_AddMoreAction();
    void RecordButtonsContainer1_CancelAction();

protected:
    explicit RecordEditorWindow(QWidget *parent);

    // The help button (tool tip "Help") opening the help page of the topic.
    HelpButton *MakeHelpButton(const QString &topic);
    // The button bar, its three buttons wired to the three actions.
    RecordButtonsContainer *MakeRecordButtons();
    // The help button at its place and the bar at its own size, its top
    // right corner at (barRight, barTop).
    void PlaceFooter(const QRect &help, int barRight, int barTop);
    // The usual places: the help button 14 from the left and 40 above the
    // bottom edge, the bar 12 from the right and 10 above the bottom edge.
    void PlaceFooter();
};
