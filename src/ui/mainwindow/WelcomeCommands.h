#pragma once

#include <QUrl>

class QWidget;

// What the welcome page's commands need of the main window.
class WelcomeHost
{
public:
    virtual ~WelcomeHost();

    // The window that prompts and messages belong to.
    virtual QWidget *Window() = 0;
    // Shows the data file just made App::MainDatabase: records the due
    // automatic reminders, builds the sidebar and shows the overview.
    virtual void InitiateLoadedFile() = 0;
};

// The welcome page's own commands. The set-up, open and restore buttons hand
// over to the file openers of the lifecycle windows.
namespace WelcomeCommands {

// Opens a fresh copy of the demo file with its sample months moved to the
// previous and the current month, and shows it. Nothing is closed first and
// nothing is asked; when the demo cannot be found, opened or moved the user
// has been told and the welcome page stays with no file open.
void DemoButton_Action(WelcomeHost &host);

// The getting-started tutorials on the maker's web host.
QUrl TutorialsUrl();
void UserGuideButton_Action(WelcomeHost &host);

} // namespace WelcomeCommands
