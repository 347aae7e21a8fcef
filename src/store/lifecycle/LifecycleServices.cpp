#include "store/lifecycle/LifecycleServices.h"

#include "app/core/App.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/BackupCopies.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/WizardWindow.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include <QApplication>
#include <QWidget>

namespace DataHelpers {

bool CloseDataFile()
{
    if (App::MainDatabase && !CopyRemoteFileBack(App::MainDatabase.get()))
        return false;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != App::MainWindowPointer && window->isVisible())
            window->close();
    }
    if (App::MainDatabase) {
        App::MainDatabase->close();
        App::MainDatabase.reset();
    }
    App::RemoteFile.clear();
    App::CurrentAccountID = -1;
    App::CurrentBudgetId = -1;
    return true;
}

void InstallFileOpeners()
{
    UIHelpers::FileOpenerServices services;
    services.OpenDatabaseFile = &OpenDatabaseFile;
    services.CreateWizardWindow = [] { return new WizardWindow(); };
    services.ResetApp = &CloseDataFile;
    UIHelpers::RegisterFileOpenerServices(services);
}

} // namespace DataHelpers
