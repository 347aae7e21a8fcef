#include "platform/tls/TrustedAuthorities.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSslSocket>

namespace Tls {

namespace {

QString variable(const char *name)
{
    return qEnvironmentVariable(name);
}

// Every certificate of a PEM file; none when it cannot be read.
QList<QSslCertificate> bundle(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QSslCertificate::fromDevice(&file, QSsl::Pem);
}

// The certificates of the hashed folders: only names OpenSSL looks up
// ("<8 hex digits>.<n>"), so a stray file in the folder is not trusted.
QList<QSslCertificate> hashedFolders(const QString &list)
{
    static const QRegularExpression hashedName(QStringLiteral("^[0-9a-f]{8}\\.[0-9]+$"));
    QList<QSslCertificate> certificates;
    for (const QString &folder : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QDir dir(folder);
        const QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &name : names) {
            if (hashedName.match(name).hasMatch())
                certificates += bundle(dir.filePath(name));
        }
    }
    return certificates;
}

} // namespace

Authorities EnvironmentAuthorities()
{
    Authorities result;
    const QString file = variable("SSL_CERT_FILE");
    const QString folders = variable("SSL_CERT_DIR");
    result.fromEnvironment = !file.isEmpty() || !folders.isEmpty();
    result.replacesSystem = !file.isEmpty() && !folders.isEmpty();
    if (!file.isEmpty())
        result.certificates += bundle(file);
    if (!folders.isEmpty())
        result.certificates += hashedFolders(folders);
    return result;
}

QSslConfiguration VerifyingConfiguration(const QList<QSslCertificate> &extra)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const Authorities named = EnvironmentAuthorities();
    if (named.fromEnvironment) {
        // A list of its own: the system's store is then read only where
        // one variable leaves its half in place.
        QList<QSslCertificate> trusted = named.certificates;
        if (!named.replacesSystem)
            trusted += QSslConfiguration::systemCaCertificates();
        trusted += extra;
        tls.setCaCertificates(trusted);
    } else if (!extra.isEmpty()) {
        tls.addCaCertificates(extra);
    }
    return tls;
}

} // namespace Tls
