#include "ui/toolkit/InlineEditors.h"

#include "ui/toolkit/ThemedListBox.h"

#include <QScrollBar>
#include <QVariant>
#include <QWidget>

namespace {

QList<InlineEditorWindow *> &registry()
{
    static QList<InlineEditorWindow *> editors;
    return editors;
}

const char *const kTopmostProperty = "cqTopmost";

void forgetInlineEditor(InlineEditorWindow *editor)
{
    registry().removeAll(editor);
}

} // namespace

InlineEditorWindow::InlineEditorWindow(Form form)
    : m_form(form)
{
    registry().append(this);
}

InlineEditorWindow::~InlineEditorWindow()
{
    forgetInlineEditor(this);
}

QWidget *InlineEditorWindow::EditorWidget()
{
    return dynamic_cast<QWidget *>(this);
}

QList<InlineEditorWindow *> InlineEditorWindow::OpenEditors()
{
    return registry();
}

bool InlineEditorWindow::AnyOpen()
{
    return !registry().isEmpty();
}

namespace UIHelpers {

namespace {

// Acts on every open editor of parent, ordinary forms and investment forms
// alike. The list is read afresh at each step, because an act may close an
// editor and so shorten it.
template<typename Act>
bool forEachEditorOf(QWidget *parent, Act act)
{
    if (!parent)
        return false;
    QList<InlineEditorWindow *> seen;
    for (;;) {
        InlineEditorWindow *next = nullptr;
        for (InlineEditorWindow *editor : registry()) {
            if (!seen.contains(editor) && editor->GetParent() == parent) {
                next = editor;
                break;
            }
        }
        if (!next)
            return false;
        seen.append(next);
        if (act(next))
            return true;
    }
}

} // namespace

bool CheckInlineWindows(QWidget *parent)
{
    return forEachEditorOf(parent, [](InlineEditorWindow *) { return true; });
}

void CloseInlineWindows(QWidget *parent)
{
    forEachEditorOf(parent, [](InlineEditorWindow *editor) {
        // No longer counted as open, even before the modal run that shows it
        // has unwound and let it go.
        forgetInlineEditor(editor);
        if (QWidget *widget = editor->EditorWidget())
            widget->close();
        return false;
    });
}

void ResizeInlineWindows(QWidget *parent)
{
    forEachEditorOf(parent, [](InlineEditorWindow *editor) {
        editor->SizeInlineWindow();
        return false;
    });
}

void MakeTopmostInlineWindows(QWidget *parent, bool flag)
{
    forEachEditorOf(parent, [flag](InlineEditorWindow *editor) {
        if (QWidget *widget = editor->EditorWidget())
            Topmost(widget, flag);
        return false;
    });
}

void Topmost(QWidget *window, bool flag)
{
    if (!window)
        return;
    window->setProperty(kTopmostProperty, flag);
    if (!window->isWindow()) {
        // A child widget cannot cover other windows; floating means lying
        // above its siblings, the register rows it covers.
        if (flag)
            window->raise();
        return;
    }
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == flag)
        return;
    const bool shown = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, flag);
    // Changing a window's flags hides it; put it back as it was.
    if (shown)
        window->show();
}

bool IsTopmost(const QWidget *window)
{
    return window && window->property(kTopmostProperty).toBool();
}

void ScrollRowIntoView(ThemedListBox &list, int row)
{
    if (row < 0 || row >= list.RowCount())
        return;
    // Rows just built are laid out only when the list next shows: the scroll
    // range must know them first, or the scroll stops at the old end.
    list.doItemsLayout();
    QScrollBar *sideways = list.horizontalScrollBar();
    const int across = sideways->value();
    list.scrollTo(list.model()->index(row, 0), QAbstractItemView::EnsureVisible);
    sideways->setValue(across);
}

} // namespace UIHelpers
