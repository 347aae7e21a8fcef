#include "ui/mainwindow/MainWindowOpen.h"

#include "store/AppDatabase.h"
#include "store/DatabaseException.h"
#include "store/lifecycle/DataFileOpening.h"

namespace MainWindowOpen {

std::shared_ptr<AppDatabase> OpenDatabaseFile(QWidget *parent, const QString &path, bool remote)
{
    try {
        return DataHelpers::OpenDatabaseFile(parent, path, remote);
    } catch (const DatabaseException &) {
        return nullptr; // shown by the wrapper; the file stays closed
    }
}

namespace {

LoadedFileStep &loadedFileStep()
{
    static LoadedFileStep registered;
    return registered;
}

} // namespace

void RegisterLoadedFileStep(LoadedFileStep step)
{
    loadedFileStep() = std::move(step);
}

void RunLoadedFileStep(AppDatabase &db)
{
    if (!loadedFileStep())
        return;
    try {
        loadedFileStep()(db);
    } catch (const DatabaseException &) {
        // Shown by the wrapper; what was not handled stays due for next time.
    }
}

} // namespace MainWindowOpen
