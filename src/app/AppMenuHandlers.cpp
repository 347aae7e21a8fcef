// The application's menu commands. Each answers true when it handled the
// command. The commands whose windows and services come with later parts of
// the program answer true and do nothing yet.
#include "app/core/App.h"

#include "app/core/Clock.h"
#include "app/core/Interaction.h"
#include "app/core/MainFileTypes.h"
#include "importexport/assistants/ImportCsvWindow.h"
#include "importexport/assistants/ImportOfxWindow.h"
#include "importexport/assistants/ImportQifWindow.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/ChangePasswordWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/options/OptionsWindow.h"
#include "ui/toolkit/UIHelpersOpeners.h"
#include "ui/toolkit/UIHelpersWindows.h"

#include <QDir>

namespace {

// View > Overview, Tools and Reports, Configuration: through the sidebar, unless
// that page is on show.
bool viewPage(int page)
{
    auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer);
    if (main && App::CurrentPage != page)
        main->SwitchPage(page, -1);
    return true;
}

} // namespace

bool App::_EditFind_Action() { return true; }
bool App::_FileArchiveAccounts_Action() { return true; }
bool App::_FileBackup_Action()
{
    if (!MainDatabase)
        return true;
    const QString suggested = QDir(GetBackupFolder())
                                  .filePath(DataHelpers::AutomatedBackupName(MainDatabase->databaseFile(), Clock::today(), 1));
    const FileType *kind = MainFileTypes::VantrelCoinquillBackup();
    const QString target = Interaction::current().chooseSaveFile(MainWindowPointer, QStringLiteral("Backup File"),
                                                                 suggested, kind ? kind->filter() : QString(),
                                                                 QStringLiteral("Select the Backup Location"));
    if (!target.isEmpty())
        DataHelpers::MakeBackup(MainDatabase.get(), target);
    return true;
}
bool App::_FileCloseWindow_Action() { return true; }
bool App::_FileDirectConnect_Action() { return true; }
bool App::_FileExportQif_Action() { return true; }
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
    UIHelpers::OpenWizardWindow();
    return true;
}
bool App::_FileOpen_Action()
{
    UIHelpers::OpenOpenFileWindow(MainWindowPointer, false);
    return true;
}
bool App::_FilePageSetup_Action() { return true; }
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
    if (auto *main = qobject_cast<MainWindow *>(MainWindowPointer))
        main->_FilePrint_Action();
    return true;
}
bool App::_FilePrintChecks_Action() { return true; }
bool App::_FileRestore_Action()
{
    UIHelpers::OpenRestoreFileWindow(MainWindowPointer);
    return true;
}
bool App::_FileSave_Action() { return true; }
bool App::_HelpAbout_Action() { return true; }
bool App::_HelpFeedback_Action() { return true; }
bool App::_HelpLicenseAgreement_Action() { return true; }
bool App::_HelpSupport_Action() { return true; }
bool App::_HelpUpdate_Action() { return true; }
bool App::_ToolsBalanceForecast_Action() { return true; }
bool App::_ToolsCalculator_Action() { return true; }
bool App::_ToolsNotes_Action() { return true; }
bool App::_ToolsOptions_Action() { return OptionsWindow::RunOptionsCommand(); }
bool App::_ToolsPortfolio_Action() { return true; }
bool App::_ViewOverview_Action() { return viewPage(MainWindow::PageOverview); }
bool App::_ViewToolsAndReports_Action() { return viewPage(MainWindow::PageToolsAndReports); }
bool App::_ToolsOnlineBillPay_Action() { return true; }
bool App::_ViewConfiguration_Action() { return viewPage(MainWindow::PageConfiguration); }
