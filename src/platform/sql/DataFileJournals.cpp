/*
 * Lists the suffixes of the journals beside a database file and deletes the files so named,
 * syncing the folder only if one was found.
 */
#include "platform/sql/DataFileJournals.h"

#include "platform/sql/FileSync.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

const QStringList &journalSuffixes()
{
    static const QStringList suffixes = {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

void removeStrayJournals(const QString &realPath)
{
    bool removed = false;
    for (const QString &suffix : journalSuffixes()) {
        const QByteArray journal = QFile::encodeName(realPath + suffix);
        struct stat status {};
        // lstat does not follow links, so a link whose target is gone is found too.
        if (::lstat(journal.constData(), &status) == 0) {
            ::unlink(journal.constData());
            removed = true;
        }
    }
    if (removed)
        syncFolderOf(realPath);
}

} // namespace sqldb
