#pragma once

#include "support/LoopbackHttpsServer.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// The update host on 127.0.0.1 over HTTPS, with the certificates of the OFX
// test bank's throwaway authority (or its untrusted "rogue" one). It answers
// GET requests from a table of paths.
class LoopbackUpdateServer final : public LoopbackHttpsServer
{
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

protected:
    std::optional<QByteArray> replyTo(const QByteArray &target) override;
};
