#include "store/lifecycle/FileCopy.h"

#include "platform/sql/FileReplace.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace DataHelpers {

QString CopyToTemporaryBeside(const QString &source, const QString &target, int *code)
{
    const auto failed = [code](int value) {
        if (code)
            *code = value;
        return QString();
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed(in.error() ? in.error() : QFileDevice::OpenError);
    // The program's own temporary name beside the real target, so a crash
    // leaves a file the next backup or opening knows to remove.
    QString error;
    const QString temporary = sqldb::createTemporaryBeside(target, &error);
    if (temporary.isEmpty())
        return failed(QFileDevice::OpenError);
    QFile out(temporary);
    if (!out.open(QIODevice::WriteOnly)) {
        QFile::remove(temporary);
        return failed(out.error() ? out.error() : QFileDevice::OpenError);
    }
    static constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), kChunk);
        if (read < 0) {
            out.close();
            QFile::remove(temporary);
            return failed(in.error() ? in.error() : QFileDevice::ReadError);
        }
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read) {
            const int writeCode = out.error();
            out.close();
            QFile::remove(temporary);
            return failed(writeCode ? writeCode : QFileDevice::WriteError);
        }
    }
    if (!out.flush()) {
        out.close();
        QFile::remove(temporary);
        return failed(QFileDevice::WriteError);
    }
    out.close();
    return temporary;
}

int CopyFileWhole(const QString &source, const QString &target)
{
    int code = 0;
    const QString temporary = CopyToTemporaryBeside(source, target, &code);
    if (temporary.isEmpty())
        return code;
    QString error;
    if (!sqldb::replaceWithTemporary(temporary, target, &error, FileMode(source)))
        return QFileDevice::RenameError;
    return 0;
}

int FileMode(const QString &path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return int(status.st_mode & 07777);
}

bool IsSameFile(const QString &a, const QString &b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

} // namespace DataHelpers
