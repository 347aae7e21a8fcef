#pragma once

#include <QDialog>
#include <QPointer>

// Base of every window of the program. Opening runs one sequence for all
// windows: the high-contrast hook, then the window's own opening work
// (Event_Open and the Open signal), exactly once, before the window is first
// shown. Windows are QDialogs so that dialogs get the default-button key; a
// window that is not a dialog passes Qt::Window as its flags.
class HighContrastFriendlyWindow : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HighContrastFriendlyWindow)

public:
    explicit HighContrastFriendlyWindow(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~HighContrastFriendlyWindow() override;

    // The one place where a window (or an embedded form) would be adapted to a
    // high-contrast display. Nothing needs adapting on this platform, so it
    // changes nothing; it stays so that every window passes through it.
    static void MakeHighContrastFriendly(QWidget *window);

    // Runs the opening sequence unless it has run already. The first show calls
    // it; UIHelpers::OpenWindow calls it before handing the window over, so a
    // window played by a test has opened just as a shown one would have.
    void EnsureOpen();
    bool IsOpened() const { return m_opened; }

Q_SIGNALS:
    void Open();

protected:
    // Opening work of a subclass; runs after the hook and before Open is emitted.
    virtual void Event_Open() {}

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Escape, and the close keys (Ctrl+W), close the window: through its
    // Cancel or Close button where it has one, else as its close box would.
    // The buttons of the program's bars answer neither key themselves.
    void keyPressEvent(QKeyEvent *event) override;
    void CloseFromKeyboard();

private:
    bool m_opened = false;
    // The window that had the keyboard when this one was shown.
    QPointer<QWidget> m_keyboardBefore;
};
