/*
 * Loads a certificate and key pair made by the OFX test bank, listens on a loopback port, and
 * answers each requested path from the routes table.
 */
#include "LoopbackUpdateServer.h"

#include "OfxTestBank.h"
#include "support/TestFolders.h"

bool LoopbackUpdateServer::start(bool rogueCertificate)
{
    if (!OfxTestBank::MakeCertificates())
        return false;
    const QString base =
        OfxTestBank::CertificateFolder() + (rogueCertificate ? QStringLiteral("/rogue") : QStringLiteral("/server"));
    const QSslCertificate certificate(fileBytes(base + QStringLiteral(".pem")));
    const QSslKey key(fileBytes(base + QStringLiteral(".key")), QSsl::Rsa);
    setIdentity(certificate, key);
    // Port 0 lets the system pick a free port, so host() is of use only after this has succeeded.
    return !certificate.isNull() && !key.isNull() && listen(QHostAddress::LocalHost, 0);
}

QString LoopbackUpdateServer::host() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

std::optional<QByteArray> LoopbackUpdateServer::replyTo(const QByteArray &target)
{
    // A path without a route gets a 404, so a test makes a file vanish by clearing its route.
    const Route route = routes.value(target, Route{404, "not here", false});
    if (route.silent)
        return std::nullopt;
    return closingReply(QByteArray::number(route.status) + " X", QByteArray(), route.body);
}
