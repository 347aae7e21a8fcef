#pragma once

#include "ui/toolkit/ButtonResultWindow.h"
#include "ui/toolkit/ProgressWindow.h"

#include <QRect>
#include <QString>
#include <QStringList>

class FileType;
class HelpButton;
class OkCancelButtonsContainer;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QWidget;

// The parts the file import assistants share: the page that asks for the file
// and its source, the progress page, and the checks of the Continue button.
namespace ImportAssistants {

QLabel *MakeLabel(const QString &name, const QString &text, QWidget *parent, const QRect &geometry,
                  bool wrap = false);
// The same, showing its text as it stands (never as markup).
QLabel *MakePlainLabel(const QString &name, const QString &text, QWidget *parent, const QRect &geometry,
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

// Runs import() under a progress window labelled label: the window shows the
// rows stored (through settings.progress) and its Cancel reaches the import
// (through settings.cancelRequested). The window is gone when the result
// comes back, before any note or review the result leads to.
template <typename Settings, typename Import>
auto RunUnderProgress(QWidget *window, const QString &label, Settings &settings, Import import)
{
    ProgressWindow progress(label, window);
    settings.cancelRequested = progress.CancelCheck();
    settings.progress = [&progress](int stored, int total) {
        progress.SetTotal(total);
        progress.SetValue(stored);
    };
    return import();
}

// Why an engine refused the file: a file that did not open (its message is
// cannotOpenMessage) goes to the error report with the system's code, named by
// location; any other reason is told to the user.
void ShowRefusal(QWidget *window, const QString &message, int errorCode, const QString &cannotOpenMessage,
                 const QString &location);

// The statuses of an import that was cancelled or failed.
QString CancelledText();
QString FailedText();

// What an import stored, as a sentence: "Nothing was imported.", "1
// transaction was imported." or "N transactions were imported.".
QString StoredText(int stored);

// The import has run: Close is enabled and answers Return, and the status
// takes the place of the turning wheel.
void ShowFinished(OkCancelButtonsContainer *buttons, const ProgressControls &progress, const QString &status);

} // namespace ImportAssistants

// The frame the file import assistants and the Direct Connect assistant
// share: the pages in MainPanel (the first page at 0, the progress page at 1
// and at 2 the filter page, whose note the frame writes; any further pages of
// the window after them), the strip under the pages (see BuildFooter above),
// and the list of import rules the filter page shows. The window takes the
// height of the page it shows; the frame places its parts for that height.
class ImportAssistantWindow : public ButtonResultWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportAssistantWindow)

public:
    ~ImportAssistantWindow() override;

    // The list of import rules; null until the filter page is first shown.
    QWidget *FilterList() const { return m_filterList; }

    // The Continue button.
    virtual void OkCancelButtonsContainer1_OkAction() = 0;

protected:
    // Where the strip's separator and help note stand, measured up from the
    // window's bottom edge, and how tall the note is.
    struct NotePlacement
    {
        int separatorAbove;
        int noteAbove;
        int noteHeight;
    };
    // The two strips the assistants show: a taller note just above the
    // buttons, or a shorter one set higher.
    static constexpr NotePlacement kTallNote{114, 104, 40};
    static constexpr NotePlacement kRaisedNote{122, 114, 36};

    // The window with its title and the pages named pageNames, empty but for
    // the filter page's note.
    ImportAssistantWindow(QWidget *parent, const QString &title, const QStringList &pageNames);

    QWidget *PageWidget(int index) const;

    // The strip under the pages. Built after the pages' own controls, so that
    // Tab leaves the page for the strip; Continue calls
    // OkCancelButtonsContainer1_OkAction and Cancel closes the window.
    void BuildFrameFooter(const QString &note, const QString &helpTopic, NotePlacement placement);

    // The window at this height, with the panel, the strip and the filter
    // list placed for it; PlaceOwnParts places the window's other parts.
    void SetWindowHeight(int height);
    virtual void PlaceOwnParts(int height);

    // The filter page at this window height, with a fresh list of the import
    // rules that has the focus.
    void ShowFilterPage(int height);

    // The progress page at this window height: Continue is disabled and
    // Cancel becomes a disabled Close until the run is over.
    void ShowProgressPage(int height);

    QStackedWidget *m_panel;
    QWidget *m_filterList = nullptr;
    ImportAssistants::FooterControls m_footer;
    OkCancelButtonsContainer *m_buttons = nullptr;

private:
    NotePlacement m_notePlacement{};
};
