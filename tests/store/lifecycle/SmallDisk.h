/*
 * Mounts a size-limited tmpfs over a fresh test folder for the object's lifetime, so writes there
 * can really run out of space or be refused.
 */
#pragma once

#include "support/TestFolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/mount.h>

// A small memory file system mounted for one test.
class SmallDisk final
{
public:
    explicit SmallDisk(int kib)
        : m_folder(newTestFolder(QStringLiteral("disk"))), m_options(QStringLiteral("size=%1k").arg(kib).toLatin1())
    {
        // Mounting needs privilege; without it the folder stays an ordinary one with no limit, so
        // check mounted() first.
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", 0, m_options.constData()) == 0;
    }
    ~SmallDisk()
    {
        // A lazy detach succeeds even while a file there is still open, where a plain unmount
        // fails as busy.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString filePath(const QString &name) const { return QDir(m_folder).filePath(name); }
    QStringList names() const { return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    bool makeReadOnly()
    {
        // Fails while a file there is open for writing.
        return ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       m_options.constData()) == 0;
    }

private:
    QString m_folder;
    QByteArray m_options;
    bool m_mounted = false;
};
