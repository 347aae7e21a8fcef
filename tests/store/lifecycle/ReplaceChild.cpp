// Puts a new file under a data file's name the way the program does, to be
// killed at a chosen system call by the replacement trials:
//   replace_child restore <data folder> <backup>   (answers Yes)
//   replace_child wizard <data folder> <name>      (overwrite answered Yes)
//   replace_child writeback <remote file> <working folder>
// Prints "done" and ends when the replacement is complete.
#include "core/App.h"
#include "prefs/Preferences.h"
#include "store/AppDatabase.h"
#include "store/lifecycle/DataFileOpening.h"
#include "store/lifecycle/RemoteFile.h"
#include "store/lifecycle/WizardWindow.h"

#include "support/ScriptedInteraction.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString first = QString::fromLocal8Bit(argv[2]);
    const QString second = QString::fromLocal8Bit(argv[3]);
    ScopedScriptedInteraction user;
    for (int i = 0; i < 4; ++i)
        user->answers.enqueue(0);
    bool done = false;
    if (mode == QLatin1String("restore")) {
        Preferences::DataFolderPath = first;
        auto db = DataHelpers::OpenDatabaseFile(nullptr, second, false);
        done = db != nullptr;
        if (db)
            db->close();
    } else if (mode == QLatin1String("wizard")) {
        Preferences::DataFolderPath = first;
        WizardWindow::SetPageTurnPauses(0, 0);
        WizardWindow wizard;
        wizard.EnsureOpen();
        wizard.FilenameField()->setText(second);
        wizard.NextButton()->click();
        done = App::MainDatabase != nullptr && wizard.CurrentPage() == 1;
    } else if (mode == QLatin1String("writeback")) {
        const QString local = QDir(second).filePath(QFileInfo(first).fileName());
        int code = 0;
        QString reason;
        if (DataHelpers::CopyRemoteFileIn(first, local, &code, &reason) != DataHelpers::RemoteCopyIn::Copied)
            return 3;
        {
            auto db = AppDatabase::LoadDatabase(local, nullptr, false);
            if (!db)
                return 4;
            db->SqlExecuteFailsafe(QStringLiteral("INSERT INTO Payees (Name) VALUES ('Written back')"), true);
            db->close();
        }
        done = DataHelpers::WriteRemoteFileBack(local, first, &code, &reason) == DataHelpers::RemoteWriteBack::Written;
    }
    if (!done)
        return 1;
    std::puts("done");
    std::fflush(stdout);
    // Nothing more: a window closed on the way out would take its file along.
    std::_Exit(0);
}
