#include "app/Application.h"
#include "app/GuiInteraction.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "app/core/App.h"
#include "budgets/BudgetRegistration.h"
#include "checks/PrintChecksWindow.h"
#include "currencies/CurrencyUpdateWindow.h"
#include "editors/ImportFilterList.h"
#include "editors/ItemEditorRegistration.h"
#include "editors/PayeeInfoWindow.h"
#include "entry/EntryEditors.h"
#include "importexport/assistants/ExportQifWindow.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "importexport/assistants/ImportQifWindow.h"
#include "investments/InvestmentRegistration.h"
#include "investments/PortfolioWindows.h"
#include "reminders/BalanceForecast.h"
#include "reminders/ReminderRegistration.h"
#include "store/lifecycle/EnterPasswordWindow.h"
#include "store/lifecycle/LifecycleServices.h"
#include "store/lifecycle/WizardWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include <QTimer>

namespace {

// The file openers close files through the application object and hand new
// ones to the main window.
void installMainWindowOpeners()
{
    UIHelpers::FileOpenerServices services;
    services.ResetApp = &App::ResetApp;
    services.InitiateLoadedFile = [] {
        if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
            main->InitiateLoadedFile();
    };
    services.SwitchPage = [](int page, int accountId) {
        if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
            main->SwitchPage(page, accountId);
    };
    UIHelpers::RegisterFileOpenerServices(services);
}

// Tools > Balance Forecast; File > Print prints the forecast while it is in front.
bool toolsBalanceForecast()
{
    if (BalanceForecastWindow2 *window = BalanceForecast::Open()) {
        MenuBinding::AddWindowHandler(window, QStringLiteral("FilePrint"), [window] {
            window->PrintButton_Action();
            return true;
        });
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Coinquill"));
    // No display name: the platform would append it to every window title,
    // and the titles (the main window's is the data file's name) are exact.

    GuiInteraction interaction;
    Interaction::install(&interaction);
    // Opening a file asks for its password and shows the currency notice
    // through these windows.
    EnterPasswordWindow::InstallAsPasswordPrompt();
    CurrencyUpdateWindow::InstallAsCurrencyNotice();
    DataHelpers::InstallFileOpeners();
    installMainWindowOpeners();

    // Records open in their editors by kind.
    RecordEditors::RegisterItemEditors();
    TransactionEntry::RegisterEditors();
    Reminders::RegisterReminders();
    Budgets::RegisterBudgetEditor();
    RegisterPage::SetPayeeInfoOpener(&UIHelpers::OpenPayeeInfoWindow);
    // The import assistants' filter pages show the rule list with its Add, Edit and Delete.
    ImportFilterPage::RegisterFilterListFactory([](QWidget *parent) -> QWidget * {
        auto *list = new ImportFilterList(parent);
        list->Populate();
        return list;
    });
    Investments::RegisterInvestments();
    WizardWindow::SetQifImportOpener(&UIHelpers::OpenImportQifWindowForSetup);
    _Startup();
    MenuBinding::AddAppHandler(QStringLiteral("ToolsBalanceForecast"), &toolsBalanceForecast);
    MenuBinding::AddAppHandler(QStringLiteral("FilePrintChecks"), &Checks::FilePrintChecksAction);
    MenuBinding::AddAppHandler(QStringLiteral("ToolsPortfolio"), [] {
        UIHelpers::OpenPortfolio();
        return true;
    });
    MenuBinding::AddAppHandler(QStringLiteral("FileExportQif"), &UIHelpers::FileExportQifAction);
    // Documents named on the command line; options start with "-".
    QStringList documents;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        if (!argument.startsWith(QLatin1Char('-')))
            documents << argument;
    }
    // The launch events run inside the event loop, where an exception that
    // escapes them reaches the unhandled-exception handler.
    QTimer::singleShot(0, &application, [documents] { RunLaunchEvents(documents); });

    const int result = QApplication::exec();
    Interaction::install(nullptr);
    return result;
}
