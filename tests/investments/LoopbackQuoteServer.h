#pragma once

#include "support/LoopbackHttpsServer.h"

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

// A stand-in for the quote service on 127.0.0.1: HTTPS with a certificate for
// "localhost" signed by a certificate authority made with openssl when the
// server starts. It answers every request with the reply set, or keeps silent.
class LoopbackQuoteServer final : public LoopbackHttpsServer
{
public:
    LoopbackQuoteServer();
    ~LoopbackQuoteServer() override;

    // Makes the authority and the server's certificate and starts listening;
    // false (with the reason in error) when openssl or listening failed.
    bool start(QString *error);
    // "https://localhost:<port>".
    QString host() const;
    // The authority to hand to the client.
    QList<QSslCertificate> authority() const { return m_authority; }

    QByteArray reply = "\"ACME\",13.0,+0.5,\"4/10/2024\"\r\n";
    bool silent = false;
    // Symbols whose requests get an empty answer: the service knows no price.
    QList<QByteArray> unanswered;

protected:
    std::optional<QByteArray> replyTo(const QByteArray &target) override;

private:
    QString m_folder;
    QList<QSslCertificate> m_authority;
};
