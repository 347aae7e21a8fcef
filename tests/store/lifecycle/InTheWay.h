#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <unistd.h>

// What may stand in the way of replacing the data file at path: a journal of
// a stopped writer beside it, with a second hard link of the file (so it is
// written over in place, where no journal can follow its old content) or a
// leftover set-aside of a stopped replacement that cannot be removed (a
// folder under its name). False when any of it could not be made.
// The set-aside takes the mark of the writer's kind: ".cqold", or ".cqkept"
// for an old file kept until the work that replaces it is finished.
inline bool givenInTheWay(const QString &path, bool linked, bool stuckSetAside,
                          const QString &mark = QStringLiteral(".cqold"))
{
    const QFileInfo file(path);
    if (linked
        && ::link(QFile::encodeName(path).constData(),
                  QFile::encodeName(file.absoluteDir().filePath(QStringLiteral("Linked ") + file.fileName())).constData())
               != 0)
        return false;
    QFile journal(path + QStringLiteral("-journal"));
    if (!journal.open(QIODevice::WriteOnly) || journal.write(QByteArray(512, 'j')) != 512)
        return false;
    return !stuckSetAside || file.absoluteDir().mkdir(QStringLiteral(".%1%2").arg(file.fileName(), mark));
}

// Removes every file of path's folder and the set-aside folder.
inline void clearTheWay(const QString &path)
{
    QDir folder = QFileInfo(path).absoluteDir();
    for (const char *mark : {".cqold", ".cqkept"})
        folder.rmdir(QStringLiteral(".%1%2").arg(QFileInfo(path).fileName(), QLatin1String(mark)));
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}
