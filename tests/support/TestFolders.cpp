#include "support/TestFolders.h"

#include <QDir>
#include <QUuid>

QString g_testRoot;

QString testRootFolder()
{
    return g_testRoot;
}

QString newTestFolder(const QString &name)
{
    const QString path = QDir(g_testRoot).filePath(
        name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8));
    QDir().mkpath(path);
    return path;
}
