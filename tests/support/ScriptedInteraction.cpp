/*
 * Plays the user for code that talks through Interaction. A call first records what it was shown,
 * then takes its answer from the front of a queue or from a handler the test has set. Answers must
 * therefore be in place before the code under test asks, and dialogs that pick files or folders
 * share one queue, served in the order they appear. With nothing queued or set, a dialog counts as
 * cancelled.
 */
#include "support/ScriptedInteraction.h"

#include <QPrinter>
#include <QWidget>

void ScriptedInteraction::showError(const ErrorInfo &info)
{
    errors << info;
}

void ScriptedInteraction::message(QWidget *, const QString &text, const QString &explanation, const QString &title)
{
    messages << Message{text, explanation, title, QString()};
}

void ScriptedInteraction::messageWithDetail(QWidget *, const QString &text, const QString &explanation,
                                            const QString &detail, const QString &title)
{
    messages << Message{text, explanation, title, detail};
}

int ScriptedInteraction::ask(QWidget *, const QString &text, const QString &explanation,
                             const QStringList &buttons, int, int cancelIndex, const QString &title)
{
    questions << Question{text, explanation, buttons, title, QuestionIcon::Question};
    // Runs after the question is recorded and before an answer is taken, so the handler can still
    // queue the answer to this very question.
    if (onQuestion)
        onQuestion(questions.last());
    return answers.isEmpty() ? cancelIndex : answers.dequeue();
}

int ScriptedInteraction::askWithIcon(QWidget *parent, const QString &text, const QString &explanation,
                                     const QStringList &buttons, int defaultIndex, int cancelIndex,
                                     const QString &title, QuestionIcon icon)
{
    // ask() records the default icon, and the real one is put in afterwards. An onQuestion handler
    // therefore still sees QuestionIcon::Question.
    const int answer = ask(parent, text, explanation, buttons, defaultIndex, cancelIndex, title);
    questions.last().icon = icon;
    return answer;
}

QString ScriptedInteraction::chooseOpenFile(QWidget *, const QString &caption, const QString &folder,
                                            const QString &filter, const QString &prompt)
{
    fileDialogs << FileDialog{caption, prompt, folder, filter};
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedInteraction::chooseSaveFile(QWidget *, const QString &caption, const QString &suggestedPath,
                                            const QString &filter, const QString &prompt)
{
    fileDialogs << FileDialog{caption, prompt, suggestedPath, filter};
    return files.isEmpty() ? QString() : files.dequeue();
}

QString ScriptedInteraction::chooseFolder(QWidget *, const QString &caption, const QString &folder,
                                          const QString &prompt)
{
    folderCaptions << caption;
    fileDialogs << FileDialog{caption, prompt, folder, QString()};
    return files.isEmpty() ? QString() : files.dequeue();
}

void ScriptedInteraction::runModal(QWidget *window, QWidget *)
{
    // Noted before the handler runs, so a window opened from inside it is listed after this one.
    modalWindows << QString::fromLatin1(window->metaObject()->className());
    if (onModal)
        onModal(window);
}

bool ScriptedInteraction::choosePrinter(QPrinter *printer, QWidget *)
{
    ++printDialogs;
    if (onPrintDialog)
        return onPrintDialog(printer);
    // An empty string in the queue cancels just as an empty queue does, which lets a test cancel
    // one print dialog and accept the next.
    const QString file = printFiles.isEmpty() ? QString() : printFiles.dequeue();
    if (file.isEmpty())
        return false;
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    printer->setCopyCount(printCopies);
    // With both at 0 the printer's range is left untouched; 2 and 3 restrict the job to pages 2 to
    // 3.
    if (printFromPage > 0 || printToPage > 0) {
        printer->setPrintRange(QPrinter::PageRange);
        printer->setFromTo(printFromPage, printToPage);
    }
    return true;
}

bool ScriptedInteraction::chooseColour(QWidget *, const QString &prompt, int &colour)
{
    colourPrompts << prompt;
    if (colours.isEmpty())
        return false;
    colour = colours.dequeue();
    return true;
}

bool ScriptedInteraction::choosePageSetup(QPrinter *printer, QWidget *)
{
    ++pageSetups;
    // An unset std::function tests as false, so it is not called and the dialog counts as
    // cancelled.
    return onPageSetup && onPageSetup(printer);
}
