#pragma once

#include "platform/sql/FileIdentity.h"
#include "platform/sql/FileLock.h"
#include "platform/sql/FileSetAside.h"
#include "store/lifecycle/WizardWindow.h"

#include <QString>

// The old data file the set-up assistant was allowed to overwrite: locked from
// the user's Yes on, and set aside with its journals once the new file takes
// its name. Gone, the set-aside goes back under the name (before the lock is
// let go) unless it was dropped.
struct WizardWindow::KeptFile
{
    sqldb::FileLock lock;
    sqldb::FileSetAside aside;
    QString realPath;
    // The file the user agreed to overwrite, as it was under the lock.
    sqldb::FileIdentity agreed;
};
