// Closing the data file, the part of the application object's reset that
// needs no main window.
#include "ui/mainwindow/MainWindowReset.h"

#include "core/App.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/Backup.h"
#include "store/lifecycle/RemoteFile.h"

#include <QApplication>
#include <QWidget>

namespace {

void closeOtherWindows()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window != App::MainWindowPointer && window->isVisible())
            window->close();
    }
}

// What other windows hold unwritten (notes being typed) goes into the data
// file before the file is copied back anywhere: written as those windows
// close, after the write-back, it would reach only a working copy that is
// then removed. False when a window could not write (it has said why).
bool writeOtherWindowsWork()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window == App::MainWindowPointer || !window->isVisible()
            || window->metaObject()->indexOfMethod("WriteBackWork()") < 0)
            continue;
        bool written = true;
        QMetaObject::invokeMethod(window, "WriteBackWork", Qt::DirectConnection, Q_RETURN_ARG(bool, written));
        if (!written)
            return false;
    }
    return true;
}

} // namespace

bool MainWindowReset::CloseDataFile()
{
    if (App::MainDatabase && !App::RemoteFile.isEmpty() && !writeOtherWindowsWork())
        return false;
    if (App::MainDatabase && !DataHelpers::CopyRemoteFileBack(App::MainDatabase.get()))
        return false;
    closeOtherWindows();
    ForgetDataFile();
    return true;
}

bool MainWindowReset::CloseLeavingWorkingCopy(QWidget *parent)
{
    if (!App::MainDatabase || App::RemoteFile.isEmpty() || !DataHelpers::RemoteWriteBackFailed())
        return false;
    if (!DataHelpers::AskToLeaveWorkingCopy(App::RemoteFile, App::MainDatabase->databaseFile(), parent))
        return false;
    closeOtherWindows();
    DataHelpers::LeaveWorkingCopy();
    ForgetDataFile();
    return true;
}

void MainWindowReset::ForgetDataFile()
{
    if (App::MainDatabase) {
        App::MainDatabase->close();
        App::MainDatabase.reset();
    }
    // The working copy is closed: the remote file is free for others again.
    DataHelpers::ReleaseRemoteFile();
    App::RemoteFile.clear();
    App::CurrentAccountID = -1;
    App::CurrentBudgetId = -1;
}
