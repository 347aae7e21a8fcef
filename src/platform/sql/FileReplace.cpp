#include "platform/sql/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

const QString kTemporaryMark = QStringLiteral(".cqtmp-");
// The old content of a file being written over in place, kept until the new
// content is complete; its presence means the writing did not finish.
const QString kUndoMark = QStringLiteral(".cqundo");

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool syncFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes from's bytes over to's, in place, and flushes them.
bool copyContentOver(const QByteArray &from, const QByteArray &to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t read = ::read(in, buffer, sizeof buffer);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0) {
            ok = read == 0;
            break;
        }
        ssize_t written = 0;
        while (written < read) {
            const ssize_t n = ::write(out, buffer + written, std::size_t(read - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                ok = false;
                break;
            }
            written += n;
        }
        if (!ok)
            break;
    }
    ok = ::fsync(out) == 0 && ok;
    ::close(out);
    ::close(in);
    return ok;
}

QString undoPathOf(const QString &realPath)
{
    const QFileInfo real(realPath);
    return real.absoluteDir().filePath(QStringLiteral(".%1%2").arg(real.fileName(), kUndoMark));
}

void syncFolderOf(const QString &realPath)
{
    syncFile(QFile::encodeName(QFileInfo(realPath).absolutePath()));
}

// Puts the undo copy's old content back over the file and drops the copy.
// False (the copy kept for the next try) when the file cannot be written.
bool restoreFromUndo(const QString &realPath)
{
    const QString undo = undoPathOf(realPath);
    const QByteArray undoName = QFile::encodeName(undo);
    if (!copyContentOver(undoName, QFile::encodeName(realPath)))
        return false;
    ::unlink(undoName.constData());
    syncFolderOf(realPath);
    return true;
}

// Writes from over the file at realPath in place, so its other hard links
// see the new content too. The old content is first kept complete under the
// undo name, so a crash in the middle leaves something to restore: the next
// clean-up of the file's leftovers puts it back.
bool writeOverInPlace(const QByteArray &from, const QString &realPath, QString *error)
{
    const QByteArray to = QFile::encodeName(realPath);
    const QString undo = undoPathOf(realPath);
    const QByteArray undoName = QFile::encodeName(undo);
    // Owner-only while written; it is renamed to the undo name only once whole.
    const QString keeping = createTemporaryBeside(realPath, error);
    if (keeping.isEmpty())
        return false;
    const QByteArray keepingName = QFile::encodeName(keeping);
    if (!copyContentOver(to, keepingName) || std::rename(keepingName.constData(), undoName.constData()) != 0) {
        if (error)
            *error = systemError();
        ::unlink(keepingName.constData());
        return false;
    }
    syncFolderOf(realPath);
    if (!copyContentOver(from, to)) {
        if (error)
            *error = systemError();
        restoreFromUndo(realPath);
        return false;
    }
    ::unlink(undoName.constData());
    syncFolderOf(realPath);
    return true;
}

} // namespace

QString realFilePath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A dangling link: follow it as far as it goes, so a new file is made
    // where the link points.
    QFileInfo at = info;
    for (int depth = 0; depth < 40 && at.isSymLink(); ++depth)
        at.setFile(at.symLinkTarget());
    return at.absoluteFilePath();
}

QString createTemporaryBeside(const QString &target, QString *error)
{
    const QFileInfo real(realFilePath(target));
    QTemporaryFile file(real.absoluteDir().filePath(QStringLiteral(".%1%2XXXXXX").arg(real.fileName(), kTemporaryMark)));
    file.setAutoRemove(false);
    if (!file.open()) {
        if (error)
            *error = file.errorString();
        return {};
    }
    return file.fileName();
}

bool replaceWithTemporary(const QString &temporary, const QString &target, QString *error, int sourceMode)
{
    const QByteArray from = QFile::encodeName(temporary);
    const QString realPath = realFilePath(target);
    const QByteArray to = QFile::encodeName(realPath);
    const auto fail = [&](const QString &message) {
        if (error)
            *error = message;
        ::unlink(from.constData());
        return false;
    };
    struct stat old {};
    const bool exists = ::stat(to.constData(), &old) == 0;
    if (!syncFile(from))
        return fail(systemError());
    if (exists && old.st_nlink > 1) {
        // A rename would leave the other names with the old content.
        QString message;
        if (!writeOverInPlace(from, realPath, &message))
            return fail(message);
        ::unlink(from.constData());
        if (sourceMode >= 0)
            ::chmod(to.constData(), old.st_mode & 07777 & mode_t(sourceMode));
        return true;
    }
    if (std::rename(from.constData(), to.constData()) != 0)
        return fail(systemError());
    // The temporary file stayed owner-only while it had its own name (it may
    // hold clear text the target's readers were never given); the target's
    // mode comes only now.
    mode_t mode = exists ? old.st_mode & 07777 : 0600;
    if (sourceMode >= 0)
        mode = exists ? mode & mode_t(sourceMode) : mode_t(sourceMode);
    ::chmod(to.constData(), mode);
    syncFolderOf(realPath);
    return true;
}

int removeTemporaryLeftovers(const QString &target)
{
    const QString realPath = realFilePath(target);
    const QFileInfo real(realPath);
    // A file written over in place that kept its old content aside got only
    // part of the new one: the old content goes back first.
    if (QFileInfo::exists(undoPathOf(realPath)))
        restoreFromUndo(realPath);
    return removeTemporaryLeftoversIn(real.absolutePath(), QRegularExpression::escape(real.fileName()));
}

int removeTemporaryLeftoversIn(const QString &folder, const QString &namePattern)
{
    const QRegularExpression ours(QStringLiteral("^\\.(?:%1)%2[A-Za-z0-9]{6}(-journal|-wal|-shm)?$")
                                      .arg(namePattern, QRegularExpression::escape(kTemporaryMark)));
    const QDir dir(folder);
    int removed = 0;
    const QStringList names = dir.entryList({QStringLiteral(".*%1*").arg(kTemporaryMark)},
                                            QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString &name : names) {
        if (ours.match(name).hasMatch() && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

bool cannotBeDatabase(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Every page size of the engine is a multiple of 512; an empty file is a
    // new database to the engine, and refused later for lacking our tables.
    if (size % 512 != 0)
        return true;
    if (size == 0)
        return false;
    const QByteArray head = file.read(512);
    // Signatures of at least four bytes: a salt of an encrypted file matches
    // one of them by chance too rarely to matter.
    static const char *const signatures[] = {
        "PK\x03\x04", "%PDF-", "\x89PNG\r\n\x1A\n", "GIF87a", "GIF89a", "\xFF\xD8\xFF\xE0", "\xFF\xD8\xFF\xE1",
        "\xFF\xD8\xFF\xDB", "\x7F" "ELF", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", "Rar!\x1A\x07", "7z\xBC\xAF\x27\x1C",
        "%!PS-", "OFXHEADER", "<?xml", "BZh91AY&SY",
    };
    for (const char *signature : signatures) {
        if (head.startsWith(QByteArray(signature)))
            return true;
    }
    // Text (CSV, QIF, OFX, a note): a whole first page of printable
    // characters, which the random bytes of an encrypted page never are.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16)))
        return false;
    for (const char c : head) {
        const auto byte = static_cast<unsigned char>(c);
        const bool printable = byte == '\t' || byte == '\n' || byte == '\r' || (byte >= 0x20 && byte != 0x7F);
        if (!printable)
            return false;
    }
    return true;
}

} // namespace sqldb
