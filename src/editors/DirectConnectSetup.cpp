/*
 * Holds one process-wide set-up function, which Register replaces and Run calls; while it is
 * empty, Run shows a message and returns no settings.
 */
#include "editors/DirectConnectSetup.h"

#include "core/Interaction.h"

#include <QCoreApplication>

namespace DirectConnectSetup {

namespace {
Runner &registered()
{
    // Constructed on first use, so Register also works during static initialisation.
    static Runner runner;
    return runner;
}
} // namespace

void Register(Runner runner)
{
    registered() = std::move(runner);
}

std::optional<DirectConnectSettings> Run(QWidget *editor, int accountType, const DirectConnectSettings &current)
{
    if (!registered()) {
        Interaction::current().message(editor, NotAvailableMessage());
        return std::nullopt;
    }
    return registered()(editor, accountType, current);
}

QString NotAvailableMessage()
{
    return QCoreApplication::translate("DirectConnectSetup", "Online banking is not set up yet.");
}

} // namespace DirectConnectSetup
