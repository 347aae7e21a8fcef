#pragma once

#include <QDateTime>
#include <QStringList>

// The program's start, in order: file kinds, the application object with its
// menu bar, and the menu handler bindings. The launch events (Event_Open, then
// one document event) run once the event loop is going.
void _Startup();
void _InitFileTypes();
void _NewAppInstance();
void _ApplicationAddMenuHandlers();

// Raises Event_Open and then Event_OpenDocument for each document the program
// was started with, or Event_NewDocument when there is none.
void RunLaunchEvents(const QStringList &documents);

class MainWindow;
// Binds the main window's own menu commands and its enabling rules to the
// menu bar (done when the window is made).
void BindMainWindowMenus(MainWindow *window);

// The moment this program's line of builds is dated by: 20 March 2015,
// 13:25:52. Each call answers a fresh value the caller may change.
QDateTime BuildDate();
