// The application's menu commands. Each answers true when it handled the
// command; the three page switches answer false when their page is on show.
#include "core/App.h"

#include "app/AboutWindow.h"
#include "app/MenuBinding.h"
#include "app/NotesWindow.h"
#include "checks/PrintChecksWindow.h"
#include "core/Clock.h"
#include "core/Interaction.h"
#include "core/MainFileTypes.h"
#include "importexport/assistants/ExportQifWindow.h"
#include "importexport/assistants/ImportCsvWindow.h"
#include "importexport/assistants/ImportOfxWindow.h"
#include "importexport/assistants/ImportQifWindow.h"
#include "investments/PortfolioWindows.h"
#include "platform/calculator/Calculator.h"
#include "platform/sql/FilePaths.h"
#include "prefs/Preferences.h"
#include "reminders/BalanceForecast.h"
#include "reports/printing/ListPrinting.h"
#include "search/FindWindow.h"
#include "store/AppDatabase.h"
#include "store/SaveTarget.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/ChangePasswordWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/options/OptionsWindow.h"
#include "ui/toolkit/ButtonBars.h"
#include "ui/toolkit/HelpButton.h"
#include "ui/toolkit/UIHelpersOpeners.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QThread>
#include <QUrl>

namespace {

// View > Overview, Reports, Configuration: not handled while that page is on show.
bool viewPage(int page)
{
    auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer);
    if (!main || App::CurrentPage == page)
        return false;
    main->SwitchPage(page, -1);
    return true;
}

// The maker's page at path on its web host; says so when the build names no host.
void openWebPage(const QString &path)
{
    const QString host = App::WebHost();
    if (host.isEmpty()) {
        Interaction::current().message(App::MainWindowPointer,
                                       QStringLiteral("The support pages are not configured in this version."));
        return;
    }
    Interaction::current().openUrl(QUrl(host + path));
}

} // namespace

bool App::_EditFind_Action()
{
    FindWindow::OpenFromMenu();
    return true;
}

bool App::_FileBackup_Action()
{
    if (!MainDatabase)
        return true;
    const QString suggested = QDir(GetBackupFolder())
                                  .filePath(DataHelpers::AutomatedBackupName(MainDatabase->databaseFile(), Clock::today(), 1));
    const FileType *kind = MainFileTypes::VantrelCoinquillBackup();
    // Held and identified before the question about a file there: the
    // backup replaces only the file the user was asked about. No to the
    // question brings the chooser back for another name.
    const DataHelpers::AgreedTarget agreed = DataHelpers::ChooseSaveTarget(
        MainWindowPointer,
        {QStringLiteral("Backup File"), suggested, kind ? kind->filter() : QString(),
         QStringLiteral("Select the Backup Location")},
        [](const QString &chosen) -> DataHelpers::AgreedTarget {
            // A backup always ends in ".cqb", as a data file in ".cqd": the
            // restore's dialog shows no other. The open data file chosen by
            // its own name is said to be that, not backed up beside it.
            const QString named = DataHelpers::WithBackupExtension(chosen);
            if (DataHelpers::BackupTargetRefused(MainDatabase.get(), chosen)
                || (named != chosen && DataHelpers::BackupTargetRefused(MainDatabase.get(), named)))
                return {};
            if (const QString why = AppDatabase::NameTooLongToWriteWhole(
                    sqldb::realFilePath(named), false, QStringLiteral("Choose a name at least %1 shorter."));
                !why.isEmpty()) {
                Interaction::current().message(
                    MainWindowPointer,
                    QStringLiteral("A backup cannot be named \u201C%1\u201D.").arg(QFileInfo(named).fileName()), why);
                return {};
            }
            return DataHelpers::AgreeToSaveTarget(MainWindowPointer, named, QStringLiteral("Backup File"));
        });
    if (!agreed.agreed())
        return true;
    const QString &target = agreed.path;
    if (DataHelpers::MakeBackup(MainDatabase.get(), target, agreed.agreement))
        Interaction::current().message(MainWindowPointer, QStringLiteral("The backup is complete."),
                                       QStringLiteral("It has been saved as \u201C%1\u201D.")
                                           .arg(QDir::toNativeSeparators(target)));
    return true;
}

bool App::_FileCloseWindow_Action()
{
    // The main window's close is the quit path; any other window closes as by its close box.
    if (QWidget *front = MenuBinding::FrontWindow())
        front->close();
    return true;
}

bool App::_FileExportQif_Action()
{
    return UIHelpers::FileExportQifAction();
}

bool App::_FileImportCsv_Action()
{
    UIHelpers::OpenImportCsvWindow(false);
    return true;
}

bool App::_FileImportOfx_Action()
{
    UIHelpers::OpenImportOfxWindow();
    return true;
}

bool App::_FileImportQif_Action()
{
    UIHelpers::OpenImportQifWindow(false);
    return true;
}

bool App::_FileNew_Action()
{
    if (MainDatabase) {
        const int answer = Interaction::current().ask(
            MainWindowPointer,
            QStringLiteral("You have selected to create a new data file. Are you sure?\n\n"
                           "You should only create a new data file if you want to separate different sets of "
                           "accounts. If you want to add a new account to your existing data file instead, you "
                           "can do that from the 'Accounts' section.\n\n"
                           "Do you want to continue creating a new data file?"),
            QString(), {QStringLiteral("&Yes"), QStringLiteral("&No")}, 0, 1);
        if (answer != 0)
            return true;
    }
    UIHelpers::OpenWizardWindow();
    return true;
}

bool App::_FileOpen_Action()
{
    UIHelpers::OpenOpenFileWindow(MainWindowPointer, false);
    return true;
}

bool App::_FilePageSetup_Action()
{
    QPrinter printer;
    if (!Preferences::PrinterSettings.isEmpty())
        PrintThemedListBox::ApplySetupText(printer, Preferences::PrinterSettings);
    if (Interaction::current().choosePageSetup(&printer, nullptr))
        Preferences::PrinterSettings = PrintThemedListBox::SetupText(printer);
    return true;
}

bool App::_FilePassword_Action()
{
    if (!MainDatabase)
        return true;
    ChangePasswordWindow window;
    UIHelpers::OpenWindow(&window, true, false, nullptr);
    return true;
}

bool App::_FilePrint_Action()
{
    // The windows that print bind Print themselves (the forecast and the
    // reconciliation); the find window prints with its "&Print" button.
    if (auto *find = qobject_cast<FindWindow *>(MenuBinding::FrontWindow()))
        find->OkCancelButtonsContainer1()->CancelButton()->click();
    return true;
}

bool App::_FilePrintChecks_Action()
{
    return Checks::FilePrintChecksAction();
}

bool App::_FileRestore_Action()
{
    UIHelpers::OpenRestoreFileWindow(MainWindowPointer);
    return true;
}

bool App::_FileSave_Action()
{
    // Every change is written when it is made; only a remote file's working
    // copy has to go back to where it came from.
    UIHelpers::ShowWaitCursor(true);
    if (MainDatabase)
        DataHelpers::CopyRemoteFileBack(MainDatabase.get());
    QThread::msleep(500);
    UIHelpers::ShowWaitCursor(false);
    return true;
}

bool App::_HelpAbout_Action()
{
    UIHelpers::OpenWindow(new AboutWindow, false, true, nullptr);
    return true;
}

bool App::_HelpFeedback_Action()
{
    openWebPage(QStringLiteral("/feedback/"));
    return true;
}

bool App::_HelpLicenseAgreement_Action()
{
    // The agreement is a page of the help book, which ships inside the program.
    ShowHelpTopic(QStringLiteral("License%20Agreement.html"));
    return true;
}

bool App::_HelpSupport_Action()
{
    openWebPage(QStringLiteral("/support/"));
    return true;
}

bool App::_ToolsBalanceForecast_Action()
{
    if (BalanceForecastWindow2 *window = BalanceForecast::Open()) {
        // File > Print prints the forecast while it is in front.
        MenuBinding::AddWindowHandler(window, QStringLiteral("FilePrint"), [window] {
            window->PrintButton_Action();
            return true;
        });
    }
    return true;
}

bool App::_ToolsCalculator_Action()
{
    // A desktop without a calculator: nothing happens and nothing is said.
    Calculator::Launch();
    return true;
}

bool App::_ToolsNotes_Action()
{
    if (MainDatabase)
        UIHelpers::OpenWindow(new NotesWindow, false, true, nullptr);
    return true;
}

bool App::_ToolsOptions_Action() { return OptionsWindow::RunOptionsCommand(); }

bool App::_ToolsPortfolio_Action()
{
    UIHelpers::OpenPortfolio();
    return true;
}

bool App::_ViewOverview_Action() { return viewPage(MainWindow::PageOverview); }
bool App::_ViewToolsAndReports_Action() { return viewPage(MainWindow::PageToolsAndReports); }
bool App::_ViewConfiguration_Action() { return viewPage(MainWindow::PageConfiguration); }
