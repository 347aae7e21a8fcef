// Closing the data file: the application object's reset, which needs the
// main window and so lives with it.
#include "app/core/App.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Backup.h"
#include "ui/mainwindow/MainWindow.h"

#include <QApplication>
#include <QWidget>

bool App::ResetApp()
{
    if (MainDatabase && !DataHelpers::CopyRemoteFileBack(MainDatabase.get()))
        return false;
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != MainWindowPointer && window->isVisible())
            window->close();
    }
    if (MainDatabase) {
        MainDatabase->close();
        MainDatabase.reset();
    }
    RemoteFile.clear();
    CurrentAccountID = -1;
    CurrentBudgetId = -1;
    if (auto *main = qobject_cast<MainWindow *>(MainWindowPointer))
        main->SwitchPage(-1, -1);
    return true;
}
