/*
 * Makes uniquely named folders below the test root and reads whole files back.
 */
#include "support/TestFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>

// Set by main() before the tests run; it needs external linkage for that.
QString g_testRoot;

QString testRootFolder()
{
    return g_testRoot;
}

QString newTestFolder(const QString &name)
{
    // "work" becomes something like "work-1a2b3c4d", so repeated names do not collide.
    const QString path = QDir(g_testRoot).filePath(
        name + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128).left(8));
    QDir().mkpath(path);
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}
