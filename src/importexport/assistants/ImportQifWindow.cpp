/*
 * Runs the import of a QIF file as an assistant, with a path that depends on the chosen source. A
 * bank file passes through the import rules and ends with a duplicate review, while a file from
 * another finance package goes straight to the import. RunImport gathers the settings, runs the
 * engine under a progress window and turns its outcome into the closing status. Two entry points
 * open the window, one for the menus and one for the set-up assistant.
 */
#include "importexport/assistants/ImportQifWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "importexport/assistants/GuiImportQuestions.h"
#include "importexport/assistants/ImportAssistantParts.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "importexport/engines/QifImport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>

namespace {

constexpr int kFileHeight = 320;
constexpr int kProgressHeight = 200;
constexpr int kFilterHeight = 380;

} // namespace

// The page names stand in the order of enum Page, whose numbers PageWidget and setCurrentIndex
// use. The file and source controls are built by the shared helper, and the members only point at
// them.
ImportQifWindow::ImportQifWindow(QWidget *parent)
    : ImportAssistantWindow(parent, QStringLiteral("QIF Import Assistant"),
                            {QStringLiteral("FilePage"), QStringLiteral("ProgressPage"), QStringLiteral("FilterPage")})
{
    const ImportAssistants::SourceControls source = ImportAssistants::BuildSourceControls(
        PageWidget(FilePage),
        QStringLiteral("Welcome to the QIF Import Assistant, which will aide you in importing data contained in QIF "
                       "files from your bank or another financial package."),
        56);
    m_filename = source.filename;
    m_browse = source.browse;
    m_bank = source.bank;
    m_package = source.package;
    const ImportAssistants::ProgressControls progress = ImportAssistants::BuildProgressPage(PageWidget(ProgressPage));
    m_wheel = progress.wheel;
    m_status = progress.status;

    BuildFrameFooter(
        QStringLiteral("*It is highly recommended that you read the help manual regarding QIF imports for some very "
                       "important notes."),
        QStringLiteral("Online%20Banking.html"), kRaisedNote);

    m_panel->setCurrentIndex(FilePage);
    SetWindowHeight(kFileHeight);

    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseButton_Action(); });
    m_filename->setFocus();
}

ImportQifWindow::~ImportQifWindow() = default;

void ImportQifWindow::BrowseButton_Action()
{
    ImportAssistants::BrowseForFile(this, MainFileTypes::QIF(), m_filename);
}

// A bank file takes two presses, pages 0, 2, 1; a package file takes one, pages 0, 1. The source
// is checked again on each press, and a failed check leaves the page as it is.
void ImportQifWindow::OkCancelButtonsContainer1_OkAction()
{
    if (m_panel->currentIndex() == ProgressPage)
        return;
    if (!ImportAssistants::CheckSource(this, {m_filename, m_browse, m_bank, m_package, 0},
                                       QStringLiteral("ImportQifWindow.OKButton.Action")))
        return;
    if (m_bank->isChecked() && m_panel->currentIndex() == FilePage) {
        ShowFilterPage(kFilterHeight);
        return;
    }
    RunImport();
}

void ImportQifWindow::RunImport()
{
    ShowProgressPage(kProgressHeight);

    QifImport::Settings settings;
    settings.bank = m_bank->isChecked();
    const QString point = App::GetDecimalPoint();
    // Only a comma selects the comma; any other setting, an empty one included, gives the point.
    settings.fallbackDecimalMark = point == QLatin1String(",") ? QChar(u',') : QChar(u'.');

    // Remains the closing text when no data file is open, when the file is refused, or when an
    // exception comes before the outcome.
    QString status = QStringLiteral("The file was not imported.");
    // Whatever happens below, the assistant ends with a working Close button.
    // An import that stored nothing still refreshes the main window.
    ButtonResult = ButtonResultOk;
    try {
        if (App::MainDatabase) {
            GuiImportQuestions questions(this, SelectImportAccountWindow::Use::Qif);
            // The progress window goes before the notes and the duplicate review.
            const QifImport::Result result = ImportAssistants::RunUnderProgress(this, m_status->text(), settings, [&] {
                return QifImport::ImportQif(QFileInfo(m_filename->text()).absoluteFilePath(), *App::MainDatabase,
                                            questions, settings);
            });
            switch (result.outcome) {
            case QifImport::Result::Outcome::Imported:
                // Assigned before the notes and the review, so a failure in either does not turn a
                // stored import into one reported as not imported.
                status = QStringLiteral("Finished");
                if (!result.notes.isEmpty())
                    Interaction::current().message(this, result.notes.join(u'\n'));
                // The review compares within one account, so it needs a bank file and a real
                // account id; -1 means the result names none.
                if (settings.bank && result.accountId != -1)
                    ImportAssistants::ReviewDuplicates(result.newTransactionIds, result.accountId, this);
                break;
            case QifImport::Result::Outcome::Cancelled:
                status = ImportAssistants::CancelledText();
                break;
            // A refusal is explained in a message, and the closing status keeps its initial text.
            case QifImport::Result::Outcome::Refused:
                ImportAssistants::ShowRefusal(this, result.message, result.errorCode, QifImport::CannotOpenMessage(),
                                              QStringLiteral("ImportQif"));
                break;
            case QifImport::Result::Outcome::DatabaseError:
                status = ImportAssistants::FailedText();
                break;
            }
        }
    } catch (const DatabaseException &) {
        // Shown by the failing step: the duplicate review after a stored import.
    } catch (const std::exception &exception) {
        App::Event_UnhandledException(&exception);
    }
    // Placed after the handlers so that it runs on the normal path and after a caught exception
    // alike.
    ImportAssistants::ShowFinished(m_buttons, {m_wheel, m_status}, status);
}

namespace UIHelpers {

// When bank is false the source buttons are left as the page set them up, so the user still makes
// the choice.
void OpenImportQifWindow(bool bank)
{
    ImportQifWindow window;
    if (bank)
        window.BankRadio()->setChecked(true);
    if (OpenWindow(&window, true, true, nullptr) != ButtonResultOk)
        return;
    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
        main->RefreshWindowContents(true, true);
}

// The result is not looked at and the main window is not refreshed here; that is left to the
// caller.
void OpenImportQifWindowForSetup(QWidget *parent)
{
    ImportQifWindow window;
    window.PackageRadio()->setChecked(true);
    OpenWindow(&window, true, true, parent);
}

} // namespace UIHelpers
