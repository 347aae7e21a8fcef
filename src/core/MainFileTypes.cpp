/*
 * Builds the file kinds once and keeps them in file-level pointers that the accessors hand out.
 * _Initialize has to run first, since the accessors return whatever those pointers hold. A
 * FileType's methods derive dialog filters and name tests from its one extension string, while its
 * two codes travel with a file as extended attributes written and read through the helpers here.
 */
#include "core/MainFileTypes.h"

#include <QFile>

#include <sys/xattr.h>

#include <memory>

namespace {

// Extended attribute names; the "user." namespace is the one an ordinary
// user may write.
constexpr const char *kTypeAttribute = "user.vantrel.type";
constexpr const char *kCreatorAttribute = "user.vantrel.creator";

std::unique_ptr<FileType> g_data;
std::unique_ptr<FileType> g_qif;
std::unique_ptr<FileType> g_backup;
std::unique_ptr<FileType> g_ofx;
std::unique_ptr<FileType> g_csv;

// Takes Latin-1 literals; the caller owns the new object.
std::unique_ptr<FileType> makeKind(const char *name, const char *extensions, const char *type, const char *creator)
{
    auto kind = std::make_unique<FileType>();
    kind->Name = QString::fromLatin1(name);
    kind->Extensions = QString::fromLatin1(extensions);
    kind->MacType = QString::fromLatin1(type);
    kind->MacCreator = QString::fromLatin1(creator);
    return kind;
}

bool writeAttribute(const QByteArray &path, const char *name, const QString &value)
{
    const QByteArray bytes = value.toLatin1();
    // The size leaves out any terminating zero, so the reader has to go by the returned length.
    // Flags of 0 create the attribute or replace an existing one.
    return ::setxattr(path.constData(), name, bytes.constData(), static_cast<size_t>(bytes.size()), 0) == 0;
}

QString readAttribute(const QString &path, const char *name)
{
    char buffer[16] = {};
    // A value longer than the buffer makes getxattr fail with -1, which reads as empty just like a
    // missing attribute.
    const ssize_t size = ::getxattr(QFile::encodeName(path).constData(), name, buffer, sizeof(buffer));
    if (size <= 0)
        return {};
    return QString::fromLatin1(buffer, static_cast<qsizetype>(size));
}

} // namespace

QStringList FileType::extensionList() const
{
    return Extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString FileType::filter() const
{
    QStringList patterns;
    for (const QString &extension : extensionList())
        patterns << QLatin1Char('*') + extension;
    return Name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

bool FileType::matches(const QString &fileName) const
{
    for (const QString &extension : extensionList()) {
        // "Statement.QFX" matches the list ".ofx;.qfx" on its second pass.
        if (fileName.endsWith(extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool FileType::writeTypeAndCreator(const QString &path) const
{
    const QByteArray encoded = QFile::encodeName(path);
    const bool type = writeAttribute(encoded, kTypeAttribute, MacType);
    // Both writes are made before the results are combined, so a failed type does not keep the
    // creator from being written.
    const bool creator = writeAttribute(encoded, kCreatorAttribute, MacCreator);
    return type && creator;
}

QString FileType::readType(const QString &path)
{
    return readAttribute(path, kTypeAttribute);
}

QString FileType::readCreator(const QString &path)
{
    return readAttribute(path, kCreatorAttribute);
}

namespace MainFileTypes {

void _Initialize()
{
    // A second call must not replace the kinds, because pointers already handed out would then
    // dangle.
    if (g_data)
        return; // the kinds are shared objects for the whole run
    g_data = makeKind("Vantrel Coinquill Data", kDataExtension, "VCQD", "VCQ1");
    g_qif = makeKind("QIF", ".qif", "QIF", "QIF");
    g_backup = makeKind("Vantrel Coinquill Backup", kBackupExtension, "VCQB", "VCQ1");
    g_ofx = makeKind("OFX/QFX", ".ofx;.qfx", "OFX", "OFX");
    g_csv = makeKind("CSV", ".csv", "CSV", "CSV");
}

QString WithoutDataExtension(const QString &fileName)
{
    const QLatin1String extension(kDataExtension);
    QString name = fileName;
    const qsizetype at = name.indexOf(extension, 0, Qt::CaseInsensitive);
    if (at >= 0)
        name.remove(at, extension.size());
    return name;
}

const FileType *VantrelCoinquillData() { return g_data.get(); }
const FileType *QIF() { return g_qif.get(); }
const FileType *VantrelCoinquillBackup() { return g_backup.get(); }
const FileType *OFX() { return g_ofx.get(); }
const FileType *CSV() { return g_csv.get(); }

} // namespace MainFileTypes
