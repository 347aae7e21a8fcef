#include "store/lifecycle/LifecycleServices.h"

#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/WizardWindow.h"
#include "ui/toolkit/UIHelpersOpeners.h"

namespace DataHelpers {

void InstallFileOpeners()
{
    UIHelpers::FileOpenerServices services;
    services.OpenDatabaseFile = &OpenDatabaseFile;
    services.CreateWizardWindow = [] { return new WizardWindow(); };
    UIHelpers::RegisterFileOpenerServices(services);
}

} // namespace DataHelpers
