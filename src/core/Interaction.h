#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QPrinter;
class QWidget;

// Everything that asks or tells the user something passes through here: the
// error window, message boxes, file dialogs, the browser, the wait cursor and
// modal windows. The program installs the on-screen implementation at start;
// tests install a scripted one and check what would have been shown.
class Interaction
{
public:
    virtual ~Interaction();

    // What the error window shows: the text with its code, and the report.
    struct ErrorInfo
    {
        QString message;
        int code = 0;
        QString location;
        QString errorText; // message, " (", code, ")"
        QString report;    // the copyable error report
    };

    // Shows the modal error window and returns when the user has closed it.
    virtual void showError(const ErrorInfo &info) = 0;
    virtual void beep() = 0;
    virtual void setWaitCursor(bool on) = 0;
    // Opens the address in the browser; where none starts, the user is told
    // so and shown the address to copy.
    virtual void openUrl(const QUrl &url) = 0;

    // A message box with one OK button; title, when given, is the box's title.
    virtual void message(QWidget *parent, const QString &text, const QString &explanation = QString(),
                         const QString &title = QString()) = 0;
    // message() with a part that can run long (a list of names, one a line)
    // kept apart as its detail: the box shows the detail in a scrolling area
    // of its own, so the box and its button stay on the screen however long
    // it is. Where no such area can be shown, the detail follows the
    // explanation after a blank line.
    virtual void messageWithDetail(QWidget *parent, const QString &text, const QString &explanation,
                                   const QString &detail, const QString &title = QString());
    // A list for a message: the first few items one a line, ending in a line
    // that says how many more the detail holds; the detail holds them all,
    // one a line, and is empty when the few are all there is.
    struct ListInBrief
    {
        QString brief;
        QString detail;
    };
    static ListInBrief Brief(const QStringList &items, int shown = 5);

    // A question with the given buttons (captions with "&" access letters);
    // returns the index of the button pressed, or cancelIndex when dismissed.
    virtual int ask(QWidget *parent, const QString &text, const QString &explanation,
                    const QStringList &buttons, int defaultIndex, int cancelIndex, const QString &title = QString()) = 0;

    // The icon a question box shows.
    enum class QuestionIcon
    {
        Question, // the question mark, as ask() shows
        Note,     // the note (information) icon
        None,
    };
    // ask() with the given icon. Where the icon cannot be shown, ask() answers.
    virtual int askWithIcon(QWidget *parent, const QString &text, const QString &explanation,
                            const QStringList &buttons, int defaultIndex, int cancelIndex, const QString &title,
                            QuestionIcon icon);

    // File dialogs; an empty result means the user cancelled. caption is the
    // dialog's title; prompt, when given, tells the user what to choose.
    // The save dialog asks nothing about a file already there: its caller
    // asks, once it holds the name (DataHelpers::AgreeToSaveTarget).
    virtual QString chooseOpenFile(QWidget *parent, const QString &caption, const QString &folder,
                                   const QString &filter, const QString &prompt = QString()) = 0;
    virtual QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &suggestedPath,
                                   const QString &filter, const QString &prompt = QString()) = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &folder,
                                 const QString &prompt = QString()) = 0;
    // The colour picker, starting at colour (RGB as the preferences keep it);
    // true with the chosen colour in colour when the user confirmed. Windows
    // without a picker of their own answer "cancelled".
    virtual bool chooseColour(QWidget *parent, const QString &prompt, int &colour);

    // Shows a window modally (as a sheet on parent when given) and returns when
    // it has closed. Tests answer the window through their own handler instead.
    virtual void runModal(QWidget *window, QWidget *parent) = 0;

    // The print dialog for the job that printer describes; true when the user
    // confirmed it (printer then carries the choices made), false when cancelled.
    // Where no one can answer (a tool without a screen) nothing is printed.
    virtual bool choosePrinter(QPrinter *printer, QWidget *parent);
    // The page set-up dialog for printer; true when the user confirmed it
    // (printer then carries the choices). Where no one can answer, false.
    virtual bool choosePageSetup(QPrinter *printer, QWidget *parent);

    // The implementation in force; never null (a silent one until installed).
    static Interaction &current();
    // Installs an implementation; the caller keeps ownership. nullptr restores the silent one.
    static void install(Interaction *interaction);
};
