/*
 * Connects the opening of data files to the user interface. InstallFileOpeners registers the
 * opening functions and a wizard factory with UIHelpers, then gives OpeningHooks a factory for the
 * progress window shown during long work.
 */
#include "store/lifecycle/LifecycleServices.h"

#include "store/OpeningHooks.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/WizardWindow.h"
#include "ui/toolkit/ProgressWindow.h"
#include "ui/toolkit/UIHelpersOpeners.h"

#include <memory>

namespace DataHelpers {

namespace {

// The opening's long work under the program's progress window.
class ProgressWatch final : public OpeningHooks::BusyWatch
{
public:
    ProgressWatch(const QString &label, QWidget *parent) : m_window(label, parent) { m_window.SetTotal(0); }
    // Only reports that a cancel was requested; stopping the work is left to whoever polls.
    bool Poll() override { return m_window.CancelRequested(); }

private:
    ProgressWindow m_window;
};

} // namespace

void InstallFileOpeners()
{
    UIHelpers::FileOpenerServices services;
    services.OpenDatabaseFile = &OpenDatabaseFile;
    services.RefuseBeforeClosing = &RefuseRestoreBeforeClosing;
    services.CreateWizardWindow = [] { return new WizardWindow(); };
    UIHelpers::RegisterFileOpenerServices(services);
    // The progress window is a member of the watch, so it goes when the owner drops the pointer.
    OpeningHooks::SetBusyWindow([](const QString &label, QWidget *parent) -> std::unique_ptr<OpeningHooks::BusyWatch> {
        return std::make_unique<ProgressWatch>(label, parent);
    });
}

} // namespace DataHelpers
