#include "store/lifecycle/FileCopy.h"

#include "platform/sql/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace DataHelpers {

int CopyFileWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.error() ? in.error() : QFileDevice::OpenError;
    // The program's own temporary name beside the real target, so a crash
    // leaves a file the next backup or opening knows to remove.
    QString error;
    const QString temporary = sqldb::createTemporaryBeside(target, &error);
    if (temporary.isEmpty())
        return QFileDevice::OpenError;
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly)) {
        QFile::remove(temporary);
        return out.error() ? out.error() : QFileDevice::OpenError;
    }
    static constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), kChunk);
        if (read < 0) {
            out.close();
            QFile::remove(temporary);
            return in.error() ? in.error() : QFileDevice::ReadError;
        }
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read) {
            const int code = out.error();
            out.close();
            QFile::remove(temporary);
            return code ? code : QFileDevice::WriteError;
        }
    }
    if (!out.flush()) {
        out.close();
        QFile::remove(temporary);
        return QFileDevice::WriteError;
    }
    out.close();
    // A new target gets the mode files are made with, not the temporary
    // file's owner-only one.
    if (!QFileInfo::exists(sqldb::realFilePath(target))) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(QFile::encodeName(temporary).constData(), 0666 & ~mask);
    }
    if (!sqldb::replaceWithTemporary(temporary, target, &error))
        return QFileDevice::RenameError;
    return 0;
}

bool IsSameFile(const QString &a, const QString &b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

} // namespace DataHelpers
