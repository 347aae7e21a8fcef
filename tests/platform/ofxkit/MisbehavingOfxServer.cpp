/*
 * Plays a TLS web server on the local machine that breaks off, stalls or floods its answers to a
 * client on purpose. Each connection gathers one request in read, which records it and then either
 * passes it to the upstream bank through forward or hands it to misbehave, where m_mode picks the
 * fault. The per-connection state lives in properties of the socket, while sent is a count held by
 * the server and runs on across connections.
 */
#include "MisbehavingOfxServer.h"

#include "OfxTestBank.h"
#include "support/TestFolders.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// One byte goes out per timer tick, so with sent starting at 0 the ninth tick, about nine seconds
// in, hangs up.
constexpr qint64 kTrickleBytes = 8;

} // namespace

MisbehavingOfxServer::MisbehavingOfxServer(Mode mode) : m_mode(mode) {}

MisbehavingOfxServer::~MisbehavingOfxServer()
{
    close();
}

// Port 0 lets the system pick a free port, so Url gives a usable address only after this has
// succeeded.
bool MisbehavingOfxServer::Start()
{
    return listen(QHostAddress::LocalHost, 0);
}

QString MisbehavingOfxServer::Url() const
{
    return QStringLiteral("https://127.0.0.1:%1/ofx").arg(serverPort());
}

void MisbehavingOfxServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor)) {
        delete socket;
        return;
    }
    const QString folder = OfxTestBank::CertificateFolder();
    socket->setLocalCertificate(QSslCertificate(fileBytes(folder + QStringLiteral("/server.pem")), QSsl::Pem));
    socket->setPrivateKey(QSslKey(fileBytes(folder + QStringLiteral("/server.key")), QSsl::Rsa, QSsl::Pem));
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

// A request may arrive in several pieces, so the bytes are kept until head and body are complete.
// After the one answer, whatever else comes in is read and dropped.
void MisbehavingOfxServer::read(QSslSocket *socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    const QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    socket->setProperty("received", received);
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    qint64 length = 0;
    for (const QByteArray &line : received.left(headEnd).split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // With the blank line at offset 100 and a length of 20, the request is complete at 124 bytes.
    // Without a Content-Length header the length stays 0 and the head alone is enough.
    if (received.size() < headEnd + 4 + length)
        return;
    const QByteArray body = received.mid(headEnd + 4, length);
    requests.append(body);
    heads.append(received.left(headEnd + 4));
    socket->setProperty("answered", true);
    // Without an upstream every request is misbehaved on. With one, only bodies holding a marker
    // are, so an empty misbehaveOn forwards everything.
    const bool misbehaving =
        upstream.isEmpty() || std::any_of(misbehaveOn.begin(), misbehaveOn.end(),
                                          [&body](const QByteArray &marker) { return body.contains(marker); });
    if (!misbehaving)
        forward(socket, received.left(headEnd + 4), body);
    else
        misbehave(socket);
}

void MisbehavingOfxServer::misbehave(QSslSocket *socket)
{
    switch (m_mode) {
    case Mode::HangUp:
        socket->disconnectFromHost();
        break;
    case Mode::Reset:
        socket->abort();
        socket->deleteLater();
        break;
    case Mode::Reply:
        // disconnectFromHost lets the pending bytes go out before it closes, whereas abort above
        // drops them.
        socket->write(reply);
        socket->disconnectFromHost();
        break;
    case Mode::OneBytePerSecond: {
        // The head at once, so that every byte after it counts as progress.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/x-ofx\r\n\r\n");
        static const QByteArray answer = "OFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX>\r\n";
        // As a child of the socket the timer dies with it, so no tick reaches a deleted socket.
        auto *timer = new QTimer(socket);
        // It hangs up after a while, so that a client without a deadline
        // fails the test rather than hangs it.
        connect(timer, &QTimer::timeout, socket, [this, socket] {
            if (sent >= kTrickleBytes) {
                socket->disconnectFromHost();
                return;
            }
            socket->write(answer.mid(sent % answer.size(), 1));
            ++sent;
        });
        timer->start(1000);
        break;
    }
    case Mode::Endless: {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/x-ofx\r\n";
        if (declareLength)
            head += "Content-Length: " + QByteArray::number(endlessBytes) + "\r\n";
        socket->write(head + "\r\nOFXHEADER:100\r\nDATA:OFXSGML\r\n\r\n<OFX>\r\n");
        // Each batch that leaves the socket calls pump for more; the direct call below sends the
        // first.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, [this, socket] { pump(socket); });
        pump(socket);
        break;
    }
    }
}

void MisbehavingOfxServer::forward(QSslSocket *socket, const QByteArray &head, const QByteArray &body)
{
    // The test bank is a process of its own, so waiting for it here, inside
    // the client's wait, holds nobody up.
    const QUrl address(upstream);
    QSslSocket bank;
    QSslConfiguration tls = bank.sslConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    bank.setSslConfiguration(tls);
    bank.connectToHostEncrypted(address.host(), static_cast<quint16>(address.port(443)));
    QByteArray answer;
    if (bank.waitForEncrypted(10000)) {
        QByteArray requestHead = head;
        // Asks the bank to close after its answer, which ends the loop below even when no
        // Content-Length is given.
        requestHead.replace("Connection: keep-alive", "Connection: close");
        bank.write(requestHead + body);
        const auto complete = [&answer] {
            const qsizetype end = answer.indexOf("\r\n\r\n");
            if (end < 0)
                return false;
            for (const QByteArray &line : answer.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    return answer.size() >= end + 4 + line.mid(15).trimmed().toLongLong();
            return false;
        };
        while (!complete() && bank.state() == QAbstractSocket::ConnectedState && bank.waitForReadyRead(10000))
            answer += bank.readAll();
        answer += bank.readAll();
    }
    // If the bank could not be reached, answer is empty and the client just sees the connection
    // close.
    socket->write(answer);
    socket->disconnectFromHost();
}

void MisbehavingOfxServer::pump(QSslSocket *socket)
{
    // Only a little waits in the socket at a time, so the server's own memory
    // stays small however much it sends.
    static const QByteArray piece(64 * 1024, ' ');
    while (sent < endlessBytes && socket->encryptedBytesToWrite() + socket->bytesToWrite() < 512 * 1024
           && socket->state() == QAbstractSocket::ConnectedState) {
        // The last piece is cut to fit: for 100000 bytes, 65536 are followed by 34464.
        const QByteArray chunk = piece.left(static_cast<qsizetype>(std::min<qint64>(piece.size(), endlessBytes - sent)));
        socket->write(chunk);
        sent += chunk.size();
    }
}
