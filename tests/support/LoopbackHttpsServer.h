#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

#include <optional>

class QSslSocket;

// An HTTPS server on 127.0.0.1 for the tests of the program's web clients. It
// takes each connection with the certificate and key it was given, reads the
// request up to the end of its head, notes the target and sends the reply the
// subclass gives for it, then hangs up; no reply keeps the line silent.
class LoopbackHttpsServer : public QTcpServer
{
public:
    // Request targets received, in order ("/d/quotes.csv?s=...").
    QList<QByteArray> targets;

protected:
    void setIdentity(const QSslCertificate &certificate, const QSslKey &key);
    // The whole HTTP reply to a request for target, or nothing to keep silent.
    virtual std::optional<QByteArray> replyTo(const QByteArray &target) = 0;
    // A reply that closes the connection, with the extra header lines given
    // (each ending in "\r\n").
    static QByteArray closingReply(const QByteArray &statusLine, const QByteArray &headers, const QByteArray &body);

    void incomingConnection(qintptr socketDescriptor) override;

private:
    void answer(QSslSocket *socket);

    QSslCertificate m_certificate;
    QSslKey m_key;
};
