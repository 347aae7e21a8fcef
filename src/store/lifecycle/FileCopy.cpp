#include "store/lifecycle/FileCopy.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace DataHelpers {

int CopyFileWhole(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return in.error() ? in.error() : QFileDevice::OpenError;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return out.error() ? out.error() : QFileDevice::OpenError;
    static constexpr qint64 kChunk = 1 << 16;
    QByteArray buffer(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 read = in.read(buffer.data(), kChunk);
        if (read < 0) {
            out.cancelWriting();
            return in.error() ? in.error() : QFileDevice::ReadError;
        }
        if (read == 0)
            break;
        if (out.write(buffer.constData(), read) != read) {
            const int code = out.error();
            out.cancelWriting();
            return code ? code : QFileDevice::WriteError;
        }
    }
    if (!out.commit())
        return out.error() ? out.error() : QFileDevice::WriteError;
    return 0;
}

bool IsSameFile(const QString &a, const QString &b)
{
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

} // namespace DataHelpers
