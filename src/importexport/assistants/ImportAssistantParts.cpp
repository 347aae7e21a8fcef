/*
 * Builds and runs the parts the import assistants have in common. Free functions create the
 * controls of the source page, the progress page and the footer, check the source page, and word
 * or show the outcome of a run. ImportAssistantWindow assembles them: its constructor makes the
 * pages, BuildFrameFooter adds the strip below, and SetWindowHeight places it all for the page on
 * show. ShowFilterPage and ShowProgressPage switch pages through SetWindowHeight, so the footer
 * has to exist before either is called.
 */
#include "importexport/assistants/ImportAssistantParts.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace ImportAssistants {

QLabel *MakeLabel(const QString &name, const QString &text, QWidget *parent, const QRect &geometry, bool wrap)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setWordWrap(wrap);
    return l;
}

QLabel *MakePlainLabel(const QString &name, const QString &text, QWidget *parent, const QRect &geometry, bool wrap)
{
    QLabel *l = MakeLabel(name, text, parent, geometry, wrap);
    l->setTextFormat(Qt::PlainText);
    return l;
}

void BuildFilterNote(QWidget *page)
{
    MakeLabel(QStringLiteral("Label2"),
              QStringLiteral("Here you can optionally specify filters to automatically set categories and payees for "
                             "your imported data."),
              page, {0, 0, 404, 36}, true);
}

FooterControls BuildFooter(QWidget *window, const QString &note, const QString &helpTopic)
{
    FooterControls c;
    c.separator = new QFrame(window);
    c.separator->setObjectName(QStringLiteral("Separator1"));
    c.separator->setFrameShape(QFrame::HLine);
    c.note = MakeLabel(QStringLiteral("Label3"), note, window, {}, true);
    c.help = new HelpButton(window);
    c.help->setObjectName(QStringLiteral("HelpButton"));
    c.help->setToolTip(QStringLiteral("Help"));
    c.help->setHelpTopic(helpTopic);
    c.buttons = new OkCancelButtonsContainer(window);
    c.buttons->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    c.buttons->OkButton()->setText(QStringLiteral("&Continue"));
    c.buttons->OkButton()->setDefault(true);
    // Without auto-default, Return still presses Continue while Cancel has the focus.
    c.buttons->CancelButton()->setAutoDefault(false);
    return c;
}

SourceControls BuildSourceControls(QWidget *page, const QString &welcome, int welcomeHeight)
{
    SourceControls c;
    MakeLabel(QStringLiteral("Label1"), welcome, page, {0, 0, 404, welcomeHeight}, true);
    // Everything below the welcome text hangs on top. With a welcomeHeight of 52, top is 62, the
    // file field stands at 84, the radio buttons at 118 and 142, and bottom is 164, where the
    // second radio button ends.
    const int top = welcomeHeight + 10;
    MakeLabel(QStringLiteral("FilenameText"), QStringLiteral("Select the file to import:"), page, {0, top, 404, 20});
    c.filename = new QLineEdit(page);
    c.filename->setObjectName(QStringLiteral("FilenameField"));
    c.filename->setGeometry(0, top + 22, 310, 24);
    c.browse = new QPushButton(QStringLiteral("Select..."), page);
    c.browse->setObjectName(QStringLiteral("BrowseButton"));
    c.browse->setAutoDefault(false);
    c.browse->setGeometry(318, top + 22, 86, 24);
    c.bank = new QRadioButton(QStringLiteral("This file is from my bank"), page);
    c.bank->setObjectName(QStringLiteral("BankRadio"));
    c.bank->setGeometry(0, top + 56, 404, 22);
    c.package = new QRadioButton(QStringLiteral("This file is from another financial package"), page);
    c.package->setObjectName(QStringLiteral("PackageRadio"));
    c.package->setGeometry(0, top + 80, 404, 22);
    c.bottom = top + 102;
    return c;
}

ProgressControls BuildProgressPage(QWidget *page)
{
    ProgressControls c;
    c.wheel = new QProgressBar(page);
    c.wheel->setObjectName(QStringLiteral("ProgressWheel1"));
    // An equal minimum and maximum of 0 makes the bar a busy indicator, which moves without
    // showing a share of work done.
    c.wheel->setRange(0, 0);
    c.wheel->setTextVisible(false);
    c.wheel->setGeometry(0, 10, 60, 16);
    c.status = MakeLabel(QStringLiteral("StatusText"), QStringLiteral("Importing data, please wait..."), page,
                         {68, 6, 336, 44}, true);
    c.status->setTextFormat(Qt::PlainText);
    return c;
}

void BrowseForFile(QWidget *window, const FileType *kind, QLineEdit *field)
{
    // A null kind passes an empty filter to the dialog.
    const QString chosen = Interaction::current().chooseOpenFile(window, QStringLiteral("Open File"), QDir::homePath(),
                                                                 kind ? kind->filter() : QString(),
                                                                 QStringLiteral("Select file"));
    if (!chosen.isEmpty())
        field->setText(QFileInfo(chosen).absoluteFilePath());
}

// The checks stop at the first that fails, so the user gets one message at a time. Whether the
// file exists is not tested here.
bool CheckSource(QWidget *window, const SourceControls &source, const QString &location)
{
    if (source.filename->text().trimmed().isEmpty()) {
        Interaction::current().message(window, QStringLiteral("Please specify the file you want to import."));
        source.filename->setFocus();
        return false;
    }
    if (!source.bank->isChecked() && !source.package->isChecked()) {
        Interaction::current().message(
            window, QStringLiteral("Please specify whether this file is from your bank or another financial package."));
        return false;
    }
    // A path ending in a slash, such as "/home/me/", has no file name part and ends here.
    if (QFileInfo(source.filename->text()).fileName().isEmpty()) {
        App::ShowError(QStringLiteral("Error getting folderitem"), 0, location);
        return false;
    }
    return true;
}

// The two cases are told apart by comparing texts, so cannotOpenMessage must be exactly the text
// the engine puts in its message. The error code is used only for a file that did not open.
void ShowRefusal(QWidget *window, const QString &message, int errorCode, const QString &cannotOpenMessage,
                 const QString &location)
{
    if (message == cannotOpenMessage)
        App::ShowError(message, errorCode, location);
    else
        Interaction::current().message(window, message);
}

QString CancelledText()
{
    return QStringLiteral("The import was cancelled. Nothing was imported.");
}

QString FailedText()
{
    return QStringLiteral("The import failed. Nothing was imported.");
}

QString StoredText(int stored)
{
    if (stored <= 0)
        return QStringLiteral("Nothing was imported.");
    if (stored == 1)
        return QStringLiteral("1 transaction was imported.");
    return QStringLiteral("%1 transactions were imported.").arg(stored);
}

void ShowFinished(OkCancelButtonsContainer *buttons, const ProgressControls &progress, const QString &status)
{
    // Enabled before the focus is set below, because a disabled button cannot take it.
    buttons->CancelButton()->setEnabled(true);
    // Return now closes the assistant: Continue has nothing left to do.
    buttons->OkButton()->setDefault(false);
    buttons->CancelButton()->setDefault(true);
    buttons->CancelButton()->setFocus();
    progress.wheel->hide();
    progress.status->setText(status);
    // The text moves from x 68 to the wheel's x of 0 and keeps its own y, closing the gap the
    // hidden wheel leaves.
    progress.status->move(progress.wheel->x(), progress.status->y());
}

} // namespace ImportAssistants

namespace {

// The 404 wide panel with a margin of 20 on both sides.
constexpr int kAssistantWidth = 444;
// These positions must agree with the order of the names passed to the constructor.
constexpr int kAssistantProgressPage = 1;
constexpr int kAssistantFilterPage = 2;

} // namespace

// pageNames needs at least three names, since the filter page at index 2 gets its note right here.
// The window flags ask for a title bar without a close button, which leaves the footer's Cancel as
// the visible way out.
ImportAssistantWindow::ImportAssistantWindow(QWidget *parent, const QString &title, const QStringList &pageNames)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_panel(new QStackedWidget(this))
{
    setWindowTitle(title);
    m_panel->setObjectName(QStringLiteral("MainPanel"));
    for (const QString &name : pageNames) {
        auto *page = new QWidget(m_panel);
        page->setObjectName(name);
        m_panel->addWidget(page);
    }
    ImportAssistants::BuildFilterNote(PageWidget(kAssistantFilterPage));
}

ImportAssistantWindow::~ImportAssistantWindow() = default;

QWidget *ImportAssistantWindow::PageWidget(int index) const
{
    return m_panel->widget(index);
}

// Has to run before the first SetWindowHeight, which uses the footer's controls without checking
// them for null.
void ImportAssistantWindow::BuildFrameFooter(const QString &note, const QString &helpTopic, NotePlacement placement)
{
    m_footer = ImportAssistants::BuildFooter(this, note, helpTopic);
    m_buttons = m_footer.buttons;
    m_notePlacement = placement;
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, [this] { OkCancelButtonsContainer1_OkAction(); });
    // The same button later reads Close, so this connection serves both before and after the run.
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this, [this] { close(); });
}

// Places the strip upwards from the bottom edge and gives the panel what remains. At height 380
// the panel is 240 high and ends at 254; with kRaisedNote the separator stands at 258, the note
// runs from 266 to 302 and the buttons from 330 to 362.
void ImportAssistantWindow::SetWindowHeight(int height)
{
    setFixedSize(kAssistantWidth, height);
    m_panel->setGeometry(20, 14, 404, height - 140);
    m_footer.separator->setGeometry(20, height - m_notePlacement.separatorAbove, 404, 4);
    m_footer.note->setGeometry(20, height - m_notePlacement.noteAbove, 404, m_notePlacement.noteHeight);
    m_footer.help->setGeometry(20, height - 44, 22, 22);
    m_buttons->setGeometry(424 - 221, height - 50, 221, 32);
    PlaceOwnParts(height);
    // Uses the panel's new height, so it must follow the panel's setGeometry; a 240 high panel
    // gives a list of 198. The list is null until ShowFilterPage has made one.
    if (m_filterList)
        m_filterList->setGeometry(0, 42, 404, m_panel->height() - 42);
}

// Does nothing by default, for windows that have no parts of their own outside the panel and the
// strip.
void ImportAssistantWindow::PlaceOwnParts(int)
{
}

// The new list is stored in m_filterList before SetWindowHeight runs, so that it is placed along
// with the rest. It needs its own show() because a child added to a page that is already visible
// stays hidden.
void ImportAssistantWindow::ShowFilterPage(int height)
{
    delete m_filterList;
    m_filterList = ImportFilterPage::CreateFilterList(PageWidget(kAssistantFilterPage));
    m_panel->setCurrentIndex(kAssistantFilterPage);
    SetWindowHeight(height);
    m_filterList->show();
    m_filterList->setFocus();
}

// Leaves both buttons disabled; ShowFinished enables Close again, so a caller must reach it on
// each path out of the run. repaint() draws the page at once, as the import may start before
// control returns to the event loop.
void ImportAssistantWindow::ShowProgressPage(int height)
{
    m_buttons->OkButton()->setEnabled(false);
    m_buttons->CancelButton()->setText(QStringLiteral("Close"));
    m_buttons->CancelButton()->setEnabled(false);
    m_panel->setCurrentIndex(kAssistantProgressPage);
    SetWindowHeight(height);
    repaint();
}
