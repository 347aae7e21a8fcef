#include "platform/sql/LeftoverRecord.h"

#include "platform/sql/LastStep.h"

#include "platform/sql/FileSync.h"

#include <QDateTime>
#include <QStringList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <algorithm>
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
// The random part of a leftover's name: 62^10 names, never foreseen.
constexpr int kRandomLength = 10;
// A record that cannot be read is left this long for a writer that may
// still be writing it, then moved aside.
constexpr qint64 kUnreadableGraceSeconds = 60;

QString dataFolder(const QString &name)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Vantrel/Coinquill/") + name);
}

QString recordsFolder()
{
    return dataFolder(QStringLiteral("Leftovers"));
}

struct ProcessState
{
    // The state letter (the 3rd field of its stat line): 'Z' for one that
    // has ended and waits to be reaped.
    char state = 0;
    // Its start time in clock ticks since boot (the 22nd field); 0 when it
    // is not running or cannot be read.
    quint64 started = 0;
};

ProcessState processState(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // The command name (field 2) is in parentheses and may hold spaces.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 3 is the first after the name.
    ProcessState process;
    if (!fields.isEmpty() && fields.at(0).size() == 1)
        process.state = fields.at(0).at(0);
    process.started = fields.size() > 19 ? fields.at(19).toULongLong() : 0;
    return process;
}

quint64 processStart(qint64 pid)
{
    return processState(pid).started;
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

const QStringList kIdentityKeys = {QStringLiteral("changed"),  QStringLiteral("changedNs"), QStringLiteral("device"),
                                   QStringLiteral("head"),     QStringLiteral("inode"),     QStringLiteral("modified"),
                                   QStringLiteral("modifiedNs"), QStringLiteral("size")};
const QStringList kRecordKeys = {QStringLiteral("group"),  QStringLiteral("kind"),   QStringLiteral("leftover"),
                                 QStringLiteral("made"),   QStringLiteral("madeFolder"), QStringLiteral("mode"),
                                 QStringLiteral("other"),  QStringLiteral("pid"),    QStringLiteral("series"),
                                 QStringLiteral("started"), QStringLiteral("target")};

QJsonValue encodeIdentity(const std::optional<FileIdentity> &file)
{
    if (!file)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("device"), QString::number(file->device)},
                       {QStringLiteral("inode"), QString::number(file->inode)},
                       {QStringLiteral("size"), QString::number(file->size)},
                       {QStringLiteral("modified"), QString::number(file->modifiedSeconds)},
                       {QStringLiteral("modifiedNs"), QString::number(file->modifiedNanoseconds)},
                       {QStringLiteral("changed"), QString::number(file->changedSeconds)},
                       {QStringLiteral("changedNs"), QString::number(file->changedNanoseconds)},
                       {QStringLiteral("head"), QString::fromLatin1(file->head.toHex())}};
}

bool hasExactly(const QJsonObject &object, const QStringList &keys)
{
    QStringList present = object.keys();
    present.sort();
    return present == keys;
}

// False for anything but an identity as encodeIdentity writes it (a null
// gives an empty one).
bool decodeIdentity(const QJsonValue &value, std::optional<FileIdentity> *file)
{
    file->reset();
    if (value.isNull())
        return true;
    if (!value.isObject() || !hasExactly(value.toObject(), kIdentityKeys))
        return false;
    const QJsonObject object = value.toObject();
    bool ok = true;
    const auto number = [&](const char *key) {
        bool valueOk = false;
        const QJsonValue field = object.value(QLatin1String(key));
        const qlonglong n = field.toString().toLongLong(&valueOk);
        ok = ok && field.isString() && valueOk;
        return n;
    };
    const auto unsignedNumber = [&](const char *key) {
        bool valueOk = false;
        const QJsonValue field = object.value(QLatin1String(key));
        const qulonglong n = field.toString().toULongLong(&valueOk);
        ok = ok && field.isString() && valueOk;
        return n;
    };
    FileIdentity identity;
    identity.device = unsignedNumber("device");
    identity.inode = unsignedNumber("inode");
    identity.size = number("size");
    identity.modifiedSeconds = number("modified");
    identity.modifiedNanoseconds = number("modifiedNs");
    identity.changedSeconds = number("changed");
    identity.changedNanoseconds = number("changedNs");
    const QJsonValue head = object.value(QStringLiteral("head"));
    const QByteArray headText = head.toString().toLatin1();
    identity.head = QByteArray::fromHex(headText);
    ok = ok && head.isString() && (headText.isEmpty() || identity.head.size() == 32)
         && identity.head.toHex() == headText;
    if (!ok)
        return false;
    *file = identity;
    return true;
}

QByteArray encodeRecord(const LeftoverRecord &record)
{
    QJsonObject object{
        {QStringLiteral("kind"), int(record.kind)},
        {QStringLiteral("series"), record.series},
        {QStringLiteral("leftover"), encodePath(record.leftover)},
        {QStringLiteral("made"), encodeIdentity(record.made)},
        {QStringLiteral("target"), encodePath(record.target)},
        // The key records on disk have always had for the file at the target.
        {QStringLiteral("other"), encodeIdentity(record.atTarget)},
        {QStringLiteral("madeFolder"), encodePath(record.madeFolder)},
        {QStringLiteral("mode"), record.mode},
        {QStringLiteral("group"), QString::number(record.group)},
        {QStringLiteral("pid"), QString::number(record.pid)},
        {QStringLiteral("started"), QString::number(record.started)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Nothing for anything but a record as encodeRecord writes it: every field
// there with its type, and no other.
std::optional<LeftoverRecord> decodeRecord(const QByteArray &data)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (!hasExactly(object, kRecordKeys))
        return std::nullopt;
    const auto isPath = [&](const char *key) { return object.value(QLatin1String(key)).isString(); };
    const auto isNumberText = [&](const char *key) {
        bool ok = false;
        const QJsonValue value = object.value(QLatin1String(key));
        value.toString().toLongLong(&ok);
        return value.isString() && ok;
    };
    if (!object.value(QStringLiteral("kind")).isDouble() || !object.value(QStringLiteral("mode")).isDouble()
        || !object.value(QStringLiteral("series")).isString() || !isPath("leftover") || !isPath("target")
        || !isPath("madeFolder") || !isNumberText("group") || !isNumberText("pid") || !isNumberText("started"))
        return std::nullopt;
    LeftoverRecord record;
    const int kind = object.value(QStringLiteral("kind")).toInt(-1);
    if (kind < int(LeftoverKind::Temporary) || kind > int(LeftoverKind::WorkingCopy))
        return std::nullopt;
    record.kind = LeftoverKind(kind);
    record.series = object.value(QStringLiteral("series")).toString();
    record.leftover = decodePath(object.value(QStringLiteral("leftover")));
    record.target = decodePath(object.value(QStringLiteral("target")));
    record.madeFolder = decodePath(object.value(QStringLiteral("madeFolder")));
    if (!decodeIdentity(object.value(QStringLiteral("made")), &record.made)
        || !decodeIdentity(object.value(QStringLiteral("other")), &record.atTarget))
        return std::nullopt;
    record.mode = object.value(QStringLiteral("mode")).toInt(-1);
    record.group = object.value(QStringLiteral("group")).toString().toLongLong();
    record.pid = object.value(QStringLiteral("pid")).toString().toLongLong();
    record.started = object.value(QStringLiteral("started")).toString().toULongLong();
    if (record.series.isEmpty() || record.pid <= 0 || record.mode < -1 || record.mode > 07777)
        return std::nullopt;
    return record;
}

// Writes data under the new name in the records folder, flushed with the
// folder. No rename: the replacement trials count a writer's renames, and a
// record cut short is only an unreadable record, which recovery moves aside
// once it is old enough that no writer can still be at it.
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
    if (record.series.isEmpty())
        record.series = randomText(12);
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
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (const QString &name : dir.entryList({QStringLiteral("*") + kRecordSuffix}, QDir::Files, QDir::Name)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        // Never through a link, and only a plain file of this user's.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat status {};
        if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid()) {
            if (fd >= 0)
                ::close(fd);
            refuseLeftoverRecord(name);
            continue;
        }
        QByteArray data(1 << 16, '\0');
        const ssize_t got = ::read(fd, data.data(), std::size_t(data.size()));
        ::close(fd);
        data.resize(got > 0 ? int(got) : 0);
        std::optional<LeftoverRecord> record = decodeRecord(data);
        if (!record) {
            if (now - qint64(status.st_mtim.tv_sec) >= kUnreadableGraceSeconds)
                refuseLeftoverRecord(name);
            continue;
        }
        record->id = name;
        records << *record;
    }
    // Names sort in the order written: an earlier form of a series is
    // followed by its newer one, which carries its name.
    QList<LeftoverRecord> newest;
    for (qsizetype i = 0; i < records.size(); ++i) {
        const bool later = std::any_of(records.cbegin() + i + 1, records.cend(), [&](const LeftoverRecord &other) {
            return other.series == records.at(i).series;
        });
        if (later)
            continue;
        LeftoverRecord record = records.at(i);
        for (qsizetype j = 0; j < i; ++j) {
            if (records.at(j).series == record.series)
                record.earlierForms << records.at(j).id;
        }
        newest << record;
    }
    return newest;
}

void dropLeftoverRecord(const LeftoverRecord &record)
{
    for (const QString &id : record.earlierForms)
        dropLeftoverRecord(id);
    dropLeftoverRecord(record.id);
}

void refuseLeftoverRecord(const LeftoverRecord &record)
{
    for (const QString &id : record.earlierForms)
        refuseLeftoverRecord(id);
    refuseLeftoverRecord(record.id);
}

void refuseLeftoverRecord(const QString &id)
{
    const QString folder = recordsFolder();
    if (id.isEmpty() || folder.isEmpty())
        return;
    const QString refused = QDir(folder).filePath(QStringLiteral("Refused"));
    if (::mkdir(QFile::encodeName(refused).constData(), 0700) != 0 && errno != EEXIST)
        return;
    struct stat status {};
    // Never into a link another program put there.
    if (::lstat(QFile::encodeName(refused).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return;
    ::chmod(QFile::encodeName(refused).constData(), 0700);
    const QString to = QDir(refused).filePath(id);
    if (!takeFreeName(QFile::encodeName(QDir(folder).filePath(id)), QFile::encodeName(to))) {
        // One of that name is there already (the same record refused
        // twice cannot be): this one goes.
        if (errno == EEXIST)
            ::unlink(QFile::encodeName(QDir(folder).filePath(id)).constData());
    }
    syncFolderOf(QDir(folder).filePath(id));
}

bool madeByLiveProcess(const LeftoverRecord &record)
{
    if (::kill(pid_t(record.pid), 0) != 0 && errno == ESRCH)
        return false;
    const ProcessState process = processState(record.pid);
    // Ended, not yet reaped: its files are nobody's work any more.
    if (process.state == 'Z' || process.state == 'X')
        return false;
    // A process that cannot be looked at is taken for alive: its files stay.
    return process.started == 0 || record.started == 0 || process.started == record.started;
}

QString leftoverMark(LeftoverKind kind)
{
    switch (kind) {
    case LeftoverKind::Temporary:
        return QStringLiteral(".cqtmp-");
    case LeftoverKind::SetAside:
        return QStringLiteral(".cqold-");
    case LeftoverKind::Kept:
        return QStringLiteral(".cqkept-");
    case LeftoverKind::Undo:
        return QStringLiteral(".cqundo-");
    case LeftoverKind::WorkingCopy:
        break;
    }
    return {};
}

qsizetype leftoverNameExtra()
{
    qsizetype longest = 0;
    for (const LeftoverKind kind : {LeftoverKind::Temporary, LeftoverKind::SetAside, LeftoverKind::Kept,
                                    LeftoverKind::Undo})
        longest = std::max(longest, qsizetype(1 + leftoverMark(kind).size() + kRandomLength));
    return longest;
}

namespace {

bool isRandomPart(const QString &text)
{
    if (text.size() != kRandomLength)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    });
}

bool isCleanAbsolute(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path
           && !path.split(u'/').contains(QStringLiteral(".."));
}

// The folder as it is, no link followed in its own name: a folder of the
// program's, not one a link now points elsewhere.
bool isPlainFolder(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

bool recordProvesItsLeftover(const LeftoverRecord &record, const QString &opening)
{
    if (!isCleanAbsolute(record.leftover))
        return false;
    const QFileInfo leftover(record.leftover);
    const QString folder = leftover.path();
    if (!opening.isEmpty()) {
        const QString opened = QDir::cleanPath(QFileInfo(opening).absoluteFilePath());
        const QString openedReal = QFileInfo(opening).canonicalFilePath();
        if (record.leftover == opened || record.leftover == openedReal)
            return false;
    }
    if (record.kind == LeftoverKind::WorkingCopy) {
        // Known by its identity; without it, only in a folder of its own
        // under the working copies' folder that the record itself made.
        if (!record.madeFolder.isEmpty() && record.madeFolder != folder)
            return false;
        if (record.made)
            return isPlainFolder(folder);
        const QString workingCopies = dataFolder(QStringLiteral("Working copies"));
        return !workingCopies.isEmpty() && !record.madeFolder.isEmpty()
               && QFileInfo(folder).path() == QDir::cleanPath(workingCopies) && isPlainFolder(folder);
    }
    if (!isCleanAbsolute(record.target) || record.target == record.leftover || !record.madeFolder.isEmpty())
        return false;
    const QFileInfo target(record.target);
    if (target.path() != folder || !isPlainFolder(folder))
        return false;
    const QString prefix = QStringLiteral(".") + target.fileName() + leftoverMark(record.kind);
    const QString name = leftover.fileName();
    return name.startsWith(prefix) && isRandomPart(name.mid(prefix.size()));
}

std::optional<FileSpot> spotOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return FileSpot{quint64(status.st_dev), quint64(status.st_ino)};
}

QString leftoverNameBeside(const QString &realTarget, LeftoverKind kind)
{
    const QFileInfo real(realTarget);
    return QDir::cleanPath(real.absoluteDir().filePath(
        QStringLiteral(".%1%2%3").arg(real.fileName(), leftoverMark(kind), randomText(kRandomLength))));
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
