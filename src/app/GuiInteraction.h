#pragma once

#include "core/Interaction.h"

#include <functional>

// The on-screen implementation of the interaction seam: real windows,
// message boxes and file dialogs.
class GuiInteraction final : public Interaction
{
public:
    void showError(const ErrorInfo &info) override;
    void beep() override;
    void setWaitCursor(bool on) override;
    // Hands the address to the desktop's browser; where none starts, says so
    // and shows the address as text to copy.
    void openUrl(const QUrl &url) override;
    void message(QWidget *parent, const QString &text, const QString &explanation, const QString &title) override;
    // The detail goes into the box's own scrolling area, which Show Details
    // opens; the list it holds is never what sizes the box.
    void messageWithDetail(QWidget *parent, const QString &text, const QString &explanation, const QString &detail,
                           const QString &title) override;
    int ask(QWidget *parent, const QString &text, const QString &explanation, const QStringList &buttons,
            int defaultIndex, int cancelIndex, const QString &title) override;
    int askWithIcon(QWidget *parent, const QString &text, const QString &explanation, const QStringList &buttons,
                    int defaultIndex, int cancelIndex, const QString &title, QuestionIcon icon) override;
    QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder, const QString &filter,
                           const QString &prompt) override;
    QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggestedPath,
                           const QString &filter, const QString &prompt) override;
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &prompt) override;

    // The label a file dialog shows its prompt in (object name of the label).
    static constexpr const char *kPromptLabelName = "FileDialogPrompt";
    bool chooseColour(QWidget *parent, const QString &prompt, int &colour) override;
    void runModal(QWidget *window, QWidget *parent) override;
    bool choosePrinter(QPrinter *printer, QWidget *parent) override;
    bool choosePageSetup(QPrinter *printer, QWidget *parent) override;

    // What starts the browser: the desktop's own by default; true when one
    // took the address. Tests stand in for a desktop without one.
    using BrowserStarter = std::function<bool(const QUrl &)>;
    static void SetBrowserStarter(BrowserStarter starter);
    // The message box that says no browser started (object name of the box).
    static constexpr const char *kNoBrowserBoxName = "NoBrowserMessage";

private:
    int m_waitDepth = 0;
};
