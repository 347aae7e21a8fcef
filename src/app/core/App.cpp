/*
 * Supplies the process-wide services of App: error display, version and locale texts, the data
 * folder and the web host. Errors go through whichever Interaction is current, so this code needs
 * no window classes.
 */
#include "app/core/App.h"

#include "app/core/ErrorReport.h"
#include "app/core/Interaction.h"

#include <QDir>
#include <QLocale>
#include <QStandardPaths>
#include <QSysInfo>

namespace {
QString g_webHost = QStringLiteral("https://www.vantrel.example");
}

void App::ShowError(const QString &message, int code, const QString &location)
{
    Interaction::ErrorInfo info;
    info.message = message;
    info.code = code;
    info.location = location;
    info.errorText = ErrorReport::errorText(message, code);
    info.report = ErrorReport::build(message, code, location, GetVersion(), GetOSVersion());
    Interaction &ui = Interaction::current();
    // The wait cursor comes off before the modal window, or it would stay on while the user reads
    // the error.
    ui.setWaitCursor(false);
    ui.beep();
    ui.showError(info);
}

QString App::GetVersion()
{
    return QStringLiteral(CQ_VERSION_TEXT);
}

QString App::GetOSVersion()
{
    return QStringLiteral("%1 (Linux %2)").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
}

QString App::GetDecimalPoint()
{
    return QLocale().decimalPoint();
}

QString App::GetThousandsSeparator()
{
    return QLocale().groupSeparator();
}

QString App::GetAppDataFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = QDir(base).filePath(QStringLiteral("Vantrel/Coinquill"));
    QDir().mkpath(folder);
    return folder;
}

QString App::WebHost()
{
    return g_webHost;
}

void App::SetWebHost(const QString &host)
{
    g_webHost = host;
}

// Dropping MainDatabase releases only this reference; a window holding its own keeps the database
// object alive. The host set through SetWebHost is kept.
void App::ResetState()
{
    MainDatabase.reset();
    MainWindowPointer = nullptr;
    CurrentAccountID = -1;
    CurrentPage = 0;
    BaseDecimalPlaces = 2;
    LastAddedTransactionID = -1;
    LastFile.clear();
    RemoteFile.clear();
}
