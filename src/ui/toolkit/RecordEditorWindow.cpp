/*
 * Builds, wires and places the footer that record editors share. A derived editor calls
 * MakeHelpButton and MakeRecordButtons, which keep the controls in public pointers, and then
 * PlaceFooter, which uses both pointers unchecked and so must come after them. A press travels
 * from the bar's signal through a lambda to the matching action method.
 */
#include "ui/toolkit/RecordEditorWindow.h"

#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"

#include <QPushButton>
#include <QRect>

void ConnectRecordButtons(RecordButtonsContainer *bar, QObject *context, const std::function<void()> &record,
                          const std::function<void()> &addMore, const std::function<void()> &cancel)
{
    // Qt drops the connection when either bar or context is destroyed, so a handler that captures
    // context does not run after it is gone.
    QObject::connect(bar, &RecordButtonsContainer::RecordAction, context, record);
    QObject::connect(bar, &RecordButtonsContainer::AddMoreAction, context, addMore);
    QObject::connect(bar, &RecordButtonsContainer::CancelAction, context, cancel);
}

RecordEditorWindow::RecordEditorWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint)
{
}

RecordEditorWindow::~RecordEditorWindow() = default;

HelpButton *RecordEditorWindow::MakeHelpButton(const QString &topic)
{
    HelpButtonControl = new HelpButton(this);
    HelpButtonControl->setToolTip(tr("Help"));
    HelpButtonControl->setHelpTopic(topic);
    return HelpButtonControl;
}

RecordButtonsContainer *RecordEditorWindow::MakeRecordButtons()
{
    RecordButtonsContainer1 = new RecordButtonsContainer(this);
    // The lambda calls the virtual method at the press, so the derived editor's own override runs.
    ConnectRecordButtons(
        RecordButtonsContainer1, this, [this] { RecordButtonsContainer1_RecordAction(); },
        [this] { RecordButtonsContainer1_AddMoreAction(); }, [this] { RecordButtonsContainer1_CancelAction(); });
    return RecordButtonsContainer1;
}

void RecordEditorWindow::PlaceFooter(const QRect &help, int barRight, int barTop)
{
    HelpButtonControl->setGeometry(help);
    const QSize bar = RecordButtonsContainer1->sizeHint();
    RecordButtonsContainer1->setGeometry(barRight - bar.width(), barTop, bar.width(), bar.height());
}

void RecordEditorWindow::PlaceFooter()
{
    const int barHeight = RecordButtonsContainer1->sizeHint().height();
    // In a window of 500 by 400 with a bar 30 high, both tops fall at 360 and the bar ends at 488
    // across. The size is read now, so a later resize needs another call.
    PlaceFooter(QRect(14, height() - 40, 24, 24), width() - 12, height() - barHeight - 10);
}

void RecordEditorWindow::RecordButtonsContainer1_AddMoreAction()
{
    RecordThenAddMore(*RecordButtonsContainer1->RecordButton());
}

void RecordEditorWindow::RecordButtonsContainer1_CancelAction()
{
    close();
}
