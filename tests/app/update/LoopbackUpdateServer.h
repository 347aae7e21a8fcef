#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>

class QSslSocket;

// The update host on 127.0.0.1 over HTTPS, with the certificates of the OFX
// test bank's throwaway authority (or its untrusted "rogue" one). It answers
// GET requests from a table of paths.
class LoopbackUpdateServer final : public QTcpServer
{
    Q_OBJECT

public:
    struct Route
    {
        int status = 200;
        QByteArray body;
        bool silent = false; // never answers
    };

    bool start(bool rogueCertificate = false);
    QString host() const;

    QHash<QByteArray, Route> routes;
    QList<QByteArray> targets;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void answer(QSslSocket *socket);

    QSslCertificate m_certificate;
    QSslKey m_key;
};
