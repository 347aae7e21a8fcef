// The application's menu commands. Each answers true when it handled the
// command. The commands whose windows and services come with later parts of
// the program answer true and do nothing yet.
#include "app/core/App.h"
#include "ui/mainwindow/MainWindow.h"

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
bool App::_FileBackup_Action() { return true; }
bool App::_FileCloseWindow_Action() { return true; }
bool App::_FileDirectConnect_Action() { return true; }
bool App::_FileExportQif_Action() { return true; }
bool App::_FileImportCsv_Action() { return true; }
bool App::_FileImportOfx_Action() { return true; }
bool App::_FileImportQif_Action() { return true; }
bool App::_FileNew_Action() { return true; }
bool App::_FileOpen_Action() { return true; }
bool App::_FilePageSetup_Action() { return true; }
bool App::_FilePassword_Action() { return true; }
bool App::_FilePrint_Action() { return true; }
bool App::_FilePrintChecks_Action() { return true; }
bool App::_FileRestore_Action() { return true; }
bool App::_FileSave_Action() { return true; }
bool App::_HelpAbout_Action() { return true; }
bool App::_HelpFeedback_Action() { return true; }
bool App::_HelpLicenseAgreement_Action() { return true; }
bool App::_HelpSupport_Action() { return true; }
bool App::_HelpUpdate_Action() { return true; }
bool App::_ToolsBalanceForecast_Action() { return true; }
bool App::_ToolsCalculator_Action() { return true; }
bool App::_ToolsNotes_Action() { return true; }
bool App::_ToolsOptions_Action() { return true; }
bool App::_ToolsPortfolio_Action() { return true; }
bool App::_ViewOverview_Action() { return viewPage(MainWindow::PageOverview); }
bool App::_ViewToolsAndReports_Action() { return viewPage(MainWindow::PageToolsAndReports); }
bool App::_ToolsOnlineBillPay_Action() { return true; }
bool App::_ViewConfiguration_Action() { return viewPage(MainWindow::PageConfiguration); }
