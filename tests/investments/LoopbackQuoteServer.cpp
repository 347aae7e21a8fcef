/*
 * Serves canned quote replies over HTTPS on the local machine, so that quote requests can be
 * tested without a network. Starting it creates a short-lived certificate authority and a server
 * certificate with the openssl command line tool, loads them and listens on a free port. The host
 * address is only useful after that, since it contains the port. Replies depend on members that a
 * test can set between requests.
 */
#include "LoopbackQuoteServer.h"

#include "support/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Runs in the given folder so that the arguments can use bare file names. A tool that cannot be
// started, runs past 30 seconds or exits with an error gives false, with its error output in the
// message.
bool openssl(const QString &folder, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1: %2").arg(arguments.join(QLatin1Char(' ')),
                                                      QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

LoopbackQuoteServer::LoopbackQuoteServer() = default;
LoopbackQuoteServer::~LoopbackQuoteServer() = default;

bool LoopbackQuoteServer::start(QString *error)
{
    m_folder = newTestFolder();
    QFile ext(QDir(m_folder).filePath(QStringLiteral("server.ext")));
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // Clients compare the host name with subjectAltName, so localhost has to be listed. The
    // extensions come from a file because signing a request does not copy them from it by default.
    ext.write("basicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n"
              "extendedKeyUsage=serverAuth\nkeyUsage=digitalSignature\n");
    // Closing flushes the text to disk before openssl reads it.
    ext.close();
    // Shared by both key-creating calls. -nodes leaves the key without a passphrase, which would
    // otherwise be prompted for.
    const QStringList ec = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    // The order matters: authority, then server request, then signing with the authority's key.
    // The first failure skips the rest.
    if (!openssl(m_folder,
                 QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec
                     + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                   QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("2"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=Coinquill Test Authority"),
                                   QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                   QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign")},
                 error)
        || !openssl(m_folder,
                    QStringList{QStringLiteral("req")} + ec
                        + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                      QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                      QStringLiteral("/CN=localhost")},
                    error)
        || !openssl(m_folder,
                    {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                     QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                     QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                     QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                     QStringLiteral("server.ext")},
                    error))
        return false;
    m_authority = QSslCertificate::fromData(fileBytes(QDir(m_folder).filePath(QStringLiteral("ca.pem"))));
    const QSslCertificate certificate(fileBytes(QDir(m_folder).filePath(QStringLiteral("server.pem"))));
    // The algorithm must match the ec keys made above; otherwise the key loads as null.
    const QSslKey key(fileBytes(QDir(m_folder).filePath(QStringLiteral("server.key"))), QSsl::Ec);
    if (m_authority.isEmpty() || certificate.isNull() || key.isNull()) {
        *error = QStringLiteral("unreadable certificate or key");
        return false;
    }
    setIdentity(certificate, key);
    // Port 0 lets the system pick a free one, so parallel runs do not collide.
    if (!listen(QHostAddress::LocalHost, 0)) {
        *error = errorString();
        return false;
    }
    return true;
}

QString LoopbackQuoteServer::host() const
{
    // Uses the name from the certificate, so host name checks succeed.
    return QStringLiteral("https://localhost:%1").arg(serverPort());
}

std::optional<QByteArray> LoopbackQuoteServer::replyTo(const QByteArray &target)
{
    if (silent)
        return std::nullopt;
    for (const QByteArray &symbol : std::as_const(unanswered)) {
        // The closing & keeps AAA from matching AAAB. Such a symbol gets a successful reply with
        // an empty body, which ParseQuoteReply reads as 0.
        if (target.contains("s=" + symbol + "&"))
            return closingReply("200 OK", "Content-Type: text/csv\r\n", QByteArray());
    }
    return closingReply("200 OK", "Content-Type: text/csv\r\n", reply);
}
