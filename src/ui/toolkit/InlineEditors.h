#pragma once

#include <QList>

class QWidget;
class ThemedListBox;

// What the inline transaction editors (the ordinary and the investment form
// laid over a register row) offer, so the window under them can keep them in
// step. An editor is a child widget over the register's viewport; it is
// counted as open from its construction until it is closed through
// UIHelpers::CloseInlineWindows or destroyed. At most one is open at a time.
class InlineEditorWindow
{
public:
    enum class Form
    {
        Transaction,
        InvestmentTransaction,
    };

    explicit InlineEditorWindow(Form form);
    virtual ~InlineEditorWindow();
    InlineEditorWindow(const InlineEditorWindow &) = delete;
    InlineEditorWindow &operator=(const InlineEditorWindow &) = delete;

    Form EditorForm() const { return m_form; }

    // The window whose register the editor lies over (the main window or the
    // reconciliation window), or nullptr when the editor holds no form.
    virtual QWidget *GetParent() const = 0;
    // Lays the editor over its row again from the list's current geometry and
    // scroll position (shrunk to 1 by 1 pixel while the row is out of view),
    // and its fields over the list's columns.
    virtual void SizeInlineWindow() = 0;

    // The editor as a widget (the implementing class is one).
    QWidget *EditorWidget();

    // The open editors, the oldest first.
    static QList<InlineEditorWindow *> OpenEditors();
    // Whether any inline editor of either form is open.
    static bool AnyOpen();

private:
    Form m_form;
};

namespace UIHelpers {

// The functions the parent window's events call while an editor is open.
// Each acts only on editors whose GetParent() is that very window.

// True when an inline editor belongs to parent (a register heading click is
// then refused, so the rows under the editor keep their places).
bool CheckInlineWindows(QWidget *parent);
// Closes the editors of parent without recording anything (minimise, close,
// another sidebar row).
void CloseInlineWindows(QWidget *parent);
// Lays the editors of parent over their rows again (move, resize, splitter,
// column widths, scrolling).
void ResizeInlineWindows(QWidget *parent);
// Topmost for every editor of parent: above the register while parent is
// active, among the other widgets when it is not.
void MakeTopmostInlineWindows(QWidget *parent, bool flag);
// Puts a window into the floating layer (flag true: it stays above the
// program's other windows) or back among the ordinary windows. A child
// widget, such as an inline editor, is raised above its siblings instead.
void Topmost(QWidget *window, bool flag);
// Whether Topmost last put the window into the floating layer.
bool IsTopmost(const QWidget *window);
// Scrolls the list up or down until row stands whole among its rows on
// screen, leaving its sideways scroll as it is: done before an inline form is
// laid over the row (a form over a row out of view is shrunk to nothing, yet
// would take the keys), and for the row a register selects when it opens.
void ScrollRowIntoView(ThemedListBox &list, int row);

} // namespace UIHelpers
