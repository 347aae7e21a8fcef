#include "platform/ofxkit/OfxTransport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QUrl>

namespace OfxKit {

namespace {

QList<QSslCertificate> &extraCertificates()
{
    static QList<QSslCertificate> certificates;
    return certificates;
}

// The network classes need an application object; a program that uses the
// library without one (a plain C caller) gets a quiet one of its own.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "ofxkit";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

constexpr qint64 kMaxAnswerBytes = 256 * 1024 * 1024;

TestHooks::Transport &standInTransport()
{
    static TestHooks::Transport transport;
    return transport;
}

} // namespace

namespace TestHooks {
void SetExtraCaCertificates(const QList<QSslCertificate> &certificates)
{
    extraCertificates() = certificates;
}
void SetTransport(Transport transport)
{
    standInTransport() = std::move(transport);
}
} // namespace TestHooks

namespace OfxLog {

QByteArray Mask(const QByteArray &text)
{
    static const QRegularExpression password(QStringLiteral("(<(?:NEW)?USERPASS>)([^<\\r\\n]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression account(QStringLiteral("(<(?:ACCTID|PAYACCT)>)\\s*([^<\\r\\n]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString masked = QString::fromLatin1(text);
    masked.replace(password, QStringLiteral("\\1********"));
    QString out;
    qsizetype last = 0;
    for (auto it = account.globalMatch(masked); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(masked).mid(last, match.capturedStart() - last);
        const QString number = match.captured(2).trimmed();
        out += match.captured(1) + QStringLiteral("****") + number.right(4);
        last = match.capturedEnd();
    }
    out += QStringView(masked).mid(last);
    return out.toLatin1();
}

void Append(const QString &path, const QString &heading, const QByteArray &text)
{
    if (path.isEmpty())
        return;
    const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFileInfo info(path);
    if (info.exists() && info.size() > kMaxBytes) {
        // Keep the newest quarter, from a line start, so the log stays useful
        // for an error report without growing without end.
        QFile old(path);
        if (old.open(QIODevice::ReadOnly)) {
            old.seek(info.size() - kMaxBytes / 4);
            QByteArray tail = old.readAll();
            old.close();
            const qsizetype lineEnd = tail.indexOf('\n');
            tail = lineEnd < 0 ? QByteArray() : tail.mid(lineEnd + 1);
            QSaveFile trimmed(path);
            if (trimmed.open(QIODevice::WriteOnly)) {
                trimmed.write(tail);
                trimmed.commit();
            }
        }
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly))
        return;
    file.setPermissions(ownerOnly);
    QByteArray entry = "==== " + QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' '
                       + heading.toUtf8() + "\n";
    entry += Mask(text);
    if (!entry.endsWith('\n'))
        entry += '\n';
    file.write(entry);
}

} // namespace OfxLog

namespace {

// Certificates checked against the system's authorities and the test ones.
QSslConfiguration verifyingTls()
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!extraCertificates().isEmpty())
        tls.addCaCertificates(extraCertificates());
    return tls;
}

// Waits for the reply (an answer past maxBytes is aborted) and turns it into
// an exchange; peer names the other side in the error texts.
Exchange finishReply(QNetworkReply *reply, QEventLoop &loop, qint64 maxBytes, int timeoutSeconds,
                     const QString &peer, const QString &peerServer)
{
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [reply, maxBytes](qint64 received, qint64) {
        if (received > maxBytes)
            reply->abort();
    });
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    Exchange result;
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (error == QNetworkReply::SslHandshakeFailedError) {
        result.code = ErrorCertificate;
        result.error = QStringLiteral("The server's certificate was rejected: %1").arg(reply->errorString());
    } else if (error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError) {
        result.code = ErrorTimeout;
        result.error = QStringLiteral("%1 did not answer within %2 seconds.").arg(peer).arg(timeoutSeconds);
    } else if (status != 0 && status != 200) {
        result.code = ErrorHttpStatus;
        result.error = QStringLiteral("%1 answered with HTTP status %2.").arg(peerServer).arg(status);
    } else if (error != QNetworkReply::NoError) {
        result.code = ErrorNetwork;
        result.error = QStringLiteral("%1 could not be reached: %2").arg(peer, reply->errorString());
    } else {
        result.body = reply->readAll();
    }
    delete reply;
    return result;
}

} // namespace

Exchange PostOfx(const QString &url, const QByteArray &request, int timeoutSeconds,
                 const CertificateListener &serverCertificate)
{
    Exchange result;
    const QUrl address(url, QUrl::StrictMode);
    if (url.trimmed().isEmpty()) {
        result.code = ErrorMissingValue;
        result.error = QStringLiteral("No address of the financial institution was given.");
        return result;
    }
    if (!address.isValid() || address.host().isEmpty()) {
        result.code = ErrorInsecureUrl;
        result.error = QStringLiteral("The address of the financial institution is not a valid URL.");
        return result;
    }
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        result.code = ErrorInsecureUrl;
        result.error = QStringLiteral("The address of the financial institution does not use https; "
                                      "passwords are sent only over an encrypted connection.");
        return result;
    }
    if (standInTransport())
        return standInTransport()(url, request);
    ensureApplication();

    QNetworkAccessManager manager;
    // A redirect could carry the request, password included, to another
    // server; OFX servers answer where they are asked, so none is followed.
    manager.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest httpRequest(address);
    httpRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-ofx"));
    httpRequest.setRawHeader("Accept", "application/x-ofx, application/ofx, */*");
    httpRequest.setTransferTimeout(timeoutSeconds * 1000);
    httpRequest.setSslConfiguration(verifyingTls());

    QNetworkReply *reply = manager.post(httpRequest, request);
    QEventLoop loop;
    if (serverCertificate) {
        QObject::connect(reply, &QNetworkReply::encrypted, &loop, [reply, &serverCertificate] {
            serverCertificate(reply->sslConfiguration().peerCertificate().subjectDisplayName(), true);
        });
        QObject::connect(reply, &QNetworkReply::sslErrors, &loop, [&serverCertificate](const QList<QSslError> &errors) {
            serverCertificate(errors.isEmpty() ? QString() : errors.first().certificate().subjectDisplayName(), false);
        });
    }
    return finishReply(reply, loop, kMaxAnswerBytes, timeoutSeconds, QStringLiteral("The financial institution"),
                       QStringLiteral("The financial institution's server"));
}

Exchange GetHttps(const QString &url, int timeoutSeconds, qint64 maxBytes)
{
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()
        || address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        Exchange refused;
        refused.code = ErrorInsecureUrl;
        refused.error = QStringLiteral("The address is not a valid https URL.");
        return refused;
    }
    ensureApplication();

    QNetworkAccessManager manager;
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest httpRequest(address);
    httpRequest.setTransferTimeout(timeoutSeconds * 1000);
    httpRequest.setSslConfiguration(verifyingTls());
    QEventLoop loop;
    return finishReply(manager.get(httpRequest), loop, maxBytes, timeoutSeconds, QStringLiteral("The server"),
                       QStringLiteral("The server"));
}

} // namespace OfxKit
