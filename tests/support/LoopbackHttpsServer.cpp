/*
 * Runs each client connection from accept through TLS handshake to a single canned answer. The
 * unfinished request text lives on its own socket, so connections can overlap. The identity is
 * handed over at accept time, so it must be set before a client connects.
 */
#include "support/LoopbackHttpsServer.h"

#include <QSslSocket>

void LoopbackHttpsServer::setIdentity(const QSslCertificate &certificate, const QSslKey &key)
{
    m_certificate = certificate;
    m_key = key;
}

QByteArray LoopbackHttpsServer::closingReply(const QByteArray &statusLine, const QByteArray &headers,
                                             const QByteArray &body)
{
    return "HTTP/1.1 " + statusLine + "\r\n" + headers + "Connection: close\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void LoopbackHttpsServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone); // the server asks no client certificate
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { answer(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

void LoopbackHttpsServer::answer(QSslSocket *socket)
{
    // The head may arrive in pieces; the property, empty at first, keeps what earlier calls read.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    if (!request.contains("\r\n\r\n"))
        return;
    const QList<QByteArray> firstLine = request.left(request.indexOf("\r\n")).split(' ');
    // "GET /a HTTP/1.1" gives "/a"; a line without a space gives an empty target, which is still
    // recorded.
    const QByteArray target = firstLine.size() >= 2 ? firstLine.at(1) : QByteArray();
    targets.append(target);
    const std::optional<QByteArray> reply = replyTo(target);
    if (!reply)
        return;
    socket->write(*reply);
    // Closes only after the pending reply is written; the disconnected signal then frees the
    // socket.
    socket->disconnectFromHost();
}
