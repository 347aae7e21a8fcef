#include "app/Application.h"
#include "app/GuiInteraction.h"
#include "app/MenuBinding.h"
#include "app/Startup.h"
#include "core/App.h"
#include "app/update/UpdateCheck.h"
#include "budgets/BudgetRegistration.h"
#include "currencies/CurrencyUpdateWindow.h"
#include "editors/ImportFilterList.h"
#include "editors/ItemEditorRegistration.h"
#include "editors/PayeeInfoWindow.h"
#include "entry/EntryEditors.h"
#include "importexport/assistants/ImportFilterPage.h"
#include "importexport/assistants/ImportQifWindow.h"
#include "investments/InvestmentRegistration.h"
#include "online/billpay/BillPayRegistration.h"
#include "online/billpay/OnlineBillPayWindow.h"
#include "online/directconnect/DirectConnectWindow.h"
#include "online/directconnect/OfxSetupWindow.h"
#include "reminders/BalanceForecast.h"
#include "reminders/ReminderRegistration.h"
#include "reminders/ReminderWindow.h"
#include "store/lifecycle/EnterPasswordWindow.h"
#include "store/lifecycle/ArchiveWindow.h"
#include "store/lifecycle/LifecycleServices.h"
#include "store/lifecycle/SaveAs.h"
#include "store/lifecycle/WizardWindow.h"
#include "ui/mainwindow/MainWindow.h"
#include "ui/mainwindow/RegisterPage.h"
#include "ui/toolkit/Pictures.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include <QIcon>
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

} // namespace

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationName(QStringLiteral("Coinquill"));
    QApplication::setWindowIcon(QIcon(Pictures::Icon_48()));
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
    // The register's Import popup and Portfolio button run the menus' commands.
    MainWindow::SetMenuCommandRunner(&MenuBinding::Run);
    _Startup();
    MenuBinding::AddAppHandler(QStringLiteral("ToolsOnlineBillPay"), [] {
        OnlineBillPayWindow::OpenFromMenu();
        return true;
    });
    // The reminder editor's "Configure Online Bill Pay..." chooses the payee online.
    ReminderWindow::SetBillPayDialog(&BillPay::ChooseReminderPayee);
    // Direct Connect: the account editor's set-up button and File > Direct Connect.
    DirectConnectUi::RegisterSetupWindow();
    MenuBinding::AddAppHandler(QStringLiteral("FileDirectConnect"), [] {
        UIHelpers::OpenDirectConnectWindow();
        return true;
    });
    App::ConnectFiDb(false);
    MenuBinding::AddAppHandler(QStringLiteral("HelpUpdate"), [] {
        UpdateCheck::CheckUpdate(true, false, App::MainWindowPointer);
        return true;
    });
    MainWindow::SetUpdateCheckOnQuit([](QWidget *window) { UpdateCheck::CheckUpdate(false, true, window); });
    MenuBinding::AddAppHandler(QStringLiteral("FileArchiveAccounts"), [] {
        return ArchiveWindow::OpenFromMenu(App::MainWindowPointer, [] {
            if (auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer))
                main->RefreshWindowContents(false, true);
        });
    });
    // The window keeps its page and selection; only the title names the copy.
    MenuBinding::AddAppHandler(QStringLiteral("FileSaveAs"), [] {
        auto *main = qobject_cast<MainWindow *>(App::MainWindowPointer);
        if (DataHelpers::SaveDataFileAs(App::MainWindowPointer) && main)
            main->UpdateWindowTitle(QString());
        return true;
    });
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
