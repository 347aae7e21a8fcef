#include "importexport/assistants/ImportOfxWindow.h"

#include "app/core/App.h"
#include "app/core/Interaction.h"
#include "app/core/MainFileTypes.h"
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

constexpr int kWidth = 444;
constexpr int kFileHeight = 280;
constexpr int kFilterHeight = 380;
constexpr int kProgressHeight = 200;

QLabel *label(const QString &name, const QString &text, QWidget *parent, const QRect &geometry, bool wrap = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    return l;
}

std::optional<int> chooseAccount(SelectImportAccountWindow::Use use)
{
    SelectImportAccountWindow window(use);
    window.Initialize();
    if (UIHelpers::OpenWindow(&window, true, false, nullptr) != ButtonResultOk)
        return std::nullopt;
    return window.AccountID;
}

} // namespace

std::optional<int> GuiOfxQuestions::ChooseOfxAccount()
{
    return chooseAccount(SelectImportAccountWindow::Use::Ofx);
}

std::optional<int> GuiOfxQuestions::ChooseInvestmentTransferAccount()
{
    return chooseAccount(SelectImportAccountWindow::Use::OfxInvestmentTransfer);
}

ImportOfxWindow::ImportOfxWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_panel(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("OFX/QFX Import Assistant"));
    m_panel->setObjectName(QStringLiteral("MainPanel"));
    QList<QWidget *> pages;
    for (const char *name : {"FilePage", "ProgressPage", "FilterPage"}) {
        auto *page = new QWidget(m_panel);
        page->setObjectName(QString::fromLatin1(name));
        m_panel->addWidget(page);
        pages << page;
    }
    BuildFilePage(pages[FilePage]);
    BuildProgressPage(pages[ProgressPage]);
    m_filterPage = pages[FilterPage];
    ImportAssistants::BuildFilterNote(m_filterPage);

    m_footer = ImportAssistants::BuildFooter(
        this,
        QStringLiteral("*It is highly recommended that you read the help manual regarding OFX/QFX imports for some "
                       "very important notes."),
        QStringLiteral("Online%20Banking.html"));
    m_buttons = m_footer.buttons;

    m_panel->setCurrentIndex(FilePage);
    SetWindowHeight(kFileHeight);

    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseButton_Action(); });
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this, [this] { close(); });
    m_filename->setFocus();
}

ImportOfxWindow::~ImportOfxWindow() = default;

void ImportOfxWindow::BuildFilePage(QWidget *page)
{
    label(QStringLiteral("Label1"),
          QStringLiteral("Welcome to the OFX/QFX Import Assistant, which will aide you in importing data contained in "
                         "OFX and QFX files from your bank."),
          page, {0, 0, 404, 52}, true);
    label(QStringLiteral("FilenameText"), QStringLiteral("Select the file to import:"), page, {0, 62, 404, 20});
    m_filename = new QLineEdit(page);
    m_filename->setObjectName(QStringLiteral("FilenameField"));
    m_filename->setGeometry(0, 86, 310, 24);
    m_browse = new QPushButton(QStringLiteral("Select..."), page);
    m_browse->setObjectName(QStringLiteral("BrowseButton"));
    m_browse->setAutoDefault(false);
    m_browse->setGeometry(318, 86, 86, 24);
}

void ImportOfxWindow::BuildProgressPage(QWidget *page)
{
    m_wheel = new QProgressBar(page);
    m_wheel->setObjectName(QStringLiteral("ProgressWheel1"));
    m_wheel->setRange(0, 0);
    m_wheel->setTextVisible(false);
    m_wheel->setGeometry(0, 10, 60, 16);
    m_status = label(QStringLiteral("StatusText"), QStringLiteral("Importing data, please wait..."), page,
                     {68, 6, 336, 44}, true);
}

void ImportOfxWindow::SetWindowHeight(int height)
{
    setFixedSize(kWidth, height);
    m_panel->setGeometry(20, 14, 404, height - 140);
    m_footer.separator->setGeometry(20, height - 114, 404, 4);
    m_footer.note->setGeometry(20, height - 104, 404, 40);
    m_footer.help->setGeometry(20, height - 44, 22, 22);
    m_buttons->setGeometry(424 - 221, height - 50, 221, 32);
    if (m_filterList)
        m_filterList->setGeometry(0, 42, 404, m_panel->height() - 42);
}

void ImportOfxWindow::BrowseButton_Action()
{
    const FileType *ofx = MainFileTypes::OFX();
    const QString chosen = Interaction::current().chooseOpenFile(this, QStringLiteral("Open File"), QDir::homePath(),
                                                                 ofx ? ofx->filter() : QString());
    if (!chosen.isEmpty())
        m_filename->setText(QFileInfo(chosen).absoluteFilePath());
}

void ImportOfxWindow::OkCancelButtonsContainer1_OkAction()
{
    if (m_panel->currentIndex() == ProgressPage)
        return;
    if (m_filename->text().trimmed().isEmpty()) {
        Interaction::current().message(this, QStringLiteral("Please specify the file you want to import."));
        m_filename->setFocus();
        return;
    }
    if (QFileInfo(m_filename->text()).isRelative()) {
        App::ShowError(QStringLiteral("Error getting folderitem"), 0, QStringLiteral("ImportOfxWindow.OKButton.Action"));
        return;
    }
    if (m_panel->currentIndex() == FilePage) {
        delete m_filterList;
        m_filterList = ImportFilterPage::CreateFilterList(m_filterPage);
        m_filename->setReadOnly(true);
        m_panel->setCurrentIndex(FilterPage);
        SetWindowHeight(kFilterHeight);
        m_filterList->show();
        m_filterList->setFocus();
        return;
    }
    RunImport();
}

void ImportOfxWindow::RunImport()
{
    m_buttons->OkButton()->setEnabled(false);
    m_buttons->CancelButton()->setText(QStringLiteral("Close"));
    m_buttons->CancelButton()->setEnabled(false);
    m_panel->setCurrentIndex(ProgressPage);
    SetWindowHeight(kProgressHeight);
    repaint();

    QString status = QStringLiteral("The file was not imported.");
    // Whatever happens below, the assistant ends with a working Close button.
    try {
        if (App::MainDatabase) {
            AppDatabase &db = *App::MainDatabase;
            GuiOfxQuestions questions;
            QList<int> ids;
            OfxImport::WalkContext context;
            context.newTransactionIds = &ids;
            // The progress window goes before the duplicate review.
            const OfxImport::FileResult result = [&] {
                ProgressWindow progress(m_status->text(), this);
                context.proceed = [&progress](int done, int total) {
                    progress.SetTotal(total);
                    progress.SetValue(done);
                    return !progress.CancelRequested();
                };
                OfxImport::FileResult imported = OfxImport::ImportOfx(m_filename->text(), db, questions, context);
                context.proceed = nullptr;
                return imported;
            }();
            switch (result.outcome) {
            case OfxImport::FileResult::Outcome::Imported:
                status = ImportOfxWindow::FinishedText(result.stored);
                if (!context.skipped.isEmpty())
                    Interaction::current().message(
                        this,
                        QStringLiteral("%1 investment record(s) were not imported because they move no cash and buy "
                                       "or sell nothing (share splits, journal entries, transfers of securities):")
                            .arg(context.skipped.size()),
                        context.skipped.join(u'\n'));
                for (const OfxImport::FileResult::Received &received : result.accounts) {
                    if (!received.newIds.isEmpty())
                        ImportAssistants::ReviewDuplicates(received.newIds, received.accountId, this);
                    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer);
                        main && main->mAccountBalanceDict)
                        main->mAccountBalanceDict->insert(received.accountId,
                                                          db.GetAccountBalance(received.accountId, false));
                }
                break;
            case OfxImport::FileResult::Outcome::Cancelled:
                status = QStringLiteral("The import was cancelled. Nothing was imported.");
                break;
            case OfxImport::FileResult::Outcome::Refused:
                break;
            case OfxImport::FileResult::Outcome::Failed:
                status = QStringLiteral("The import failed. Nothing was imported.");
                break;
            }
        }
    } catch (const DatabaseException &) {
        // Shown by the failing step: the review after a committed import.
    } catch (const std::exception &exception) {
        App::Event_UnhandledException(&exception);
    }
    ButtonResult = ButtonResultOk;
    m_buttons->CancelButton()->setEnabled(true);
    m_buttons->CancelButton()->setFocus();
    m_wheel->hide();
    m_status->setText(status);
    m_status->move(m_wheel->x(), m_status->y());
}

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
    if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
        main->RefreshWindowContents(true, true);
}

} // namespace UIHelpers
