#include "app/Application.h"
#include "app/GuiInteraction.h"
#include "app/Startup.h"
#include "currencies/CurrencyUpdateWindow.h"
#include "editors/ItemEditorRegistration.h"
#include "entry/EntryEditors.h"
#include "store/lifecycle/EnterPasswordWindow.h"

#include <QTimer>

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
    // Records open in their editors by kind.
    RecordEditors::RegisterItemEditors();
    TransactionEntry::RegisterEditors();
    _Startup();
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
