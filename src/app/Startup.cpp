/*
 * Prepares the program in a fixed sequence and later raises its first document events. The steps
 * of _Startup run before the event loop, and main posts RunLaunchEvents to run inside it. The
 * handlers bound here are called without a window, unlike those bound for a particular one.
 */
#include "app/Startup.h"

#include "app/MainMenuBar.h"
#include "app/MenuBinding.h"
#include "core/App.h"
#include "core/MainFileTypes.h"

void _InitFileTypes()
{
    MainFileTypes::_Initialize();
}

void _NewAppInstance()
{
    MainMenuBar::Instance();
    MenuBinding::SetAppEnableHandler(&App::Event_EnableMenuItems);
}

void _ApplicationAddMenuHandlers()
{
    // Each row pairs an item's name with a plain function, so a new application command needs one
    // row here. The loop hands MenuBinding its own name string and handler, and the table can end
    // with this call.
    const struct
    {
        const char *item;
        MenuBinding::Handler handler;
    } bindings[] = {
        {"EditFind", &App::_EditFind_Action},
        {"FileBackup", &App::_FileBackup_Action},
        {"FileCloseWindow", &App::_FileCloseWindow_Action},
        {"FileExportQif", &App::_FileExportQif_Action},
        {"FileImportCsv", &App::_FileImportCsv_Action},
        {"FileImportOfx", &App::_FileImportOfx_Action},
        {"FileImportQif", &App::_FileImportQif_Action},
        {"FileNew", &App::_FileNew_Action},
        {"FileOpen", &App::_FileOpen_Action},
        {"FilePageSetup", &App::_FilePageSetup_Action},
        {"FilePassword", &App::_FilePassword_Action},
        {"FilePrint", &App::_FilePrint_Action},
        {"FilePrintChecks", &App::_FilePrintChecks_Action},
        {"FileRestore", &App::_FileRestore_Action},
        {"FileSave", &App::_FileSave_Action},
        {"HelpAbout", &App::_HelpAbout_Action},
        {"HelpFeedback", &App::_HelpFeedback_Action},
        {"HelpLicenseAgreement", &App::_HelpLicenseAgreement_Action},
        {"HelpSupport", &App::_HelpSupport_Action},
        {"ToolsBalanceForecast", &App::_ToolsBalanceForecast_Action},
        {"ToolsCalculator", &App::_ToolsCalculator_Action},
        {"ToolsNotes", &App::_ToolsNotes_Action},
        {"ToolsOptions", &App::_ToolsOptions_Action},
        {"ToolsPortfolio", &App::_ToolsPortfolio_Action},
        {"ViewOverview", &App::_ViewOverview_Action},
        {"ViewToolsAndReports", &App::_ViewToolsAndReports_Action},
        {"ViewConfiguration", &App::_ViewConfiguration_Action},
    };
    for (const auto &binding : bindings)
        MenuBinding::AddAppHandler(QString::fromLatin1(binding.item), binding.handler);
}

void _Startup()
{
    _InitFileTypes();
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
}

// Event_Open runs first in both cases. Two documents give two Event_OpenDocument calls in their
// given order and no Event_NewDocument.
void RunLaunchEvents(const QStringList &documents)
{
    App::Event_Open();
    if (documents.isEmpty()) {
        App::Event_NewDocument();
        return;
    }
    for (const QString &document : documents)
        App::Event_OpenDocument(document);
}

QDateTime BuildDate()
{
    // Built without a time zone, so it means 13:25:52 local time wherever the program runs.
    return QDateTime(QDate(2015, 3, 20), QTime(13, 25, 52));
}
