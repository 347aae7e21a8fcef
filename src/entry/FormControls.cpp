/*
 * Helpers for entry forms: reading a combo's tag, asking for the Control key, shrinking a form's
 * look and linking its Tab order. They keep no state: results go into the widgets or the map
 * passed in.
 */
#include "entry/FormControls.h"

#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/CustomDateControl.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

namespace EntryForms {

int SelectedTag(const QComboBox *combo, int fallback)
{
    const int row = combo->currentIndex();
    if (row < 0)
        return fallback;
    // A row whose data is no number leaves ok false, which keeps a missing tag apart from a real
    // tag of 0.
    bool ok = false;
    const int tag = combo->itemData(row).toInt(&ok);
    return ok ? tag : fallback;
}

bool ControlKeyDown()
{
    // Asks for the keys held at this moment; keyboardModifiers() would answer as of the last
    // event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

void ApplyInlineLook(const QList<QWidget *> &smallControls, RecordButtonsContainer &bar, QWidget &helpButton,
                     QHash<QWidget *, int> &bottomDistance)
{
    QFont small = bar.font();
    // A 10-point font becomes 8.5; an 8-point one would become 6.8 and is held at 7.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() * 0.85));
    for (QWidget *widget : smallControls)
        widget->setFont(small);
    for (QPushButton *button : {bar.RecordButton(), bar.CancelButton(), bar.AddMoreButton()}) {
        button->setFont(small);
        button->setMinimumWidth(73);
        button->setMaximumWidth(73);
    }
    // Right-aligned in their bar.
    if (auto *layout = qobject_cast<QHBoxLayout *>(bar.layout()))
        layout->insertStretch(0, 1);
    bottomDistance[&bar] -= 14;
    // Needs the bar's distance already lowered: from 20 the bar goes to 6 and the help button to
    // 2.
    bottomDistance[&helpButton] = bottomDistance[&bar] - 4;
}

void ChainTabOrder(const QList<QWidget *> &ordered, CustomDateControl *date, RecordButtonsContainer *bar)
{
    QWidget *previous = nullptr;
    const auto chain = [&previous](QWidget *next) {
        if (previous)
            QWidget::setTabOrder(previous, next);
        previous = next;
    };
    for (QWidget *widget : ordered) {
        if (widget == date) {
            chain(date->Date_Control1());
        } else if (widget == bar) {
            chain(bar->RecordButton());
            chain(bar->AddMoreButton());
            chain(bar->CancelButton());
        } else {
            chain(widget);
        }
    }
}

} // namespace EntryForms
