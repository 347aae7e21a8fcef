#pragma once

#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/InlineEditors.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

class QAbstractButton;

class ThemedListBox;

// What an entry form offers its inline host.
class InlineForm
{
public:
    virtual ~InlineForm();
    // The window that shows the register list the form lies over.
    virtual QWidget *GetParent() const = 0;
    // Lays the host over the form's row and the fields over the columns.
    virtual void SizeInlineWindow() = 0;
};

// The host of an entry form laid over a register row: a frameless child of
// the register's viewport, so it moves, clips and stacks with the rows it
// covers. It follows the list when it scrolls, resizes or its columns change,
// and turns white when first shown. Shared by the transaction and the
// investment transaction forms.
class InlineFormHost : public ButtonResultWindow, public InlineEditorWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InlineFormHost)

public:
    ~InlineFormHost() override;

    QWidget *GetParent() const override;
    void SizeInlineWindow() override;

protected:
    InlineFormHost(InlineEditorWindow::Form form, ThemedListBox *list);
    // Takes the form (a child of this host, filled already): places it and
    // starts following the list.
    void AttachForm(QWidget *formWidget, InlineForm *form);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Tab and Shift+Tab stay among the form's fields: handed on, they would
    // reach the list around the host, which moves its current row instead.
    bool focusNextPrevChild(bool next) override;
    // Keys the fields leave unused (arrows, page keys) end here: the list
    // under the host would move its current cell or row with them.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The form's buttons keep their access keys while it shows: a control of
    // the window beneath with the same key ("&Reconcile" beside "&Record")
    // gives its key up until the form goes, so Alt and the letter reach the
    // form's button at the first press.
    void ClaimAccessKeys();
    void ReturnAccessKeys();
    // A field that takes the keyboard outside the register's visible width
    // scrolls the register sideways until it shows; the fields go along.
    void ScrollToField(QWidget *field);

    QWidget *m_formWidget = nullptr;
    InlineForm *m_form = nullptr;
    QPointer<ThemedListBox> m_list;
    bool m_backgroundSet = false;
    // Captions of the window's buttons as they were before the form claimed their keys.
    QList<QPair<QPointer<QAbstractButton>, QString>> m_yieldedCaptions;
};
