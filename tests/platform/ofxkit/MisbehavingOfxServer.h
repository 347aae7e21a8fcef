#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTcpServer>

class QSslSocket;

// An HTTPS server on 127.0.0.1, in the test's own process, that misbehaves on
// purpose once it has read a whole request (head and body): it hangs up, sends
// its answer one byte a second, sends an endless answer, or sends the reply it
// was given. It uses the test bank's certificate, so the kit must trust the
// test authority (OfxTestBank::TrustTestAuthority).
class MisbehavingOfxServer final : public QTcpServer
{
public:
    enum class Mode
    {
        HangUp,           // closes the connection without a word
        Reset,            // resets the connection
        OneBytePerSecond, // a head, then a body that never ends, a byte a second
        Endless,          // a 200 answer of endlessBytes, as fast as it goes
        Reply,            // the reply below, then closes
    };

    explicit MisbehavingOfxServer(Mode mode);
    ~MisbehavingOfxServer() override;
    Q_DISABLE_COPY_MOVE(MisbehavingOfxServer)

    bool Start();
    QString Url() const;

    // The body of every whole request received, in order.
    QList<QByteArray> requests;
    // Their heads, up to and with the blank line.
    QList<QByteArray> heads;
    // With an upstream address (the test bank's), a request that holds none of
    // misbehaveOn is passed on to it and its answer passed back, so a flow can
    // run normally up to the request under test.
    QString upstream;
    QList<QByteArray> misbehaveOn;
    // For Reply: the whole HTTP reply.
    QByteArray reply;
    // For Endless: the answer's size, and whether its head declares it.
    qint64 endlessBytes = 300LL * 1024 * 1024;
    bool declareLength = false;
    // Bytes of the answer sent so far (Endless, OneBytePerSecond).
    qint64 sent = 0;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void read(QSslSocket *socket);
    void misbehave(QSslSocket *socket);
    void pump(QSslSocket *socket);
    void forward(QSslSocket *socket, const QByteArray &head, const QByteArray &body);

    Mode m_mode;
};
