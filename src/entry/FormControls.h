#pragma once

#include <QHash>

class CustomDateControl;
class QComboBox;
class QWidget;
class RecordButtonsContainer;

// Small pieces the entry forms (ordinary and investment transactions) share.
namespace EntryForms {

template<typename Widget>
Widget *Place(Widget *widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

// The tag of the selected row, or fallback when none is selected or it has none.
int SelectedTag(const QComboBox *combo, int fallback = -1);

// Whether the Control key is held now (Record then works as Add More).
bool ControlKeyDown();

// The inline look of a form over a register row: the small system type for
// the given controls and the bar's buttons, the bar narrowed to 73-point
// buttons flush right and pushed 14 points down with the help button beside.
void ApplyInlineLook(const QList<QWidget *> &smallControls, RecordButtonsContainer &bar, QWidget &helpButton,
                     QHash<QWidget *, int> &bottomDistance);

// Sets the Tab order of the widgets as listed: the date control stands for
// its entry field, the button bar for Record, Add More and Cancel.
void ChainTabOrder(const QList<QWidget *> &ordered, CustomDateControl *date, RecordButtonsContainer *bar);

} // namespace EntryForms
