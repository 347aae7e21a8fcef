#include "importexport/assistants/ImportQifWindow.h"

#include "app/core/App.h"
#include "app/core/Interaction.h"
#include "app/core/MainFileTypes.h"
#include "importexport/assistants/DuplicateTransactionsWindow.h"
#include "importexport/assistants/GuiImportQuestions.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "importexport/engines/QifImport.h"
#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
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

constexpr int kWidth = 444;
constexpr int kFileHeight = 320;
constexpr int kProgressHeight = 200;
constexpr int kFilterHeight = 380;

QLabel *label(const QString &name, const QString &text, QWidget *parent, const QRect &geometry, bool wrap = false)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setWordWrap(wrap);
    return l;
}

} // namespace

ImportQifWindow::ImportQifWindow(QWidget *parent)
    : ButtonResultWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_panel(new QStackedWidget(this))
{
    setWindowTitle(QStringLiteral("QIF Import Assistant"));
    m_panel->setObjectName(QStringLiteral("MainPanel"));
    const QStringList pageNames{QStringLiteral("FilePage"), QStringLiteral("ProgressPage"),
                                QStringLiteral("FilterPage")};
    QList<QWidget *> pages;
    for (const QString &name : pageNames) {
        auto *page = new QWidget(m_panel);
        page->setObjectName(name);
        m_panel->addWidget(page);
        pages << page;
    }
    BuildFilePage(pages[FilePage]);
    BuildProgressPage(pages[ProgressPage]);
    BuildFilterPage(pages[FilterPage]);

    m_separator = new QFrame(this);
    m_separator->setObjectName(QStringLiteral("Separator1"));
    m_separator->setFrameShape(QFrame::HLine);
    m_note = new QLabel(QStringLiteral("*It is highly recommended that you read the help manual regarding QIF imports "
                                       "for some very important notes."),
                        this);
    m_note->setObjectName(QStringLiteral("Label3"));
    m_note->setWordWrap(true);
    m_help = new HelpButton(this);
    m_help->setObjectName(QStringLiteral("HelpButton"));
    m_help->setToolTip(QStringLiteral("Help"));
    m_help->setHelpTopic(QStringLiteral("Online%20Banking.html"));
    m_buttons = new OkCancelButtonsContainer(this);
    m_buttons->setObjectName(QStringLiteral("OkCancelButtonsContainer1"));
    m_buttons->OkButton()->setText(QStringLiteral("&Continue"));
    m_buttons->OkButton()->setDefault(true);
    m_buttons->CancelButton()->setAutoDefault(false);

    m_panel->setCurrentIndex(FilePage);
    SetWindowHeight(kFileHeight);

    connect(m_browse, &QPushButton::clicked, this, [this] { BrowseButton_Action(); });
    connect(m_buttons, &OkCancelButtonsContainer::OkAction, this, [this] { OkCancelButtonsContainer1_OkAction(); });
    connect(m_buttons, &OkCancelButtonsContainer::CancelAction, this,
            [this] { OkCancelButtonsContainer1_CancelAction(); });
    m_filename->setFocus();
}

ImportQifWindow::~ImportQifWindow() = default;

void ImportQifWindow::BuildFilePage(QWidget *page)
{
    label(QStringLiteral("Label1"),
          QStringLiteral("Welcome to the QIF Import Assistant, which will aide you in importing data contained in QIF "
                         "files from your bank or another financial package."),
          page, {0, 0, 404, 60}, true);
    label(QStringLiteral("FilenameText"), QStringLiteral("Select the file to import:"), page, {0, 66, 404, 20});
    m_filename = new QLineEdit(page);
    m_filename->setObjectName(QStringLiteral("FilenameField"));
    m_filename->setGeometry(0, 90, 310, 24);
    m_browse = new QPushButton(QStringLiteral("Select..."), page);
    m_browse->setObjectName(QStringLiteral("BrowseButton"));
    m_browse->setAutoDefault(false);
    m_browse->setGeometry(318, 90, 86, 24);
    m_bank = new QRadioButton(QStringLiteral("This file is from my bank"), page);
    m_bank->setObjectName(QStringLiteral("BankRadio"));
    m_bank->setGeometry(0, 124, 404, 22);
    m_package = new QRadioButton(QStringLiteral("This file is from another financial package"), page);
    m_package->setObjectName(QStringLiteral("PackageRadio"));
    m_package->setGeometry(0, 148, 404, 22);
}

void ImportQifWindow::BuildFilterPage(QWidget *page)
{
    m_filterPage = page;
    label(QStringLiteral("Label2"),
          QStringLiteral("Here you can optionally specify filters to automatically set categories and payees for your "
                         "imported data."),
          page, {0, 0, 404, 36}, true);
}

void ImportQifWindow::BuildProgressPage(QWidget *page)
{
    m_wheel = new QProgressBar(page);
    m_wheel->setObjectName(QStringLiteral("ProgressWheel1"));
    m_wheel->setRange(0, 0);
    m_wheel->setTextVisible(false);
    m_wheel->setGeometry(0, 10, 60, 16);
    m_status = label(QStringLiteral("StatusText"), QStringLiteral("Importing data, please wait..."), page,
                     {68, 6, 336, 44}, true);
    m_status->setTextFormat(Qt::PlainText);
}

void ImportQifWindow::SetWindowHeight(int height)
{
    setFixedSize(kWidth, height);
    m_panel->setGeometry(20, 14, 404, height - 140);
    m_separator->setGeometry(20, height - 122, 404, 4);
    m_note->setGeometry(20, height - 114, 404, 36);
    m_help->setGeometry(20, height - 44, 22, 22);
    m_buttons->setGeometry(424 - 221, height - 50, 221, 32);
    if (m_filterList)
        m_filterList->setGeometry(0, 42, 404, m_panel->height() - 42);
}

void ImportQifWindow::BrowseButton_Action()
{
    const FileType *qif = MainFileTypes::QIF();
    const QString chosen = Interaction::current().chooseOpenFile(this, QStringLiteral("Open File"), QDir::homePath(),
                                                                 qif ? qif->filter() : QString());
    if (!chosen.isEmpty())
        m_filename->setText(QFileInfo(chosen).absoluteFilePath());
}

void ImportQifWindow::OkCancelButtonsContainer1_CancelAction()
{
    close();
}

void ImportQifWindow::OkCancelButtonsContainer1_OkAction()
{
    if (m_panel->currentIndex() == ProgressPage)
        return;
    if (m_filename->text().trimmed().isEmpty()) {
        Interaction::current().message(this, QStringLiteral("Please specify the file you want to import."));
        m_filename->setFocus();
        return;
    }
    if (!m_bank->isChecked() && !m_package->isChecked()) {
        Interaction::current().message(
            this, QStringLiteral("Please specify whether this file is from your bank or another financial package."));
        return;
    }
    if (QFileInfo(m_filename->text()).fileName().isEmpty()) {
        App::ShowError(QStringLiteral("Error getting folderitem"), 0, QStringLiteral("ImportQifWindow.OKButton.Action"));
        return;
    }
    if (m_bank->isChecked() && m_panel->currentIndex() == FilePage) {
        delete m_filterList;
        m_filterList = ImportFilterPage::CreateFilterList(m_filterPage);
        m_panel->setCurrentIndex(FilterPage);
        SetWindowHeight(kFilterHeight);
        m_filterList->show();
        m_filterList->setFocus();
        return;
    }
    RunImport();
}

void ImportQifWindow::RunImport()
{
    m_buttons->OkButton()->setEnabled(false);
    m_buttons->CancelButton()->setText(QStringLiteral("Close"));
    m_buttons->CancelButton()->setEnabled(false);
    m_panel->setCurrentIndex(ProgressPage);
    SetWindowHeight(kProgressHeight);
    repaint();

    QifImport::Settings settings;
    settings.bank = m_bank->isChecked();
    const QString point = App::GetDecimalPoint();
    settings.fallbackDecimalMark = point == QLatin1String(",") ? QChar(u',') : QChar(u'.');

    QString status = QStringLiteral("The file was not imported.");
    // Whatever happens below, the assistant ends with a working Close button.
    // An import that stored nothing still refreshes the main window.
    ButtonResult = ButtonResultOk;
    try {
        if (App::MainDatabase) {
            GuiImportQuestions questions(this, SelectImportAccountWindow::Use::Qif);
            const QifImport::Result result =
                QifImport::ImportQif(QFileInfo(m_filename->text()).absoluteFilePath(), *App::MainDatabase, questions,
                                     settings);
            switch (result.outcome) {
            case QifImport::Result::Outcome::Imported:
                status = QStringLiteral("Finished");
                if (!result.notes.isEmpty())
                    Interaction::current().message(this, result.notes.join(u'\n'));
                if (settings.bank && result.accountId != -1)
                    ImportAssistants::ReviewDuplicates(result.newTransactionIds, result.accountId, this);
                break;
            case QifImport::Result::Outcome::Cancelled:
                status = QStringLiteral("The import was cancelled. Nothing was imported.");
                break;
            case QifImport::Result::Outcome::Refused:
                if (result.message == QifImport::CannotOpenMessage())
                    App::ShowError(result.message, result.errorCode, QStringLiteral("ImportQif"));
                else
                    Interaction::current().message(this, result.message);
                break;
            case QifImport::Result::Outcome::DatabaseError:
                status = QStringLiteral("The import failed. Nothing was imported.");
                break;
            }
        }
    } catch (const DatabaseException &) {
        // Shown by the failing step: the duplicate review after a stored import.
    } catch (const std::exception &exception) {
        App::Event_UnhandledException(&exception);
    }
    m_buttons->CancelButton()->setEnabled(true);
    m_buttons->CancelButton()->setFocus();
    m_wheel->hide();
    m_status->setText(status);
    m_status->move(m_wheel->x(), m_status->y());
}

namespace UIHelpers {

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

void OpenImportQifWindowForSetup()
{
    auto *window = new ImportQifWindow; // OpenWindow owns a modeless window
    window->PackageRadio()->setChecked(true);
    OpenWindow(window, false, true, nullptr);
}

} // namespace UIHelpers
