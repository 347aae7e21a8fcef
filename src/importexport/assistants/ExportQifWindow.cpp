/*
 * Runs the QIF export from a small assistant window whose one visible action is choosing a file.
 * Control goes from the browse button through a hidden name field and a hidden OK button to
 * OKButton_Action, which checks the name, gets the user's agreement for it and then exports the
 * open data file. A refused name travels back in m_declined and makes the browse loop ask again.
 * SetBusy brackets the export itself, and the window closes once the export is written or
 * cancelled.
 */
#include "importexport/assistants/ExportQifWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "importexport/engines/QifExport.h"
#include "platform/sql/FilePaths.h"
#include "platform/sql/FileReplace.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/SaveTarget.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>

namespace {

constexpr int kWidth = 444;
constexpr int kHeight = 225;

// Answers the file type's first extension, or .qif when the type is missing or lists none. Callers
// append the result straight to a name, so it has to carry its own dot.
QString qifExtension()
{
    const FileType *qif = MainFileTypes::QIF();
    const QStringList extensions = qif ? qif->extensionList() : QStringList();
    return extensions.isEmpty() ? QStringLiteral(".qif") : extensions.first();
}

} // namespace

// These flags leave a title bar without a close button, so the Close button made below is the
// visible way out.
ExportQifWindow::ExportQifWindow(QWidget *parent)
    : HighContrastFriendlyWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ExportQifWindow"));
    setWindowTitle(QStringLiteral("QIF Export Assistant"));
    setFixedSize(kWidth, kHeight);

    auto *welcome = new QLabel(QStringLiteral("Welcome to the QIF Export Assistant, which will aide you in exporting "
                                              "your Coinquill data to a QIF file, so that you can share your data with "
                                              "other financial software."),
                               this);
    welcome->setObjectName(QStringLiteral("Label1"));
    welcome->setTextFormat(Qt::PlainText);
    welcome->setWordWrap(true);
    welcome->setGeometry(20, 20, kWidth - 40, 72);

    m_browse = new QPushButton(QStringLiteral("Select file to export to"), this);
    m_browse->setObjectName(QStringLiteral("BrowseButton"));
    // Centred: (444 - 254) / 2 leaves 95 pixels on either side.
    m_browse->setGeometry((kWidth - 254) / 2, 110, 254, 28);

    auto *separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Separator1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setGeometry(20, 155, kWidth - 40, 4);

    m_wheel = new QProgressBar(this);
    m_wheel->setObjectName(QStringLiteral("ProgressWheel1"));
    m_wheel->setRange(0, 0); // busy, no measure
    m_wheel->setTextVisible(false);
    m_wheel->setGeometry(20, 181, 16, 16);
    m_wheel->hide();

    m_wait = new QLabel(QStringLiteral("Please Wait..."), this);
    m_wait->setObjectName(QStringLiteral("WaitText"));
    QFont bold = m_wait->font();
    bold.setBold(true);
    m_wait->setFont(bold);
    m_wait->setAlignment(Qt::AlignCenter);
    // The width is 444 - 44 - 120 = 280, so the text ends at 324, 10 pixels short of the Close
    // button, which starts at 334.
    m_wait->setGeometry(44, 177, kWidth - 44 - 120, 24);
    m_wait->hide();

    m_cancel = new QPushButton(QStringLiteral("Close"), this);
    m_cancel->setObjectName(QStringLiteral("CancelButton"));
    m_cancel->setGeometry(kWidth - 20 - 90, 175, 90, 28);

    // Never shown: the browse button runs the export through them.
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKButton"));
    m_ok->setDefault(true);
    m_ok->hide();
    auto *filenameText = new QLabel(QStringLiteral("Select the file to export to:"), this);
    filenameText->setObjectName(QStringLiteral("FilenameText"));
    filenameText->hide();
    m_filename = new QLineEdit(this);
    m_filename->setObjectName(QStringLiteral("FilenameField"));
    m_filename->hide();
    m_help = new HelpButton(this);
    m_help->setObjectName(QStringLiteral("HelpButton"));
    m_help->setToolTip(QStringLiteral("Help"));
    m_help->setHelpTopic(QStringLiteral("Qif%20Export.html"));
    m_help->hide();
    auto *note = new QLabel(QStringLiteral("*It is highly recommended that you read the help manual regarding QIF "
                                           "exports for some very important notes."),
                            this);
    note->setObjectName(QStringLiteral("Label3"));
    note->setWordWrap(true);
    note->hide();

    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseButton_Action(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { OKButton_Action(); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    m_browse->setFocus();
}

ExportQifWindow::~ExportQifWindow() = default;

// Asks for a file and hands it to OKButton_Action through the hidden controls, once per pass,
// until the chooser is cancelled or a pass ends without a declined name.
void ExportQifWindow::BrowseButton_Action()
{
    const FileType *qif = MainFileTypes::QIF();
    QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))
                            .filePath(QStringLiteral("Coinquill Export") + qifExtension());
    // No to the question about a file there brings the chooser back with
    // that name, as the system's own dialog does; a cancel ends it.
    for (;;) {
        const QString chosen = Interaction::current().chooseSaveFile(this, QStringLiteral("Export File"), suggested,
                                                                     qif ? qif->filter() : QString(),
                                                                     QStringLiteral("Select file"));
        if (chosen.isEmpty())
            return;
        // Made absolute because OKButton_Action turns down a relative path.
        m_filename->setText(QFileInfo(chosen).absoluteFilePath());
        // Emptied on every pass: a name left from an earlier refusal would bring the chooser back
        // even after a finished export.
        m_declined.clear();
        // click() runs OKButton_Action to its end before returning, so m_declined can be read on
        // the next line. A disabled button ignores click(), so m_ok has to be enabled at this
        // point.
        m_ok->click();
        if (m_declined.isEmpty())
            return;
        suggested = m_declined;
    }
}

void ExportQifWindow::OKButton_Action()
{
    QString name = m_filename->text().trimmed();
    if (name.isEmpty()) {
        Interaction::current().message(this, QStringLiteral("Please specify the file you want to export to."));
        m_filename->setFocus();
        return;
    }
    const QString extension = qifExtension();
    // With .qif as the extension, "report" becomes "report.qif" and "report.txt" becomes
    // "report.txt.qif", while "report.QIF" is kept as typed.
    if (!name.endsWith(extension, Qt::CaseInsensitive)) {
        name += extension;
        m_filename->setText(name);
    }
    const QFileInfo file(name);
    // A folder can carry the extension as well, so a path naming an existing directory is turned
    // down here.
    if (!file.isAbsolute() || file.fileName().isEmpty() || file.isDir()) {
        App::ShowError(QStringLiteral("Error getting folderitem"), 0,
                       QStringLiteral("ExportQifWindow.OKButton.Action"));
        return;
    }

    // Asked before the question about an existing file, so that nobody agrees to replace a file
    // under a name that is then refused. An empty answer lets the export go on.
    if (const QString why = AppDatabase::NameTooLongToWriteWhole(
            sqldb::realFilePath(file.absoluteFilePath()), false, QStringLiteral("Choose a name at least %1 shorter."));
        !why.isEmpty()) {
        Interaction::current().message(
            this, QStringLiteral("The export cannot be named \u201C%1\u201D.").arg(file.fileName()), why);
        m_browse->setFocus();
        return;
    }
    // What the user agrees to for the name, held and identified before the
    // question about a file there: the export, which may take a while,
    // replaces only the file the question was about.
    const DataHelpers::AgreedTarget agreed =
        DataHelpers::AgreeToSaveTarget(this, file.absoluteFilePath(), QStringLiteral("Export File"));
    if (!agreed.agreed()) {
        // A non-empty name sends BrowseButton_Action round again with it as the suggestion; an
        // empty one ends the browsing.
        m_declined = agreed.declined;
        return;
    }
    const sqldb::TargetAgreement &agreement = agreed.agreement;
    // Set only after the last early return, so none of the returns above has to undo it.
    SetBusy(true);
    bool cancelled = false;
    bool written = false;
    try {
        if (App::MainDatabase) {
            ProgressWindow progress(QStringLiteral("Exporting data, please wait..."), this);
            // Nothing reaches the file until the end: a cancelled export
            // leaves no file behind and an earlier one as it was.
            written =
                QifExport::ExportQif(file.absoluteFilePath(), agreement, *App::MainDatabase, progress.CancelCheck());
            // Read while the progress window still exists. When the export throws, this line is
            // skipped and both flags stay false, which keeps the assistant open.
            cancelled = progress.WasCancelled();
        }
    } catch (const DatabaseException &) {
        // Shown by the fail-safe wrapper already; nothing was written.
    }
    // Also reached after a caught DatabaseException. It has to come before setFocus on the browse
    // button below, since a disabled widget cannot take the focus.
    SetBusy(false);
    if (cancelled)
        Interaction::current().message(this, QStringLiteral("The export was cancelled. No file was written."));
    // A failure has been shown: the assistant stays for another try (another
    // name, or the same once the disk has room) or Close.
    if (written || cancelled || !App::MainDatabase)
        close();
    else
        m_browse->setFocus();
}

// Switches the wait cursor, the busy signs and the controls together. Calls come in pairs, true
// then false, or the buttons, Close among them, would stay disabled.
void ExportQifWindow::SetBusy(bool busy)
{
    UIHelpers::ShowWaitCursor(busy);
    m_wheel->setVisible(busy);
    m_wait->setVisible(busy);
    for (QWidget *control : {static_cast<QWidget *>(m_ok), static_cast<QWidget *>(m_filename),
                             static_cast<QWidget *>(m_browse), static_cast<QWidget *>(m_cancel)})
        control->setEnabled(!busy);
    if (busy) {
        m_cancel->setText(QStringLiteral("Close"));
        repaint();
        // Lets pending events such as painting through before the export occupies this thread.
        // Clicks and keys are held back, so none of them is handled in this call.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

namespace UIHelpers {

// The window has no parent and no pointer to it is kept here. The answer is true whether or not
// anything gets exported.
bool FileExportQifAction()
{
    OpenWindow(new ExportQifWindow, false, true, nullptr);
    return true;
}

} // namespace UIHelpers
