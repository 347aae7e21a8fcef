#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

// A service on the loopback that takes every connection and never says a
// word, not even its TLS hello: what a client meets when a server hangs.
class SilentServer final
{
public:
    SilentServer()
    {
        listening = m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *caller = m_server.nextPendingConnection())
                callers << caller;
        });
    }
    // The HTTPS address of a path on it ("/ofx"), or of the host alone.
    QString Url(const QString &path = QString()) const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()) + path;
    }

    bool listening = false;
    QList<QTcpSocket *> callers;

private:
    QTcpServer m_server;
};
