#pragma once

#include "core/Interaction.h"

#include <QList>
#include <QQueue>
#include <QString>

#include <functional>

class QWidget;

// Stands in for the user in tests: records everything that would have been
// shown, answers questions and file dialogs from queues, and hands modal
// windows to a handler that plays the user's part.
class ScriptedInteraction final : public Interaction
{
public:
    struct Message
    {
        QString text;
        QString explanation;
        QString title;
        QString detail; // what a box shows in its scrolling detail area
    };
    struct Question
    {
        QString text;
        QString explanation;
        QStringList buttons;
        QString title;
        QuestionIcon icon = QuestionIcon::Question;
    };
    // A file dialog as it was shown: its title, prompt, folder or suggested
    // path, and filter (empty for a folder chooser).
    struct FileDialog
    {
        QString caption;
        QString prompt;
        QString place;
        QString filter;
    };

    QList<ErrorInfo> errors;
    QList<Message> messages;
    QList<Question> questions;
    QList<QUrl> openedUrls;
    QStringList modalWindows; // class names of windows run modally
    int beeps = 0;
    bool waitCursor = false;

    // Answers, taken from the front; an empty queue answers "cancel"/"".
    QQueue<int> answers;
    QQueue<QString> files;
    // Colours the picker answers with; an empty queue cancels. The prompts asked with.
    QQueue<int> colours;
    QStringList colourPrompts;
    QStringList folderCaptions;
    // Every open, save and folder dialog, in order. A save dialog asks
    // nothing about a file already there, as the program's own does not:
    // that question comes from the program and is answered from answers.
    QList<FileDialog> fileDialogs;
    // Plays the user's part in a modal window (fill fields, press buttons).
    std::function<void(QWidget *)> onModal;
    // Runs while a question is up, before its answer is taken: what happens
    // meanwhile elsewhere (another program taking a file).
    std::function<void(const Question &)> onQuestion;
    // Answers the print dialog: sets the printer up (output file, resolution,
    // copies) and returns true to print. Unset, the answers below are used.
    std::function<bool(QPrinter *)> onPrintDialog;
    // Otherwise each answer is a PDF file to print into (empty or none:
    // cancel), with the page range (0, 0: all) and copies asked for.
    QQueue<QString> printFiles;
    int printFromPage = 0;
    int printToPage = 0;
    int printCopies = 1;
    int printDialogs = 0;
    // The page set-up dialog: how often it was shown, and what it answers
    // (unset: cancelled).
    int pageSetups = 0;
    std::function<bool(QPrinter *)> onPageSetup;
    // How often the wait cursor was switched on.
    int waitCursors = 0;

    void showError(const ErrorInfo &info) override;
    void beep() override { ++beeps; }
    void setWaitCursor(bool on) override
    {
        waitCursor = on;
        waitCursors += on ? 1 : 0;
    }
    void openUrl(const QUrl &url) override { openedUrls << url; }
    void message(QWidget *parent, const QString &text, const QString &explanation, const QString &title) override;
    void messageWithDetail(QWidget *parent, const QString &text, const QString &explanation, const QString &detail,
                           const QString &title) override;
    int ask(QWidget *parent, const QString &text, const QString &explanation, const QStringList &buttons,
            int defaultIndex, int cancelIndex, const QString &title) override;
    int askWithIcon(QWidget *parent, const QString &text, const QString &explanation, const QStringList &buttons,
                    int defaultIndex, int cancelIndex, const QString &title, QuestionIcon icon) override;
    QString chooseOpenFile(QWidget *, const QString &caption, const QString &folder, const QString &filter,
                           const QString &prompt) override;
    QString chooseSaveFile(QWidget *, const QString &caption, const QString &suggestedPath, const QString &filter,
                           const QString &prompt) override;
    QString chooseFolder(QWidget *, const QString &caption, const QString &folder, const QString &prompt) override;
    bool chooseColour(QWidget *, const QString &prompt, int &colour) override;
    void runModal(QWidget *window, QWidget *parent) override;
    bool choosePrinter(QPrinter *printer, QWidget *parent) override;
    bool choosePageSetup(QPrinter *printer, QWidget *parent) override;
};

// Installs a fresh ScriptedInteraction for the lifetime of the object.
class ScopedScriptedInteraction final
{
public:
    ScopedScriptedInteraction() { Interaction::install(&ui); }
    ~ScopedScriptedInteraction() { Interaction::install(nullptr); }
    ScopedScriptedInteraction(const ScopedScriptedInteraction &) = delete;
    ScopedScriptedInteraction &operator=(const ScopedScriptedInteraction &) = delete;

    ScriptedInteraction ui;
    ScriptedInteraction *operator->() { return &ui; }
};
