#include "platform/sql/StaleJournal.h"

#include "platform/sql/FilePaths.h"
#include "platform/sql/FileSync.h"
#include "platform/sql/SqlDatabase.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

bool removeStaleJournal(Database &db)
{
    const QString journal = realFilePath(db.databaseFile()) + QStringLiteral("-journal");
    const QByteArray journalName = QFile::encodeName(journal);
    struct stat status {};
    if (::lstat(journalName.constData(), &status) != 0 || db.inTransaction() || !db.holdsFileLock())
        return false;
    // The engine has read the file, so a hot journal has been played back
    // and is gone; what is left is no change to put back. With the engine's
    // own write lock taken nobody else, of any program, is writing the file
    // with it as a live journal.
    if (!db.execute(QStringLiteral("BEGIN IMMEDIATE"))) {
        db.clearError();
        return false;
    }
    const bool removed = ::unlink(journalName.constData()) == 0;
    db.execute(QStringLiteral("ROLLBACK"));
    db.clearError();
    if (removed)
        syncFolderOf(journal);
    return removed;
}

} // namespace sqldb
