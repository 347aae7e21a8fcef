// ofx_test_bank: a small HTTPS OFX server for tests and for trying Direct
// Connect by hand. It listens on 127.0.0.1, prints "PORT <n>" once it listens,
// and answers profile, account information, bank, card and investment
// statements, password changes, bill payments and payees with their
// synchronisation from its data set.
//
//   ofx_test_bank --cert CERT.pem --key KEY.pem [--port N] [--data bank.json]
//                 [--fail-status CODE --fail-message TEXT] [--slow MS]
//                 [--unclosed ELEMENT] [--record FILE] [--chgpinfirst]
//                 [--fi-list FILE]
//
// --fail-status   every transaction answers with this STATUS code and message
// --slow          waits this long before each answer
// --unclosed      leaves the closing tag of this aggregate out of every answer
// --record        appends every request body it receives to FILE
// --fi-list       serves FILE as the institution list (GET
//                 /autoupdate/financial-institutions.txt); by default a list
//                 of this bank alone
// A bad certificate is a matter of which certificate it is started with: one
// from an authority the client does not trust, or one for another host.

#include "InstitutionList.h"
#include "TestBank.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

struct Connection
{
    QByteArray buffer;
    bool answered = false;
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("HTTPS OFX test bank"));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port (0 picks a free one)."),
                                        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption certOption(QStringLiteral("cert"), QStringLiteral("Server certificate (PEM)."),
                                        QStringLiteral("file"));
    const QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("Server key (PEM)."), QStringLiteral("file"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("Data set (JSON)."), QStringLiteral("file"));
    const QCommandLineOption statusOption(QStringLiteral("fail-status"), QStringLiteral("STATUS code of every answer."),
                                          QStringLiteral("code"));
    const QCommandLineOption messageOption(QStringLiteral("fail-message"), QStringLiteral("MESSAGE with that status."),
                                           QStringLiteral("text"));
    const QCommandLineOption slowOption(QStringLiteral("slow"), QStringLiteral("Delay before answering."),
                                        QStringLiteral("ms"));
    const QCommandLineOption unclosedOption(QStringLiteral("unclosed"), QStringLiteral("Aggregate left unclosed."),
                                            QStringLiteral("element"));
    const QCommandLineOption recordOption(QStringLiteral("record"), QStringLiteral("File receiving request bodies."),
                                          QStringLiteral("file"));
    const QCommandLineOption pinOption(QStringLiteral("chgpinfirst"), QStringLiteral("Demand a password change."));
    parser.addOptions({portOption, certOption, keyOption, dataOption, statusOption, messageOption, slowOption,
                       unclosedOption, recordOption, pinOption});
    const QCommandLineOption fiListOption(QStringLiteral("fi-list"), QStringLiteral("Institution list to serve."),
                                          QStringLiteral("file"));
    parser.addOption(fiListOption);
    parser.process(app);

    QTextStream err(stderr);
    const QList<QSslCertificate> chain = QSslCertificate::fromData(readFile(parser.value(certOption)), QSsl::Pem);
    const QSslKey key(readFile(parser.value(keyOption)), QSsl::Rsa, QSsl::Pem);
    if (chain.isEmpty() || key.isNull()) {
        err << "ofx_test_bank: --cert and --key must name a PEM certificate and its RSA key\n";
        return 2;
    }
    QByteArray dataBytes = parser.isSet(dataOption) ? readFile(parser.value(dataOption))
                                                    : readFile(QStringLiteral(":/ofx_test_bank/bank.json"));
    QJsonParseError jsonError;
    QJsonObject data = QJsonDocument::fromJson(dataBytes, &jsonError).object();
    if (data.isEmpty()) {
        err << "ofx_test_bank: the data set cannot be read: " << jsonError.errorString() << "\n";
        return 2;
    }
    if (parser.isSet(pinOption))
        data.insert(QStringLiteral("chgpinfirst"), true);

    TestBank::Failures failures;
    failures.statusCode = parser.value(statusOption).toInt();
    failures.statusMessage = parser.value(messageOption);
    failures.unclosedTag = parser.value(unclosedOption).toUpper().toLatin1();
    const int delay = parser.value(slowOption).toInt();
    const QString recordPath = parser.value(recordOption);
    const QString fiListPath = parser.value(fiListOption);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients are not asked for certificates
    QSslServer server;
    server.setSslConfiguration(tls);
    if (!server.listen(QHostAddress::LocalHost, static_cast<quint16>(parser.value(portOption).toUInt()))) {
        err << "ofx_test_bank: cannot listen: " << server.errorString() << "\n";
        return 1;
    }
    const QString url = QStringLiteral("https://127.0.0.1:%1/ofx").arg(server.serverPort());
    auto bank = std::make_shared<TestBank>(data, failures, url);

    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket *pending = server.nextPendingConnection()) {
            auto *socket = qobject_cast<QSslSocket *>(pending);
            auto state = std::make_shared<Connection>();
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QSslSocket::readyRead, socket, [=] {
                state->buffer += socket->readAll();
                const qsizetype headerEnd = state->buffer.indexOf("\r\n\r\n");
                if (state->answered || headerEnd < 0)
                    return;
                qsizetype length = 0;
                for (const QByteArray &line : state->buffer.left(headerEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (state->buffer.size() < headerEnd + 4 + length)
                    return;
                state->answered = true;
                if (state->buffer.startsWith("GET ")) {
                    const InstitutionList::Answer list = InstitutionList::ForRequestLine(
                        state->buffer.left(state->buffer.indexOf("\r\n")), url, fiListPath);
                    socket->write(list.status + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                                  + QByteArray::number(list.body.size()) + "\r\nConnection: close\r\n\r\n"
                                  + list.body);
                    socket->disconnectFromHost();
                    return;
                }
                const QByteArray body = state->buffer.mid(headerEnd + 4, length);
                if (!recordPath.isEmpty()) {
                    QFile record(recordPath);
                    if (record.open(QIODevice::WriteOnly | QIODevice::Append))
                        record.write(body + "\n==== end of request ====\n");
                }
                const QByteArray answer = bank->Answer(body);
                auto respond = [socket, answer] {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/x-ofx\r\nContent-Length: "
                                  + QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
                    socket->disconnectFromHost();
                };
                if (delay > 0)
                    QTimer::singleShot(delay, socket, respond);
                else
                    respond();
            });
        }
    });

    std::printf("PORT %d\n", server.serverPort());
    std::fflush(stdout);
    return app.exec();
}
