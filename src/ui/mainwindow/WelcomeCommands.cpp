/*
 * Carries out the welcome page's demo and user guide commands. The demo goes from the bundled
 * resource through DemoFile into App::MainDatabase, and the host then shows it; the guide only
 * builds a URL and hands it to Interaction.
 */
#include "ui/mainwindow/WelcomeCommands.h"

#include "DemoData.h"
#include "core/App.h"
#include "core/Interaction.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DemoFile.h"

#include <QUrlQuery>

WelcomeHost::~WelcomeHost() = default;

namespace WelcomeCommands {

void DemoButton_Action(WelcomeHost &host)
{
    QWidget *window = host.Window();
    std::shared_ptr<AppDatabase> db = DemoFile::OpenDemo(
        DemoData::ResourcePath(),
        [window](const QString &path) { return AppDatabase::LoadDatabase(path, window, false); });
    // A null result ends the command before the global changes, so App::MainDatabase still holds
    // whatever it held.
    if (!db)
        return;
    // Set before the host is called, because InitiateLoadedFile shows the file that
    // App::MainDatabase holds.
    App::MainDatabase = db;
    host.InitiateLoadedFile();
}

QUrl TutorialsUrl()
{
    QUrl url(App::WebHost() + QStringLiteral("/coinquill-tutorials/getting-started-personal-finances.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("os"), QStringLiteral("mac"));
    url.setQuery(query);
    return url;
}

void UserGuideButton_Action(WelcomeHost &)
{
    const QUrl url = TutorialsUrl();
    // An empty web-host setting leaves no page to open.
    if (App::WebHost().isEmpty() || !url.isValid()) {
        Interaction::current().message(nullptr, QStringLiteral("The web host is not configured."));
        return;
    }
    Interaction::current().openUrl(url);
}

} // namespace WelcomeCommands
