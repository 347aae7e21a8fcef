#include "platform/sql/LeftoverRecord.h"

#include "platform/sql/FileSync.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sqldb {

namespace {

const QString kRecordSuffix = QStringLiteral(".record");

QString recordsFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Vantrel/Coinquill/Leftovers"));
}

// The start time of a process in clock ticks since boot (the 22nd field of
// its stat line); 0 when it is not running or cannot be read.
quint64 processStart(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The command name (field 2) is in parentheses and may hold spaces.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 3 is the first after the name.
    return fields.size() > 19 ? fields.at(19).toULongLong() : 0;
}

QString randomText(int length)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < length; ++i)
        text += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return text;
}

QString encodePath(const QString &path)
{
    return QString::fromLatin1(QFile::encodeName(path).toBase64());
}

QString decodePath(const QJsonValue &value)
{
    return QFile::decodeName(QByteArray::fromBase64(value.toString().toLatin1()));
}

QJsonValue encodeSpot(const std::optional<FileSpot> &spot)
{
    if (!spot)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("device"), QString::number(spot->device)},
                       {QStringLiteral("inode"), QString::number(spot->inode)}};
}

std::optional<FileSpot> decodeSpot(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    bool deviceOk = false;
    bool inodeOk = false;
    FileSpot spot;
    spot.device = object.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    spot.inode = object.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    if (!deviceOk || !inodeOk)
        return std::nullopt;
    return spot;
}

QByteArray encodeRecord(const LeftoverRecord &record)
{
    QJsonObject object{
        {QStringLiteral("kind"), int(record.kind)},
        {QStringLiteral("leftover"), encodePath(record.leftover)},
        {QStringLiteral("made"), encodeSpot(record.made)},
        {QStringLiteral("target"), encodePath(record.target)},
        {QStringLiteral("other"), encodeSpot(record.other)},
        {QStringLiteral("madeFolder"), encodePath(record.madeFolder)},
        {QStringLiteral("mode"), record.mode},
        {QStringLiteral("group"), QString::number(record.group)},
        {QStringLiteral("pid"), QString::number(record.pid)},
        {QStringLiteral("started"), QString::number(record.started)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<LeftoverRecord> decodeRecord(const QByteArray &data)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    LeftoverRecord record;
    const int kind = object.value(QStringLiteral("kind")).toInt(-1);
    if (kind < int(LeftoverKind::Temporary) || kind > int(LeftoverKind::WorkingCopy))
        return std::nullopt;
    record.kind = LeftoverKind(kind);
    record.leftover = decodePath(object.value(QStringLiteral("leftover")));
    record.made = decodeSpot(object.value(QStringLiteral("made")));
    record.target = decodePath(object.value(QStringLiteral("target")));
    record.other = decodeSpot(object.value(QStringLiteral("other")));
    record.madeFolder = decodePath(object.value(QStringLiteral("madeFolder")));
    record.mode = object.value(QStringLiteral("mode")).toInt(-1);
    record.group = object.value(QStringLiteral("group")).toString().toLongLong();
    record.pid = object.value(QStringLiteral("pid")).toString().toLongLong();
    record.started = object.value(QStringLiteral("started")).toString().toULongLong();
    if (!QDir::isAbsolutePath(record.leftover) || record.pid <= 0)
        return std::nullopt;
    return record;
}

// Writes data under the new name in the records folder, flushed with the
// folder. No rename: the replacement trials count a writer's renames, and a
// record cut short is only an unreadable record, which recovery passes over.
bool writeWhole(const QString &name, const QByteArray &data)
{
    const QString folder = recordsFolder();
    // Owner-only: the records name the user's files.
    if (folder.isEmpty() || !QDir().mkpath(QFileInfo(folder).absolutePath())
        || (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)) {
        errno = errno == 0 ? EACCES : errno;
        return false;
    }
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, data.constData(), std::size_t(data.size())) == data.size() && ::fsync(fd) == 0;
    const int cause = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.constData());
        errno = cause;
        return false;
    }
    syncFolderOf(QFile::decodeName(path));
    return true;
}

} // namespace

bool writeLeftoverRecord(LeftoverRecord &record)
{
    record.pid = qint64(::getpid());
    record.started = processStart(record.pid);
    // Named in the order written, so recovery reads an earlier form first.
    record.id = QStringLiteral("%1-%2").arg(QDateTime::currentMSecsSinceEpoch(), 14, 10, QLatin1Char('0'))
                    .arg(randomText(12))
                + kRecordSuffix;
    if (!writeWhole(record.id, encodeRecord(record))) {
        record.id.clear();
        return false;
    }
    return true;
}

bool updateLeftoverRecord(LeftoverRecord &record)
{
    // The new form is whole under a name of its own before the earlier one
    // goes: a kill in between leaves two records of one leftover, the second
    // of which finds it settled.
    if (record.id.isEmpty())
        return false;
    const QString earlier = record.id;
    if (!writeLeftoverRecord(record)) {
        record.id = earlier;
        return false;
    }
    dropLeftoverRecord(earlier);
    return true;
}

void dropLeftoverRecord(const QString &id)
{
    const QString folder = recordsFolder();
    if (id.isEmpty() || folder.isEmpty())
        return;
    ::unlink(QFile::encodeName(QDir(folder).filePath(id)).constData());
    syncFolderOf(QDir(folder).filePath(id));
}

QList<LeftoverRecord> leftoverRecords()
{
    QList<LeftoverRecord> records;
    const QString folder = recordsFolder();
    if (folder.isEmpty())
        return records;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*") + kRecordSuffix}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        std::optional<LeftoverRecord> record = decodeRecord(file.read(1 << 16));
        if (!record)
            continue;
        record->id = name;
        records << *record;
    }
    return records;
}

bool madeByLiveProcess(const LeftoverRecord &record)
{
    if (::kill(pid_t(record.pid), 0) != 0 && errno == ESRCH)
        return false;
    const quint64 started = processStart(record.pid);
    // A process that cannot be looked at is taken for alive: its files stay.
    return started == 0 || record.started == 0 || started == record.started;
}

std::optional<FileSpot> spotOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileSpot{quint64(status.st_dev), quint64(status.st_ino)};
}

QString leftoverNameBeside(const QString &realTarget, const QString &mark)
{
    const QFileInfo real(realTarget);
    return real.absoluteDir().filePath(QStringLiteral(".%1%2%3").arg(real.fileName(), mark, randomText(16)));
}

HeldLeftoverRecord::HeldLeftoverRecord(HeldLeftoverRecord &&other) noexcept
    : m_record(std::exchange(other.m_record, {}))
{
}

HeldLeftoverRecord &HeldLeftoverRecord::operator=(HeldLeftoverRecord &&other) noexcept
{
    if (this != &other) {
        drop();
        m_record = std::exchange(other.m_record, {});
    }
    return *this;
}

bool HeldLeftoverRecord::write(const LeftoverRecord &record)
{
    drop();
    m_record = record;
    return writeLeftoverRecord(m_record);
}

void HeldLeftoverRecord::drop()
{
    if (m_record.id.isEmpty())
        return;
    dropLeftoverRecord(m_record.id);
    m_record = {};
}

} // namespace sqldb
