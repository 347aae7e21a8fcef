#include "LoopbackUpdateServer.h"

#include "OfxTestBank.h"

#include <QFile>
#include <QSslSocket>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

bool LoopbackUpdateServer::start(bool rogueCertificate)
{
    if (!OfxTestBank::MakeCertificates())
        return false;
    const QString base =
        OfxTestBank::CertificateFolder() + (rogueCertificate ? QStringLiteral("/rogue") : QStringLiteral("/server"));
    m_certificate = QSslCertificate(readFile(base + QStringLiteral(".pem")));
    m_key = QSslKey(readFile(base + QStringLiteral(".key")), QSsl::Rsa);
    return !m_certificate.isNull() && !m_key.isNull() && listen(QHostAddress::LocalHost, 0);
}

QString LoopbackUpdateServer::host() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(serverPort());
}

void LoopbackUpdateServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void LoopbackUpdateServer::answer(QSslSocket *socket)
{
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> firstLine = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray target = firstLine.size() >= 2 ? firstLine.at(1) : QByteArray();
    targets.append(target);
    const Route route = routes.value(target, Route{404, "not here", false});
    if (route.silent)
        return;
    socket->write("HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nConnection: close\r\nContent-Length: "
                  + QByteArray::number(route.body.size()) + "\r\n\r\n" + route.body);
    socket->disconnectFromHost();
}
