#pragma once

#include <QRect>
#include <QString>

class FileType;
class HelpButton;
class OkCancelButtonsContainer;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QWidget;

// The parts the file import assistants share: the page that asks for the file
// and its source, the progress page, and the checks of the Continue button.
namespace ImportAssistants {

QLabel *MakeLabel(const QString &name, const QString &text, QWidget *parent, const QRect &geometry,
                  bool wrap = false);

struct SourceControls
{
    QLineEdit *filename = nullptr;
    QPushButton *browse = nullptr;
    QRadioButton *bank = nullptr;
    QRadioButton *package = nullptr;
    int bottom = 0; // below the last radio button
};
// The welcome text (welcomeHeight high), the file field with its Select...
// button and the two sources, from the top of page.
SourceControls BuildSourceControls(QWidget *page, const QString &welcome, int welcomeHeight);

struct ProgressControls
{
    QProgressBar *wheel = nullptr;
    QLabel *status = nullptr;
};
ProgressControls BuildProgressPage(QWidget *page);

// The text at the top of the filter page, above the list of import rules.
void BuildFilterNote(QWidget *page);

struct FooterControls
{
    QFrame *separator = nullptr;
    QLabel *note = nullptr;
    HelpButton *help = nullptr;
    OkCancelButtonsContainer *buttons = nullptr;
};
// The strip under an assistant's pages: the separator, the note that sends the
// user to the help manual, the help button with its topic, and Cancel beside
// "&Continue", the window's default button. The window places them.
FooterControls BuildFooter(QWidget *window, const QString &note, const QString &helpTopic);

// The open dialog for the file kind; the chosen file's absolute path goes
// into the field, which keeps its text when the user cancels.
void BrowseForFile(QWidget *window, const FileType *kind, QLineEdit *field);

// The checks of Continue on the first page: a file, a source and a path that
// names a file. False after telling the user; location names the window in
// the error report.
bool CheckSource(QWidget *window, const SourceControls &source, const QString &location);

// What an import stored, as a sentence: "Nothing was imported.", "1
// transaction was imported." or "N transactions were imported.".
QString StoredText(int stored);

// The import has run: Close is enabled and answers Return, and the status
// takes the place of the turning wheel.
void ShowFinished(OkCancelButtonsContainer *buttons, const ProgressControls &progress, const QString &status);

} // namespace ImportAssistants
