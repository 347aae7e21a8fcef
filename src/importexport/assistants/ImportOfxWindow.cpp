/*
 * Runs the import of an OFX or QFX file as an assistant whose Continue button moves from the file
 * to the rules and then to the import itself. RunImport lends the engine a questions object for
 * choosing accounts and a context that collects new ids and skipped records and reports progress.
 * The engine's outcome picks the closing status, and the accounts that received transactions get
 * their duplicate review and stored balances. OpenImportOfxWindow shows the window and refreshes
 * the main window once an import has run.
 */
#include "importexport/assistants/ImportOfxWindow.h"

#include "core/App.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "importexport/assistants/ImportAssistantParts.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "importexport/assistants/SelectImportAccountWindow.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersFormat.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

namespace {

// Each page has its own window height, so a full run goes from 280 to 380 for the rules and down
// to 200 for the progress.
constexpr int kFileHeight = 280;
constexpr int kFilterHeight = 380;
constexpr int kProgressHeight = 200;

// Both account questions end here. An empty result means the chooser was closed without OK, which
// keeps a refusal to choose apart from any account id.
std::optional<int> chooseAccount(SelectImportAccountWindow::Use use, const QString &statement = QString())
{
    SelectImportAccountWindow window(use);
    if (!statement.isEmpty())
        window.SetStatement(statement);
    window.Initialize();
    if (UIHelpers::OpenWindow(&window, true, false, nullptr) != ButtonResultOk)
        return std::nullopt;
    return window.AccountID;
}

} // namespace

std::optional<int> GuiOfxQuestions::ChooseOfxAccount(const OfxImport::StatementSummary &statement)
{
    // A file may hold several statements that match no account: each
    // question says which one it is about, in the user's dates and amounts.
    OfxImport::StatementFormats formats;
    formats.date = [](const QDate &date) { return UIHelpers::SafeShortDate(date); };
    formats.amount = [](Money amount) { return UIHelpers::FormatAmount(amount, false, 2); };
    return chooseAccount(SelectImportAccountWindow::Use::Ofx, OfxImport::DescribeStatement(statement, formats));
}

std::optional<int> GuiOfxQuestions::ChooseInvestmentTransferAccount()
{
    return chooseAccount(SelectImportAccountWindow::Use::OfxInvestmentTransfer);
}

// The order of the page names must match enum Page, because PageWidget and setCurrentIndex address
// pages by those numbers. Continue visits them as 0, 2, 1.
ImportOfxWindow::ImportOfxWindow(QWidget *parent)
    : ImportAssistantWindow(parent, QStringLiteral("OFX/QFX Import Assistant"),
                            {QStringLiteral("FilePage"), QStringLiteral("ProgressPage"), QStringLiteral("FilterPage")})
{
    BuildFilePage(PageWidget(FilePage));
    const ImportAssistants::ProgressControls progress = ImportAssistants::BuildProgressPage(PageWidget(ProgressPage));
    m_wheel = progress.wheel;
    m_status = progress.status;

    BuildFrameFooter(
        QStringLiteral("*It is highly recommended that you read the help manual regarding OFX/QFX imports for some "
                       "very important notes."),
        QStringLiteral("Online%20Banking.html"), kTallNote);

    m_panel->setCurrentIndex(FilePage);
    SetWindowHeight(kFileHeight);

    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseButton_Action(); });
    m_filename->setFocus();
}

ImportOfxWindow::~ImportOfxWindow() = default;

void ImportOfxWindow::BuildFilePage(QWidget *page)
{
    ImportAssistants::MakePlainLabel(
        QStringLiteral("Label1"),
        QStringLiteral("Welcome to the OFX/QFX Import Assistant, which will aide you in importing data contained in "
                       "OFX and QFX files from your bank."),
        page, {0, 0, 404, 52}, true);
    ImportAssistants::MakePlainLabel(QStringLiteral("FilenameText"), QStringLiteral("Select the file to import:"), page,
                                     {0, 62, 404, 20});
    m_filename = new QLineEdit(page);
    m_filename->setObjectName(QStringLiteral("FilenameField"));
    m_filename->setGeometry(0, 86, 310, 24);
    m_browse = new QPushButton(QStringLiteral("Select..."), page);
    m_browse->setObjectName(QStringLiteral("BrowseButton"));
    // In a dialog, Enter can press an auto-default button; turning that off keeps Enter in the
    // file name from opening the file chooser.
    m_browse->setAutoDefault(false);
    m_browse->setGeometry(318, 86, 86, 24);
}

void ImportOfxWindow::BrowseButton_Action()
{
    ImportAssistants::BrowseForFile(this, MainFileTypes::OFX(), m_filename);
}

// Each press repeats the checks on the file name, then acts on the current page: the file page
// leads to the rules, and the rules page starts the import.
void ImportOfxWindow::OkCancelButtonsContainer1_OkAction()
{
    // The import is started from the other pages, so a Continue arriving here must not start a
    // second one.
    if (m_panel->currentIndex() == ProgressPage)
        return;
    if (m_filename->text().trimmed().isEmpty()) {
        Interaction::current().message(this, QStringLiteral("Please specify the file you want to import."));
        m_filename->setFocus();
        return;
    }
    // Only a full path is accepted: a bare name such as bank.ofx is relative and stops here.
    // Whether the file exists is not tested at this point.
    if (QFileInfo(m_filename->text()).isRelative()) {
        App::ShowError(QStringLiteral("Error getting folderitem"), 0, QStringLiteral("ImportOfxWindow.OKButton.Action"));
        return;
    }
    if (m_panel->currentIndex() == FilePage) {
        // RunImport reads this field again later, so the path is frozen once it has passed the
        // checks.
        m_filename->setReadOnly(true);
        ShowFilterPage(kFilterHeight);
        return;
    }
    RunImport();
}

void ImportOfxWindow::RunImport()
{
    ShowProgressPage(kProgressHeight);

    // This text stands when no data file is open, when the engine refuses the file, or when an
    // exception arrives before the outcome is known.
    QString status = QStringLiteral("The file was not imported.");
    // Whatever happens below, the assistant ends with a working Close button.
    try {
        if (App::MainDatabase) {
            AppDatabase &db = *App::MainDatabase;
            GuiOfxQuestions questions;
            QList<int> ids;
            OfxImport::WalkContext context;
            // The engine appends to ids through this pointer, so ids has to live as long as the
            // context is in use.
            context.newTransactionIds = &ids;
            // The progress window goes before the duplicate review.
            const OfxImport::FileResult result = [&] {
                ProgressWindow progress(m_status->text(), this);
                context.proceed = [&progress](int done, int total) {
                    progress.SetTotal(total);
                    progress.SetValue(done);
                    // Returning false is how a press of Cancel reaches the engine; true lets it
                    // carry on.
                    return !progress.CancelRequested();
                };
                OfxImport::FileResult imported = OfxImport::ImportOfx(m_filename->text(), db, questions, context);
                // The callback refers to the progress window, which is destroyed when this lambda
                // returns, while the context lives on for the skipped records below.
                context.proceed = nullptr;
                return imported;
            }();
            switch (result.outcome) {
            case OfxImport::FileResult::Outcome::Imported:
                // Set before the messages and reviews, so an exception from one of them still
                // leaves the status saying that the import finished.
                status = ImportOfxWindow::FinishedText(result.stored);
                if (!context.skipped.isEmpty())
                    Interaction::current().message(
                        this,
                        QStringLiteral("%1 investment record(s) were not imported because they move no cash and buy "
                                       "or sell nothing (share splits, journal entries, transfers of securities):")
                            .arg(context.skipped.size()),
                        context.skipped.join(u'\n'));
                // Each account is reviewed on its own with only its new ids. Its balances are
                // stored after that review, so they reflect whatever the review changed, and they
                // are stored even when the account received nothing new.
                for (const OfxImport::FileResult::Received &received : result.accounts) {
                    if (!received.newIds.isEmpty())
                        ImportAssistants::ReviewDuplicates(received.newIds, received.accountId, this);
                    MainWindow::StoreAccountBalances(db, {received.accountId});
                }
                break;
            case OfxImport::FileResult::Outcome::Cancelled:
                status = ImportAssistants::CancelledText();
                break;
            case OfxImport::FileResult::Outcome::Refused:
                break;
            case OfxImport::FileResult::Outcome::Failed:
                status = ImportAssistants::FailedText();
                break;
            }
        }
    } catch (const DatabaseException &) {
        // Shown by the failing step: the review after a committed import.
    } catch (const std::exception &exception) {
        App::Event_UnhandledException(&exception);
    }
    // Set for every outcome, including cancelled and failed, because OpenImportOfxWindow refreshes
    // the main window only on OK.
    ButtonResult = ButtonResultOk;
    m_buttons->CancelButton()->setEnabled(true);
    m_buttons->CancelButton()->setFocus();
    m_wheel->hide();
    m_status->setText(status);
    // Moves the text into the place of the hidden wheel; only the horizontal position changes.
    m_status->move(m_wheel->x(), m_status->y());
}

// Zero gets its own wording, since a file whose transactions are all already present is still a
// finished import.
QString ImportOfxWindow::FinishedText(int stored)
{
    return stored == 0 ? QStringLiteral("Finished. Nothing new was imported.")
                       : QStringLiteral("Finished. ") + ImportAssistants::StoredText(stored);
}

namespace UIHelpers {

void OpenImportOfxWindow()
{
    ImportOfxWindow window;
    if (OpenWindow(&window, true, true, nullptr) != ButtonResultOk)
        return;
    // The cast gives null when there is no main window, and the refresh is then skipped.
    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
        main->RefreshWindowContents(true, true);
}

} // namespace UIHelpers
